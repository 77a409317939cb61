#include "data/RecordSet.h"
#include "invoice/store/ENumberLock.h"
#include "invoice/store/ModuleState.h"
#include "invoice/window/InvoiceWindow.h"
#include "support/FirebirdServer.h"
#include "support/HostFolderFixture.h"
#include "support/InvoiceEntry.h"
#include "support/InvoiceWindowFixture.h"
#include "support/RecordSetText.h"
#include "support/WindowTesting.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBEdit.h"

#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

// An electronic invoice's number is on the buyer's copy: once stored it never changes nor
// goes, a new one takes its number from G in its own edit, and every way an edit ends gives
// the range back. All by keys and clicks on the real window over a fresh database.
using namespace InvoiceEntry;

namespace {

const QString MustDraw = QStringLiteral("dialog: 電子發票號碼須按G取號..!");

QString storedRows(const TestDatabase &db)
{
    return db
        .rows(QStringLiteral(
            "select INVOICE_ID, BILL_FLAG, DEL_FLAG from OUTVOICE_MASTER order by 1, 2"))
        .join(u',');
}

void setKind(InvoiceWindow &form, const QString &kindKey)
{
    focusOn(child<DBComboBox>(form, "DBComboBox1"));
    retype(kindKey);
    press(Qt::Key_Tab);
}

void setNumber(InvoiceWindow &form, const QString &number)
{
    focusOn(child<DBEdit>(form, "bsSkinDBEdit1"));
    retype(number);
    press(Qt::Key_Tab);
}

void setDate(InvoiceWindow &form, const QString &digits)
{
    focusOn(child<QLineEdit>(form, "MaskEdit1"));
    selectAll();
    type(digits);
    press(Qt::Key_Tab);
}

} // namespace

class TestElectronicInvoices : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void issuedInvoiceKeepsItsNumber();
    void everyEndOfAnEditGivesTheRangeBack_data();
    void everyEndOfAnEditGivesTheRangeBack();
    void rangeTakenIsTheRangeChecked();
    void newElectronicNumberComesFromG();
    void refusedDateStopsThePost();
    void lostServerLetsTheEditGo();
};

void TestElectronicInvoices::init()
{
    ModuleState::shared() = ModuleState(); // every test starts as a freshly loaded module
}

void TestElectronicInvoices::issuedInvoiceKeepsItsNumber()
{
    const QString issued = QStringLiteral("AB00000999");
    InvoiceWindowFixture fixture(
        {header(issued, Electronic), line(issued, Electronic), range(QStringLiteral("00001000"))});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();

    // Voided and restored with the range free: no range is needed, nothing is renumbered.
    QTest::mouseClick(child<QLabel>(form, "Label4"), Qt::LeftButton);
    QCOMPARE(fixture.log.take(),
             QStringList{QStringLiteral("dialog: 確定作廢該筆資料.  Exit now?")});
    QCOMPARE(storedRows(fixture.host.database()), QStringLiteral("AB00000999|6,電子式|Y"));
    QTest::mouseClick(child<QLabel>(form, "Label4"), Qt::LeftButton);
    QCOMPARE(fixture.log.take(),
             QStringList{QStringLiteral("dialog: 確定取消作廢該筆資料.  Exit now?")});
    QCOMPARE(storedRows(fixture.host.database()), QStringLiteral("AB00000999|6,電子式|N"));

    // G draws no new number for it, and neither a new number nor another kind is posted.
    press(Qt::Key_F7);
    clickG(form);
    QCOMPARE(fixture.log.take(),
             QStringList{QStringLiteral("dialog: 已開立的電子發票號碼不可重新取號..!")});
    QCOMPARE(value(form.headers(), "INVOICE_ID"), issued);
    for (const auto &change : {std::pair{QStringLiteral("number"), QStringLiteral("AB00000998")},
                               std::pair{QStringLiteral("kind"), QStringLiteral("3")}}) {
        if (change.first == QLatin1String("number"))
            setNumber(form, change.second);
        else
            setKind(form, change.second);
        press(Qt::Key_F8);
        QCOMPARE(fixture.log.take(),
                 QStringList{QStringLiteral("dialog: 已開立的電子發票不可變更發票號碼或類別..!")});
        QCOMPARE(stateName(form.headers()), QStringLiteral("edit"));
        press(Qt::Key_F9);
        press(Qt::Key_F7);
    }
    QCOMPARE(storedRows(fixture.host.database()), QStringLiteral("AB00000999|6,電子式|N"));
    QCOMPARE(rangeRow(fixture.host.database()), QStringLiteral("B|00001000"));
}

void TestElectronicInvoices::everyEndOfAnEditGivesTheRangeBack_data()
{
    QTest::addColumn<QString>(
        "start"); // "new" invoice, or the "stored" paper one turned electronic
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("state"); // of the header afterwards
    QTest::addColumn<QString>("range");
    const QString paper = QStringLiteral("AB00000001|3,三聯式|N");
    QTest::newRow("storedDeleted")
        << "stored"
        << "delete" << QStringList{QStringLiteral("skinned: 確定刪除該筆資料.  Exit now?")} << ""
        << "browse"
        << "B|00001000";
    QTest::newRow("newDeleted") << "new"
                                << "delete" << QStringList() << paper << "browse"
                                << "B|00001000";
    // Stored as a paper invoice under another number: the drawn number was not used.
    QTest::newRow("savedAsPaperRenumbered")
        << "new"
        << "paper AB12345678" << QStringList() << paper + ",AB12345678|3,三聯式|N"
        << "browse"
        << "B|00001000";
    QTest::newRow("drawnNumberOnPaper")
        << "new"
        << "paper" << QStringList{QStringLiteral("dialog: G取得的電子發票號碼只能用於電子發票..!")}
        << paper << "insert"
        << "E|00001000";
    QTest::newRow("numberRetyped")
        << "new"
        << "retype AB00000500"
        << QStringList{QStringLiteral("dialog: 電子發票號碼須按G取號(本次取得 AB00001000)..!")}
        << paper << "insert"
        << "E|00001000";
    QTest::newRow("saved") << "new"
                           << "" << QStringList() << paper + ",AB00001000|6,電子式|N"
                           << "browse"
                           << "B|00001001";
}

void TestElectronicInvoices::everyEndOfAnEditGivesTheRangeBack()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QStringList, shown);
    QFETCH(QString, stored);
    QFETCH(QString, state);
    QFETCH(QString, range);
    InvoiceWindowFixture fixture({header(QStringLiteral("AB00000001")),
                                  line(QStringLiteral("AB00000001")),
                                  InvoiceEntry::range(QStringLiteral("00001000"))});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    if (start == QLatin1String("stored")) {
        press(Qt::Key_F7);
        setKind(form, QStringLiteral("6"));
        clickG(form);
    } else {
        enterInvoice(form, QStringLiteral("6"), QString());
    }
    QCOMPARE(rangeRow(fixture.host.database()), QStringLiteral("E|00001000"));

    const QStringList words = end.split(u' ', Qt::SkipEmptyParts);
    focusOn(child<QLineEdit>(form, "MaskEdit1"));
    if (words.value(0) == QLatin1String("delete")) {
        press(Qt::Key_F6);
    } else {
        if (words.value(0) == QLatin1String("paper"))
            setKind(form, QStringLiteral("3"));
        if (words.size() > 1)
            setNumber(form, words.at(1));
        press(Qt::Key_F8);
    }
    QCOMPARE(fixture.log.take(), shown);
    QCOMPARE(storedRows(fixture.host.database()), stored);
    QCOMPARE(stateName(form.headers()), state);
    QCOMPARE(rangeRow(fixture.host.database()), range);
    if (state != QLatin1String("browse"))
        press(Qt::Key_F9);
    focusOn(child<QLineEdit>(form, "MaskEdit1"));
    // However it ended, the next invoice draws at once, with the next unused number.
    enterInvoice(form, QStringLiteral("6"), QString());
    QCOMPARE(fixture.log.take(), QStringList());
    QCOMPARE(value(form.headers(), "INVOICE_ID"), QStringLiteral("AB") + range.mid(2));
}

void TestElectronicInvoices::rangeTakenIsTheRangeChecked()
{
    InvoiceWindowFixture fixture(
        {range(QStringLiteral("00001000")),
         QStringLiteral(
             "insert into EINVOICE_WORD (MCH_NO, EWORD, CURR_NUMER, STATE, INI_DATE, END_DATE) values "
             "('ZZZZ', 'CD', '00000500', 'E', '2024/05/01', '2024/06/30')")});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    enterInvoice(form, QStringLiteral("6"), QString());

    // Moved into May, whose range another workstation holds: March's number stays out of May.
    setDate(form, QStringLiteral("20240502"));
    press(Qt::Key_F8);
    QCOMPARE(
        fixture.log.take(),
        QStringList{QStringLiteral(
            "dialog: 發票日期不在取號字軌的期間(2024/03/01~2024/04/30)內,請改回日期或再按G重新取號..!")});
    QCOMPARE(stateName(form.headers()), QStringLiteral("insert"));

    // Freed by the supervisor meanwhile: the clerk is told what happened and what to do.
    setDate(form, QStringLiteral("20240305"));
    fixture.host.database().exec(
        QStringLiteral("update EINVOICE_WORD set STATE = 'B' where EWORD = 'AB'"));
    press(Qt::Key_F8);
    QCOMPARE(fixture.log.take(),
             QStringList{QStringLiteral(
                 "dialog: 字軌鎖定已被他人解除(號碼可能已重發),請再按G重新取號..!")});
    QCOMPARE(stateName(form.headers()), QStringLiteral("insert"));

    // As told: G again, in the same edit.
    clickG(form);
    press(Qt::Key_F8);
    QCOMPARE(fixture.log.take(), QStringList());
    QCOMPARE(storedRows(fixture.host.database()), QStringLiteral("AB00001000|6,電子式|N"));
    QCOMPARE(fixture.host.database().rows(
                 QStringLiteral("select EWORD, STATE, CURR_NUMER from EINVOICE_WORD order by 1")),
             (QStringList{QStringLiteral("AB|B|00001001"), QStringLiteral("CD|E|00000500")}));
}

void TestElectronicInvoices::newElectronicNumberComesFromG()
{
    InvoiceWindowFixture fixture({range(QStringLiteral("00001000")),
                                  header(QStringLiteral("AB00001000"), QStringLiteral("2,二聯式")),
                                  line(QStringLiteral("AB00001000"), QStringLiteral("2,二聯式"))});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    // Typed by hand, a number of any range could be stored twice.
    enterInvoice(form, QStringLiteral("6"), QStringLiteral("AB00001001"));
    press(Qt::Key_F8);
    QCOMPARE(fixture.log.take(), QStringList{MustDraw});
    QCOMPARE(stateName(form.headers()), QStringLiteral("insert"));
    // The range's next number is stored already: G says so and holds nothing.
    clickG(form);
    QCOMPARE(fixture.log.take(),
             QStringList{QStringLiteral(
                 "dialog: 字軌的下一個號碼 AB00001000 已登錄,無法取號,請主管調整字軌目前號碼..!")});
    QCOMPARE(rangeRow(fixture.host.database()), QStringLiteral("B|00001000"));
    QCOMPARE(storedRows(fixture.host.database()), QStringLiteral("AB00001000|2,二聯式|N"));
}

void TestElectronicInvoices::refusedDateStopsThePost()
{
    InvoiceWindowFixture fixture;
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    enterInvoice(form, QStringLiteral("3"), QStringLiteral("AB00000001"));
    setDate(form, QStringLiteral("20240230"));
    const QStringList refused{QStringLiteral("error: '2024/02/30' is not a valid date.")};
    QCOMPARE(fixture.log.take(), refused);
    press(Qt::Key_F8);
    QCOMPARE(fixture.log.take(), refused);
    QCOMPARE(stateName(form.headers()), QStringLiteral("insert"));
    QCOMPARE(storedRows(fixture.host.database()), QString());
}

// The server stops under an edit that holds a range: F8 cannot save, but F9 and closing still
// end the edit, and the clerk learns which range may stay held and how it is freed.
void TestElectronicInvoices::lostServerLetsTheEditGo()
{
    if (!FirebirdServer::available())
        QSKIP("the Firebird server is not installed");
    FirebirdServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    HostFolderFixture host;
    host.database().exec(range(QStringLiteral("00001000")));
    host.database().reachThrough(server);
    host.writeConnection(server.address(host.database().path()));
    const QByteArray previousPassword = qgetenv("BRISCA_PASSWORD");
    qputenv("BRISCA_PASSWORD", server.password().toUtf8());
    const auto restore = qScopeGuard([&] {
        if (previousPassword.isEmpty())
            qunsetenv("BRISCA_PASSWORD");
        else
            qputenv("BRISCA_PASSWORD", previousPassword);
    });
    MessageLog log;
    {
        InvoiceWindow form;
        QVERIFY(showActive(form));
        enterInvoice(form, QStringLiteral("6"), QString());
        QCOMPARE(value(form.headers(), "INVOICE_ID"), QStringLiteral("AB00001000"));
        server.stop();

        press(Qt::Key_F8);
        const QStringList refused = log.take();
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused.first().contains(QStringLiteral("連線中斷")), qPrintable(refused.first()));
        QCOMPARE(stateName(form.headers()), QStringLiteral("insert"));

        press(Qt::Key_F9);
        const QString held = QStringLiteral(
            "dialog: 與帳冊（資料庫）的連線中斷了，本次取號的字軌 AB（2024/03/01 起）可能仍被鎖定。"
            "連線恢復後請主管以「corvane-ranges free AB 2024/03/01」解除");
        QCOMPARE(log.take().value(0), held);
        QCOMPARE(stateName(form.headers()), QStringLiteral("browse"));
        QVERIFY(!ModuleState::shared().eNumberLock.holding());

        QTest::mouseClick(child<QToolButton>(form, "SpeedButtonN"), Qt::LeftButton);
        settle();
        QVERIFY(!form.isVisible());
        // Closing says nothing more of the range: it was told once.
        QVERIFY(!log.take().contains(held));
    }
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    QCOMPARE(rangeRow(host.database()), QStringLiteral("E|00001000"));
}

QTEST_MAIN(TestElectronicInvoices)
#include "tst_electronicinvoices.moc"
