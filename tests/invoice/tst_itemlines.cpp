#include "data/RecordSet.h"
#include "invoice/FrmCorvane.h"
#include "support/HostFolderFixture.h"
#include "support/WindowTesting.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"
#include "widgets/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>

// The item lines of the invoice window: what a line needs from its header, what a new line
// starts with, the item name behind a typed code, and the grid menu's delete and cancel.
namespace {

// An invoice of the given kind and totals, numbered AB00000001, with the given document number.
QString header(const QString &taxKind, double amount, double tax, const QString &billId = QStringLiteral("B77"))
{
    return QStringLiteral("insert into OUTVOICE_MASTER (INVOICE_DATE, BILL_FLAG, INVOICE_ID, DEL_FLAG, TAX_KIND, "
                          "INVOICE_AMT, INVOICE_TAX, INVOICE_MONEY, BILLID) values ('2024/01/01', '3,三聯式', "
                          "'AB00000001', 'N', '%1', %2, %3, %4, '%5')")
        .arg(taxKind)
        .arg(amount)
        .arg(tax)
        .arg(amount + tax)
        .arg(billId);
}

QString line(const QString &itemId, const QString &itemName, double amount, double tax)
{
    return QStringLiteral("insert into OUTVOICE_ITEMSUB (INVOICE_ID, BILL_FLAG, ITEM_ID, ITEM_NAME, ITEM_QTY, ITEM_PRICE, "
                          "ITEM_AMT, ITEM_TAX, ITEM_MONEY) values ('AB00000001', '3,三聯式', '%1', '%2', 1, %3, %3, %4, %5)")
        .arg(itemId)
        .arg(itemName)
        .arg(amount)
        .arg(tax)
        .arg(amount + tax);
}

void execAll(const TestDatabase &db, const QStringList &statements)
{
    for (const QString &sql : statements)
        db.exec(sql);
}

QString value(const RecordSet &set, const char *field)
{
    return set.fieldByName(QString::fromLatin1(field)).asString();
}

QString stateName(const RecordSet &set)
{
    static const char *const names[] = {"inactive", "browse", "edit", "insert"};
    return QString::fromLatin1(names[int(set.state())]);
}

QString headerTotals(const TFormCorvane &form)
{
    const RecordSet &h = *form.CDS_InvoiceMaster;
    return value(h, "INVOICE_AMT") + u'/' + value(h, "INVOICE_TAX") + u'/' + value(h, "INVOICE_MONEY");
}

QString lineFigures(const TFormCorvane &form)
{
    const RecordSet &l = *form.CDS_ItemSub;
    return QStringList{value(l, "ITEM_QTY"), value(l, "ITEM_PRICE"), value(l, "ITEM_AMT"), value(l, "ITEM_TAX"),
                       value(l, "ITEM_MONEY")}
        .join(u'/');
}

void trigger(TFormCorvane &form, const char *action)
{
    auto *entry = form.PopupMenu1->findChild<QAction *>(QString::fromLatin1(action));
    QVERIFY(entry);
    entry->trigger();
    settle();
}

} // namespace

class TestItemLines : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lineNeedsInvoiceNumber_data();
    void lineNeedsInvoiceNumber();
    void newLineDefaults_data();
    void newLineDefaults();
    void typedItemCode_data();
    void typedItemCode();
    void deleteLine_data();
    void deleteLine();
    void cancelLine_data();
    void cancelLine();
};

void TestItemLines::lineNeedsInvoiceNumber_data()
{
    QTest::addColumn<QString>("invoiceId"); // typed into the new header before the grid
    QTest::addColumn<QString>("action");    // down, typing
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("lineState");
    QTest::addColumn<QString>("focus");
    QTest::newRow("downWithoutNumber") << QString() << QStringLiteral("down") << 0 << QStringLiteral("browse")
                                       << QStringLiteral("bsSkinDBEdit1");
    QTest::newRow("typingWithoutNumber") << QString() << QStringLiteral("typing") << 0 << QStringLiteral("browse")
                                         << QStringLiteral("bsSkinDBEdit1");
    QTest::newRow("downWithNumber") << QStringLiteral("AB12345678") << QStringLiteral("down") << 1
                                    << QStringLiteral("insert") << QStringLiteral("DBGrid2");
}

void TestItemLines::lineNeedsInvoiceNumber()
{
    QFETCH(QString, invoiceId);
    QFETCH(QString, action);
    QFETCH(int, rows);
    QFETCH(QString, lineState);
    QFETCH(QString, focus);
    HostFolderFixture host;
    MessageLog log;
    TFormCorvane form;
    QVERIFY(showActive(form));
    press(Qt::Key_F5);
    QCOMPARE(form.CDS_InvoiceMaster->state(), DataSetState::Insert);
    if (!invoiceId.isEmpty())
        form.CDS_InvoiceMaster->fieldByName(QStringLiteral("INVOICE_ID")).setAsString(invoiceId);
    form.DBGrid2->setFocus();
    settle();

    if (action == QLatin1String("down"))
        press(Qt::Key_Down);
    else
        type(QStringLiteral("7"));

    QCOMPARE(form.DBGrid2->model()->rowCount(), rows);
    QCOMPARE(stateName(*form.CDS_ItemSub), lineState);
    QCOMPARE(form.CDS_InvoiceMaster->state(), DataSetState::Insert);
    QVERIFY(focused());
    QCOMPARE(form.DBGrid2->isAncestorOf(focused()) ? QStringLiteral("DBGrid2") : focused()->objectName(), focus);
    QCOMPARE(log.take(), QStringList());
}

void TestItemLines::newLineDefaults_data()
{
    QTest::addColumn<QString>("taxKind");
    QTest::addColumn<QString>("figures"); // quantity/price/amount/tax/total
    QTest::newRow("taxExclusive") << QStringLiteral("0") << QStringLiteral("1/0/0/0/0");
    QTest::newRow("noTaxKind") << QString() << QStringLiteral("1/0/0//");
}

void TestItemLines::newLineDefaults()
{
    QFETCH(QString, taxKind);
    QFETCH(QString, figures);
    HostFolderFixture host;
    execAll(host.database(), {header(taxKind, 10, 1), line(QStringLiteral("101"), QStringLiteral("筆"), 10, 1)});
    MessageLog log;
    TFormCorvane form;
    QVERIFY(showActive(form));
    press(Qt::Key_F7);
    form.CDS_ItemSub->last();
    form.DBGrid2->setFocus();
    press(Qt::Key_Down);

    QCOMPARE(form.CDS_ItemSub->state(), DataSetState::Insert);
    QCOMPARE(form.DBGrid2->model()->rowCount(), 2);
    const RecordSet &l = *form.CDS_ItemSub;
    QCOMPARE(value(l, "INVOICE_ID") + u' ' + value(l, "BILL_FLAG") + u' ' + value(l, "BILLID"),
             QStringLiteral("AB00000001 3,三聯式 B77"));
    QCOMPARE(value(l, "ITEM_ID") + value(l, "ITEM_NAME"), QString());
    QCOMPARE(lineFigures(form), figures);
    QCOMPARE(headerTotals(form), QStringLiteral("10/1/11")); // nothing posted yet
    QCOMPARE(log.take(), QStringList());
}

void TestItemLines::typedItemCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("known") << QStringLiteral("202") << QStringLiteral("橡皮擦");
    QTest::newRow("unknown") << QStringLiteral("999") << QString();
}

void TestItemLines::typedItemCode()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    HostFolderFixture host;
    execAll(host.database(), {header(QStringLiteral("0"), 10, 1), line(QStringLiteral("101"), QStringLiteral("筆"), 10, 1),
                              QStringLiteral("insert into INVOICE_ITEM (PROD_ID, PROD_NAME) values ('101', '筆')"),
                              QStringLiteral("insert into INVOICE_ITEM (PROD_ID, PROD_NAME) values ('202', '橡皮擦')")});
    MessageLog log;
    TFormCorvane form;
    QVERIFY(showActive(form));
    press(Qt::Key_F7);
    form.DBGrid2->setFocus();
    QCOMPARE(form.DBGrid2->currentIndex().column(), 0);

    type(code);
    press(Qt::Key_Return);

    const RecordSet &l = *form.CDS_ItemSub;
    QCOMPARE(value(l, "ITEM_ID"), code);
    QCOMPARE(value(l, "ITEM_NAME"), name);
    QCOMPARE(form.DBGrid2->model()->index(0, 1).data().toString(), name);
    QCOMPARE(lineFigures(form), QStringLiteral("1/10/10/1/11")); // the amounts are not the look-up's
    form.CDS_ItemSub->post();
    QCOMPARE(form.CDS_ItemSub->state(), DataSetState::Browse);
    QCOMPARE(value(l, "ITEM_NAME"), name);
    QCOMPARE(log.take(), QStringList());
}

void TestItemLines::deleteLine_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("totals");
    QTest::newRow("no") << int(MessageBoxes::Answer::No) << 2 << QStringLiteral("30/2/32");
    // The header amount drops by the deleted line's 20.
    QTest::newRow("yes") << int(MessageBoxes::Answer::Yes) << 1 << QStringLiteral("10/1/11");
}

void TestItemLines::deleteLine()
{
    QFETCH(int, answer);
    QFETCH(int, rows);
    QFETCH(QString, totals);
    HostFolderFixture host;
    execAll(host.database(), {header(QStringLiteral("0"), 30, 2), line(QStringLiteral("A1"), QStringLiteral("甲"), 10, 1),
                              line(QStringLiteral("A2"), QStringLiteral("乙"), 20, 1)});
    QList<MessageBoxes::Request> asked;
    MessageBoxes::setResponder([&](const MessageBoxes::Request &request) {
        asked << request;
        return MessageBoxes::Answer(answer);
    });
    const auto quiet = qScopeGuard([] { MessageBoxes::setResponder({}); });
    TFormCorvane form;
    QVERIFY(showActive(form));
    press(Qt::Key_F7);
    form.CDS_ItemSub->last();
    QCOMPARE(value(*form.CDS_ItemSub, "ITEM_ID"), QStringLiteral("A2"));

    trigger(form, "DeleteLine");

    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().display, MessageBoxes::Display::Skinned);
    QCOMPARE(asked.first().kind, MessageBoxes::Kind::Confirmation);
    QCOMPARE(asked.first().text, QStringLiteral("確定刪除該筆資料.  Exit now?"));
    QCOMPARE(form.DBGrid2->model()->rowCount(), rows);
    QCOMPARE(form.CDS_ItemSub->recordCount(), rows);
    QCOMPARE(headerTotals(form), totals);
    QCOMPARE(form.CDS_InvoiceMaster->state(), DataSetState::Edit);
}

void TestItemLines::cancelLine_data()
{
    QTest::addColumn<bool>("newLine");
    QTest::newRow("editedLineGetsItsValuesBack") << false;
    QTest::newRow("newLineIsRemoved") << true;
}

void TestItemLines::cancelLine()
{
    QFETCH(bool, newLine);
    HostFolderFixture host;
    execAll(host.database(), {header(QStringLiteral("0"), 10, 1), line(QStringLiteral("A1"), QStringLiteral("甲"), 10, 1)});
    MessageLog log;
    TFormCorvane form;
    QVERIFY(showActive(form));
    press(Qt::Key_F7);
    RecordSet &l = *form.CDS_ItemSub;
    if (newLine)
        l.append();
    else
        l.edit();
    l.fieldByName(QStringLiteral("ITEM_PRICE")).setAsFloat(50);

    trigger(form, "CancelLine");

    QCOMPARE(l.state(), DataSetState::Browse);
    QCOMPARE(l.recordCount(), 1);
    QCOMPARE(value(l, "ITEM_ID"), QStringLiteral("A1"));
    QCOMPARE(lineFigures(form), QStringLiteral("1/10/10/1/11"));
    QCOMPARE(headerTotals(form), QStringLiteral("10/1/11"));
    QCOMPARE(log.take(), QStringList());
}

QTEST_MAIN(TestItemLines)
#include "tst_itemlines.moc"
