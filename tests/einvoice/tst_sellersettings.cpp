/*
 * Checks how a seller settings file is turned either into settings or into a refusal with a
 * message. Each data row builds the file's bytes, usually by altering one well-formed sample, and
 * the matching test writes them into a fresh temporary folder with chosen permissions and loads
 * them by path. Accepted rows compare the loaded fields; refused rows look for a fragment of the
 * message and for the path. One further test loads without a path, from the host's folder.
 */
#include "data/Big5.h"
#include "einvoice/SellerSettings.h"
#include "support/HostFolderFixture.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray Key = "FE05F029154F6AA67A78B338ED2F6601";
const auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
const auto GroupToo = OwnerOnly | QFileDevice::ReadGroup;

QByteArray sellerFile(const QByteArray &businessNumber = "12345675", const QByteArray &key = Key)
{
    // Rows below swap parts such as the Name line by exact text. QByteArray::replace changes
    // nothing when the text is not found, so an edit here must be repeated there, or those rows
    // run on the unaltered sample.
    return "; 電子發票的賣方\r\n[Seller]\r\nBusinessNumber=" + businessNumber +
           "\r\nName=柯文商行\r\nAddress=臺北市中正區重慶南路一段 2 號\r\nQrSeedKey=" + key +
           "\r\nUploadFolder=/srv/einvoice/out\r\n";
}

// One line of the file, "key=value".
QByteArray keyValue(const char *key, const QString &value)
{
    QByteArray line(key);
    line += '=';
    line += value.toUtf8();
    return line;
}

// Seller.ini in `dir` with these bytes and permissions (no file for null bytes); its path.
QString writeSeller(const QTemporaryDir &dir, const QByteArray &bytes,
                    QFileDevice::Permissions permissions)
{
    const QString path = dir.filePath(QStringLiteral("Seller.ini"));
    // Null, not merely empty, means no file: an empty but non-null array would still create one.
    if (bytes.isNull())
        return path;
    QFile out(path);
    // qFatal ends the run; QVERIFY cannot be used here, since its bare return does not compile in
    // a function returning QString.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    // Closing flushes the buffered bytes. The mode is then set explicitly, so the result does not
    // depend on the umask.
    out.close();
    if (!out.setPermissions(permissions))
        qFatal("cannot set the permissions of %s", qPrintable(path));
    return path;
}

} // namespace

class TestSellerSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls the _data slot of the same name first, then runs the test slot once for each
    // row.
    void readsTheFile_data();
    void readsTheFile();
    void problems_data();
    void problems();
    void fileBesideTheHost();
};

void TestSellerSettings::readsTheFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("uploadFolder");

    const QString name = QStringLiteral("柯文商行");
    const QString address = QStringLiteral("臺北市中正區重慶南路一段 2 號");
    const QString folder = QStringLiteral("/srv/einvoice/out");
    QTest::newRow("utf8") << sellerFile() << name << address << folder;
    // The same text in other bytes must give the same strings, so the loader has to cope with both
    // encodings.
    QTest::newRow("big5") << Big5::encode(QString::fromUtf8(sellerFile())) << name << address
                          << folder;
    // Spaces inside the quotes are trimmed too, the lower-case key decodes to the same bytes, and
    // the first section's name wins over the second's.
    QTest::newRow("namesInAnyCaseValuesQuoted")
        << QByteArray("[SELLER]\nbusinessnumber = 12345675\nNAME=\" 柯文 \"\nqrseedkey='") +
               Key.toLower() + "'\n[Seller]\nName=second section\n"
        << QStringLiteral("柯文") << QString() << QString();
    // Without an upload folder nothing goes to the platform: its limits do not apply.
    const QString longName(61, u'商');
    // Limits count characters, not bytes: 商 takes three bytes in UTF-8, so the 60 accepted below
    // are 180 bytes.
    const QString longAddress(101, u'路');
    QTest::newRow("longNameAndAddressWithoutUpload")
        << QByteArray(sellerFile())
               .replace("Name=柯文商行", keyValue("Name", longName))
               .replace("Address=臺北市中正區重慶南路一段 2 號", keyValue("Address", longAddress))
               .replace("UploadFolder=/srv/einvoice/out", "UploadFolder=")
        << longName << longAddress << QString();
    // At the limits, with an upload folder.
    QTest::newRow("nameOf60AddressOf100")
        << QByteArray(sellerFile())
               .replace("Name=柯文商行", keyValue("Name", QString(60, u'商')))
               .replace("Address=臺北市中正區重慶南路一段 2 號",
                        keyValue("Address", QString(100, u'路')))
        << QString(60, u'商') << QString(100, u'路') << folder;
}

void TestSellerSettings::readsTheFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, uploadFolder);

    QTemporaryDir dir;
    // A wider mode would have these files refused, as they hold a key.
    const QString path = writeSeller(dir, file, OwnerOnly);

    const LoadedSellerSettings loaded = SellerSettingsFile::loadFrom(path);
    // The message may be built even when the check passes, and refusal is then empty; hence
    // value_or instead of a dereference.
    QVERIFY2(!loaded.refusal, qPrintable(loaded.refusal.value_or(Refusal{}).text));
    QVERIFY(loaded.settings);
    QCOMPARE(loaded.settings->businessNumber, QStringLiteral("12345675"));
    QCOMPARE(loaded.settings->name, name);
    QCOMPARE(loaded.settings->address, address);
    // The 32 hex digits are expected as 16 raw bytes.
    QCOMPARE(loaded.settings->qrSeedKey, QByteArray::fromHex(Key));
    QCOMPARE(loaded.settings->uploadFolder, uploadFolder);
    QCOMPARE(loaded.uploadAsked, !uploadFolder.isEmpty());
}

void TestSellerSettings::problems_data()
{
    QTest::addColumn<QByteArray>("file"); // null: no file
    QTest::addColumn<int>("permissions");
    // A fragment the message must contain, not its whole text.
    QTest::addColumn<QString>("problem");
    QTest::addColumn<bool>("uploadAsked"); // the file names an upload folder all the same

    const int owner = int(OwnerOnly);
    QTest::newRow("noFile") << QByteArray() << owner << "找不到賣方設定檔" << false;
    // A section whose name merely starts with Seller does not count, and neither does its upload
    // folder.
    QTest::newRow("noSection") << QByteArray("[Seller2]\nName=x\nUploadFolder=/srv\n") << owner
                               << "沒有 [Seller] 段落" << false;
    QTest::newRow("noBusinessNumber")
        << sellerFile("") << owner << "沒有設定賣方統一編號 (BusinessNumber)" << true;
    QTest::newRow("noName") << QByteArray(sellerFile()).replace("Name=柯文商行", "Name=") << owner
                            << "沒有設定賣方名稱 (Name)" << true;
    QTest::newRow("noKey") << sellerFile("12345675", "") << owner
                           << "沒有設定QR 種子密碼 (QrSeedKey)" << true;
    // Also eight digits long, differing from the accepted 12345675 only in the last, so a length
    // check alone would let it through. The groupReadsTheKey row reuses it to show that the
    // permission problem is reported first.
    QTest::newRow("badBusinessNumber")
        << sellerFile("12345678") << owner << "賣方統一編號 12345678 不正確" << true;
    QTest::newRow("keyOf31Digits")
        << sellerFile("12345675", Key.left(31)) << owner << "32 位十六進位數字" << true;
    // 31 digits plus G make the right length, so only a check of the characters themselves refuses
    // this one.
    QTest::newRow("keyNotHex") << sellerFile("12345675", Key.left(31) + "G") << owner
                               << "32 位十六進位數字" << true;
    // With an upload folder the name and address go to the platform, which holds 60 and 100.
    QTest::newRow("nameOf61ForUpload")
        << QByteArray(sellerFile()).replace("Name=柯文商行", keyValue("Name", QString(61, u'商')))
        << owner << "賣方名稱 (Name) 有 61 字，電子發票上傳格式最多 60 字" << true;
    QTest::newRow("addressOf101ForUpload")
        << QByteArray(sellerFile())
               .replace("Address=臺北市中正區重慶南路一段 2 號",
                        keyValue("Address", QString(101, u'路')))
        << owner << "賣方地址 (Address) 有 101 字，電子發票上傳格式最多 100 字" << true;
    // The exposed key is refused before anything else is looked at.
    QTest::newRow("groupReadsTheKey")
        << sellerFile("12345678") << int(GroupToo) << "含有QR 種子密碼，且其他使用者可讀取" << true;
    // A quoted empty folder counts as none, so uploadAsked is false.
    QTest::newRow("othersReadTheKey")
        << QByteArray(sellerFile()).replace("UploadFolder=/srv/einvoice/out", "UploadFolder=\"\"")
        << int(OwnerOnly | QFileDevice::ReadOther) << "含有QR 種子密碼，且其他使用者可讀取"
        << false;
    // Without a key there is nothing to expose: the same mode now yields the missing-key message.
    QTest::newRow("groupReadsAFileWithoutKey")
        << sellerFile("12345675", "") << int(GroupToo) << "沒有設定QR 種子密碼" << true;
}

void TestSellerSettings::problems()
{
    QFETCH(QByteArray, file);
    QFETCH(int, permissions);
    QFETCH(QString, problem);
    QFETCH(bool, uploadAsked);

    // A new folder for each row, so the noFile row cannot find a file left by another.
    QTemporaryDir dir;
    const QString path = writeSeller(dir, file, QFileDevice::Permissions(permissions));

    const LoadedSellerSettings loaded = SellerSettingsFile::loadFrom(path);
    QVERIFY(!loaded.settings);
    QVERIFY(loaded.refusal);
    // Searched below for the key's first 16 digits only, which also catches a message repeating
    // the 31-digit or G-ended key.
    const QString said = loaded.refusal->text;
    QVERIFY2(said.contains(problem), qPrintable(said));
    QVERIFY2(said.contains(path), qPrintable(said));
    QCOMPARE(loaded.uploadAsked, uploadAsked);
    // The key is a secret: no message repeats it, in any case.
    QVERIFY(!said.contains(QString::fromLatin1(Key.left(16)), Qt::CaseInsensitive));
}

void TestSellerSettings::fileBesideTheHost()
{
    HostFolderFixture host;
    // Compared before this test writes the file, so the path must not depend on the file being
    // there.
    QCOMPARE(SellerSettingsFile::filePath(), host.filePath(QStringLiteral("Seller.ini")));
    host.writeFile(QStringLiteral("Seller.ini"), sellerFile());
    const LoadedSellerSettings loaded = SellerSettingsFile::load();
    QVERIFY2(loaded.settings, qPrintable(loaded.refusal.value_or(Refusal{}).text));
    QCOMPARE(loaded.settings->name, QStringLiteral("柯文商行"));
}

QTEST_GUILESS_MAIN(TestSellerSettings)
#include "tst_sellersettings.moc"
