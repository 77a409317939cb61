#include "data/Connection.h"
#include "data/DataSource.h"
#include "data/Provider.h"
#include "data/RecordSet.h"
#include "invoice/details/DocumentCandidates.h"
#include "invoice/model/Records.h"
#include "invoice/window/InvoiceWindow.h"
#include "support/InvoiceWindowFixture.h"
#include "support/RecordSetText.h"
#include "support/TestBooks.h"
#include "support/WindowTesting.h"
#include "widgets/DBGrid.h"

#include <QDate>
#include <QDialog>
#include <QKeySequence>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// Linking sales documents to an invoice: which documents are offered, the pick window with its
// check boxes, the attaching a second after the confirmation and what the save then keeps.
namespace {

const QString Sale = QStringLiteral("銷貨");
const QString Return = QStringLiteral("銷退");

// A sales document (a return when `flag` is 銷退) of `party`, with the suite's invoice number
// mark `invoiceNum` (null: none).
QString document(const QString &flag, const QString &id, const QString &date, double total,
                 const QString &party = QStringLiteral("C1"), const QString &invoiceNum = QString())
{
    return TestBooks::insert(flag == Sale ? QStringLiteral("SAL_MASTER")
                                          : QStringLiteral("SALBK_MASTER"),
                             {{"FLAG", flag},
                              {"BILL_DATE", date},
                              {"MASTERBILLID", id},
                              {"TOTAL_MONEY", total},
                              {"CUST_ID", party},
                              {"INVOICE_NUM", invoiceNum}});
}

// A stored invoice of customer C1 with one line, so that it can be posted as it stands.
QStringList invoice(const QString &invoiceId, const QString &delFlag = QStringLiteral("N"),
                    const QString &billId = QStringLiteral("20240305000000001"))
{
    const QString threePart = QStringLiteral("3,三聯式");
    return {TestBooks::header(invoiceId, threePart,
                              {{"INVOICE_DATE", "2024/03/05"},
                               {"ACC_DATE", "2024/03/05"},
                               {"DEL_FLAG", delFlag},
                               {"TAX_KIND", "0"},
                               {"INVOICE_AMT", 100},
                               {"INVOICE_TAX", 5},
                               {"INVOICE_MONEY", 105},
                               {"CUST_ID", "C1"},
                               {"CUST_NAME", "甲公司"},
                               {"BILLID", billId}}),
            TestBooks::line(invoiceId, threePart,
                            {{"ITEM_ID", "A1"},
                             {"ITEM_QTY", 1},
                             {"ITEM_PRICE", 100},
                             {"ITEM_AMT", 100},
                             {"ITEM_TAX", 5},
                             {"ITEM_MONEY", 105}})};
}

// A linked document stored with an invoice; `flag` null as in a row typed by hand.
QString storedLink(const QString &invoiceId, const QString &documentId, const QString &flag)
{
    return TestBooks::link(invoiceId, QStringLiteral("3,三聯式"),
                           {{"MASTERBILLID", documentId}, {"FLAG", flag}});
}

// Invoices AB00000001 and AB00000002 in force, and one sale S1 that neither links yet.
QStringList twoInvoicesAndOneSale()
{
    return invoice(QStringLiteral("AB00000001")) +
           invoice(QStringLiteral("AB00000002"), QStringLiteral("N"),
                   QStringLiteral("20240305000000002")) +
           QStringList{document(Sale, QStringLiteral("S1"), QStringLiteral("2024/03/01"), 100)};
}

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
}

// Every row of a record set, first to last, as the given fields joined by '|'.
QStringList rowsOf(RecordSet &set, const QStringList &fields)
{
    QStringList rows;
    const int at = set.recNo();
    for (set.first(); !set.eof(); set.next()) {
        QStringList values;
        for (const QString &f : fields)
            values << set.fieldByName(f).asString();
        rows << values.join(u'|');
    }
    if (at > 0)
        set.setRecNo(at);
    return rows;
}

const QStringList PickFields = {QStringLiteral("FLAG"), QStringLiteral("BILL_DATE"),
                                QStringLiteral("MASTERBILLID"), QStringLiteral("TOTAL_MONEY"),
                                QStringLiteral("CHECKED")};
const QStringList LinkFields = {QStringLiteral("REC_ID"),      QStringLiteral("FLAG"),
                                QStringLiteral("BILL_DATE"),   QStringLiteral("MASTERBILLID"),
                                QStringLiteral("TOTAL_MONEY"), QStringLiteral("FLAG_MARK"),
                                QStringLiteral("INVOICE_ID"),  QStringLiteral("INVOICE_DATE"),
                                QStringLiteral("BILLID"),      QStringLiteral("CHG_DATE")};

void clickCheckBox(DBGrid &grid, int row)
{
    const QRect cell = grid.visualRect(grid.model()->index(row, 4));
    QVERIFY(cell.isValid());
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    settle();
}

// Clicks "交易單據查詢", ticks the given rows of the pick window and closes it by 確定 (or 取消);
// returns the pick list as the window showed it before the ticks.
QStringList pickDocuments(InvoiceWindow &form, const QList<int> &ticks, bool confirm)
{
    QStringList shown;
    whenShown("FormBillSearch", [&](QDialog &window) {
        shown << window.windowTitle();
        auto *grid = child<DBGrid>(window, "wwDBGrid1");
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            shown << grid->model()->headerData(c, Qt::Horizontal).toString();
        shown << rowsOf(form.documentPickList(), PickFields);
        for (int row : ticks)
            clickCheckBox(*grid, row);
        QTest::mouseClick(child<QPushButton>(window, confirm ? "bsSkinButton1" : "bsSkinButton2"),
                          Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(form, "bsSkinButton1"), Qt::LeftButton);
    settle();
    return shown;
}

// Lets the attach timer fire.
void waitForAttach()
{
    QTest::qWait(1300);
    settle();
}

} // namespace

class TestDocumentLinking : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void candidates_data();
    void candidates();
    void attachTicked_data();
    void attachTicked();
    void headerChangedBeforeAttach();
    void attachNeedsEditRight();
    void linkedDocumentsAreStored();
    void keysTickTheCurrentRow_data();
    void keysTickTheCurrentRow();
    void documentInvoicedMeanwhileIsRefused();
};

void TestDocumentLinking::candidates_data()
{
    QTest::addColumn<QStringList>("rows"); // the database's rows beside the documents
    QTest::addColumn<QString>("party");
    QTest::addColumn<QStringList>("listed"); // FLAG|BILL_DATE|MASTERBILLID|TOTAL_MONEY|CHECKED

    // Big5 orders 銷退 before 銷貨.
    QTest::newRow("saleAndReturnByFlagAndDate")
        << QStringList{document(Sale, QStringLiteral("S2"), QStringLiteral("2024/03/02"), 200),
                       document(Sale, QStringLiteral("S1"), QStringLiteral("2024/03/01"), 100,
                                QStringLiteral("C1"), QStringLiteral("")),
                       document(Return, QStringLiteral("R1"), QStringLiteral("2024/02/01"), 50),
                       document(Sale, QStringLiteral("S3"), QStringLiteral("2024/01/01"), 300,
                                QStringLiteral("C1"), QStringLiteral("AB00000001")),
                       document(Return, QStringLiteral("R2"), QStringLiteral("2024/01/01"), 60,
                                QStringLiteral("C1"), QStringLiteral("AB00000001")),
                       document(Sale, QStringLiteral("S4"), QStringLiteral("2024/01/01"), 400,
                                QStringLiteral("C2"))}
        << QStringLiteral("C1")
        << QStringList{QStringLiteral("銷退|2024/02/01|R1|50|False"),
                       QStringLiteral("銷貨|2024/03/01|S1|100|False"),
                       QStringLiteral("銷貨|2024/03/02|S2|200|False")};
    QTest::newRow("halvesToEven")
        << QStringList{document(Sale, QStringLiteral("S1"), QStringLiteral("2024/03/01"), 1234.5),
                       document(Sale, QStringLiteral("S2"), QStringLiteral("2024/03/02"), 1235.5),
                       document(Sale, QStringLiteral("S3"), QStringLiteral("2024/03/03"), 99.49)}
        << QStringLiteral("C1")
        << QStringList{QStringLiteral("銷貨|2024/03/01|S1|1234|False"),
                       QStringLiteral("銷貨|2024/03/02|S2|1236|False"),
                       QStringLiteral("銷貨|2024/03/03|S3|99|False")};
    // The first three branches drop repeated rows; the empty-marked returns keep theirs.
    QTest::newRow("repeatedRows")
        << QStringList{document(Sale, QStringLiteral("S1"), QStringLiteral("2024/03/01"), 100),
                       document(Sale, QStringLiteral("S1"), QStringLiteral("2024/03/01"), 100),
                       document(Sale, QStringLiteral("S1"), QStringLiteral("2024/03/01"), 100,
                                QStringLiteral("C1"), QStringLiteral("")),
                       document(Return, QStringLiteral("R1"), QStringLiteral("2024/03/01"), 10),
                       document(Return, QStringLiteral("R1"), QStringLiteral("2024/03/01"), 10),
                       document(Return, QStringLiteral("R2"), QStringLiteral("2024/03/01"), 20,
                                QStringLiteral("C1"), QStringLiteral("")),
                       document(Return, QStringLiteral("R2"), QStringLiteral("2024/03/01"), 20,
                                QStringLiteral("C1"), QStringLiteral(""))}
        << QStringLiteral("C1")
        << QStringList{QStringLiteral("銷退|2024/03/01|R1|10|False"),
                       QStringLiteral("銷退|2024/03/01|R2|20|False"),
                       QStringLiteral("銷退|2024/03/01|R2|20|False"),
                       QStringLiteral("銷貨|2024/03/01|S1|100|False")};
    // A document an invoice in force links is invoiced, whatever the suite has marked; a row typed
    // by hand names only the number; the links of a voided invoice free their documents.
    QTest::newRow("linkedElsewhere")
        << (QStringList{document(Sale, QStringLiteral("S1"), QStringLiteral("2024/03/01"), 100),
                        document(Sale, QStringLiteral("S2"), QStringLiteral("2024/03/02"), 200),
                        document(Sale, QStringLiteral("S3"), QStringLiteral("2024/03/03"), 300),
                        document(Return, QStringLiteral("S4"), QStringLiteral("2024/03/04"), 40),
                        document(Sale, QStringLiteral("S5"), QStringLiteral("2024/03/05"), 500),
                        storedLink(QStringLiteral("AB00000001"), QStringLiteral("S1"), Sale),
                        storedLink(QStringLiteral("AB00000002"), QStringLiteral("S2"), Sale),
                        storedLink(QStringLiteral("AB00000001"), QStringLiteral("S3"), QString()),
                        storedLink(QStringLiteral("AB00000001"), QStringLiteral("S4"), Sale)}
            << invoice(QStringLiteral("AB00000001"))
            << invoice(QStringLiteral("AB00000002"), QStringLiteral("Y")))
        << QStringLiteral("C1")
        << QStringList{QStringLiteral("銷退|2024/03/04|S4|40|False"),
                       QStringLiteral("銷貨|2024/03/02|S2|200|False"),
                       QStringLiteral("銷貨|2024/03/05|S5|500|False")};
    QTest::newRow("emptyPartyCode")
        << QStringList{document(Sale, QStringLiteral("S1"), QStringLiteral("2024/03/01"), 100,
                                QStringLiteral("")),
                       document(Sale, QStringLiteral("S2"), QStringLiteral("2024/03/02"), 200,
                                QString()),
                       document(Sale, QStringLiteral("S3"), QStringLiteral("2024/03/03"), 300)}
        << QStringLiteral("") << QStringList{QStringLiteral("銷貨|2024/03/01|S1|100|False")};
}

void TestDocumentLinking::candidates()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, party);
    QFETCH(QStringList, listed);
    // Books made elsewhere may lack the index of the links by document: the same documents are
    // offered there.
    for (const bool indexed : {true, false}) {
        TestDatabase db;
        if (!indexed)
            db.dropIndexes({QStringLiteral("IX_OUTVOICE_SUB_DOCUMENT")});
        db.exec(rows);
        const auto connection = db.connect();
        Provider provider(*connection, QString(), true);
        RecordSet query(QStringLiteral("CDS_Query"));
        query.setProvider(&provider);
        RecordSet pickList(QStringLiteral("ClientDataSet1"));
        pickList.setFieldDefs(Records::billPick());
        pickList.createDataSet();

        DocumentCandidates::list(query, pickList, party);
        QCOMPARE(rowsOf(pickList, PickFields), listed);
        // Each use starts from an empty list.
        DocumentCandidates::list(query, pickList, party);
        QCOMPARE(rowsOf(pickList, PickFields), listed);
    }
}

void TestDocumentLinking::attachTicked_data()
{
    QTest::addColumn<QList<int>>("ticks");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QStringList>("linked");
    QTest::addColumn<QString>("headerState");

    const QString stamp = QStringLiteral("|AB00000001|2024/03/05|20240305000000001|") + today();
    QTest::newRow("saleAndReturn")
        << QList<int>{0, 1} << true
        << QStringList{QStringLiteral("1|銷退|2024/02/01|R1|50|IN") + stamp,
                       QStringLiteral("2|銷貨|2024/03/01|S1|1234|OUT") + stamp}
        << QStringLiteral("edit");
    // A second click takes the tick away again.
    QTest::newRow("tickedTwice") << QList<int>{1, 0, 1} << true
                                 << QStringList{QStringLiteral("1|銷退|2024/02/01|R1|50|IN") +
                                                stamp}
                                 << QStringLiteral("edit");
    QTest::newRow("nothingTicked")
        << QList<int>{} << true << QStringList{} << QStringLiteral("browse");
    QTest::newRow("cancelled") << QList<int>{0, 1} << false << QStringList{}
                               << QStringLiteral("browse");
}

void TestDocumentLinking::attachTicked()
{
    QFETCH(QList<int>, ticks);
    QFETCH(bool, confirm);
    QFETCH(QStringList, linked);
    QFETCH(QString, headerState);
    InvoiceWindowFixture fixture(
        invoice(QStringLiteral("AB00000001")) +
        QStringList{document(Sale, QStringLiteral("S1"), QStringLiteral("2024/03/01"), 1234.5),
                    document(Return, QStringLiteral("R1"), QStringLiteral("2024/02/01"), 50)});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();

    const QStringList shown = pickDocuments(form, ticks, confirm);
    QCOMPARE(shown, (QStringList{QStringLiteral("FormBillSearch"), QStringLiteral("單別"),
                                 QStringLiteral("交易日期"), QStringLiteral("交易單號"),
                                 QStringLiteral("小計"), QStringLiteral("選擇"),
                                 QStringLiteral("銷退|2024/02/01|R1|50|False"),
                                 QStringLiteral("銷貨|2024/03/01|S1|1234|False")}));
    // Nothing is attached before the timer fires.
    QCOMPARE(form.linkedDocuments().recordCount(), 0);
    QCOMPARE(child<QTimer>(form, "Timer2")->isActive(), confirm);

    waitForAttach();
    QCOMPARE(rowsOf(form.linkedDocuments(), LinkFields), linked);
    QCOMPARE(stateName(form.headers()), headerState);
    QCOMPARE(fixture.log.take(), QStringList());
}

void TestDocumentLinking::headerChangedBeforeAttach()
{
    InvoiceWindowFixture fixture(twoInvoicesAndOneSale());
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();

    pickDocuments(form, {0}, true);
    QTest::mouseClick(child<QToolButton>(form, "dbSBtnNext"), Qt::LeftButton);
    settle();
    QCOMPARE(value(form.headers(), "INVOICE_ID"), QStringLiteral("AB00000002"));
    waitForAttach();

    QCOMPARE(form.linkedDocuments().recordCount(), 0);
    QCOMPARE(stateName(form.headers()), QStringLiteral("browse"));
    QCOMPARE(fixture.log.take(),
             QStringList{QStringLiteral("skinned: 發票已變更, 勾選的單據未加入..!")});
}

void TestDocumentLinking::attachNeedsEditRight()
{
    InvoiceWindowFixture fixture({.books = invoice(QStringLiteral("AB00000001")) +
                                           QStringList{document(Sale, QStringLiteral("S1"),
                                                                QStringLiteral("2024/03/01"), 100)},
                                  .rights = {{QStringLiteral("S_EDIT"), 0}}});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();

    pickDocuments(form, {0}, true);
    waitForAttach();

    QCOMPARE(form.linkedDocuments().recordCount(), 0);
    QCOMPARE(stateName(form.headers()), QStringLiteral("browse"));
    QCOMPARE(fixture.log.take(), QStringList{QStringLiteral("plain: 權限不足...!")});
}

void TestDocumentLinking::linkedDocumentsAreStored()
{
    InvoiceWindowFixture fixture(
        invoice(QStringLiteral("AB00000001")) +
        QStringList{document(Sale, QStringLiteral("S1"), QStringLiteral("2024/03/01"), 100),
                    document(Return, QStringLiteral("R1"), QStringLiteral("2024/02/01"), 50),
                    document(Sale, QStringLiteral("S2"), QStringLiteral("2024/03/02"), 70)});
    const TestDatabase &db = fixture.host.database();
    {
        QVERIFY(fixture.isOpen());
        InvoiceWindow &form = fixture.form();
        pickDocuments(form, {0, 1}, true);
        waitForAttach();
        // A row typed by hand gets the header's stamp and today's change date, but no mark.
        form.activateWindow();
        QVERIFY(hasKeyboard(&form));
        auto *grid = child<DBGrid>(form, "DBGrid1");
        grid->setFocus();
        settle();
        press(Qt::Key_Down); // past the last row: a new one
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        type(QStringLiteral("H9"));
        press(Qt::Key_Return);
        press(Qt::Key_Up); // the typed row is posted
        QCOMPARE(form.linkedDocuments().recordCount(), 3);
        press(Qt::Key_F8);
        QCOMPARE(stateName(form.headers()), QStringLiteral("browse"));
        QCOMPARE(fixture.log.take(), QStringList());
    }
    QCOMPARE(
        db.rows(QStringLiteral(
            "select MASTERBILLID, FLAG, FLAG_MARK, TOTAL_MONEY, BILLID, CHG_DATE, INVOICE_ID, "
            "CUST_ID from OUTVOICE_SUB order by MASTERBILLID")),
        (QStringList{
            QStringLiteral("H9||||20240305000000001|%1|AB00000001|C1").arg(today()),
            QStringLiteral("R1|銷退|IN|50|20240305000000001|%1|AB00000001|C1").arg(today()),
            QStringLiteral("S1|銷貨|OUT|100|20240305000000001|%1|AB00000001|C1").arg(today())}));

    // Opened again: the invoice shows them, and they are no longer offered.
    QVERIFY(fixture.reopen());
    InvoiceWindow &form = fixture.form();
    QCOMPARE(
        rowsOf(form.linkedDocuments(), {QStringLiteral("REC_ID"), QStringLiteral("MASTERBILLID")}),
        (QStringList{QStringLiteral("1|R1"), QStringLiteral("2|S1"), QStringLiteral("3|H9")}));
    const QStringList shown = pickDocuments(form, {}, false);
    QCOMPARE(shown.mid(6), QStringList{QStringLiteral("銷貨|2024/03/02|S2|70|False")});
    QCOMPARE(fixture.log.take(), QStringList());
}

void TestDocumentLinking::keysTickTheCurrentRow_data()
{
    QTest::addColumn<QString>("keys"); // as QKeySequence names them, comma-separated
    QTest::addColumn<QStringList>("ticked");

    const QString toTicks = QStringLiteral("Tab,Tab,Tab,Tab,");
    const QStringList first{QStringLiteral("R1|True"), QStringLiteral("S1|False")};
    const QStringList none{QStringLiteral("R1|False"), QStringLiteral("S1|False")};
    QTest::newRow("space") << toTicks + "Space" << first;
    QTest::newRow("spaceOnEachRow")
        << toTicks + "Space,Down,Space"
        << QStringList{QStringLiteral("R1|True"), QStringLiteral("S1|True")};
    QTest::newRow("spaceAgainUnticks") << toTicks + "Space,Down,Space,Space" << first;
    // Enter acts on a list's current item on macOS only; elsewhere it is the grid's Enter.
#ifdef Q_OS_MACOS
    QTest::newRow("enter") << toTicks + "Return" << first;
#else
    QTest::newRow("enter") << toTicks + "Return" << none;
#endif
    QTest::newRow("spaceOutsideTheTicks") << "Space" << none;
}

void TestDocumentLinking::keysTickTheCurrentRow()
{
    QFETCH(QString, keys);
    QFETCH(QStringList, ticked);
    InvoiceWindowFixture fixture(
        invoice(QStringLiteral("AB00000001")) +
        QStringList{document(Sale, QStringLiteral("S1"), QStringLiteral("2024/03/01"), 100),
                    document(Return, QStringLiteral("R1"), QStringLiteral("2024/02/01"), 50)});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();

    QStringList shown;
    whenShown("FormBillSearch", [&](QDialog &window) {
        child<DBGrid>(window, "wwDBGrid1")->setFocus();
        settle();
        for (const QString &name : keys.split(u',')) {
            const QKeyCombination key = QKeySequence::fromString(name)[0];
            press(key.key(), key.keyboardModifiers());
        }
        shown = rowsOf(form.documentPickList(),
                       {QStringLiteral("MASTERBILLID"), QStringLiteral("CHECKED")});
    });
    QTest::mouseClick(child<QPushButton>(form, "bsSkinButton1"), Qt::LeftButton);
    settle();
    QCOMPARE(shown, ticked);
    QCOMPARE(fixture.log.take(), QStringList());
}

void TestDocumentLinking::documentInvoicedMeanwhileIsRefused()
{
    InvoiceWindowFixture fixture(twoInvoicesAndOneSale());
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    const TestDatabase &db = fixture.host.database();
    pickDocuments(form, {0}, true);
    waitForAttach();
    // Another workstation stores the document with its own invoice between the pick and F8.
    db.exec(storedLink(QStringLiteral("AB00000002"), QStringLiteral("S1"), Sale));

    form.activateWindow();
    QVERIFY(hasKeyboard(&form));
    press(Qt::Key_F8);
    QCOMPARE(fixture.log.take(),
             QStringList{QStringLiteral("error: 交易單據 S1 已開立發票 AB00000002..!")});
    QCOMPARE(stateName(form.headers()), QStringLiteral("edit"));
    QCOMPARE(rowsOf(form.linkedDocuments(), {QStringLiteral("MASTERBILLID")}),
             QStringList{QStringLiteral("S1")});
    QCOMPARE(
        db.rows(QStringLiteral("select INVOICE_ID from OUTVOICE_SUB where MASTERBILLID = 'S1'")),
        QStringList{QStringLiteral("AB00000002")});
}

QTEST_MAIN(TestDocumentLinking)
#include "tst_documentlinking.moc"
