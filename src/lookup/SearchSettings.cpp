#include "lookup/SearchSettings.h"

#include "data/Big5.h"
#include "data/HostFolder.h"
#include "data/PlatformIni.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <array>
#include <vector>

namespace SearchSettings {

namespace {

const QString ComboKey = QStringLiteral("Combo");
const QString RadioKey = QStringLiteral("Radio");
const QString EditKey = QStringLiteral("Edit");

using PlatformIni::isBlank;

// A value between a pair of quotes is read without them, as the platform reads it.
QString unquoted(const QByteArray &value)
{
    return PlatformIni::textOf(PlatformIni::unquoted(value));
}

// What is written so that the platform's reading gives the text back: one line, and quoted
// when reading would otherwise strip blanks or quotes from it.
QByteArray written(const QString &text)
{
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QByteArray bytes = Big5::encode(line);
    const bool blankEnds = !bytes.isEmpty() && (isBlank(bytes.front()) || isBlank(bytes.back()));
    const bool quoteEnds = bytes.size() >= 2 && (bytes.front() == '"' || bytes.front() == '\'') &&
                           bytes.back() == bytes.front();
    if (blankEnds || quoteEnds)
        bytes = '"' + bytes + '"';
    return bytes;
}

int integerOf(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

const QStringList Keys = {ComboKey, RadioKey, EditKey};

PlatformIni::SectionPlace find(const QByteArray &file, const std::vector<PlatformIni::Line> &lines,
                               const QString &section)
{
    return PlatformIni::find(file, lines, section, Keys);
}

} // namespace

QString filePath()
{
    return hostFilePath(QStringLiteral("Search.ini"));
}

SearchChoices readText(const QByteArray &file, const QString &section)
{
    const PlatformIni::SectionPlace place = find(file, PlatformIni::linesOf(file), section);
    SearchChoices choices;
    choices.combo = integerOf(unquoted(place.values[0]));
    choices.radio = integerOf(unquoted(place.values[1]));
    choices.edit = unquoted(place.values[2]);
    return choices;
}

std::optional<SearchChoices> read(const QString &path, const QString &section)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SearchChoices{};
    return readText(file.readAll(), section);
}

QByteArray rewrite(const QByteArray &file, const QString &section, const SearchChoices &choices)
{
    const std::vector<PlatformIni::Line> lines = PlatformIni::linesOf(file);
    const PlatformIni::SectionPlace place = find(file, lines, section);
    const QByteArray newline = file.isEmpty() || file.contains("\r\n") ? QByteArrayLiteral("\r\n")
                                                                       : QByteArrayLiteral("\n");
    const std::array<QByteArray, 3> values{QByteArray::number(choices.combo),
                                           QByteArray::number(choices.radio),
                                           written(choices.edit)};
    const std::array<QByteArray, 3> names{ComboKey.toLatin1(), RadioKey.toLatin1(),
                                          EditKey.toLatin1()};

    if (place.header < 0) {
        QByteArray out = file;
        if (!out.isEmpty() && !out.endsWith('\n'))
            out += newline;
        out += '[' + Big5::encode(section) + ']' + newline;
        for (size_t k = 0; k < names.size(); ++k)
            out += names[k] + '=' + values[k] + newline;
        return out;
    }

    // Keys already there keep their line, their spelling and what precedes the value; keys
    // that are missing go after the section's last line that holds anything.
    QByteArray missing;
    for (size_t k = 0; k < names.size(); ++k)
        if (place.keyLines[k] < 0)
            missing += names[k] + '=' + values[k] + newline;
    QByteArray out;
    out.reserve(file.size() + 64);
    for (int i = 0; i < int(lines.size()); ++i) {
        const PlatformIni::Line &line = lines[size_t(i)];
        int key = -1;
        for (int k = 0; k < 3; ++k)
            if (place.keyLines[size_t(k)] == i)
                key = k;
        if (key < 0) {
            out += file.mid(line.begin, line.next - line.begin);
        } else {
            qsizetype value = file.indexOf('=', line.begin) + 1;
            while (value < line.end && isBlank(file.at(value)))
                ++value;
            out += file.mid(line.begin, value - line.begin);
            out += values[size_t(key)];
            out += file.mid(line.end, line.next - line.end);
        }
        if (i == place.lastFilled && !missing.isEmpty()) {
            if (line.next == line.end) // the file's last line had no line break
                out += newline;
            out += missing;
        }
    }
    return out;
}

bool write(const QString &path, const QString &section, const SearchChoices &choices)
{
    QByteArray before;
    if (QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        before = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return false;
    }
    const QByteArray after = rewrite(before, section, choices);
    if (after == before && QFileInfo::exists(path))
        return true;
    // The whole file goes down at once: another module reading it meanwhile never sees half.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(after);
    return file.commit();
}

} // namespace SearchSettings
