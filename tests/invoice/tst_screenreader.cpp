#include "data/RecordSet.h"
#include "invoice/store/ModuleState.h"
#include "invoice/window/InvoiceWindow.h"
#include "support/HostFolderFixture.h"
#include "support/InvoiceEntry.h"
#include "support/RecordSetText.h"
#include "support/TestBooks.h"
#include "support/WindowTesting.h"
#include "widgets/DBGrid.h"
#include "widgets/DBRadioGroup.h"

#include <QItemSelectionModel>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

// The window with a screen reader listening: whatever the window does to every line of a long
// invoice at once (the save, a new tax kind, reading the invoice in) reaches the reader as a
// few notices about the grids as a whole, not as one or more per line. Each notice costs the
// platform's bridge a round trip, so that a save of thousands of lines would otherwise hold
// the window for a minute.
using namespace InvoiceEntry;

namespace {

const QString Long = QStringLiteral("AB00000001");
const QString Empty = QStringLiteral("AB00000002");

// The long invoice: `lines` item lines and a linked document for every ten of them; the next
// invoice, a day later, has none.
QStringList longInvoice(int lines)
{
    QStringList rows{header(Long), header(Empty, ThreePart, QStringLiteral("2024/03/06"))};
    for (int i = 0; i < lines; ++i)
        rows << line(Long, ThreePart, QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')));
    for (int i = 0; i < lines / 10; ++i)
        rows << TestBooks::link(
            Long, ThreePart,
            {{"MASTERBILLID", QStringLiteral("S%1").arg(i, 6, 10, QLatin1Char('0'))},
             {"FLAG", QStringLiteral("銷貨")}});
    return rows;
}

// The signals a grid's model and selection give its view, each of which the view may pass
// on to the reader.
class GridSignals
{
public:
    void watch(DBGrid &grid)
    {
        QAbstractItemModel *model = grid.model();
        const auto count = [this] { ++m_count; };
        QObject::connect(model, &QAbstractItemModel::dataChanged, &m_context, count);
        QObject::connect(model, &QAbstractItemModel::headerDataChanged, &m_context, count);
        QObject::connect(model, &QAbstractItemModel::layoutChanged, &m_context, count);
        QObject::connect(model, &QAbstractItemModel::modelReset, &m_context, count);
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &m_context, count);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, &m_context, count);
        QObject::connect(grid.selectionModel(), &QItemSelectionModel::currentChanged, &m_context,
                         count);
    }
    int count() const { return m_count; }
    void clear() { m_count = 0; }

private:
    QObject m_context;
    int m_count = 0;
};

} // namespace

class TestScreenReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void longInvoiceIsAnnouncedAsAWhole_data();
    void longInvoiceIsAnnouncedAsAWhole();
};

void TestScreenReader::init()
{
    ModuleState::shared() = ModuleState(); // every test starts as a freshly loaded module
}

void TestScreenReader::longInvoiceIsAnnouncedAsAWhole_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("lines");
    // The same bounds for both sizes: what one action announces must not grow with the lines.
    for (const char *action : {"save", "taxKind", "load"})
        for (int lines : {60, 300})
            QTest::addRow("%s%d", action, lines) << QString::fromLatin1(action) << lines;
}

void TestScreenReader::longInvoiceIsAnnouncedAsAWhole()
{
    QFETCH(QString, action);
    QFETCH(int, lines);
    HostFolderFixture host;
    host.database().exec(longInvoice(lines));
    MessageLog log;
    AccessibilityEvents events;
    InvoiceWindow form;
    QVERIFY(showActive(form));
    QCOMPARE(form.itemLines().recordCount(), lines);
    GridSignals grids;
    grids.watch(*child<DBGrid>(form, "DBGrid2"));
    grids.watch(*child<DBGrid>(form, "DBGrid1"));

    if (action == QLatin1String("load")) {
        QTest::mouseClick(child<QToolButton>(form, "dbSBtnNext"), Qt::LeftButton);
        settle();
        QCOMPARE(form.itemLines().recordCount(), 0);
    } else {
        press(Qt::Key_F7);
    }
    events.clear();
    grids.clear();
    if (action == QLatin1String("save")) {
        press(Qt::Key_F8);
        QCOMPARE(stateName(form.headers()), QStringLiteral("browse"));
        QCOMPARE(host.database().rows(QStringLiteral("select count(*) from OUTVOICE_ITEMSUB")),
                 QStringList{QString::number(lines)});
    } else if (action == QLatin1String("taxKind")) {
        QTest::mouseClick(child<DBRadioGroup>(form, "bsSkinDBRadioGroup1")->button(1),
                          Qt::LeftButton);
        settle();
        QCOMPARE(value(form.headers(), "TAX_KIND"), QStringLiteral("1"));
    } else {
        QTest::mouseClick(child<QToolButton>(form, "dbSBtnPrior"), Qt::LeftButton);
        settle();
        QCOMPARE(form.itemLines().recordCount(), lines);
    }
    QCOMPARE(log.take(), QStringList());
    QVERIFY2(events.count() <= 60, qPrintable(events.summary()));
    QVERIFY2(grids.count() <= 20, qPrintable(QString::number(grids.count())));
}

QTEST_MAIN(TestScreenReader)
#include "tst_screenreader.moc"
