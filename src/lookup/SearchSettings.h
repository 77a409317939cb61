#pragma once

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

namespace SearchSettings {

// The file beside the host program.
QString filePath();

// The section's choices, or nothing when the file does not exist. A missing key, or an
// integer key that holds no number, reads 0; a missing text reads empty.
std::optional<SearchChoices> read(const QString &path, const QString &section);

// Writes the section's three keys, creating the file and the section when missing and leaving
// the other sections as they are. False when the file could not be written.
bool write(const QString &path, const QString &section, const SearchChoices &choices);

} // namespace SearchSettings
