#include "data/DataSource.h"
#include "data/RecordSet.h"
#include "invoice/window/InvoiceWindow.h"
#include "lookup/SearchSettings.h"
#include "support/HostFolderFixture.h"
#include "support/RecordSetText.h"
#include "support/TestBooks.h"
#include "support/WindowTesting.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"

#include <QClipboard>
#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// The invoice window's look-ups by key presses: F1 finds an invoice and makes it current, the
// party button's menu picks a customer or a supplier into the header.
namespace {

// A stored invoice with one line whose item code names the invoice, so that the lines shown
// tell which invoice is current.
QStringList invoice(const QString &invoiceId, const QString &billFlag, const QString &date)
{
    return {TestBooks::header(invoiceId, billFlag,
                              {{"INVOICE_DATE", date},
                               {"ACC_DATE", date},
                               {"DEL_FLAG", "N"},
                               {"TAX_KIND", "0"},
                               {"INVOICE_AMT", 100},
                               {"INVOICE_TAX", 5},
                               {"INVOICE_MONEY", 105},
                               {"CUST_ID", "C1"}}),
            TestBooks::line(invoiceId, billFlag,
                            {{"ITEM_ID", QString(invoiceId.left(2) + billFlag.left(1))},
                             {"ITEM_QTY", 1},
                             {"ITEM_PRICE", 100},
                             {"ITEM_AMT", 100},
                             {"ITEM_TAX", 5},
                             {"ITEM_MONEY", 105}})};
}

QString customer(const QString &id, const QString &title, const QString &businessNum)
{
    return TestBooks::customer(id, title, title, businessNum);
}

QString supplier(const QString &id, const QString &title, const QString &businessNum)
{
    return TestBooks::supplier(id, title, title, businessNum);
}

QString current(InvoiceWindow &form)
{
    return value(form.headers(), "INVOICE_ID") + u' ' + value(form.headers(), "BILL_FLAG") + u' ' +
           value(form.itemLines(), "ITEM_ID");
}

// In the query-and-pick dialog: search with the remembered choices when `search` is set, move
// down the result grid, then confirm (Enter) or cancel.
void drivePick(QDialog &dialog, bool search, int downs, bool confirm)
{
    if (search) {
        auto *edit = child<QLineEdit>(dialog, "Edit1");
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        settle();
    }
    auto *results = child<DBGrid>(dialog, "DBGrid1");
    results->setFocus();
    for (int i = 0; i < downs; ++i)
        QTest::keyClick(results, Qt::Key_Down);
    if (confirm)
        QTest::keyClick(results, Qt::Key_Return);
    else
        QTest::mouseClick(child<QPushButton>(dialog, "BDCMDNOT"), Qt::LeftButton);
}

} // namespace

class TestInvoiceLookups : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void search_data();
    void search();
    void searchTextLongerThanColumn_data();
    void searchTextLongerThanColumn();
    void partyPick_data();
    void partyPick();
};

void TestInvoiceLookups::search_data()
{
    QTest::addColumn<QString>("searchText"); // prefix of the invoice number; empty: no search
    QTest::addColumn<int>("downs");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("shown"); // number, kind and line of the current invoice afterwards

    // The header list: AB10000001 (3), AC20000001 (3), AB00000009 (3), AB00000009 (2), AB10000002
    // (3).
    QTest::newRow("numberPrefix") << QStringLiteral("AB1") << 1 << true
                                  << QStringLiteral("AB10000002 3,三聯式 AB3");
    QTest::newRow("sameNumberOtherKind")
        << QStringLiteral("AB0") << 1 << true << QStringLiteral("AB00000009 2,二聯式 AB2");
    QTest::newRow("confirmWithoutSearch")
        << QString() << 1 << true << QStringLiteral("AB00000009 3,三聯式 AB3");
    // Moves in the dialog move the window's list; cancelling goes back to where it was.
    QTest::newRow("cancelGoesBack")
        << QString() << 3 << false << QStringLiteral("AC20000001 3,三聯式 AC3");
    QTest::newRow("cancelAfterSearch")
        << QStringLiteral("AB1") << 1 << false << QStringLiteral("AC20000001 3,三聯式 AC3");
}

void TestInvoiceLookups::search()
{
    QFETCH(QString, searchText);
    QFETCH(int, downs);
    QFETCH(bool, confirm);
    QFETCH(QString, shown);
    HostFolderFixture host;
    host.database().exec(invoice(QStringLiteral("AB10000001"), QStringLiteral("3,三聯式"),
                                 QStringLiteral("2024/01/01")) +
                         invoice(QStringLiteral("AC20000001"), QStringLiteral("3,三聯式"),
                                 QStringLiteral("2024/01/02")) +
                         invoice(QStringLiteral("AB00000009"), QStringLiteral("3,三聯式"),
                                 QStringLiteral("2024/01/03")) +
                         invoice(QStringLiteral("AB00000009"), QStringLiteral("2,二聯式"),
                                 QStringLiteral("2024/01/04")) +
                         invoice(QStringLiteral("AB10000002"), QStringLiteral("3,三聯式"),
                                 QStringLiteral("2024/01/05")));
    // The number column, by prefix, as a previous search left it.
    SearchSettings::write(host.filePath(QStringLiteral("Search.ini")),
                          QStringLiteral("OUTVOICE_MASTER"), SearchChoices{2, 1, searchText});
    MessageLog log;
    InvoiceWindow form;
    QVERIFY(showActive(form));
    QTest::mouseClick(child<QToolButton>(form, "dbSBtnNext"), Qt::LeftButton);
    QCOMPARE(current(form), QStringLiteral("AC20000001 3,三聯式 AC3"));

    QString title;
    whenShown("Frmgetdata", [&](QDialog &dialog) {
        title = dialog.windowTitle();
        drivePick(dialog, !searchText.isEmpty(), downs, confirm);
    });
    press(Qt::Key_F1);
    settle();

    QCOMPARE(title, QStringLiteral("資料查詢擷取"));
    QCOMPARE(current(form), shown);
    QCOMPARE(stateName(form.headers()), QStringLiteral("browse"));
    QCOMPARE(log.take(), QStringList());
}

// A search text pasted into F1's dialog that its column cannot hold is refused in the clerk's
// words, not the engine's; the dialog stays for a shorter one and the window on its invoice.
void TestInvoiceLookups::searchTextLongerThanColumn_data()
{
    QTest::addColumn<int>("column"); // in the window's header list
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    const QString tooLong = QStringLiteral(
        "error: 查詢文字太長：「%1」最多只能查 %2 個位元組%3，查詢文字卻有 %4 個位元組。請縮短後再查詢.");
    const QString chinese = QStringLiteral("（一個中文字占 2 個位元組）");
    QTest::newRow("nineThousandCharacters")
        << 2 << QString(9000, u'A')
        << tooLong.arg(QStringLiteral("發票號碼"), "10", chinese, "9000");
    QTest::newRow("chineseTitle") << 7 << QString(26, u'客')
                                  << tooLong.arg(QStringLiteral("廠商名稱"), "50", chinese, "52");
    QTest::newRow("amount") << 3 << QString(24, u'1')
                            << tooLong.arg(QStringLiteral("發票金額"), "23", QString(), "24");
}

void TestInvoiceLookups::searchTextLongerThanColumn()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    HostFolderFixture host;
    host.database().exec(invoice(QStringLiteral("AB10000001"), QStringLiteral("3,三聯式"),
                                 QStringLiteral("2024/01/01")) +
                         invoice(QStringLiteral("AC20000001"), QStringLiteral("3,三聯式"),
                                 QStringLiteral("2024/01/02")));
    SearchSettings::write(host.filePath(QStringLiteral("Search.ini")),
                          QStringLiteral("OUTVOICE_MASTER"), SearchChoices{column, 2, QString()});
    MessageLog log;
    InvoiceWindow form;
    QVERIFY(showActive(form));
    QGuiApplication::clipboard()->setText(text);

    QStringList said;
    bool stayed = false;
    whenShown("Frmgetdata", [&](QDialog &dialog) {
        auto *edit = child<QLineEdit>(dialog, "Edit1");
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Return);
        settle();
        said = log.take();
        stayed = dialog.isVisible() && edit->text() == text;
        QTest::mouseClick(child<QPushButton>(dialog, "BDCMDNOT"), Qt::LeftButton);
    });
    press(Qt::Key_F1);
    settle();

    QCOMPARE(said, QStringList{shown});
    QVERIFY(stayed);
    QCOMPARE(current(form), QStringLiteral("AB10000001 3,三聯式 AB3"));
    QCOMPARE(log.take(), QStringList());
}

void TestInvoiceLookups::partyPick_data()
{
    QTest::addColumn<bool>("supplier");  // the menu's second item
    QTest::addColumn<int>("downs");      // in the party list, ordered by code
    QTest::addColumn<QString>("header"); // CUST_ID|CUST_NAME|BUSINESS_NUM afterwards

    // Customers C1, P1; suppliers P1, S1: P1 is both.
    QTest::newRow("customer") << false << 0 << QStringLiteral("C1|甲客抬頭|10000079");
    QTest::newRow("customerSharingSupplierCode")
        << false << 1 << QStringLiteral("P1|乙客抬頭|12345675");
    QTest::newRow("supplierSharingCustomerCode")
        << true << 0 << QStringLiteral("P1|乙廠抬頭|10000078");
    QTest::newRow("supplierOnly") << true << 1 << QStringLiteral("S1|丙廠抬頭|");
}

void TestInvoiceLookups::partyPick()
{
    QFETCH(bool, supplier);
    QFETCH(int, downs);
    QFETCH(QString, header);
    HostFolderFixture host;
    host.database().exec(
        invoice(QStringLiteral("AB10000001"), QStringLiteral("3,三聯式"),
                QStringLiteral("2024/01/01")) +
        QStringList{
            customer(QStringLiteral("C1"), QStringLiteral("甲客抬頭"), QStringLiteral("10000079")),
            customer(QStringLiteral("P1"), QStringLiteral("乙客抬頭"), QStringLiteral("12345675")),
            ::supplier(QStringLiteral("P1"), QStringLiteral("乙廠抬頭"),
                       QStringLiteral("10000078")),
            ::supplier(QStringLiteral("S1"), QStringLiteral("丙廠抬頭"), QString())});
    MessageLog log;
    InvoiceWindow form;
    QVERIFY(showActive(form));

    // The menu comes up where the pointer is.
    auto *button = child<QToolButton>(form, "PartyButton");
    const QPoint pointer = button->mapToGlobal(button->rect().center());
    QCursor::setPos(pointer);
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    auto *menu = child<QMenu>(form, "bsSkinPopupMenu1");
    QVERIFY(menu->isVisible());
    QCOMPARE(menu->pos(), pointer);

    QString listed;
    whenShown("Frmgetdata", [&](QDialog &dialog) {
        listed = QString::number(child<DBGrid>(dialog, "DBGrid1")->model()->rowCount());
        drivePick(dialog, false, downs, true);
    });
    QTest::keyClick(menu, Qt::Key_Down);
    if (supplier)
        QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    settle();

    QCOMPARE(listed, QStringLiteral("2"));
    const RecordSet &h = form.headers();
    QCOMPARE(value(h, "CUST_ID") + u'|' + value(h, "CUST_NAME") + u'|' + value(h, "BUSINESS_NUM"),
             header);
    // The browsed header was put into edit for the code.
    QCOMPARE(stateName(h), QStringLiteral("edit"));
    QCOMPARE(log.take(), QStringList());
}

QTEST_MAIN(TestInvoiceLookups)
#include "tst_invoicelookups.moc"
