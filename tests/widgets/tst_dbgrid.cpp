/*
 * Checks the grid in two layers. The model is first tested alone, over a set that is changed step
 * by step or that receives its rows in packets, while Qt's model tester watches the signals. Then
 * short scripts of keys are played into a shown grid, and afterwards the stored rows, the edit
 * buffer, the current cell, the open editor, the focus and the messages are compared. The set owns
 * the truth throughout: a new row exists in the model before it is stored, and grid and set must
 * agree on the current row.
 */
#include "data/Connection.h"
#include "data/DataSource.h"
#include "data/Errors.h"
#include "data/Provider.h"
#include "data/RecordSet.h"
#include "data/Statement.h"
#include "support/RecordSetText.h"
#include "support/TestDatabase.h"
#include "widgets/DBGrid.h"
#include "widgets/MessageBoxes.h"
#include "widgets/RecordSetModel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

// The grid over a record set: its model must follow every change of the set's rows, and the
// platform grid's keys must reach the set as the item and linked-document grids expect.
class TestDBGrid : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void modelFollowsRecordSet_data();
    void modelFollowsRecordSet();
    void titlesAndEditableCells();
    void modelFollowsPackets();
    void keys_data();
    void keys();
    void enterAndEllipsis();
    void focusedGridIsDestroyed_data();
    void focusedGridIsDestroyed();
};

namespace {

// Gives rows A:a, B:b and C:c with the first one current and no quantity. The order of the fields
// matters, since the helpers and scripts name columns by number: 0 is CODE, 1 is NAME and 2 is
// QTY.
void makeSet(RecordSet &set)
{
    set.setFieldDefs(
        {FieldDef::text(QStringLiteral("CODE"), 10, QStringLiteral("代號")),
         FieldDef::text(QStringLiteral("NAME"), 20, QStringLiteral("名稱")),
         FieldDef::number(QStringLiteral("QTY"), FieldType::Double, QStringLiteral("數量"))});
    set.createDataSet();
    for (const char *code : {"A", "B", "C"}) {
        set.append();
        set.fieldByName(QStringLiteral("CODE")).setAsString(QString::fromLatin1(code));
        set.fieldByName(QStringLiteral("NAME")).setAsString(QString::fromLatin1(code).toLower());
        set.post();
    }
    set.first();
}

// Reads through the model and not the set, so a missed change shows as an old or missing row.
QStringList shownCodes(const QAbstractItemModel &model)
{
    QStringList codes;
    for (int r = 0; r < model.rowCount(); ++r)
        codes << model.index(r, 0).data().toString();
    return codes;
}

// "CODE:NAME" of every stored row.
QString storedRows(RecordSet &set)
{
    // Reads by row number, which leaves the current record alone. Text still in the edit buffer
    // and new rows not yet posted do not appear.
    QStringList rows;
    for (int r = 0; r < set.fetchedCount(); ++r)
        rows << set.valueAt(r, 0).toString() + QLatin1Char(':') + set.valueAt(r, 1).toString();
    return rows.join(QLatin1Char('|'));
}

// Reads through the fields, which give the edit buffer while a row is edited or inserted.
// Comparing it with the stored rows tells a stored change from a pending one.
QString currentRecord(RecordSet &set)
{
    return set.fieldByName(QStringLiteral("CODE")).asString() + QLatin1Char(':') +
           set.fieldByName(QStringLiteral("NAME")).asString();
}
} // namespace

void TestDBGrid::cleanup()
{
    // Qt Test runs this after each data row, also after a failed one. The responder set in keys()
    // refers to local variables of that function and must not outlive it.
    MessageBoxes::setResponder({});
}

// ---------------------------------------------------------------- the model

void TestDBGrid::modelFollowsRecordSet_data()
{
    // The operations are separated by spaces and run in order. The last two columns count rows
    // from 0: the new row that is not yet posted, and the current one, with -1 for none. The
    // number after goto counts from 1.
    QTest::addColumn<QString>("operations");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("pending");
    QTest::addColumn<int>("current");
    const QStringList abc{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    QTest::newRow("insertInMiddle") << "goto2 insert" << QStringList{"A", "", "B", "C"} << 1 << 1;
    QTest::newRow("insertTypedShowsBuffer")
        << "goto2 insert setX" << QStringList{"A", "X", "B", "C"} << 1 << 1;
    QTest::newRow("insertPostedStaysInPlace")
        << "goto2 insert setX post" << QStringList{"A", "X", "B", "C"} << -1 << 1;
    // Cancelling takes the new row away again, and B, before which it stood, is current at row 1.
    QTest::newRow("insertCancelled") << "goto2 insert cancel" << abc << -1 << 1;
    // The move to the first record drops the untouched new row before the second insert, so one
    // blank row is left and not two.
    QTest::newRow("insertOverInsert")
        << "goto2 insert goto1 insert" << QStringList{"", "A", "B", "C"} << 0 << 0;
    QTest::newRow("appendAtEnd") << "append setZ" << QStringList{"A", "B", "C", "Z"} << 3 << 3;
    QTest::newRow("appendPosted") << "append setZ post" << QStringList{"A", "B", "C", "Z"} << -1
                                  << 3;
    QTest::newRow("editShowsBuffer") << "goto3 edit setQ" << QStringList{"A", "B", "Q"} << -1 << 2;
    QTest::newRow("editCancelled") << "goto3 edit setQ cancel" << abc << -1 << 2;
    // C moves up into the place of B and becomes current, so the row number stays 1.
    QTest::newRow("deleteMiddle") << "goto2 delete" << QStringList{"A", "C"} << -1 << 1;
    QTest::newRow("deleteWhileEditing")
        << "goto2 edit setQ delete" << QStringList{"A", "C"} << -1 << 1;
    QTest::newRow("emptied") << "empty" << QStringList() << -1 << -1;
    QTest::newRow("insertIntoEmpty") << "empty insert setN post" << QStringList{"N"} << -1 << 0;
    QTest::newRow("closed") << "close" << QStringList() << -1 << -1;
    QTest::newRow("reopenedAfterClose") << "close create" << QStringList() << -1 << -1;
    // With the controls disabled the model hears nothing of the single steps. On enabling, it has
    // to catch up with the added row and the new position together.
    QTest::newRow("controlsDisabledMeanwhile")
        << "disable append setZ post first enable" << QStringList{"A", "B", "C", "Z"} << -1 << 0;
}

void TestDBGrid::modelFollowsRecordSet()
{
    QFETCH(QString, operations);
    QFETCH(QStringList, shown);
    QFETCH(int, pending);
    QFETCH(int, current);
    RecordSet set;
    makeSet(set);
    DataSource source(&set);
    RecordSetModel model;
    model.setDataSource(&source);
    // Checks after each signal that rows, indexes and announcements fit together, and turns a
    // breach into a test failure. It sees steps in between that the final comparison would miss.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (const QString &op : operations.split(QLatin1Char(' '))) {
        if (op.startsWith(QLatin1String("goto")))
            set.setRecNo(op.mid(4).toInt());
        else if (op.startsWith(QLatin1String("set")))
            set.fieldByName(QStringLiteral("CODE")).setAsString(op.mid(3));
        else if (op == QLatin1String("insert"))
            set.insert();
        else if (op == QLatin1String("append"))
            set.append();
        else if (op == QLatin1String("edit"))
            set.edit();
        else if (op == QLatin1String("post"))
            set.post();
        else if (op == QLatin1String("cancel"))
            set.cancel();
        else if (op == QLatin1String("delete"))
            set.deleteRecord();
        else if (op == QLatin1String("empty"))
            set.emptyDataSet();
        else if (op == QLatin1String("close"))
            set.close();
        else if (op == QLatin1String("create"))
            set.createDataSet();
        else if (op == QLatin1String("first"))
            set.first();
        else if (op == QLatin1String("disable"))
            set.disableControls();
        else if (op == QLatin1String("enable"))
            set.enableControls();
        else
            QFAIL(qPrintable(op));
    }
    QCOMPARE(shownCodes(model), shown);
    QCOMPARE(model.pendingRow(), pending);
    QCOMPARE(model.currentRow(), current);
    // The columns come from the fields and stay, even when the set is empty or closed.
    QCOMPARE(model.columnCount(), 3);
}

void TestDBGrid::titlesAndEditableCells()
{
    RecordSet set;
    set.setFieldDefs(
        {FieldDef::text(QStringLiteral("CODE"), 10, QStringLiteral("代號")),
         FieldDef::text(QStringLiteral("NAME"), 20, QStringLiteral("名稱")),
         FieldDef::number(QStringLiteral("AMT"), FieldType::Double, QStringLiteral("金額"))
             .withReadOnly(),
         FieldDef::number(QStringLiteral("TAX"), FieldType::Double)
             .withKind(FieldKind::Calculated)});
    set.createDataSet();
    // One blank row is enough: the flags are asked per cell and need a valid index.
    set.append();
    set.post();
    DataSource source(&set);
    RecordSetModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The six columns cover the cases one by one: plain, own title with the field name in other
    // case, read-only field, calculated field, read-only column, and a name without a field.
    model.setColumns({{QStringLiteral("CODE")},
                      {QStringLiteral("name"), QStringLiteral("品名")},
                      {QStringLiteral("AMT")},
                      {QStringLiteral("TAX")},
                      GridColumn(QStringLiteral("CODE")).withReadOnly(),
                      {QStringLiteral("MISSING")}});
    model.setDataSource(&source);

    QStringList titles;
    QList<bool> editable;
    for (int c = 0; c < model.columnCount(); ++c) {
        titles << model.headerData(c, Qt::Horizontal).toString();
        editable << model.flags(model.index(0, c)).testFlag(Qt::ItemIsEditable);
    }
    // A column's own title comes first, then the field's label, then the bare name, as for TAX and
    // MISSING.
    QCOMPARE(titles, (QStringList{"代號", "品名", "金額", "TAX", "代號", "MISSING"}));
    QCOMPARE(editable, (QList<bool>{true, true, false, false, false, false}));

    // The text goes into the current row's field, starting the automatic edit.
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("品項")));
    QCOMPARE(set.state(), DataSetState::Edit);
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("品項"));

    // Ends the edit started above, so the flags below are judged on a set at rest.
    set.post();
    set.setReadOnly(true);
    QVERIFY(!model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
    // The set is made writable again so that the refusals that follow can come only from the
    // model's own setting.
    set.setReadOnly(false);
    model.setReadOnly(true);
    QVERIFY(!model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
    QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("X")));
}

void TestDBGrid::modelFollowsPackets()
{
    TestDatabase db;
    auto connection = db.connect();
    {
        // The block ends the statement and the transaction before the provider starts to read over
        // the same connection.
        Transaction transaction(*connection);
        Statement insert(*connection);
        insert.setSql(
            QStringLiteral("insert into INVOICE_ITEM (PROD_ID, PROD_NAME) values (:ID, :NAME)"));
        // The numbers are padded to two digits, P00 to P59, so sorting them as text gives the
        // order of insertion.
        for (int i = 0; i < 60; ++i) {
            insert.setParam(QStringLiteral("ID"),
                            QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')));
            insert.setParam(QStringLiteral("NAME"), QStringLiteral("項目%1").arg(i));
            insert.execute();
        }
        transaction.commit();
    }
    Provider provider(
        *connection, QStringLiteral("select PROD_ID, PROD_NAME from INVOICE_ITEM order by PROD_ID"),
        false);
    RecordSet set;
    set.setProvider(&provider);
    // The open brings 10 of the 60 rows. The 50 that remain are no multiple of 7, so the fetching
    // also has to cope with a last packet that is not full.
    set.setPacketRecords(10);
    set.setIdlePacketRecords(7);
    DataSource source(&set);
    RecordSetModel model;
    model.setDataSource(&source);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    set.open();
    QCOMPARE(model.rowCount(), 10);
    QCOMPARE(model.columnCount(), 2);
    // A new row inserted while the rest comes in keeps its place above the rows still to come.
    set.setRecNo(4);
    // Record 4 is P03, at row 3. The new row takes row 3 and pushes P03 to row 4.
    set.insert();
    // Runs the event loop until the rest has arrived; without it the idle fetching would get no
    // turn.
    QTRY_VERIFY(set.fetchComplete());
    // Sixty stored rows and the new one. The rows fetched meanwhile must be added at the end
    // without moving it.
    QCOMPARE(model.rowCount(), 61);
    QCOMPARE(model.pendingRow(), 3);
    QCOMPARE(model.index(2, 0).data().toString(), QStringLiteral("P02"));
    QCOMPARE(model.index(4, 0).data().toString(), QStringLiteral("P03"));
    QCOMPARE(model.index(60, 1).data().toString(), QStringLiteral("項目59"));
    // Takes out the new row, and P03 returns to row 3.
    set.cancel();
    QCOMPARE(model.rowCount(), 60);
    QCOMPARE(model.index(3, 0).data().toString(), QStringLiteral("P03"));
}

// ---------------------------------------------------------------- the grid's keys

void TestDBGrid::keys_data()
{
    // A script is a list of steps separated by spaces, played from the first cell of the set A, B,
    // C. The steps themselves are decoded in keys().
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("stored"); // CODE:NAME of the stored rows
    QTest::addColumn<QString>("record"); // CODE:NAME of the current record, edit buffer included
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("rows");       // rows shown
    QTest::addColumn<QString>("cell");   // the grid's current cell
    QTest::addColumn<QString>("editor"); // the in-place editor's text, "-" when closed
    QTest::addColumn<bool>("inGrid");    // the focus is still in the grid
    QTest::addColumn<QStringList>("asked");
    const QString abc = QStringLiteral("A:a|B:b|C:c");
    const QStringList none;
    const QStringList deleteQuestion{QStringLiteral("Delete record?")};

    // typing, Enter and Escape
    QTest::newRow("typingThenEnterStores") << "type:Z Enter" << abc << "Z:a"
                                           << "edit" << 3 << "0,0"
                                           << "-" << true << none;
    // Enter puts the text into the edit buffer, and the record is posted when Down leaves the row.
    QTest::newRow("storedRowPostsOnDown") << "type:Z Enter Down"
                                          << "Z:a|B:b|C:c"
                                          << "B:b"
                                          << "browse" << 3 << "1,0"
                                          << "-" << true << none;
    QTest::newRow("typingKeepsEditorOpen") << "Tab type:xy" << abc << "A:a"
                                           << "edit" << 3 << "0,1"
                                           << "xy" << true << none;
    // NAME stores 20 bytes: the keys past them are not taken, as in a bound edit.
    QTest::newRow("typingStopsAtFieldWidth")
        << "Tab type:abcdefghijklmnopqrstuvwxyz" << abc << "A:a"
        << "edit" << 3 << "0,1"
        << "abcdefghijklmnopqrst" << true << none;
    // The first Escape closes the editor and drops its text, while the new row stays with its
    // default name.
    QTest::newRow("escapeDropsText") << "Ins type:Q Esc" << abc << ":n1"
                                     << "insert" << 4 << "0,0"
                                     << "-" << true << none;
    QTest::newRow("secondEscapeCancelsNewRow") << "Ins type:Q Esc Esc" << abc << "A:a"
                                               << "browse" << 3 << "0,0"
                                               << "-" << true << none;
    // After Enter the text is in the edit buffer and no longer in an editor, so here a single
    // Escape cancels the whole edit.
    QTest::newRow("escapeAfterEnterCancelsEdit") << "type:Z Enter Esc" << abc << "A:a"
                                                 << "browse" << 3 << "0,0"
                                                 << "-" << true << none;
    // The text cannot be stored in the number field. The message appears once, and the editor
    // stays open with the text so that it can be corrected.
    QTest::newRow("badNumberShownAndKept")
        << "Tab Tab type:x1 Enter" << abc << "A:a"
        << "edit" << 3 << "0,2"
        << "x1" << true << QStringList{QStringLiteral("'x1' is not a valid floating point value.")};
    // the automatic edit may refuse
    QTest::newRow("refusedEditKeepsCell") << "refuse type:Z" << abc << "A:a"
                                          << "browse" << 3 << "0,0"
                                          << "-" << true << none;
    // F2 opens the editor without starting an edit. The refused key then leaves it open with the
    // old text.
    QTest::newRow("refusedEditInOpenEditor") << "refuse F2 type:Z" << abc << "A:a"
                                             << "browse" << 3 << "0,0"
                                             << "A" << true << none;
    // rows
    QTest::newRow("downOnLastRowAppends") << "Down Down Down" << abc << ":n1"
                                          << "insert" << 4 << "3,0"
                                          << "-" << true << none;
    // A blank new row is not followed by another one; Down leaves it where it is.
    QTest::newRow("downOnBlankNewRowStays") << "Down Down Down Down" << abc << ":n1"
                                            << "insert" << 4 << "3,0"
                                            << "-" << true << none;
    // The default name n1 does not count as input, so the row is still blank and goes when the
    // user moves off it.
    QTest::newRow("upFromBlankNewRowRemovesIt") << "Down Down Down Up" << abc << "C:c"
                                                << "browse" << 3 << "2,0"
                                                << "-" << true << none;
    // Typed text makes the row worth keeping. It is posted with its default name, and the name n2
    // shows that a second new row was started.
    QTest::newRow("downFromTypedNewRowPostsAndAppends") << "Down Down Down type:D Down"
                                                        << "A:a|B:b|C:c|D:n1"
                                                        << ":n2"
                                                        << "insert" << 5 << "4,0"
                                                        << "-" << true << none;
    QTest::newRow("typingIntoEmptyGridStartsRow") << "empty type:Z"
                                                  << ""
                                                  << ":n1"
                                                  << "insert" << 1 << "0,0"
                                                  << "Z" << true << none;
    QTest::newRow("insertAtCurrentRow") << "Down Ins" << abc << ":n1"
                                        << "insert" << 4 << "1,0"
                                        << "-" << true << none;
    // When the blank row at 1 goes, B slides into its place, so Down ends at row 1 on B and does
    // not skip to C.
    QTest::newRow("downFromBlankInsertedRowRemovesIt") << "Down Ins Down" << abc << "B:b"
                                                       << "browse" << 3 << "1,0"
                                                       << "-" << true << none;
    // Here the new row stays at 1, so the same key has to end at row 2 to reach B.
    QTest::newRow("downFromTypedInsertedRowPostsIt") << "Down Ins type:N Down"
                                                     << "A:a|N:n1|B:b|C:c"
                                                     << "B:b"
                                                     << "browse" << 4 << "2,0"
                                                     << "-" << true << none;
    QTest::newRow("upFromTypedInsertedRowPostsIt") << "Down Ins type:N Up"
                                                   << "A:a|N:n1|B:b|C:c"
                                                   << "A:a"
                                                   << "browse" << 4 << "0,0"
                                                   << "-" << true << none;
    // Three times Down from the first of three rows tries to pass the last one. It must not
    // append, and Ctrl+Delete must not even ask.
    QTest::newRow("readOnlyGridOnlyMoves")
        << "readonly type:Z Ins Down Down Down CtrlDel" << abc << "C:c"
        << "browse" << 3 << "2,0"
        << "-" << true << none;
    QTest::newRow("readOnlySetOnlyMoves")
        << "readonlyset type:Z Ins Down Down Down CtrlDel" << abc << "C:c"
        << "browse" << 3 << "2,0"
        << "-" << true << none;
    QTest::newRow("ctrlDeleteOk") << "answer:Ok Down CtrlDel"
                                  << "A:a|C:c"
                                  << "C:c"
                                  << "browse" << 2 << "1,0"
                                  << "-" << true << deleteQuestion;
    // Cancelling the question must leave the edit as it was, with the editor open and its text in
    // it.
    QTest::newRow("ctrlDeleteCancel") << "answer:Cancel Down type:Q CtrlDel" << abc << "B:b"
                                      << "edit" << 3 << "1,0"
                                      << "Q" << true << deleteQuestion;
    // columns
    QTest::newRow("tabWrapsToNextRow") << "Tab Tab Tab" << abc << "B:b"
                                       << "browse" << 3 << "1,0"
                                       << "-" << true << none;
    // The first Tab after the text stores it in the buffer and goes to the last column; the second
    // wraps to the next row and so posts the record.
    QTest::newRow("tabStoresAndPostsOnWrap") << "Tab type:n Tab Tab"
                                             << "A:n|B:b|C:c"
                                             << "B:b"
                                             << "browse" << 3 << "1,0"
                                             << "-" << true << none;
    QTest::newRow("backtabWrapsToPreviousRow") << "Down BackTab" << abc << "A:a"
                                               << "browse" << 3 << "0,2"
                                               << "-" << true << none;
    QTest::newRow("tabPastLastCellLeavesGrid") << "goto:2,2 Tab" << abc << "C:c"
                                               << "browse" << 3 << "2,2"
                                               << "-" << false << none;
    QTest::newRow("backtabBeforeFirstCellLeavesGrid") << "BackTab" << abc << "A:a"
                                                      << "browse" << 3 << "0,0"
                                                      << "-" << false << none;
    // The third Tab passes the last cell of the blank new row. The row is removed, C becomes
    // current again, and the focus goes on to the next control.
    QTest::newRow("tabPastBlankNewRowRemovesIt") << "Down Down Down Tab Tab Tab" << abc << "C:c"
                                                 << "browse" << 3 << "2,2"
                                                 << "-" << false << none;
    // leaving, and moves made elsewhere
    QTest::newRow("leavingStoresText") << "Tab type:q leave" << abc << "A:q"
                                       << "edit" << 3 << "0,1"
                                       << "-" << false << none;
    // A blank new row is removed when the focus leaves the grid. A changed stored row, as in the
    // case before, stays in its edit and is not posted.
    QTest::newRow("leavingRemovesBlankNewRow") << "Ins leave" << abc << "A:a"
                                               << "browse" << 3 << "0,0"
                                               << "-" << false << none;
    QTest::newRow("setMoveMovesGrid") << "recno:3" << abc << "C:c"
                                      << "browse" << 3 << "2,0"
                                      << "-" << true << none;
    QTest::newRow("gridMoveMovesSet") << "goto:1,1" << abc << "B:b"
                                      << "browse" << 3 << "1,1"
                                      << "-" << true << none;
    // The new row is posted in its place at row 0, so the clicked row 2 is still B. If it were
    // dropped instead, row 2 would be C.
    QTest::newRow("clickAwayFromTypedNewRowPostsIt") << "Ins type:N goto:2,1"
                                                     << "N:n1|A:a|B:b|C:c"
                                                     << "B:b"
                                                     << "browse" << 4 << "2,1"
                                                     << "-" << true << none;
}

void TestDBGrid::keys()
{
    QFETCH(QString, script);
    QFETCH(QString, stored);
    QFETCH(QString, record);
    QFETCH(QString, state);
    QFETCH(int, rows);
    QFETCH(QString, cell);
    QFETCH(QString, editor);
    QFETCH(bool, inGrid);
    QFETCH(QStringList, asked);

    RecordSet set;
    makeSet(set);
    // A new row's defaults are no change of it; the count shows each new row started.
    int newRecords = 0;
    set.OnNewRecord.add([&newRecords](RecordSet &s) {
        s.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("n%1").arg(++newRecords));
    });
    DataSource source(&set);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new DBGrid(&window);
    auto *next = new QLineEdit(&window);
    layout->addWidget(grid);
    layout->addWidget(next);
    // The model tester is attached after the binding and before the window is shown, so it watches
    // all that the script does.
    grid->setDataBinding(&source, {GridColumn(QStringLiteral("CODE"), {}, 60).withEllipsis(),
                                   {QStringLiteral("NAME")},
                                   {QStringLiteral("QTY")}});
    QAbstractItemModelTester tester(grid->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    grid->setFocus();
    // Makes sure that the first key goes to the grid and not to the line edit below it.
    QCOMPARE(QApplication::focusWidget(), grid);

    // The responder reads both variables by reference. A script can therefore change the answer,
    // but has to do so before the step that brings up the question.
    QStringList seen;
    MessageBoxes::Answer answer = MessageBoxes::Answer::Ok;
    MessageBoxes::setResponder([&](const MessageBoxes::Request &request) {
        seen << request.text;
        return answer;
    });
    // Sends the key to the widget that has the focus at that moment, the grid or its open editor,
    // as a keyboard would. The scripts need not say which one it is.
    auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, modifiers);
    };
    for (const QString &step : script.split(QLatin1Char(' '))) {
        // Without a focused widget there is nothing to send keys to, so the row fails here and
        // names the step.
        QVERIFY2(QApplication::focusWidget(), qPrintable(step));
        if (step.startsWith(QLatin1String("type:"))) {
            // The focused widget is looked up once for the whole text. In "type:xy" from the grid,
            // the y is sent to the grid as well although x has opened the editor, and both must
            // end up in the editor.
            QTest::keyClicks(QApplication::focusWidget(), step.mid(5));
        } else if (step.startsWith(QLatin1String("goto:"))) {
            // Row and column count from 0 here, while the recno step below counts records from 1.
            const QStringList rc = step.mid(5).split(QLatin1Char(','));
            grid->setCurrentIndex(grid->model()->index(rc.at(0).toInt(), rc.at(1).toInt()));
        } else if (step.startsWith(QLatin1String("recno:"))) {
            set.setRecNo(step.mid(6).toInt());
        } else if (step.startsWith(QLatin1String("answer:"))) {
            answer = step.endsWith(QLatin1String("Ok")) ? MessageBoxes::Answer::Ok
                                                        : MessageBoxes::Answer::Cancel;
        } else if (step == QLatin1String("refuse")) {
            // Throws the silent abort, so a refused edit must leave the list of messages empty.
            source.BeforeAutoEdit.add([](DataSource &) { throw EAbort(); });
        } else if (step == QLatin1String("empty")) {
            set.emptyDataSet();
        } else if (step == QLatin1String("readonly")) {
            grid->setReadOnly(true);
        } else if (step == QLatin1String("readonlyset")) {
            set.setReadOnly(true);
        } else if (step == QLatin1String("leave")) {
            next->setFocus();
        } else if (step == QLatin1String("Enter")) {
            key(Qt::Key_Return);
        } else if (step == QLatin1String("Esc")) {
            key(Qt::Key_Escape);
        } else if (step == QLatin1String("Up")) {
            key(Qt::Key_Up);
        } else if (step == QLatin1String("Down")) {
            key(Qt::Key_Down);
        } else if (step == QLatin1String("Tab")) {
            key(Qt::Key_Tab);
        } else if (step == QLatin1String("BackTab")) {
            key(Qt::Key_Tab, Qt::ShiftModifier);
        } else if (step == QLatin1String("Ins")) {
            key(Qt::Key_Insert);
        } else if (step == QLatin1String("CtrlDel")) {
            key(Qt::Key_Delete, Qt::ControlModifier);
        } else if (step == QLatin1String("F2")) {
            key(Qt::Key_F2);
        } else {
            QFAIL(qPrintable(step));
        }
    }

    QCOMPARE(storedRows(set), stored);
    QCOMPARE(currentRecord(set), record);
    QCOMPARE(stateName(set.state()), state);
    QCOMPARE(grid->model()->rowCount(), rows);
    const QModelIndex current = grid->currentIndex();
    QCOMPARE(QStringLiteral("%1,%2").arg(current.row()).arg(current.column()), cell);
    // The grid's own current row and the one the model takes from the set must not drift apart.
    QCOMPARE(current.row(), grid->recordSetModel()->currentRow());
    // An open editor that is empty gives an empty text, so the dash keeps it apart from a closed
    // one.
    QCOMPARE(grid->cellEditor() ? grid->cellEditor()->text() : QStringLiteral("-"), editor);
    const QWidget *focus = QApplication::focusWidget();
    // The in-place editor lies inside the grid, so its focus counts as the grid's.
    QCOMPARE(focus == grid || grid->isAncestorOf(focus), inGrid);
    // Error messages and questions land in the same list, so an unexpected box of either kind
    // fails the row.
    QCOMPARE(seen, asked);
}

void TestDBGrid::enterAndEllipsis()
{
    RecordSet set;
    makeSet(set);
    DataSource source(&set);
    DBGrid grid;
    grid.setDataBinding(&source, {GridColumn(QStringLiteral("CODE"), {}, 60).withEllipsis(),
                                  {QStringLiteral("NAME")}});
    grid.resize(300, 200);
    grid.show();
    grid.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&grid));
    QSignalSpy ellipsis(&grid, &DBGrid::ellipsisClicked);
    QSignalSpy enter(&grid, &DBGrid::enterPressed);
    // The button is looked up inside the viewport by its type, since the grid gives no other
    // access to it here.
    auto *button = grid.viewport()->findChild<QToolButton *>();
    QVERIFY(button);

    QTest::keyClick(&grid, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    // The first signal came from Ctrl+Enter and the second from the mouse; in the ellipsis column
    // neither may count as a plain Enter.
    QCOMPARE(ellipsis.count(), 2);
    QCOMPARE(ellipsis.at(1).at(0).toInt(), 0);
    QCOMPARE(enter.count(), 0);

    // Elsewhere Ctrl+Enter is Enter, and the button is not shown.
    grid.setCurrentIndex(grid.model()->index(0, 1));
    QVERIFY(!button->isVisible());
    QTest::keyClick(&grid, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(enter.count(), 1);
    // The count has not moved since the current cell left the ellipsis column.
    QCOMPARE(ellipsis.count(), 2);
}

void TestDBGrid::focusedGridIsDestroyed_data()
{
    // Both cases are needed: the focus is either on the grid itself or on a child that goes down
    // with it.
    QTest::addColumn<bool>("editing"); // the in-place editor holds the focus
    QTest::newRow("gridFocused") << false;
    QTest::newRow("editorFocused") << true;
}

void TestDBGrid::focusedGridIsDestroyed()
{
    // The application announces the focus leaving a grid that is being destroyed; the grid must
    // no longer hear it (under the undefined-behaviour sanitizer a late call is a bad downcast).
    QFETCH(bool, editing);
    RecordSet set;
    makeSet(set);
    DataSource source(&set);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new DBGrid(&window);
    layout->addWidget(grid);
    // Gives the focus somewhere to go when the grid disappears.
    layout->addWidget(new QLineEdit(&window));
    grid->setDataBinding(&source, {{QStringLiteral("CODE")}, {QStringLiteral("NAME")}});
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    grid->setFocus();
    if (editing) {
        QTest::keyClick(grid, Qt::Key_F2);
        QVERIFY(grid->cellEditor());
        // Leaves text in the editor that was not confirmed with Enter, for the check at the end.
        QTest::keyClicks(grid->cellEditor(), QStringLiteral("x"));
    }
    // Set up before the delete, to prove that the application did announce a focus change. Without
    // one the test would pass without having tried the case.
    QSignalSpy focusChanges(qApp, &QApplication::focusChanged);
    delete grid;
    QVERIFY(!focusChanges.isEmpty());
    // What was typed into a grid that goes is not stored.
    QCOMPARE(storedRows(set), QStringLiteral("A:a|B:b|C:c"));
}

QTEST_MAIN(TestDBGrid)
#include "tst_dbgrid.moc"
