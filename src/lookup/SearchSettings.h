#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The choices of the query-and-pick dialog remembered per caller in Search.ini.
struct SearchChoices
{
    int combo = 0; // position of the chosen column, -1 for none
    int radio = 0; // position of the match mode
    QString edit;  // the search text
    bool operator==(const SearchChoices &) const = default;
};

// Search.ini is shared with the suite's other modules, which read and write it as the
// platform's settings files are handled: Big5 text, section and key names without regard to
// letter case, the first of two equal names counting, comments and unknown lines left alone.
// This module reads its section that way and, when it writes, replaces only its own three
// lines (or adds them), leaving every other byte of the file as it was.
namespace SearchSettings {

// The file beside the host program.
QString filePath();

// The section's choices, or nothing when the file does not exist. A missing key, or an
// integer key that holds no number, reads 0; a missing text reads empty.
std::optional<SearchChoices> read(const QString &path, const QString &section);
// The same from the file's bytes.
SearchChoices readText(const QByteArray &file, const QString &section);

// Writes the section's three keys, creating the file and the section when missing and leaving
// the other sections as they are. False when the file could not be written.
bool write(const QString &path, const QString &section, const SearchChoices &choices);
// The file's bytes with the section's three keys set: what write() puts on disk.
QByteArray rewrite(const QByteArray &file, const QString &section, const SearchChoices &choices);

} // namespace SearchSettings
