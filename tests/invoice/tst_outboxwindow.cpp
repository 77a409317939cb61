#include "invoice/store/ModuleState.h"
#include "invoice/window/InvoiceWindow.h"
#include "support/InvoiceEntry.h"
#include "support/InvoiceWindowFixture.h"
#include "support/RecordSetText.h"
#include "support/WindowTesting.h"
#include "widgets/DBEdit.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

// What the clerk's saves and voids of electronic invoices leave for the tax platform, and what
// Seller.ini beside the host decides of it. By keys and clicks on the real window over a fresh
// database.
using namespace InvoiceEntry;

namespace {

const QByteArray GoodKey = "FE05F029154F6AA67A78B338ED2F6601";

QByteArray sellerIni(const QByteArray &key, const QByteArray &uploadFolder)
{
    return "[Seller]\nBusinessNumber=12345675\nName=柯文商行\nAddress=台北市\nQrSeedKey=" + key +
           "\nUploadFolder=" + uploadFolder + "\n";
}

QString storedRows(const TestDatabase &db)
{
    return db
        .rows(QStringLiteral(
            "select INVOICE_ID, BILL_FLAG, DEL_FLAG from OUTVOICE_MASTER order by 1, 2"))
        .join(u',');
}

// The outbox as "kind number state reason", in the order the messages are sent.
QStringList outbox(const TestDatabase &db)
{
    return db.rows(QStringLiteral(
        "select MESSAGE_KIND, INVOICE_ID, iif(SENT_AT is null, 'pending', 'sent'), CANCEL_REASON "
        "from EINVOICE_OUTBOX order by MESSAGE_ID"));
}

// The item every line here names: the platform's message needs its name.
const QString itemA1 =
    QStringLiteral("insert into INVOICE_ITEM (PROD_ID, PROD_NAME) values ('A1', '茶葉')");

// The folder of the host where Seller.ini asks the platform's messages to be put.
QByteArray uploadFolder(const HostFolderFixture &host)
{
    return QFile::encodeName(host.filePath(QStringLiteral("out")));
}

// Writes Seller.ini with this key and the upload folder, for the window to find when it opens.
std::function<void(HostFolderFixture &)> sellerFile(const QByteArray &key)
{
    return [key](HostFolderFixture &host) {
        host.writeFile(QStringLiteral("Seller.ini"), sellerIni(key, uploadFolder(host)));
    };
}

// A new electronic invoice numbered by G, saved with F8.
void saveNewElectronic(InvoiceWindow &form)
{
    enterInvoice(form, QStringLiteral("6"), QString());
    focusOn(child<QLineEdit>(form, "MaskEdit1"));
    press(Qt::Key_F8);
}

void clickVoid(InvoiceWindow &form)
{
    QTest::mouseClick(child<QLabel>(form, "Label4"), Qt::LeftButton);
    settle();
}

} // namespace

class TestOutboxWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cancelSentCannotBeRestored();
    void refusedSellerFileStopsTheSave();
    void withoutUploadFolderNothingIsKept_data();
    void withoutUploadFolderNothingIsKept();
};

void TestOutboxWindow::init()
{
    ModuleState::shared() = ModuleState();
}

void TestOutboxWindow::cancelSentCannotBeRestored()
{
    InvoiceWindowFixture fixture(
        {.books = {range(QStringLiteral("00001000")), itemA1}, .prepare = sellerFile(GoodKey)});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    TestDatabase &db = fixture.host.database();

    saveNewElectronic(form);
    QCOMPARE(fixture.log.take(), QStringList());
    QCOMPARE(outbox(db), QStringList{QStringLiteral("F0401|AB00001000|pending|")});

    clickVoid(form);
    QCOMPARE(fixture.log.take(),
             QStringList{QStringLiteral("dialog: 確定作廢該筆資料.  Exit now?")});
    QCOMPARE(outbox(db), (QStringList{QStringLiteral("F0401|AB00001000|pending|"),
                                      QStringLiteral("F0501|AB00001000|pending|發票作廢")}));

    db.exec(QStringLiteral(
        "update EINVOICE_OUTBOX set SENT_AT = current_timestamp where SENT_AT is null"));
    const QStringList sent = outbox(db);

    // The platform keeps the cancel: the clerk is told so, and the invoice stays voided in the
    // books and on the window.
    clickVoid(form);
    const QStringList shown = fixture.log.take();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0), QStringLiteral("dialog: 確定取消作廢該筆資料.  Exit now?"));
    QVERIFY2(shown.at(1).startsWith(QLatin1String("error: ")) &&
                 shown.at(1).contains(QStringLiteral("平台沒有取消作廢")),
             qPrintable(shown.at(1)));
    QCOMPARE(storedRows(db), QStringLiteral("AB00001000|6,電子式|Y"));
    QCOMPARE(outbox(db), sent);
    QCOMPARE(stateName(form.headers()), QStringLiteral("browse"));
    QCOMPARE(child<DBEdit>(form, "DBEdit7")->text(), QStringLiteral("Y"));

    // The same in an edit the clerk opened: the edit stays, the flag shows voided again.
    press(Qt::Key_F7);
    clickVoid(form);
    QCOMPARE(fixture.log.take().size(), 2);
    QCOMPARE(stateName(form.headers()), QStringLiteral("edit"));
    QCOMPARE(child<DBEdit>(form, "DBEdit7")->text(), QStringLiteral("Y"));
    press(Qt::Key_F9);
    QCOMPARE(storedRows(db), QStringLiteral("AB00001000|6,電子式|Y"));
    QCOMPARE(outbox(db), sent);
}

// Seller.ini asks for the upload but cannot be used: an electronic invoice is not stored
// without its message, and once the file is put right the same edit saves with it.
void TestOutboxWindow::refusedSellerFileStopsTheSave()
{
    InvoiceWindowFixture fixture(
        {.books = {range(QStringLiteral("00001000")), itemA1}, .prepare = sellerFile("not-a-key")});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    TestDatabase &db = fixture.host.database();

    saveNewElectronic(form);
    const QStringList shown = fixture.log.take();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.at(0).startsWith(QStringLiteral("error: 賣方設定檔有誤")),
             qPrintable(shown.at(0)));
    QCOMPARE(stateName(form.headers()), QStringLiteral("insert"));
    QCOMPARE(storedRows(db), QString());
    QCOMPARE(db.rows(QStringLiteral("select count(*) from EINVOICE_ISSUE")), QStringList{"0"});
    QCOMPARE(outbox(db), QStringList());

    fixture.host.writeFile(QStringLiteral("Seller.ini"),
                           sellerIni(GoodKey, uploadFolder(fixture.host)));
    press(Qt::Key_F8);
    QCOMPARE(fixture.log.take(), QStringList());
    QCOMPARE(storedRows(db), QStringLiteral("AB00001000|6,電子式|N"));
    QCOMPARE(outbox(db), QStringList{QStringLiteral("F0401|AB00001000|pending|")});
}

void TestOutboxWindow::withoutUploadFolderNothingIsKept_data()
{
    QTest::addColumn<QByteArray>("seller"); // null: no Seller.ini
    QTest::newRow("noSellerFile") << QByteArray();
    QTest::newRow("emptyUploadFolder") << sellerIni(GoodKey, "");
    // The proof's problem, not the save's: without the upload the register saves as it did.
    QTest::newRow("badKeyNoUploadFolder") << sellerIni("not-a-key", "");
}

void TestOutboxWindow::withoutUploadFolderNothingIsKept()
{
    QFETCH(QByteArray, seller);
    InvoiceWindowFixture fixture({.books = {range(QStringLiteral("00001000")), itemA1},
                                  .prepare = [&](HostFolderFixture &host) {
                                      if (!seller.isNull())
                                          host.writeFile(QStringLiteral("Seller.ini"), seller);
                                  }});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    TestDatabase &db = fixture.host.database();

    saveNewElectronic(form);
    QCOMPARE(fixture.log.take(), QStringList());
    QCOMPARE(stateName(form.headers()), QStringLiteral("browse"));
    QCOMPARE(storedRows(db), QStringLiteral("AB00001000|6,電子式|N"));
    QCOMPARE(outbox(db), QStringList());
}

QTEST_MAIN(TestOutboxWindow)
#include "tst_outboxwindow.moc"
