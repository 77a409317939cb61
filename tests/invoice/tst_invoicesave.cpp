#include "data/Field.h"
#include "data/RecordSet.h"
#include "invoice/store/ModuleState.h"
#include "invoice/window/InvoiceWindow.h"
#include "support/HostFolderFixture.h"
#include "support/InvoiceEntry.h"
#include "support/InvoiceWindowFixture.h"
#include "support/RecordSetText.h"
#include "support/WindowTesting.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"
#include "widgets/MessageBoxes.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

// Keeping what the clerk enters: F8 stores the invoice, F6 deletes it, "作廢" voids and
// restores it, F9 and closing give back a number range the G button took; all by key presses
// and clicks on the real window over a fresh database, and read back from the database.
using namespace InvoiceEntry;

namespace {

const QString SaveFailed = QStringLiteral("skinned: 資料寫入失敗..!");

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
}

} // namespace

class TestInvoiceSave : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void enteredInvoiceIsThereAfterReopening();
    void failedSaveKeepsTheEditForAnotherF8();
    void textTheBooksCannotHoldSaidOnce_data();
    void textTheBooksCannotHoldSaidOnce();
    void refreshShowsTheLinesOfTheHeaderItLandsOn();
    void changedNumberMovesTheInvoice_data();
    void changedNumberMovesTheInvoice();
    void storedPairIsNotOverwritten_data();
    void storedPairIsNotOverwritten();
    void deleteAsks_data();
    void deleteAsks();
    void voidAndRestore();
    void gButtonOfTheMonth_data();
    void gButtonOfTheMonth();
    void electronicNumberDrawnAndSaved();
    void electronicNumberGivenBack_data();
    void electronicNumberGivenBack();
    void electronicDateCheck();
};

void TestInvoiceSave::init()
{
    ModuleState::shared() = ModuleState(); // every test starts as a freshly loaded module
}

void TestInvoiceSave::enteredInvoiceIsThereAfterReopening()
{
    InvoiceWindowFixture fixture(
        {header(QStringLiteral("AB00000001")), line(QStringLiteral("AB00000001")),
         QStringLiteral("insert into INVOICE_ITEM (PROD_ID, PROD_NAME) values ('A1', '筆')")});
    QVERIFY(fixture.isOpen());
    {
        InvoiceWindow &form = fixture.form();
        enterInvoice(form, QStringLiteral("3"), QStringLiteral("AB00000002"));
        // A sales document linked to the invoice, as the pick leaves it; one without a number
        // and a line without an amount are not kept.
        RecordSet &links = form.linkedDocuments();
        for (const QString &document : {QStringLiteral("S0001"), QString()}) {
            links.append();
            links.fieldByName(QStringLiteral("INVOICE_ID"))
                .setAsString(QStringLiteral("AB00000002"));
            links.fieldByName(QStringLiteral("MASTERBILLID")).setAsString(document);
            links.post();
        }
        press(Qt::Key_F8);
        QCOMPARE(fixture.log.take(), QStringList());
        QCOMPARE(stateName(form.headers()), QStringLiteral("browse"));
        // Nothing is left pending: the list can be read again at once.
        QTest::mouseClick(child<QToolButton>(form, "dbSBtnRefresh"), Qt::LeftButton);
        settle();
        QCOMPARE(fixture.log.take(), QStringList());
        QCOMPARE(form.headers().recordCount(), 2);
        QTest::mouseClick(child<QToolButton>(form, "SpeedButtonN"), Qt::LeftButton);
        settle();
    }
    const QStringList stored{
        QStringLiteral("AB00000001 3,三聯式 N: 10/1/11; A1|1|10|10|; "),
        QStringLiteral("AB00000002 3,三聯式 N: 100/5/105; A1|2|50|100|0; S0001|2024/03/05|") +
            today()};
    QCOMPARE(books(fixture.host.database()), stored);

    // Reopened, edited and saved again: replaced, not doubled.
    QVERIFY(fixture.reopen());
    InvoiceWindow &form = fixture.form();
    QVERIFY(form.headers().locate(QStringLiteral("INVOICE_ID"), {QStringLiteral("AB00000002")}));
    QCOMPARE(form.itemLines().recordCount(), 1);
    QCOMPARE(form.linkedDocuments().recordCount(), 1);
    press(Qt::Key_F7);
    press(Qt::Key_F8);
    QCOMPARE(fixture.log.take(), QStringList());
    QCOMPARE(books(fixture.host.database()), stored);
}

void TestInvoiceSave::failedSaveKeepsTheEditForAnotherF8()
{
    // The books refuse lines of item A1 while the item master list holds "REFUSE".
    InvoiceWindowFixture fixture(
        {QStringLiteral("create exception REFUSED 'refused'"),
         QStringLiteral("insert into INVOICE_ITEM (PROD_ID, PROD_NAME) values ('REFUSE', '')"),
         QStringLiteral("create trigger REFUSE_LINES for OUTVOICE_ITEMSUB before insert as begin "
                        "if (exists (select 1 from INVOICE_ITEM where PROD_ID = 'REFUSE')) then "
                        "exception REFUSED; end")});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    enterInvoice(form, QStringLiteral("3"), QStringLiteral("AB00000009"));
    press(Qt::Key_F8);
    QCOMPARE(fixture.log.take(), QStringList{SaveFailed});
    QCOMPARE(stateName(form.headers()), QStringLiteral("insert"));
    QCOMPARE(books(fixture.host.database()), QStringList()); // not even the header

    fixture.host.database().exec(
        QStringLiteral("delete from INVOICE_ITEM where PROD_ID = 'REFUSE'"));
    press(Qt::Key_F8);
    QCOMPARE(fixture.log.take(), QStringList());
    QCOMPARE(stateName(form.headers()), QStringLiteral("browse"));
    QCOMPARE(books(fixture.host.database()),
             QStringList{QStringLiteral("AB00000009 3,三聯式 N: 100/5/105; A1|2|50|100|0; ")});
}

// A header box holding a character that Big5 lacks: F8 says so in one box that names the box's
// field, with the message boxes really showing (the box takes the keyboard from the edit that
// holds the text); the invoice stays in entry, and mended, F8 saves it.
void TestInvoiceSave::textTheBooksCannotHoldSaidOnce_data()
{
    QTest::addColumn<QString>("partyCode"); // C1 a customer, S1 a supplier
    QTest::addColumn<QByteArray>("edit");
    QTest::addColumn<QString>("named");

    // The title box holds the party's invoice title, a customer's or a supplier's.
    QTest::newRow("titleOfCustomerInvoice")
        << QStringLiteral("C1") << QByteArray("bsSkinDBEdit3") << QStringLiteral("發票抬頭");
    QTest::newRow("titleOfSupplierInvoice")
        << QStringLiteral("S1") << QByteArray("bsSkinDBEdit3") << QStringLiteral("發票抬頭");
    QTest::newRow("note") << QStringLiteral("C1") << QByteArray("DBEdit4")
                          << QStringLiteral("備註");
}

void TestInvoiceSave::textTheBooksCannotHoldSaidOnce()
{
    QFETCH(QString, partyCode);
    QFETCH(QByteArray, edit);
    QFETCH(QString, named);
    HostFolderFixture host;
    host.database().exec(
        {QStringLiteral("insert into INVOICE_ITEM (PROD_ID, PROD_NAME) values ('A1', '筆')"),
         QStringLiteral(
             "insert into CUSTOMER (CUST_ID, CUST_NAME, INVO_HEAD, BUSINESS_NUM) values ('C1', '甲', '甲客抬頭', '')"),
         QStringLiteral(
             "insert into PROVIDER (PROVIDER_ID, PROVIDER_NAME, INVO_HEAD, BUSINESS_NUM) values ('S1', '丙', '丙廠抬頭', '')")});
    ShownBoxes boxes;
    InvoiceWindow form;
    QVERIFY(showActive(form));
    enterInvoice(form, QStringLiteral("3"), QStringLiteral("AB00000009"));
    focusOn(child<DBEdit>(form, "bsSkinDBEdit8"));
    type(partyCode);
    press(Qt::Key_Tab);
    auto *box = child<DBEdit>(form, edit.constData());
    focusOn(box);
    retype(QStringLiteral("甲们")); // 们 is no Big5 character
    QCOMPARE(boxes.take(), QStringList());

    press(Qt::Key_F8);

    QCOMPARE(boxes.take(),
             QStringList{
                 QStringLiteral("「%1」的文字中有帳冊無法儲存的字元：们。帳冊只能存放 Big5 字元，"
                                "請刪除或改用其他字元後再試.")
                     .arg(named)});
    QCOMPARE(stateName(form.headers()), QStringLiteral("insert"));
    QCOMPARE(books(host.database()), QStringList());
    // The platform gives the keyboard back to the window as the box goes; the offscreen one
    // leaves that to the clerk.
    form.activateWindow();
    QVERIFY(hasKeyboard(&form));
    QCOMPARE(focused(), box);
    QCOMPARE(box->text(), QStringLiteral("甲们"));

    retype(QStringLiteral("甲"));
    press(Qt::Key_F8);
    QCOMPARE(boxes.take(), QStringList());
    QCOMPARE(stateName(form.headers()), QStringLiteral("browse"));
    QCOMPARE(host.database().rows(QStringLiteral("select CUST_ID from OUTVOICE_MASTER")),
             QStringList{partyCode});
}

void TestInvoiceSave::refreshShowsTheLinesOfTheHeaderItLandsOn()
{
    InvoiceWindowFixture fixture(
        {header(QStringLiteral("AB00000001"), ThreePart, QStringLiteral("2024/03/01")),
         line(QStringLiteral("AB00000001"), ThreePart, QStringLiteral("K"))});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    enterInvoice(form, QStringLiteral("3"), QStringLiteral("AB00000002"));
    press(Qt::Key_F8);
    // The new invoice went in before the other one; read again in date order, the window stays
    // on it, found by its key.
    QTest::mouseClick(child<QToolButton>(form, "dbSBtnRefresh"), Qt::LeftButton);
    settle();
    QCOMPARE(fixture.log.take(), QStringList());
    QCOMPARE(value(form.headers(), "INVOICE_ID"), QStringLiteral("AB00000002"));
    QCOMPARE(value(form.itemLines(), "ITEM_ID"), QStringLiteral("A1"));
    // Removed by another workstation, it leaves its place to the other one.
    fixture.host.database().exec(
        QStringLiteral("delete from OUTVOICE_MASTER where INVOICE_ID = 'AB00000002'"));
    QTest::mouseClick(child<QToolButton>(form, "dbSBtnRefresh"), Qt::LeftButton);
    settle();
    QCOMPARE(fixture.log.take(), QStringList());
    QCOMPARE(value(form.headers(), "INVOICE_ID"), QStringLiteral("AB00000001"));
    QCOMPARE(value(form.itemLines(), "ITEM_ID"), QStringLiteral("K"));
    QCOMPARE(form.itemLines().recordCount(), 1);
}

void TestInvoiceSave::changedNumberMovesTheInvoice_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("after");
    const QString second = QStringLiteral("AB00000002 3,三聯式 N: 10/1/11; K|1|10|10|; ");
    QTest::newRow("toFreeNumber")
        << "AB00000009" << QStringList()
        << QStringList{second, QStringLiteral("AB00000009 3,三聯式 N: 10/1/11; A1|1|10|10|0; ")};
    QTest::newRow("ontoStoredNumber")
        << "AB00000002"
        << QStringList{QStringLiteral("skinned: 發票已登錄..!"),
                       QStringLiteral("error: 發票已登錄..!")}
        << QStringList{QStringLiteral("AB00000001 3,三聯式 N: 10/1/11; A1|1|10|10|; "), second};
}

void TestInvoiceSave::changedNumberMovesTheInvoice()
{
    QFETCH(QString, number);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, after);
    InvoiceWindowFixture fixture(
        {header(QStringLiteral("AB00000001")), line(QStringLiteral("AB00000001")),
         header(QStringLiteral("AB00000002"), ThreePart, QStringLiteral("2024/03/09")),
         line(QStringLiteral("AB00000002"), ThreePart, QStringLiteral("K"))});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    press(Qt::Key_F7);
    focusOn(child<DBEdit>(form, "bsSkinDBEdit1"));
    retype(number);
    press(Qt::Key_Tab);
    press(Qt::Key_F8);
    QCOMPARE(fixture.log.take(), shown);
    QCOMPARE(books(fixture.host.database()), after);
}

void TestInvoiceSave::storedPairIsNotOverwritten_data()
{
    QTest::addColumn<QString>("kindKey");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("invoices");
    const QString registered = QStringLiteral("skinned: 發票已登錄..!");
    QTest::newRow("sameNumberSameKind")
        << "3" << QStringList{registered, QStringLiteral("error: 發票已登錄..!")} << "insert" << 1;
    QTest::newRow("sameNumberOtherKind") << "2" << QStringList() << "browse" << 2;
}

void TestInvoiceSave::storedPairIsNotOverwritten()
{
    QFETCH(QString, kindKey);
    QFETCH(QStringList, shown);
    QFETCH(QString, state);
    QFETCH(int, invoices);
    InvoiceWindowFixture fixture(
        {header(QStringLiteral("AB00000001")), line(QStringLiteral("AB00000001"))});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    enterInvoice(form, kindKey, QStringLiteral("AB00000001"));
    press(Qt::Key_F8);
    QCOMPARE(fixture.log.take(), shown);
    QCOMPARE(stateName(form.headers()), state);
    const QStringList stored = books(fixture.host.database());
    QCOMPARE(stored.size(), invoices);
    QVERIFY(stored.contains(QStringLiteral("AB00000001 3,三聯式 N: 10/1/11; A1|1|10|10|; ")));
}

void TestInvoiceSave::deleteAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("current");
    QTest::newRow("no") << int(MessageBoxes::Answer::No)
                        << QStringList{"AB00000001|2,二聯式", "AB00000001|3,三聯式",
                                       "AB00000002|3,三聯式"}
                        << "AB00000001 3,三聯式";
    // The other kind's invoice of the same number stays; the neighbour becomes current.
    QTest::newRow("yes") << int(MessageBoxes::Answer::Yes)
                         << QStringList{"AB00000001|2,二聯式", "AB00000002|3,三聯式"}
                         << "AB00000002 3,三聯式";
}

void TestInvoiceSave::deleteAsks()
{
    QFETCH(int, answer);
    QFETCH(QStringList, left);
    QFETCH(QString, current);
    QStringList asked;
    InvoiceWindowFixture fixture(
        {.books = {header(QStringLiteral("AB00000001"), QStringLiteral("2,二聯式"),
                          QStringLiteral("2024/03/01")),
                   header(QStringLiteral("AB00000001")), line(QStringLiteral("AB00000001")),
                   line(QStringLiteral("AB00000001"), QStringLiteral("2,二聯式"),
                        QStringLiteral("K")),
                   header(QStringLiteral("AB00000002"), ThreePart, QStringLiteral("2024/03/09")),
                   line(QStringLiteral("AB00000002"), ThreePart, QStringLiteral("N")),
                   range(QStringLiteral("00000007"))},
         .answer = [&](const MessageBoxes::Request &request) {
             asked << request.text;
             return MessageBoxes::Answer(answer);
         }});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    form.headers().next(); // AB00000001 of the three-part kind
    press(Qt::Key_F6);
    QCOMPARE(asked, QStringList{QStringLiteral("確定刪除該筆資料.  Exit now?")});
    QCOMPARE(fixture.host.database().rows(
                 QStringLiteral("select INVOICE_ID, BILL_FLAG from OUTVOICE_MASTER order by 1, 2")),
             left);
    QCOMPARE(value(form.headers(), "INVOICE_ID") + u' ' + value(form.headers(), "BILL_FLAG"),
             current);
    QCOMPARE(value(form.itemLines(), "ITEM_ID"),
             current.startsWith(QLatin1String("AB00000002")) ? "N" : "A1");
    QCOMPARE(form.headers().changeCount(), 0);
    const int lines = answer == int(MessageBoxes::Answer::Yes) ? 2 : 3;
    QCOMPARE(fixture.host.database().rows(QStringLiteral("select count(*) from OUTVOICE_ITEMSUB")),
             QStringList{QString::number(lines)});
    QCOMPARE(rangeRow(fixture.host.database()),
             QStringLiteral("B|00000007")); // a deletion gives no number back
}

void TestInvoiceSave::voidAndRestore()
{
    InvoiceWindowFixture fixture(
        {header(QStringLiteral("AB00000001")), line(QStringLiteral("AB00000001"))});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    auto storedFlags = [&] {
        return fixture.host.database()
            .rows(QStringLiteral("select DEL_FLAG, DEL_DATE from OUTVOICE_MASTER"))
            .join(u',');
    };

    QTest::mouseClick(child<QLabel>(form, "Label4"), Qt::LeftButton);
    QCOMPARE(fixture.log.take(),
             QStringList{QStringLiteral("dialog: 確定作廢該筆資料.  Exit now?")});
    QCOMPARE(storedFlags(), QStringLiteral("Y|") + today());
    QCOMPARE(child<DBEdit>(form, "DBEdit7")->text(), QStringLiteral("Y"));
    QCOMPARE(stateName(form.headers()), QStringLiteral("browse"));

    QTest::mouseDClick(child<DBEdit>(form, "DBEdit7"), Qt::LeftButton);
    settle();
    QCOMPARE(fixture.log.take(),
             QStringList{QStringLiteral("dialog: 確定取消作廢該筆資料.  Exit now?")});
    QCOMPARE(storedFlags(), QStringLiteral("N|"));

    // Without the post right nothing is asked.
    fixture.host.writeRights({{QStringLiteral("S_POST"), 0}});
    QVERIFY(fixture.reopen());
    InvoiceWindow &limited = fixture.form();
    QTest::mouseClick(child<QLabel>(limited, "Label4"), Qt::LeftButton);
    QCOMPARE(fixture.log.take(), QStringList{QStringLiteral("plain: 權限不足...!")});
    QCOMPARE(storedFlags(), QStringLiteral("N|"));
}

void TestInvoiceSave::gButtonOfTheMonth_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("afterGreatestOfAnyKind")
        << QStringList{header(QStringLiteral("AB12345678"), QStringLiteral("2,二聯式")),
                       header(QStringLiteral("AB00000005"))}
        << QStringLiteral("AB12345679");
    QTest::newRow("monthWithoutInvoices")
        << QStringList{header(QStringLiteral("AB00000005"), ThreePart,
                              QStringLiteral("2024/02/29"))}
        << QStringLiteral("00000001");
}

void TestInvoiceSave::gButtonOfTheMonth()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, proposed);
    InvoiceWindowFixture fixture(stored);
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    enterInvoice(form, QStringLiteral("2"), QString());
    QCOMPARE(value(form.headers(), "INVOICE_ID"), proposed);
    QCOMPARE(fixture.log.take(), QStringList());
}

void TestInvoiceSave::electronicNumberDrawnAndSaved()
{
    InvoiceWindowFixture fixture({range(QStringLiteral("00001000"))});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    enterInvoice(form, QStringLiteral("6"), QString());
    QCOMPARE(value(form.headers(), "INVOICE_ID"), QStringLiteral("AB00001000"));
    QCOMPARE(rangeRow(fixture.host.database()), QStringLiteral("E|00001000"));
    // A second press finds the range held, by this workstation too.
    clickG(form);
    QCOMPARE(fixture.log.take(), QStringList{QStringLiteral("dialog: 00001000資料讀取鎖定中..!")});

    press(Qt::Key_F8);
    QCOMPARE(fixture.log.take(), QStringList());
    QCOMPARE(rangeRow(fixture.host.database()), QStringLiteral("B|00001001"));
    QCOMPARE(books(fixture.host.database()),
             QStringList{QStringLiteral("AB00001000 6,電子式 N: 100/5/105; A1|2|50|100|0; ")});
    QCOMPARE(ModuleState::shared().eNumberLock.lockState(), QStringLiteral("B"));
}

void TestInvoiceSave::electronicNumberGivenBack_data()
{
    QTest::addColumn<bool>("closeInstead"); // close the window rather than press F9
    QTest::addColumn<bool>("kindChanged");  // the voucher kind changed away after G
    QTest::newRow("cancel") << false << false;
    QTest::newRow("cancelAfterKindChanged") << false << true;
    QTest::newRow("closeWhileEditing") << true << false;
}

void TestInvoiceSave::electronicNumberGivenBack()
{
    QFETCH(bool, closeInstead);
    QFETCH(bool, kindChanged);
    InvoiceWindowFixture fixture({range(QStringLiteral("00001000"))});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    enterInvoice(form, QStringLiteral("6"), QString());
    QCOMPARE(rangeRow(fixture.host.database()), QStringLiteral("E|00001000"));
    if (kindChanged) {
        focusOn(child<DBComboBox>(form, "DBComboBox1"));
        retype(QStringLiteral("3"));
        press(Qt::Key_Tab);
    }
    if (closeInstead)
        QTest::mouseClick(child<QToolButton>(form, "SpeedButtonN"), Qt::LeftButton);
    else
        press(Qt::Key_F9);
    settle();
    QCOMPARE(rangeRow(fixture.host.database()), QStringLiteral("B|00001000"));
    QCOMPARE(ModuleState::shared().eNumberLock.lockState(), QStringLiteral("B"));
    QCOMPARE(books(fixture.host.database()), QStringList());
    QCOMPARE(fixture.log.take(), QStringList());
}

void TestInvoiceSave::electronicDateCheck()
{
    InvoiceWindowFixture fixture(
        {range(QStringLiteral("00001000")),
         header(QStringLiteral("AB00000999"), Electronic, QStringLiteral("2024/03/06"))});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    startInvoice(form, QStringLiteral("6"));
    clickG(form);
    QCOMPARE(fixture.log.take(), QStringList{QStringLiteral("plain: 日期異常..!")});
    QCOMPARE(rangeRow(fixture.host.database()), QStringLiteral("B|00001000"));
    QCOMPARE(value(form.headers(), "INVOICE_ID"), QString());
}

QTEST_MAIN(TestInvoiceSave)
#include "tst_invoicesave.moc"
