// The named-parameter lexer: any text gives one "?" per name found, keeps everything else, and
// its own output has no names left in it.
#include "FuzzInput.h"
#include "data/SqlParameters.h"

namespace {

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

void check(const QString &sql)
{
    const PositionalSql positional = toPositionalSql(sql);
    if (positional.text.count(u'?') != sql.count(u'?') + positional.names.size())
        __builtin_trap();
    qsizetype nameChars = 0;
    for (const QString &name : positional.names) {
        if (name.isEmpty() || !isNameStart(name.front()) || !sql.contains(QLatin1Char(':') + name))
            __builtin_trap();
        for (const QChar c : name)
            if (!isNameChar(c))
                __builtin_trap();
        nameChars += name.size();
    }
    // Each ":NAME" became one "?".
    if (positional.text.size() != sql.size() - nameChars)
        __builtin_trap();
    const PositionalSql again = toPositionalSql(positional.text);
    if (!again.names.isEmpty() || again.text != positional.text)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    check(FuzzInput::utf8(data, size));
    check(FuzzInput::utf16(data, size));
    return 0;
}
