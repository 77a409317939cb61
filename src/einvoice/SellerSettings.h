#pragma once

#include "data/Refusal.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Who issues the electronic invoices, from Seller.ini beside the host:
//   [Seller]
//   BusinessNumber=12345675     the seller's unified business number (checked)
//   Name=...                    printed at the top of the proof
//   Address=...                 kept for the uploaded messages; may be empty
//   QrSeedKey=<32 hex digits>   the key the tax office gave for the QR check code: a secret
//   UploadFolder=...            where the messages to upload go; may be empty; a relative
//                               one lies beside Seller.ini (uploadFolderOf)
// With an UploadFolder the name and address go to the tax platform too, and are refused
// beyond what its messages hold (60 and 100 characters).
// Big5 or UTF-8, read as the suite's other settings files are. A file that holds QrSeedKey is
// refused while its group or others may read it, as connections.ini with a password is.
struct SellerSettings
{
    QString businessNumber;
    QString name;
    QString address;
    QByteArray qrSeedKey; // the 16 bytes of the key; never written to a log
    QString uploadFolder;
};

// The settings, or the refusal that says to the clerk what is missing or wrong.
struct LoadedSellerSettings
{
    std::optional<SellerSettings> settings;
    std::optional<Refusal> refusal;
    // The file names a non-empty UploadFolder, even when it is refused for something else: the
    // messages for the platform are asked for, and a refusal must stop them, not skip them.
    bool uploadAsked = false;
};

namespace SellerSettingsFile {

QString filePath(); // Seller.ini in the host folder
LoadedSellerSettings load();
LoadedSellerSettings loadFrom(const QString &path);
// From the file's bytes; `path` names the file in a problem and places a relative upload
// folder. Group and others' reading is the file's matter, checked by loadFrom().
LoadedSellerSettings read(const QByteArray &file, const QString &path);
// UploadFolder as the file at `path` names it, made absolute: a relative one lies beside the
// file. Empty stays empty.
QString uploadFolderOf(const QString &path, const QString &folder);

} // namespace SellerSettingsFile
