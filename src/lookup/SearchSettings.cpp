#include "lookup/SearchSettings.h"

#include "data/Big5.h"
#include "data/HostFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <array>
#include <vector>

namespace SearchSettings {

namespace {

const QString ComboKey = QStringLiteral("Combo");
const QString RadioKey = QStringLiteral("Radio");
const QString EditKey = QStringLiteral("Edit");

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

// The file's text is Big5. A value written by an earlier version of this module in UTF-8
// is still read as it was meant.
QString textOf(const QByteArray &bytes)
{
    QStringDecoder big5("Big5", QStringDecoder::Flag::Stateless);
    const QString text = big5.decode(bytes);
    if (!big5.hasError())
        return text;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString asUtf8 = utf8.decode(bytes);
    return utf8.hasError() ? text : asUtf8;
}

bool sameName(const QByteArray &bytes, const QString &name)
{
    return textOf(bytes).compare(name, Qt::CaseInsensitive) == 0;
}

// A value between a pair of quotes is read without them, as the platform reads it.
QString unquoted(const QByteArray &value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return textOf(value.mid(1, value.size() - 2));
    return textOf(value);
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

struct Line
{
    qsizetype begin = 0; // first byte
    qsizetype end = 0;   // past the last byte of the text, before any "\r\n" or "\n"
    qsizetype next = 0;  // first byte of the following line
};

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

// A section header's name, or nothing when the line is no header.
std::optional<QByteArray> sectionName(const QByteArray &text)
{
    const QByteArray t = trimmed(text);
    if (!t.startsWith('['))
        return std::nullopt;
    const qsizetype close = t.indexOf(']');
    return trimmed(t.mid(1, close < 0 ? -1 : close - 1));
}

// Where the section lies in the file and where each of its first keys of a name is.
struct SectionPlace
{
    int header = -1;     // the line of "[section]"; -1 when the file has none
    int lastFilled = -1; // its last line that is not blank (the header when none)
    std::array<int, 3> keyLines{-1, -1, -1}; // Combo, Radio, Edit
    std::array<QByteArray, 3> values;
};

SectionPlace find(const QByteArray &file, const std::vector<Line> &lines, const QString &section)
{
    static const std::array<const QString *, 3> keys{&ComboKey, &RadioKey, &EditKey};
    SectionPlace place;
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
        for (size_t k = 0; k < keys.size(); ++k)
            if (place.keyLines[k] < 0 && sameName(key, *keys[k])) {
                place.keyLines[k] = i;
                place.values[k] = trimmed(text.mid(equals + 1));
            }
    }
    return place;
}

} // namespace

QString filePath()
{
    return hostFilePath(QStringLiteral("Search.ini"));
}

SearchChoices readText(const QByteArray &file, const QString &section)
{
    const SectionPlace place = find(file, linesOf(file), section);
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
    const std::vector<Line> lines = linesOf(file);
    const SectionPlace place = find(file, lines, section);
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
        const Line &line = lines[size_t(i)];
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
