/*
 * Drives the real invoice window by keys and checks what the header rules do to fields, focus,
 * record state and messages. A test seeds a database through the fixture, starts an edit with F7
 * or a new header with F5, then types into a box and leaves it, or posts with F8. The outcome is
 * read from the message log, from the window's record sets and, where a refused post matters, from
 * the database itself. Expected values come from the matching _data slot, so a column's name there
 * must equal the QFETCH name in the test. Null, empty and zero column values carry meanings of
 * their own in several tables.
 */
#include "data/Field.h"
#include "data/RecordSet.h"
#include "invoice/window/InvoiceWindow.h"
#include "support/InvoiceEntry.h"
#include "support/InvoiceWindowFixture.h"
#include "support/RecordSetText.h"
#include "support/TestBooks.h"
#include "support/WindowTesting.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"

#include <QDate>
#include <QTest>

// The rules that guard the invoice header while the clerk types into it and when it is posted,
// by key presses on the real window over a fresh database.
namespace {

// A stored kind is its key digit, a comma and its name. The tests type just the digit and compare
// the first character of the stored value with it.
const QString ThreePart = QStringLiteral("3,三聯式");
const QString Electronic = QStringLiteral("6,電子式");
// Title and number of the party already on the stored header. Finding them after a typed code
// shows that the lookup left these fields alone.
const QString OldTitle = QStringLiteral("舊抬頭");
// Passes the number check itself: 1 + 1*4 + 5 = 10, a multiple of 5, so a refusal elsewhere cannot
// come from this value.
const QString OldBusinessNum = QStringLiteral("10000015");

// A stored header with stale totals, account date 2024/01/15 and party "OLD".
QString header(const QString &invoiceId, const QString &billFlag = ThreePart,
               const QString &date = QStringLiteral("2024/01/10"))
{
    // The values are chosen to make changes visible. The account date differs from the invoice
    // date, so a copy from one to the other shows; the zero totals show whether a post recomputed
    // them; the change date of 2020 can't be mistaken for today's, so it tells a written header
    // from an unwritten one.
    return TestBooks::header(invoiceId, billFlag,
                             {{"INVOICE_DATE", date},
                              {"ACC_DATE", "2024/01/15"},
                              {"DEL_FLAG", "N"},
                              {"TAX_KIND", "0"},
                              {"INVOICE_AMT", 0},
                              {"INVOICE_TAX", 0},
                              {"INVOICE_MONEY", 0},
                              {"CUST_ID", "OLD"},
                              {"CUST_NAME", OldTitle},
                              {"BUSINESS_NUM", OldBusinessNum},
                              {"CHG_DATE", "2020/01/01"}});
}

// One taxed-exclusive line of 105: with the fixture's rate 0.05 the invoice comes to 110.
QString line(const QString &invoiceId, const QString &billFlag = ThreePart,
             const QString &itemId = QStringLiteral("A1"))
{
    // The tax is in whole units: 105 * 0.05 = 5.25 becomes 5, and 105 + 5 = 110. The line must
    // carry the header's kind as well as its number, which is why a test with another kind passes
    // the flag to both helpers.
    return TestBooks::line(invoiceId, billFlag,
                           {{"ITEM_ID", itemId},
                            {"ITEM_QTY", 1},
                            {"ITEM_PRICE", 105},
                            {"ITEM_AMT", 105},
                            {"ITEM_TAX", 5},
                            {"ITEM_MONEY", 110}});
}

// The change date of the stored header: what a refused post leaves in the database.
QString storedChangeDate(const TestDatabase &db)
{
    // The query has no order or filter, so it suits a database with a single header. With no row
    // it gives an empty string, which fails a comparison instead of reading past the list.
    return db.rows(QStringLiteral("select CHG_DATE from OUTVOICE_MASTER")).value(0);
}

using InvoiceEntry::retype;
using TestBooks::customer;
using TestBooks::supplier;

// Names the focused widget for comparison. When nothing has focus it returns a text no box is
// called, so the test fails with a readable message rather than dereferencing null.
QString focusName()
{
    return focused() ? focused()->objectName() : QStringLiteral("(none)");
}

} // namespace

// Qt Test pairs each slot with the slot of the same name plus _data and runs it once for each row.
// The fixture is a local of the test body, so a row does not see what an earlier row stored.
class TestHeaderChecks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void partyCode_data();
    void partyCode();
    void typedBusinessNum_data();
    void typedBusinessNum();
    void registeredNumber_data();
    void registeredNumber();
    void numberBoxWantsVoucherKind_data();
    void numberBoxWantsVoucherKind();
    void emptyNumberBox_data();
    void emptyNumberBox();
    void accountDateFollowsInvoiceDate_data();
    void accountDateFollowsInvoiceDate();
    void beforePost_data();
    void beforePost();
    void unpostableLine_data();
    void unpostableLine();
    void passingPost_data();
    void passingPost();
};

// The rows differ in the code typed; the seeded parties are the same for each of them. The other
// columns are what the header must hold after the box is left.
void TestHeaderChecks::partyCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("custId");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("businessNum");
    QTest::addColumn<QStringList>("shown");
    const QString wrongCode = QStringLiteral("skinned: 客廠代號輸入錯誤..!");
    const QString wrongNumber = QStringLiteral("dialog: 統一編號錯誤.!");
    // C1 exists as both a customer and a supplier. The customer's 10000079 must come out, not the
    // supplier's 10000004.
    QTest::newRow("customerBeforeSupplier") << "C1"
                                            << "C1"
                                            << "甲客抬頭"
                                            << "10000079" << QStringList();
    QTest::newRow("supplierOnly") << "S1"
                                  << "S1"
                                  << "乙廠抬頭"
                                  << "10000078" << QStringList();
    // S2 is also a customer, but one with an empty name, and such a customer does not count as
    // found. The supplier's title and number are taken although the customer has a title and a
    // number of its own.
    QTest::newRow("unnamedCustomerFallsToSupplier") << "S2"
                                                    << "S2"
                                                    << "丙廠抬頭"
                                                    << "12345675" << QStringList();
    // An empty number on the party is copied too, without a complaint. The old number must not
    // stay behind under the new party's title.
    QTest::newRow("partyWithoutNumber") << "C3"
                                        << "C3"
                                        << "丁客抬頭"
                                        << "" << QStringList();
    // An unknown code is reported but stays in the field, and the old title and number stay with
    // it. A bad number is handled the other way round: there the code goes back to OLD.
    QTest::newRow("unknownCodeKept")
        << "ZZ9"
        << "ZZ9" << OldTitle << OldBusinessNum << QStringList{wrongCode};
    // The title is copied before the party's number is refused, and stays.
    QTest::newRow("partyWithBadNumberRefused")
        << "BAD"
        << "OLD"
        << "戊客抬頭" << OldBusinessNum << QStringList{wrongNumber};
}

void TestHeaderChecks::partyCode()
{
    QFETCH(QString, code);
    QFETCH(QString, custId);
    QFETCH(QString, title);
    QFETCH(QString, businessNum);
    QFETCH(QStringList, shown);
    // BAD carries 10000016, whose weighted sum is 1 + 1*4 + 6 = 11. That is no multiple of 5, so
    // its number is refused.
    InvoiceWindowFixture fixture(
        {header(QStringLiteral("AB00000001")),
         customer(QStringLiteral("C1"), QStringLiteral("甲公司"), QStringLiteral("甲客抬頭"),
                  QStringLiteral("10000079")),
         supplier(QStringLiteral("C1"), QStringLiteral("甲廠"), QStringLiteral("甲廠抬頭"),
                  QStringLiteral("10000004")),
         supplier(QStringLiteral("S1"), QStringLiteral("乙廠"), QStringLiteral("乙廠抬頭"),
                  QStringLiteral("10000078")),
         customer(QStringLiteral("S2"), QString(), QStringLiteral("無名抬頭"),
                  QStringLiteral("10000015")),
         supplier(QStringLiteral("S2"), QStringLiteral("丙廠"), QStringLiteral("丙廠抬頭"),
                  QStringLiteral("12345675")),
         customer(QStringLiteral("C3"), QStringLiteral("丁公司"), QStringLiteral("丁客抬頭"),
                  QString()),
         customer(QStringLiteral("BAD"), QStringLiteral("戊公司"), QStringLiteral("戊客抬頭"),
                  QStringLiteral("10000016"))});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    // The header has to be in edit before the code is typed; the last check of the test expects
    // this same state, so neither a lookup nor a refusal may end the edit.
    press(Qt::Key_F7);
    child<DBEdit>(form, "bsSkinDBEdit8")->setFocus();
    settle();

    retype(code);
    // Leaving the box is what sets off the lookup; the typed code alone changes no other field.
    press(Qt::Key_Tab);

    const RecordSet &h = form.headers();
    QCOMPARE(fixture.log.take(), shown);
    QCOMPARE(value(h, "CUST_ID"), custId);
    QCOMPARE(value(h, "CUST_NAME"), title);
    QCOMPARE(value(h, "BUSINESS_NUM"), businessNum);
    // The title is checked in its box as well as in the record, so a value written to the record
    // but not shown would fail.
    QCOMPARE(child<DBEdit>(form, "bsSkinDBEdit3")->text(), title);
    QCOMPARE(stateName(h), QStringLiteral("edit"));
}

void TestHeaderChecks::typedBusinessNum_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("shown");
    // The eight digits are weighted 1, 2, 1, 2, 1, 2, 4, 1 and the digits of the products are
    // added up. 10000016 gives 11 and is refused, and the field returns to its earlier number.
    QTest::newRow("failsCheckRefused")
        << "10000016" << OldBusinessNum << QStringList{QStringLiteral("dialog: 統一編號錯誤.!")};
    QTest::newRow("emptyAccepted") << ""
                                   << "" << QStringList();
    // Blanks count as no number and skip the check, but they are stored as typed, not trimmed to
    // an empty string.
    QTest::newRow("blanksAccepted") << "   "
                                    << "   " << QStringList();
    // Z = 5: divisible by 5 only.
    QTest::newRow("widenedRuleOnly") << "10000004"
                                     << "10000004" << QStringList();
}

void TestHeaderChecks::typedBusinessNum()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QStringList, shown);
    InvoiceWindowFixture fixture({header(QStringLiteral("AB00000001"))});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    press(Qt::Key_F7);
    child<DBEdit>(form, "DBEdit5")->setFocus();
    settle();

    retype(typed);
    press(Qt::Key_Tab);

    QCOMPARE(fixture.log.take(), shown);
    QCOMPARE(value(form.headers(), "BUSINESS_NUM"), stored);
    QCOMPARE(stateName(form.headers()), QStringLiteral("edit"));
}

// An invoice is identified by number and kind together, so the same number under another kind is
// not a duplicate.
void TestHeaderChecks::registeredNumber_data()
{
    QTest::addColumn<QString>("kindKey");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QStringList>("shown");
    // The duplicate is only a warning at this point: the number stays in the new header and focus
    // moves on as it does for an unused number.
    QTest::newRow("storedUnderSameKind")
        << "3"
        << "AB00000001" << QStringList{QStringLiteral("skinned: 發票已登錄..!")};
    QTest::newRow("storedUnderOtherKind") << "2"
                                          << "AB00000001" << QStringList();
    QTest::newRow("newNumber") << "3"
                               << "AB00000002" << QStringList();
}

void TestHeaderChecks::registeredNumber()
{
    QFETCH(QString, kindKey);
    QFETCH(QString, number);
    QFETCH(QStringList, shown);
    InvoiceWindowFixture fixture({header(QStringLiteral("AB00000001"))});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    press(Qt::Key_F5);
    child<DBComboBox>(form, "DBComboBox1")->setFocus();
    settle();

    retype(kindKey);
    press(Qt::Key_Return);
    // Makes sure Return has reached the number box before the number is typed; otherwise the keys
    // would land in the kind box and the later failures would mislead.
    QCOMPARE(focusName(), QStringLiteral("bsSkinDBEdit1"));
    type(number);
    press(Qt::Key_Return);

    const RecordSet &h = form.headers();
    QCOMPARE(fixture.log.take(), shown);
    QCOMPARE(value(h, "INVOICE_ID"), number);
    // The digit typed must have selected the full kind text, whose first character is that digit.
    QCOMPARE(value(h, "BILL_FLAG").left(1), kindKey);
    QCOMPARE(stateName(h), QStringLiteral("insert"));
    QCOMPARE(focusName(), QStringLiteral("bsSkinDBEdit3"));
}

// The number box may be entered only once a kind is chosen. The focus column names where the clerk
// ends up after Tab from the kind box.
void TestHeaderChecks::numberBoxWantsVoucherKind_data()
{
    QTest::addColumn<int>("startKey");
    QTest::addColumn<bool>("clearKind");
    QTest::addColumn<QString>("focus");
    QTest::newRow("kindChosen") << int(Qt::Key_F7) << false << QStringLiteral("bsSkinDBEdit1");
    QTest::newRow("noKindBackToKind") << int(Qt::Key_F7) << true << QStringLiteral("DBComboBox1");
    // Sent back from an empty number box, the clerk is not asked for the number first.
    QTest::newRow("newHeaderNoKindNoNumber")
        << int(Qt::Key_F5) << true << QStringLiteral("DBComboBox1");
}

void TestHeaderChecks::numberBoxWantsVoucherKind()
{
    QFETCH(int, startKey);
    QFETCH(bool, clearKind);
    QFETCH(QString, focus);
    InvoiceWindowFixture fixture({header(QStringLiteral("AB00000001"))});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    press(Qt::Key(startKey));
    child<DBComboBox>(form, "DBComboBox1")->setFocus();
    settle();

    if (clearKind) {
        selectAll();
        press(Qt::Key_Delete);
    }
    // Tab moves on to the number box. With the kind cleared, that box sends focus back to the kind
    // box, so the name compared below is the place where focus comes to rest.
    press(Qt::Key_Tab);

    settle();
    QCOMPARE(focusName(), focus);
    // A cleared kind must stay cleared: being sent back neither restores the old kind nor fills in
    // another.
    QCOMPARE(value(form.headers(), "BILL_FLAG"), clearKind ? QString() : ThreePart);
    // The clerk is sent back silently. In the row with a new header this also shows that the empty
    // number box gave no warning on the way.
    QCOMPARE(fixture.log.take(), QStringList());
}

void TestHeaderChecks::emptyNumberBox_data()
{
    QTest::addColumn<int>("startKey"); // 0: the header is only browsed
    QTest::addColumn<bool>("clear");   // the box emptied before leaving it
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>(
        "keyInBox"); // the start key pressed while in the box, which is then left to the window
    const QStringList blank{QStringLiteral("skinned: 發票號碼不可空白..!")};
    const int insert = Qt::Key_F5;
    const int edit = Qt::Key_F7;
    // A new header starts with an empty number, so leaving the box is enough to be warned and held
    // there; nothing has to be deleted first.
    QTest::newRow("newHeader") << insert << false << QStringLiteral("bsSkinDBEdit1") << blank
                               << false;
    QTest::newRow("editedAndEmptied")
        << edit << true << QStringLiteral("bsSkinDBEdit1") << blank << false;
    // The control row: with a number present, the same Tab goes on to the title box without a
    // message.
    QTest::newRow("editedWithNumber")
        << edit << false << QStringLiteral("bsSkinDBEdit3") << QStringList() << false;
    // A stored header without a number, only looked at.
    QTest::newRow("browsing") << 0 << false << QStringLiteral("bsSkinDBEdit3") << QStringList()
                              << false;
    // F5 in the box of a stored number: the new header's date is next, unwarned.
    QTest::newRow("newHeaderFromTheBox")
        << insert << false << QStringLiteral("MaskEdit1") << QStringList() << true;
}

void TestHeaderChecks::emptyNumberBox()
{
    QFETCH(int, startKey);
    QFETCH(bool, clear);
    QFETCH(QString, focus);
    QFETCH(QStringList, shown);
    QFETCH(bool, keyInBox);
    // The browsing row, with start key 0, needs a stored header whose number is empty. It shows
    // that the warning depends on an insert or edit being open, not on the empty box alone.
    InvoiceWindowFixture fixture(
        {header(startKey ? QStringLiteral("AB00000001") : QStringLiteral(""))});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    // Pressed before the box is entered, except in the row that tests the key inside the box.
    // There it must wait, since the point is what F5 does while the box has focus.
    if (startKey && !keyInBox)
        press(Qt::Key(startKey));
    child<DBEdit>(form, "bsSkinDBEdit1")->setFocus();
    settle();
    QCOMPARE(focusName(), QStringLiteral("bsSkinDBEdit1"));

    // Leaving the box must not change the record state, so the state is remembered beforehand. F5
    // inside the box is the exception, as it starts the insert itself.
    const QString state = keyInBox ? QStringLiteral("insert") : stateName(form.headers());
    if (keyInBox) {
        // No Tab follows: F5 alone has to move focus to the date box. The number box loses focus
        // while a new, still unnumbered header is current, and this must not count as leaving it
        // empty.
        press(Qt::Key(startKey));
    } else {
        if (clear) {
            selectAll();
            press(Qt::Key_Delete);
        }
        press(Qt::Key_Tab);
    }

    QCOMPARE(fixture.log.take(), shown);
    QCOMPARE(focusName(), focus);
    QCOMPARE(stateName(form.headers()), state);
}

void TestHeaderChecks::accountDateFollowsInvoiceDate_data()
{
    QTest::addColumn<int>("startKey");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("invoiceDate");
    QTest::addColumn<QString>("accDate");
    QTest::addColumn<QStringList>("shown");
    const int insert = Qt::Key_F5;
    const int edit = Qt::Key_F7;
    const QString mar5 = QStringLiteral("2024/03/05");
    QTest::newRow("edited") << edit << QStringLiteral("20240305") << mar5 << mar5 << QStringList();
    // The account date takes the stored (padded) form, not the keys.
    QTest::newRow("oneDigitPlaces")
        << edit << QStringLiteral("2024/3/5") << mar5 << mar5 << QStringList();
    QTest::newRow("newHeader") << insert << QStringLiteral("20240305") << mar5 << mar5
                               << QStringList();
    // Month 13 is refused when the box is left. Both dates keep their stored values, which differ
    // from each other, so a partial copy would show.
    QTest::newRow("noDateLeavesBoth")
        << edit << QStringLiteral("20241301") << QStringLiteral("2024/01/10")
        << QStringLiteral("2024/01/15")
        << QStringList{QStringLiteral("error: '2024/13/01' is not a valid date.")};
}

void TestHeaderChecks::accountDateFollowsInvoiceDate()
{
    QFETCH(int, startKey);
    QFETCH(QString, keys);
    QFETCH(QString, invoiceDate);
    QFETCH(QString, accDate);
    QFETCH(QStringList, shown);
    InvoiceWindowFixture fixture({header(QStringLiteral("AB00000001"))});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    press(Qt::Key(startKey));
    // Read from the window because the rows start in either insert or edit; the date rule must
    // leave whichever it was.
    const QString state = stateName(form.headers());
    child<QLineEdit>(form, "MaskEdit1")->setFocus();
    settle();

    selectAll();
    type(keys);
    press(Qt::Key_Tab);

    const RecordSet &h = form.headers();
    QCOMPARE(fixture.log.take(), shown);
    QCOMPARE(value(h, "INVOICE_DATE"), invoiceDate);
    QCOMPARE(value(h, "ACC_DATE"), accDate);
    // The account date box must follow the field at once, without waiting for a post.
    QCOMPARE(child<DBEdit>(form, "DBEdit6")->text(), accDate);
    QCOMPARE(stateName(h), state); // before any post
}

// The rows fix the order of the checks made by F8: lines first, then the date. The capital
// numerals are written after both, so they stay empty after a refusal and hold 110 in words after
// a passing post.
void TestHeaderChecks::beforePost_data()
{
    QTest::addColumn<int>("startKey");
    QTest::addColumn<QString>("billFlag");
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("withLine");
    QTest::addColumn<QString>("range"); // "MCH_NO STATE INI_DATE END_DATE" of the one range row
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("cmoney"); // set by the steps before the refusal, and kept
    const int insert = Qt::Key_F5;
    const int edit = Qt::Key_F7;
    const QString noLines = QStringLiteral("dialog: 項目沒有資料..!");
    const QString badDate = QStringLiteral("dialog: 發票日期格式錯誤..!");
    const QString money = QStringLiteral("壹佰壹拾");
    const QString jan10 = QStringLiteral("2024/01/10");
    const QString feb30 = QStringLiteral("2006/02/30");
    QTest::newRow("newHeaderWithoutLines")
        << insert << ThreePart << jan10 << false << "" << noLines << "insert"
        << "";
    // This header breaks two rules at once, no lines and an impossible date. Just the message
    // about the lines may appear, which shows that check comes first and stops the post.
    QTest::newRow("noLinesBeforeDateTest")
        << edit << ThreePart << feb30 << false << "" << noLines << "edit"
        << "";
    // The bad date is seeded straight into the database, because the date box would refuse it when
    // typed. The check at posting is thus the one that has to catch it.
    QTest::newRow("invoiceDateFeb30")
        << edit << ThreePart << feb30 << true << "" << badDate << "edit"
        << "";
    // A stored electronic invoice was issued long ago: it is posted unchanged with no range held.
    QTest::newRow("electronicIssuedWithoutRange") << edit << Electronic << jan10 << true << ""
                                                  << ""
                                                  << "browse" << money;
    QTest::newRow("electronicIssuedRangeFree")
        << edit << Electronic << jan10 << true << "ZZZZ B 2024/01/01 2024/01/31"
        << ""
        << "browse" << money;
}

void TestHeaderChecks::beforePost()
{
    QFETCH(int, startKey);
    QFETCH(QString, billFlag);
    QFETCH(QString, date);
    QFETCH(bool, withLine);
    QFETCH(QString, range);
    QFETCH(QString, shown);
    QFETCH(QString, state);
    QFETCH(QString, cmoney);
    const QString number = QStringLiteral("AB00000001");
    QStringList rows{header(number, billFlag, date)};
    if (withLine)
        rows << line(number, billFlag);
    if (!range.isEmpty()) {
        // The text is cut at blanks into machine, state, start and end, so a range row needs
        // exactly these four parts and none may contain a blank. "ZZZZ B 2024/01/01 2024/01/31"
        // gives r[0] to r[3] in that order.
        const QStringList r = range.split(u' ');
        rows << TestBooks::insert(QStringLiteral("EINVOICE_WORD"), {{"MCH_NO", r[0]},
                                                                    {"EWORD", "AB"},
                                                                    {"CURR_NUMER", "00000002"},
                                                                    {"STATE", r[1]},
                                                                    {"INI_DATE", r[2]},
                                                                    {"END_DATE", r[3]}});
    }
    InvoiceWindowFixture fixture(rows);
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    press(Qt::Key(startKey));
    // Confirms the kind before posting, since it decides which rules apply. In the F5 row it also
    // shows that the new header already has a kind without one being typed.
    QCOMPARE(child<DBComboBox>(form, "DBComboBox1")->currentText(), billFlag);

    press(Qt::Key_F8);

    const RecordSet &h = form.headers();
    // An empty column means no message at all. It must become an empty list, as a list holding one
    // empty string would not match.
    QCOMPARE(fixture.log.take(), shown.isEmpty() ? QStringList() : QStringList{shown});
    QCOMPARE(stateName(h), state);
    QCOMPARE(value(h, "CMONEY"), cmoney);
}

void TestHeaderChecks::unpostableLine_data()
{
    QTest::addColumn<QString>("storedItem");  // ITEM_ID of the one stored line
    // Null and empty differ here: QString() adds no line, while "" adds one and types nothing into
    // it. The literal "" converts to an empty string that is not null, so the rows must keep the
    // two forms apart.
    QTest::addColumn<QString>("newLineKeys"); // null: no new line; typed into its quantity
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("lineState"); // the refused line stays pending
    QTest::addColumn<QString>("cmoney");
    const QStringList required{QStringLiteral("error: Field '項目代號' must have a value.")};
    const QString money = QStringLiteral("壹佰壹拾");
    // The post goes over stored lines too, not just changed ones. The line without a code is put
    // into edit, refused, and left in that state, with the header still in edit.
    QTest::newRow("storedLineWithoutCode") << "" << QString() << required << "edit"
                                           << "edit"
                                           << "";
    QTest::newRow("newLineWithoutCode") << "A1"
                                        << "2" << required << "edit"
                                        << "insert"
                                        << "";
    // A new line nobody filled in is dropped, not refused.
    QTest::newRow("untouchedNewLineDropped") << "A1"
                                             << "" << QStringList() << "browse"
                                             << "browse" << money;
}

void TestHeaderChecks::unpostableLine()
{
    QFETCH(QString, storedItem);
    QFETCH(QString, newLineKeys);
    QFETCH(QStringList, shown);
    QFETCH(QString, state);
    QFETCH(QString, lineState);
    QFETCH(QString, cmoney);
    const QString number = QStringLiteral("AB00000001");
    InvoiceWindowFixture fixture({header(number), line(number, ThreePart, storedItem)});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    press(Qt::Key_F7);
    if (!newLineKeys.isNull()) {
        child<DBGrid>(form, "DBGrid2")->setFocus();
        settle();
        // Down on the last line of the grid appends a new one. The state check after it guards the
        // typing below, which would otherwise alter the stored line.
        press(Qt::Key_Down);
        QCOMPARE(stateName(form.itemLines()), QStringLiteral("insert"));
        if (!newLineKeys.isEmpty()) {
            press(Qt::Key_Tab); // past the code and the name, to the quantity
            press(Qt::Key_Tab);
            type(newLineKeys);
            press(Qt::Key_Return);
            // Shows that the two Tabs skipped the code column: the quantity went in and the code
            // is still empty, which is the condition the post has to refuse.
            QCOMPARE(value(form.itemLines(), "ITEM_ID"), QString());
        }
    }

    press(Qt::Key_F8);

    const RecordSet &h = form.headers();
    QCOMPARE(fixture.log.take(), shown);
    QCOMPARE(stateName(h), state);
    QCOMPARE(stateName(form.itemLines()), lineState);
    // A new line that is still pending is not counted, and an untouched one is gone, so just the
    // stored line remains in each row.
    QCOMPARE(form.itemLines().recordCount(), 1);
    // Steps before the lines (the change date) stay set; the capital numerals come after them.
    QCOMPARE(value(h, "CHG_DATE"), QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    QCOMPARE(value(h, "CMONEY"), cmoney);
    // The change date was already set in the window's record above, yet the database must still
    // hold the seeded one. This separates a value set in the open edit from one that was written.
    if (!shown.isEmpty()) // a refused post writes nothing
        QCOMPARE(storedChangeDate(fixture.host.database()), QStringLiteral("2020/01/01"));
}

void TestHeaderChecks::passingPost_data()
{
    // As with the new line keys, null means the box is left alone and an empty string means it is
    // emptied.
    QTest::addColumn<QString>("accKeys"); // null: the account box is not touched
    QTest::addColumn<QString>("accDate");
    // Posting does not copy the invoice date over a valid account date: 2024/01/15 survives beside
    // an invoice date of 2024/01/10.
    QTest::newRow("storedAccountDateKept") << QString() << QStringLiteral("2024/01/15");
    QTest::newRow("typedAccountDateKept")
        << QStringLiteral("20240120") << QStringLiteral("2024/01/20");
    // An impossible account date is replaced by the invoice date without a message, unlike an
    // impossible invoice date, which is reported when its box is left.
    QTest::newRow("noDateTakesInvoiceDate")
        << QStringLiteral("20241345") << QStringLiteral("2024/01/10");
    QTest::newRow("emptiedTakesInvoiceDate") << QStringLiteral("") << QStringLiteral("2024/01/10");
}

void TestHeaderChecks::passingPost()
{
    QFETCH(QString, accKeys);
    QFETCH(QString, accDate);
    const QString number = QStringLiteral("AB00000001");
    InvoiceWindowFixture fixture({header(number), line(number)});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    press(Qt::Key_F7);
    // Entering and leaving the box is skipped for null, so that row tests the post alone.
    if (!accKeys.isNull()) {
        child<DBEdit>(form, "DBEdit6")->setFocus();
        settle();
        retype(accKeys);
        press(Qt::Key_Tab);
    }

    press(Qt::Key_F8);

    const RecordSet &h = form.headers();
    QCOMPARE(fixture.log.take(), QStringList());
    QCOMPARE(stateName(h), QStringLiteral("browse"));
    QCOMPARE(value(h, "ACC_DATE"), accDate);
    // The invoice date is the source of the fallback and must not change itself, whatever was
    // typed as the account date.
    QCOMPARE(value(h, "INVOICE_DATE"), QStringLiteral("2024/01/10"));
    QCOMPARE(value(h, "CHG_DATE"), QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    // The stored totals were stale: the post brought them up to the line's.
    QCOMPARE(value(h, "INVOICE_AMT") + u'/' + value(h, "INVOICE_TAX") + u'/' +
                 value(h, "INVOICE_MONEY"),
             QStringLiteral("105/5/110"));
    // The numerals for 110, so they are made from the recomputed total and not from the stored
    // zero.
    QCOMPARE(value(h, "CMONEY"), QStringLiteral("壹佰壹拾"));
}

// The generated main creates the application object that widgets need before a test runs. The moc
// include after it is required because the Q_OBJECT class is defined in this source and not in a
// header.
QTEST_MAIN(TestHeaderChecks)
#include "tst_headerchecks.moc"
