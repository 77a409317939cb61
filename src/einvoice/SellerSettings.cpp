#include "einvoice/SellerSettings.h"

#include "data/Big5.h"
#include "data/HostFolder.h"
#include "data/PlatformIni.h"
#include "data/SecretFile.h"
#include "einvoice/mig/PlatformLimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace SellerSettingsFile {

namespace {

const QString Section = QStringLiteral("Seller");
const QString FileWords = QStringLiteral("賣方設定檔");

// The keys in the order they are read, with the words that name them to the clerk.
enum Key
{
    BusinessNumber,
    Name,
    Address,
    QrSeedKey,
    UploadFolder
};
const QStringList Keys = {QStringLiteral("BusinessNumber"), QStringLiteral("Name"),
                          QStringLiteral("Address"), QStringLiteral("QrSeedKey"),
                          QStringLiteral("UploadFolder")};
const QStringList KeyWords = {QStringLiteral("賣方統一編號"), QStringLiteral("賣方名稱"),
                              QStringLiteral("賣方地址"), QStringLiteral("QR 種子密碼"),
                              QStringLiteral("上傳資料夾")};

LoadedSellerSettings refused(const QString &problem)
{
    return {std::nullopt, Refusal{problem}, false};
}

PlatformIni::SectionPlace placeOf(const QByteArray &file)
{
    return PlatformIni::find(file, PlatformIni::linesOf(file), Section, Keys);
}

// A value as the clerk wrote it. A file in UTF-8 is read as one: single values are too short
// to tell Big5 from UTF-8.
QString valueOf(const PlatformIni::SectionPlace &place, const QByteArray &file, Key key)
{
    const QByteArray bytes = PlatformIni::unquoted(place.values[size_t(key)]);
    return (PlatformIni::readsAsUtf8(file) ? QString::fromUtf8(bytes) : Big5::decode(bytes))
        .trimmed();
}

bool namesUploadFolder(const PlatformIni::SectionPlace &place, const QByteArray &file)
{
    return place.header >= 0 && !valueOf(place, file, UploadFolder).isEmpty();
}

// The platform's messages hold no more of the seller's name and address than `limit`.
QString tooLong(const QString &path, Key key, const QString &value, qsizetype limit)
{
    return QStringLiteral("%1 %2 的%3 (%4) 有 %5 字，電子發票上傳格式最多 %6 字")
        .arg(FileWords, path, KeyWords[key], Keys[key])
        .arg(PlatformLimits::characters(value))
        .arg(limit);
}

QString missing(const QString &path, Key key)
{
    return QStringLiteral("%1 %2 沒有設定%3 (%4)，無法列印電子發票證明聯")
        .arg(FileWords, path, KeyWords[key], Keys[key]);
}

// The settings the file holds, or the first thing wrong with them.
LoadedSellerSettings checked(const PlatformIni::SectionPlace &place, const QByteArray &file,
                             const QString &path)
{
    if (place.header < 0)
        return refused(QStringLiteral("%1 %2 沒有 [%3] 段落，無法列印電子發票證明聯")
                           .arg(FileWords, path, Section));
    const auto value = [&](Key key) { return valueOf(place, file, key); };

    SellerSettings s;
    s.businessNumber = value(BusinessNumber);
    s.name = value(Name);
    s.address = value(Address);
    s.uploadFolder = value(UploadFolder);
    const QString seedKey = value(QrSeedKey);
    for (Key required : {BusinessNumber, Name, QrSeedKey})
        if (value(required).isEmpty())
            return refused(missing(path, required));
    const std::optional<PlatformLimits::SellerValue> beyond = PlatformLimits::sellerBeyond(s);
    if (beyond == PlatformLimits::SellerValue::BusinessNumber)
        return refused(QStringLiteral("%1 %2 的賣方統一編號 %3 不正確 (BusinessNumber)")
                           .arg(FileWords, path, s.businessNumber));
    // The key itself is never repeated in a message.
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    if (!hexDigits.match(seedKey).hasMatch())
        return refused(QStringLiteral("%1 %2 的 QR 種子密碼 (QrSeedKey) 必須是 32 位十六進位數字")
                           .arg(FileWords, path));
    s.qrSeedKey = QByteArray::fromHex(seedKey.toLatin1());
    // With an upload folder the name and the address go to the platform too.
    if (!s.uploadFolder.isEmpty() && beyond == PlatformLimits::SellerValue::Name)
        return refused(tooLong(path, Name, s.name, PlatformLimits::NameChars));
    if (!s.uploadFolder.isEmpty() && beyond == PlatformLimits::SellerValue::Address)
        return refused(tooLong(path, Address, s.address, PlatformLimits::AddressChars));
    return {s, std::nullopt, false};
}

} // namespace

QString filePath()
{
    return hostFilePath(QStringLiteral("Seller.ini"));
}

LoadedSellerSettings load()
{
    return loadFrom(filePath());
}

LoadedSellerSettings loadFrom(const QString &path)
{
    if (!QFileInfo::exists(path))
        return refused(QStringLiteral("找不到%1 %2，無法列印電子發票證明聯").arg(FileWords, path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(QStringLiteral("%1 %2 無法讀取").arg(FileWords, path));
    const QByteArray bytes = file.readAll();
    // Exposure comes first: whatever else is wrong, a key others can read must be moved away.
    const PlatformIni::SectionPlace place = placeOf(bytes);
    if (!PlatformIni::trimmed(place.values[QrSeedKey]).isEmpty()) {
        const QString exposed = exposedSecretRefusal(path, FileWords, KeyWords[QrSeedKey]);
        if (!exposed.isEmpty()) {
            LoadedSellerSettings loaded = refused(exposed);
            loaded.uploadAsked = namesUploadFolder(place, bytes);
            return loaded;
        }
    }
    return read(bytes, path);
}

QString uploadFolderOf(const QString &path, const QString &folder)
{
    if (folder.isEmpty())
        return folder;
    return QFileInfo(path).absoluteDir().absoluteFilePath(folder);
}

LoadedSellerSettings read(const QByteArray &file, const QString &path)
{
    const PlatformIni::SectionPlace place = placeOf(file);
    LoadedSellerSettings loaded = checked(place, file, path);
    if (loaded.settings)
        loaded.settings->uploadFolder = uploadFolderOf(path, loaded.settings->uploadFolder);
    loaded.uploadAsked = namesUploadFolder(place, file);
    return loaded;
}

} // namespace SellerSettingsFile
