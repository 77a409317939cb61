#include "data/RecordSet.h"
#include "invoice/store/ModuleState.h"
#include "invoice/window/InvoiceWindow.h"
#include "support/InvoiceEntry.h"
#include "support/InvoiceWindowFixture.h"
#include "support/RecordSetText.h"
#include "support/TestBooks.h"
#include "support/WindowTesting.h"
#include "widgets/DBEdit.h"

#include <QTest>

// The steps of one event run in the order the window names them. F8 checks the header before
// it saves it: a header a check refuses stays in the window and never reaches the books, though
// the save alone would have stored it.
using namespace InvoiceEntry;

class TestEventOrder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void refusedHeaderNeverReachesTheBooks_data();
    void refusedHeaderNeverReachesTheBooks();
};

void TestEventOrder::init()
{
    ModuleState::shared() = ModuleState(); // every test starts as a freshly loaded module
}

void TestEventOrder::refusedHeaderNeverReachesTheBooks_data()
{
    QTest::addColumn<QString>("kindKey");
    QTest::addColumn<bool>("withLine");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("noLines") << QStringLiteral("3") << false
                             << QStringLiteral("dialog: 項目沒有資料..!");
    // A whole invoice, refused only because its electronic number was typed, not drawn.
    QTest::newRow("electronicNumberTyped")
        << QStringLiteral("6") << true << QStringLiteral("dialog: 電子發票號碼須按G取號..!");
}

void TestEventOrder::refusedHeaderNeverReachesTheBooks()
{
    QFETCH(QString, kindKey);
    QFETCH(bool, withLine);
    QFETCH(QString, refusal);
    InvoiceWindowFixture fixture({TestBooks::insert(
        QStringLiteral("INVOICE_ITEM"), {{QStringLiteral("PROD_ID"), QStringLiteral("A1")},
                                         {QStringLiteral("PROD_NAME"), QStringLiteral("筆")}})});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    startInvoice(form, kindKey);
    focusOn(child<DBEdit>(form, "bsSkinDBEdit1"));
    type(QStringLiteral("AB00000001"));
    press(Qt::Key_Tab);
    if (withLine)
        enterLine(form);
    fixture.log.take();

    press(Qt::Key_F8);
    QCOMPARE(fixture.log.take(), QStringList{refusal});
    QCOMPARE(stateName(form.headers()), QStringLiteral("insert"));
    QCOMPARE(books(fixture.host.database()), QStringList());
}

QTEST_MAIN(TestEventOrder)
#include "tst_eventorder.moc"
