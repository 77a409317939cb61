#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The suite's settings files as the platform reads them: Big5 text (UTF-8 where the bytes are
// not Big5 but are UTF-8), section and key names without regard to letter case, the first of
// two equal names counting, a value between a pair of quotes read without them, comments and
// unknown lines left alone. Search.ini and Seller.ini are read this way.
namespace PlatformIni {

bool isBlank(char c);
QByteArray trimmed(const QByteArray &bytes);

// Whether the bytes are to be read as UTF-8: they are not Big5 but they are UTF-8.
bool readsAsUtf8(const QByteArray &bytes);
// The bytes as text, Big5 unless readsAsUtf8().
QString textOf(const QByteArray &bytes);
// A value without the pair of quotes around it, when it has one.
QByteArray unquoted(const QByteArray &value);

struct Line
{
    qsizetype begin = 0; // first byte
    qsizetype end = 0;   // past the last byte of the text, before any "\r\n" or "\n"
    qsizetype next = 0;  // first byte of the following line
};
std::vector<Line> linesOf(const QByteArray &file);

// Where a section lies in the file and where the first line of each key asked for is.
struct SectionPlace
{
    int header = -1;                // the line of "[section]"; -1 when the file has none
    int lastFilled = -1;            // its last line that is not blank (the header when none)
    std::vector<int> keyLines;      // per key asked for; -1 when the section lacks it
    std::vector<QByteArray> values; // per key, the bytes after "=", trimmed, quotes kept
};
SectionPlace find(const QByteArray &file, const std::vector<Line> &lines, const QString &section,
                  const QStringList &keys);

} // namespace PlatformIni
