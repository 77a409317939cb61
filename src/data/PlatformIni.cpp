#include "data/PlatformIni.h"

#include <QStringDecoder>

namespace PlatformIni {

namespace {

bool sameName(const QByteArray &bytes, const QString &name)
{
    return textOf(bytes).compare(name, Qt::CaseInsensitive) == 0;
}

// A section header's name, or nothing when the line is no header.
std::optional<QByteArray> sectionName(const QByteArray &text)
{
    const QByteArray t = trimmed(text);
    if (!t.startsWith('['))
        return std::nullopt;
    const qsizetype close = t.indexOf(']');
    return trimmed(t.mid(1, close < 0 ? -1 : close - 1));
}

} // namespace

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray trimmed(const QByteArray &bytes)
{
    qsizetype from = 0;
    qsizetype to = bytes.size();
    while (from < to && isBlank(bytes.at(from)))
        ++from;
    while (to > from && isBlank(bytes.at(to - 1)))
        --to;
    return bytes.mid(from, to - from);
}

// The suite writes Big5. A file or value written in UTF-8 (by an earlier version of this module,
// or by an editor of today) is still read as it was meant.
bool readsAsUtf8(const QByteArray &bytes)
{
    // The Big5 decoder may put a replacement character where a byte pair is no Big5 instead of
    // reporting it; Big5 text itself never holds one.
    QStringDecoder big5("Big5", QStringDecoder::Flag::Stateless);
    const QString asBig5 = big5.decode(bytes);
    if (!big5.hasError() && !asBig5.contains(QChar::ReplacementCharacter))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)utf8.decode(bytes);
    return !utf8.hasError();
}

QString textOf(const QByteArray &bytes)
{
    if (readsAsUtf8(bytes))
        return QString::fromUtf8(bytes);
    QStringDecoder big5("Big5", QStringDecoder::Flag::Stateless);
    return big5.decode(bytes);
}

QByteArray unquoted(const QByteArray &value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

std::vector<Line> linesOf(const QByteArray &file)
{
    std::vector<Line> lines;
    qsizetype at = 0;
    while (at < file.size()) {
        const qsizetype newline = file.indexOf('\n', at);
        Line line;
        line.begin = at;
        line.next = newline < 0 ? file.size() : newline + 1;
        line.end = newline < 0 ? file.size() : newline;
        if (line.end > line.begin && file.at(line.end - 1) == '\r')
            --line.end;
        lines.push_back(line);
        at = line.next;
    }
    return lines;
}

SectionPlace find(const QByteArray &file, const std::vector<Line> &lines, const QString &section,
                  const QStringList &keys)
{
    SectionPlace place;
    place.keyLines.assign(size_t(keys.size()), -1);
    place.values.resize(size_t(keys.size()));
    bool inside = false;
    for (int i = 0; i < int(lines.size()); ++i) {
        const QByteArray text =
            file.mid(lines[size_t(i)].begin, lines[size_t(i)].end - lines[size_t(i)].begin);
        if (const auto name = sectionName(text)) {
            if (place.header >= 0)
                break; // the first section of the name counts
            inside = sameName(*name, section);
            if (inside)
                place.header = place.lastFilled = i;
            continue;
        }
        if (!inside)
            continue;
        // A comment just before the next section is taken to be that section's.
        const QByteArray t = trimmed(text);
        if (!t.isEmpty() && !t.startsWith(';') && !t.startsWith('#'))
            place.lastFilled = i;
        const qsizetype equals = text.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = trimmed(text.left(equals));
        for (size_t k = 0; k < size_t(keys.size()); ++k)
            if (place.keyLines[k] < 0 && sameName(key, keys[qsizetype(k)])) {
                place.keyLines[k] = i;
                place.values[k] = trimmed(text.mid(equals + 1));
            }
    }
    return place;
}

} // namespace PlatformIni
