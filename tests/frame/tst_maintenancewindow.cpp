/*
 * Plays commands on an InvoiceWindow and compares what is left: the state and position of the
 * header list, the texts gathered by MessageLog, and whether the dialog has finished. One test
 * leaves the window out and asks GetPower directly. The set-up runs in a fixed order: the host
 * folder first, then rows and rights, then the message log, and the window last. Locals are
 * destroyed in reverse, so the window goes before the log and the folder it works with. The one
 * row written later is the header that a refresh has to bring in.
 */
#include "data/Errors.h"
#include "data/RecordSet.h"
#include "frame/Rights.h"
#include "invoice/window/InvoiceWindow.h"
#include "support/HostFolderFixture.h"
#include "support/RecordSetText.h"
#include "support/TestBooks.h"
#include "support/WindowTesting.h"
#include "widgets/DBEdit.h"
#include "widgets/MessageBoxes.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <utility>

// The maintenance frame as the invoice window uses it: rights before every command, the
// shortcut keys, the status line, the first-show check and the wheel, driven by key presses
// and clicks on the real window over a fresh database.
namespace {

// The part before the colon belongs to the logged text and tells the kinds of message apart;
// "skinned: " and "error: " occur below. The first-show refusal has a shorter text without the
// trailing marks, so it cannot be compared with this constant.
const QString Refused = QStringLiteral("plain: 權限不足...!");
const QString Browsing = QStringLiteral("資料檢視狀態...");
const QString Editing = QStringLiteral("資料編輯狀態...");
const QString Inserting = QStringLiteral("資料新增狀態...");

// Headers AB00000001, AB00000002 ... dated 2024/01/01, 2024/01/02 ..., each with one line, so
// that they can be posted.
void addHeaders(const TestDatabase &db, int count)
{
    // Header and line are given the same kind of invoice, so that the line belongs to its header.
    const QString threePart = QStringLiteral("3,三聯式");
    QStringList rows;
    // For n = 2 this gives AB00000002 dated 2024/01/02. The day is simply n, so a count above 31
    // would make dates that do not exist.
    for (int n = 1; n <= count; ++n) {
        const QString id = QStringLiteral("AB%1").arg(n, 8, 10, QLatin1Char('0'));
        const QString date = QStringLiteral("2024/01/%1").arg(n, 2, 10, QLatin1Char('0'));
        rows << TestBooks::header(id, threePart,
                                  {{"INVOICE_DATE", date},
                                   {"ACC_DATE", date},
                                   {"DEL_FLAG", "N"},
                                   {"TAX_KIND", "0"}})
             << TestBooks::line(id, threePart,
                                {{"ITEM_ID", "A1"}, {"ITEM_QTY", 1}, {"ITEM_PRICE", 0}});
    }
    // A count of 0 hands over an empty list and leaves the database without headers; the
    // empty-list rows below rely on that.
    db.exec(rows);
}

// "state current/count" of the header list.
QString snapshot(RecordSet &set)
{
    // Positions count from 1, so "browse 2/3" is the second of three headers. A new record that is
    // not posted yet leaves the count alone: F5 on the second header is expected as "insert 2/3".
    return QStringLiteral("%1 %2/%3").arg(stateName(set)).arg(set.recNo()).arg(set.recordCount());
}

// A key goes to whichever control has the focus; the other commands are toolbar clicks.
void trigger(InvoiceWindow &form, int key, const QString &button)
{
    // No Qt key has the value 0, so 0 is free to mean that the button is to be clicked.
    if (key) {
        press(Qt::Key(key));
        return;
    }
    auto *target = form.findChild<QToolButton *>(button);
    // QVERIFY2 returns from this helper only. With a misspelt button name the test is marked as
    // failed but runs on, and its later comparisons may fail as well.
    QVERIFY2(target, qPrintable(button));
    QTest::mouseClick(target, Qt::LeftButton);
}

// Opens the edit on the record set itself and not through F7, so a test can have a record in edit
// without the clerk holding the edit right. The changed note gives the post or the cancel
// something to work on.
void startEditing(RecordSet &header)
{
    header.edit();
    header.fieldByName(QStringLiteral("NOTE")).setAsString(QStringLiteral("改過"));
}

} // namespace

// Qt Test calls the slot with the _data suffix first and then runs the test once for each row, so
// fixture, log and window are built anew every time. A test without such a slot runs once.
class TestMaintenanceWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void getPowerReadsTheWindowsRow_data();
    void getPowerReadsTheWindowsRow();
    void rightGuardsCommand_data();
    void rightGuardsCommand();
    void commandsWithoutRight_data();
    void commandsWithoutRight();
    void postAndCancelWithNothingInEdit_data();
    void postAndCancelWithNothingInEdit();
    void editOnEmptyListNeedsInsertRight_data();
    void editOnEmptyListNeedsInsertRight();
    void typingIntoBoundFieldIsEditCommand_data();
    void typingIntoBoundFieldIsEditCommand();
    void statusLineFollowsState_data();
    void statusLineFollowsState();
    void firstShowWithoutBrowseRightCloses_data();
    void firstShowWithoutBrowseRightCloses();
    void unreadableRightsStopCommands_data();
    void unreadableRightsStopCommands();
    void enterAndEscapeKeepWindowOpen_data();
    void enterAndEscapeKeepWindowOpen();
    void wheelStepIsArrowKey_data();
    void wheelStepIsArrowKey();
    void wheelFilterLivesWithWindow();
};

void TestMaintenanceWindow::getPowerReadsTheWindowsRow_data()
{
    QTest::addColumn<QString>("rowName");
    QTest::addColumn<QVariant>("value"); // QVariant(): the column is empty in the row
    QTest::addColumn<QStringList>("omitColumns");
    QTest::addColumn<bool>("load");
    QTest::addColumn<int>("power");
    QTest::addColumn<QString>("error");
    const QString own = QStringLiteral("FormCorvane");
    QTest::newRow("one") << own << QVariant(1) << QStringList() << true << 1 << QString();
    QTest::newRow("zero") << own << QVariant(0) << QStringList() << true << 0 << QString();
    // Numbers other than 0 and 1 come back as stored, not reduced to yes or no. A caller therefore
    // has to compare with 1; testing for non-zero would let 2 and -1 through.
    QTest::newRow("two") << own << QVariant(2) << QStringList() << true << 2 << QString();
    QTest::newRow("minusOne") << own << QVariant(-1) << QStringList() << true << -1 << QString();
    QTest::newRow("emptyReadsZero") << own << QVariant() << QStringList() << true << 0 << QString();
    // A window without a row of its own simply has no right: the result is 0 and no error, even
    // though the other row holds 1.
    QTest::newRow("missingRow") << QStringLiteral("FormOther") << QVariant(1) << QStringList()
                                << true << 0 << QString();
    // The window's name is matched with its case, so a row that differs only in case counts as
    // missing.
    QTest::newRow("rowInOtherCase")
        << QStringLiteral("formcorvane") << QVariant(1) << QStringList() << true << 0 << QString();
    // A missing column raises an error, unlike a missing row. The text has no full stop here; the
    // message box expected in unreadableRightsStopCommands ends with one.
    QTest::newRow("missingColumn") << own << QVariant(1) << QStringList{QStringLiteral("S_EDIT")}
                                   << true << 0 << QStringLiteral("Field 'S_EDIT' not found");
    QTest::newRow("notLoaded") << own << QVariant(1) << QStringList() << false << 0
                               << QStringLiteral(
                                      "Cannot perform this operation on a closed dataset");
}

void TestMaintenanceWindow::getPowerReadsTheWindowsRow()
{
    QFETCH(QString, rowName);
    QFETCH(QVariant, value);
    QFETCH(QStringList, omitColumns);
    QFETCH(bool, load);
    QFETCH(int, power);
    QFETCH(QString, error);
    HostFolderFixture host;
    // The name in the file varies by row while the name asked for below stays FormCorvane; that
    // difference is what makes the missing-row cases.
    host.writeRights({{QStringLiteral("S_EDIT"), value}}, rowName, omitColumns);
    RecordSet rights;
    if (load)
        rights.loadFromFile(host.filePath(QStringLiteral("Power.dat")));
    QString caught;
    // When GetPower throws, the assignment is skipped and this 0 remains, which is why the error
    // rows expect a power of 0.
    int read = 0;
    try {
        read = GetPower(rights, QStringLiteral("FormCorvane"), QStringLiteral("S_EDIT"));
    } catch (const DataError &e) {
        caught = e.text();
    }
    // The text is compared in every row, so an error where none is expected fails here against the
    // empty string.
    QCOMPARE(caught, error);
    QCOMPARE(read, power);
}

void TestMaintenanceWindow::rightGuardsCommand_data()
{
    QTest::addColumn<int>("key"); // 0: the command is a click of `button`
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("startsEditing");
    // Written in the form that snapshot() returns.
    QTest::addColumn<QString>("whenGranted");          // the header list after the command ran
    QTest::addColumn<QStringList>("askedWhenGranted"); // what the command asked on its way
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("rowPresent");
    QTest::addColumn<bool>("granted");

    struct Command
    {
        const char *name;
        int key;
        const char *button;
        const char *column;
        // Set for the post alone, which needs a record in edit; without one it would end in an
        // error even with the right granted.
        bool startsEditing;
        const char *whenGranted;
        // Null when the command asks nothing; it then becomes an empty list. It is read as UTF-8
        // because of the Chinese text, while the other names are plain Latin-1.
        const char *question = nullptr;
    };
    // Three headers, the second one current.
    const Command commands[] = {
        {"F5new", Qt::Key_F5, "", Rights::Insert, false, "insert 2/3"},
        {"F6delete", Qt::Key_F6, "", Rights::Delete, false, "browse 2/2",
         "skinned: 確定刪除該筆資料.  Exit now?"},
        {"F7edit", Qt::Key_F7, "", Rights::Edit, false, "edit 2/3"},
        {"F8post", Qt::Key_F8, "", Rights::Post, true, "browse 2/3"},
        {"F1search", Qt::Key_F1, "", Rights::Browse, false, "browse 2/3"},
        // No report program beside this host: the clerk is told so.
        {"F2print", Qt::Key_F2, "", Rights::Print, false, "browse 2/3",
         "skinned: 找不到報表程式 %HOST%/RptDlg..!"},
        {"first", 0, "dbSBtnFirst", Rights::Browse, false, "browse 1/3"},
        {"prior", 0, "dbSBtnPrior", Rights::Browse, false, "browse 1/3"},
        {"next", 0, "dbSBtnNext", Rights::Browse, false, "browse 3/3"},
        {"last", 0, "dbSBtnLast", Rights::Browse, false, "browse 3/3"},
        {"approve", 0, "SpeedButtonA", Rights::Agree, false, "browse 2/3"},
    };
    struct Value
    {
        const char *name;
        QVariant value;
        bool rowPresent;
        bool granted;
    };
    // Crossed with the eleven commands these six values give 66 rows, named like "F5new/one". A 1
    // in the window's own row is the one case that grants; "missingRow" also holds a 1, but in the
    // row of another window.
    const Value values[] = {
        {"one", 1, true, true},
        {"zero", 0, true, false},
        {"two", 2, true, false},
        {"minusOne", -1, true, false},
        {"empty", QVariant(), true, false},
        {"missingRow", 1, false, false},
    };
    for (const Command &c : commands)
        for (const Value &v : values)
            QTest::addRow("%s/%s", c.name, v.name)
                << c.key << QString::fromLatin1(c.button) << QString::fromLatin1(c.column)
                << c.startsEditing << QString::fromLatin1(c.whenGranted)
                << (c.question ? QStringList{QString::fromUtf8(c.question)} : QStringList())
                << v.value << v.rowPresent << v.granted;
}

void TestMaintenanceWindow::rightGuardsCommand()
{
    QFETCH(int, key);
    QFETCH(QString, button);
    QFETCH(QString, column);
    QFETCH(bool, startsEditing);
    QFETCH(QString, whenGranted);
    QFETCH(QStringList, askedWhenGranted);
    QFETCH(QVariant, value);
    QFETCH(bool, rowPresent);
    QFETCH(bool, granted);
    HostFolderFixture host;
    addHeaders(host.database(), 3);
    host.writeRights({{column, value}},
                     rowPresent ? QStringLiteral("FormCorvane") : QStringLiteral("FormOther"));
    // Set up before the window, so that messages shown while the window is being created are
    // gathered too.
    MessageLog log;
    InvoiceWindow form;
    QVERIFY(showActive(form));
    // For the rows that refuse the browse right, its tick would add a second message and close the
    // window in the middle of the test.
    child<QTimer>(form, "Timer1")->stop(); // the first-show refusal is a case of its own
    RecordSet &header = form.headers();
    // The second of three headers leaves room on both sides: prior must end at 1/3 and next at
    // 3/3, which a start at either end could not show.
    header.next();
    if (startsEditing)
        startEditing(header);
    // Taken after the edit has been opened, so a refused F8 has to leave "edit 2/3": the record
    // stays in edit and the clerk's change is not dropped.
    const QString before = snapshot(header);
    // The search opens its dialog: left at once, it changes nothing.
    const QPointer<QTimer> closeSearch = whenShown("Frmgetdata", [](QDialog &) {});

    // F1 may not return until its dialog is closed, so the timer that closes it has to be running
    // before this call.
    trigger(form, key, button);
    // For the other commands the timer is still waiting and must not outlive this row. If it has
    // already deleted itself, the QPointer is null and the delete does nothing.
    delete closeSearch.data();

    QCOMPARE(snapshot(header), granted ? whenGranted : before);
    // The rows are built before the fixture exists, so the folder's path can be filled in only
    // now.
    askedWhenGranted.replaceInStrings(QStringLiteral("%HOST%"), QDir(host.path()).absolutePath());
    QCOMPARE(log.take(), granted ? askedWhenGranted : QStringList{Refused});
}

void TestMaintenanceWindow::commandsWithoutRight_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("startsEditing");
    QTest::addColumn<bool>("headerAddedMeanwhile");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("closes");
    // F9 drops the open edit: the list goes back to browsing and stays on the second header.
    QTest::newRow("F9cancel") << int(Qt::Key_F9) << QString() << true << false
                              << QStringLiteral("browse 2/3") << false;
    // The header added behind the window's back raises the count from 3 to 4, while the position
    // stays at 2.
    QTest::newRow("refresh") << 0 << QStringLiteral("dbSBtnRefresh") << false << true
                             << QStringLiteral("browse 2/4") << false;
    QTest::newRow("close") << 0 << QStringLiteral("SpeedButtonN") << false << false
                           << QStringLiteral("browse 2/3") << true;
}

void TestMaintenanceWindow::commandsWithoutRight()
{
    QFETCH(int, key);
    QFETCH(QString, button);
    QFETCH(bool, startsEditing);
    QFETCH(bool, headerAddedMeanwhile);
    QFETCH(QString, after);
    QFETCH(bool, closes);
    HostFolderFixture host;
    addHeaders(host.database(), 3);
    host.writeRights({}, QStringLiteral("FormOther")); // no right at all
    MessageLog log;
    InvoiceWindow form;
    QVERIFY(showActive(form));
    child<QTimer>(form, "Timer1")->stop();
    QSignalSpy finished(&form, &QDialog::finished);
    form.headers().next();
    if (startsEditing)
        startEditing(form.headers());
    // Written after the window has read its list, so the count can reach 4 only if the refresh
    // reads the database again.
    if (headerAddedMeanwhile)
        host.database().exec(TestBooks::header(QStringLiteral("AB00000009"),
                                               QStringLiteral("3,三聯式"),
                                               {{"INVOICE_DATE", "2024/02/01"}}));

    trigger(form, key, button);

    QCOMPARE(snapshot(form.headers()), after);
    // An empty log shows that none of the three commands was refused, although the rights file has
    // no row for this window.
    QCOMPARE(log.take(), QStringList());
    QCOMPARE(form.isVisible(), !closes);
    // The signal is counted as well as the visibility, because hiding a dialog alone would not
    // give its caller a result.
    QCOMPARE(finished.count(), closes ? 1 : 0);
    if (closes)
        QCOMPARE(form.result(), int(QDialog::Rejected));
}

void TestMaintenanceWindow::postAndCancelWithNothingInEdit_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QVariant>("postRight");
    QTest::addColumn<QStringList>("shown");
    // The right is checked before the record set refuses to post.
    QTest::newRow("F8refusedFirst") << int(Qt::Key_F8) << QVariant(0) << QStringList{Refused};
    QTest::newRow("F8notEditing") << int(Qt::Key_F8) << QVariant(1)
                                  << QStringList{QStringLiteral(
                                         "error: Dataset not in edit or insert mode.")};
    // The post right is 0 here and still nothing is shown: the cancel does not depend on it, and
    // with no edit open it is no error either.
    QTest::newRow("F9doesNothing") << int(Qt::Key_F9) << QVariant(0) << QStringList();
}

void TestMaintenanceWindow::postAndCancelWithNothingInEdit()
{
    QFETCH(int, key);
    QFETCH(QVariant, postRight);
    QFETCH(QStringList, shown);
    HostFolderFixture host;
    addHeaders(host.database(), 3);
    host.writeRights({{QString::fromLatin1(Rights::Post), postRight}});
    MessageLog log;
    InvoiceWindow form;
    QVERIFY(showActive(form));
    // Off the first header, so that a command which reread the list and jumped to its start would
    // be noticed.
    form.headers().next();

    trigger(form, key, QString());

    QCOMPARE(snapshot(form.headers()), QStringLiteral("browse 2/3"));
    QCOMPARE(log.take(), shown);
}

void TestMaintenanceWindow::editOnEmptyListNeedsInsertRight_data()
{
    QTest::addColumn<int>("editRight");
    QTest::addColumn<int>("insertRight");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("shown");
    // With no header to edit, F7 starts a new record, and so both rights are needed. The two other
    // rows take away one right each and expect a single refusal.
    QTest::newRow("bothStartNew") << 1 << 1 << QStringLiteral("insert") << QStringList();
    QTest::newRow("noInsert") << 1 << 0 << QStringLiteral("browse") << QStringList{Refused};
    QTest::newRow("noEdit") << 0 << 1 << QStringLiteral("browse") << QStringList{Refused};
}

void TestMaintenanceWindow::editOnEmptyListNeedsInsertRight()
{
    QFETCH(int, editRight);
    QFETCH(int, insertRight);
    QFETCH(QString, state);
    QFETCH(QStringList, shown);
    HostFolderFixture host;
    host.writeRights({{QString::fromLatin1(Rights::Edit), editRight},
                      {QString::fromLatin1(Rights::Insert), insertRight}});
    MessageLog log;
    InvoiceWindow form;
    QVERIFY(showActive(form));

    // No headers were added, so the list is empty when the key arrives.
    trigger(form, Qt::Key_F7, QString());

    QCOMPARE(stateName(form.headers()), state);
    QCOMPARE(log.take(), shown);
}

void TestMaintenanceWindow::typingIntoBoundFieldIsEditCommand_data()
{
    QTest::addColumn<bool>("paste"); // the context menu's Paste instead of a key
    QTest::addColumn<int>("headers");
    QTest::addColumn<int>("editRight");
    QTest::addColumn<int>("insertRight");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("status");
    // The box turns the letter into a capital, so a typed or pasted "x" is expected as "X".
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    // The stored number fills its box: the key or the paste replaces it whole.
    QTest::newRow("startsEdit") << false << 3 << 1 << 1 << QStringLiteral("edit") << Editing
                                << QStringLiteral("X") << QStringList();
    QTest::newRow("refusedKeepsValue")
        << false << 3 << 0 << 1 << QStringLiteral("browse") << Browsing
        << QStringLiteral("AB00000001") << QStringList{Refused};
    QTest::newRow("pasteStartsEdit") << true << 3 << 1 << 1 << QStringLiteral("edit") << Editing
                                     << QStringLiteral("X") << QStringList();
    QTest::newRow("pasteRefused") << true << 3 << 0 << 1 << QStringLiteral("browse") << Browsing
                                  << QStringLiteral("AB00000001") << QStringList{Refused};
    // On an empty list the edit starts a new record, so it takes the insert right as well.
    QTest::newRow("emptyListStartsNew") << false << 0 << 1 << 1 << QStringLiteral("insert")
                                        << Inserting << QStringLiteral("X") << QStringList();
    QTest::newRow("emptyListNeedsInsert") << false << 0 << 1 << 0 << QStringLiteral("browse")
                                          << Browsing << QString() << QStringList{Refused};
}

void TestMaintenanceWindow::typingIntoBoundFieldIsEditCommand()
{
    QFETCH(bool, paste);
    QFETCH(int, headers);
    QFETCH(int, editRight);
    QFETCH(int, insertRight);
    QFETCH(QString, state);
    QFETCH(QString, status);
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    HostFolderFixture host;
    addHeaders(host.database(), headers);
    host.writeRights({{QString::fromLatin1(Rights::Edit), editRight},
                      {QString::fromLatin1(Rights::Insert), insertRight}});
    MessageLog log;
    InvoiceWindow form;
    auto *numberEdit = child<DBEdit>(form, "bsSkinDBEdit1");
    QVERIFY(showActive(form));
    numberEdit->setFocus();
    // The whole number is selected, so the input would replace it. In the refused rows AB00000001
    // must still be there afterwards: the right has to be checked before the text changes.
    numberEdit->selectAll();

    if (paste) {
        QGuiApplication::clipboard()->setText(QStringLiteral("x"));
        // paste() is called without any key event, so a check that watched the keyboard alone
        // would miss this way into the field.
        numberEdit->paste();
    } else {
        QTest::keyClick(numberEdit, 'x');
    }

    QCOMPARE(stateName(form.headers()), state);
    QCOMPARE(child<QLabel>(form, "StatusLine")->text(), status);
    QCOMPARE(numberEdit->text(), text);
    QCOMPARE(log.take(), shown);
}

void TestMaintenanceWindow::statusLineFollowsState_data()
{
    QTest::addColumn<int>("headers");
    // Pressed one after another in the same window; the status line is read once, after the last
    // key.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("status");
    QTest::newRow("emptyListBrowses") << 0 << QList<int>() << Browsing;
    QTest::newRow("new") << 3 << QList<int>{Qt::Key_F5} << Inserting;
    QTest::newRow("newCancelled") << 3 << QList<int>{Qt::Key_F5, Qt::Key_F9} << Browsing;
    QTest::newRow("edit") << 3 << QList<int>{Qt::Key_F7} << Editing;
    QTest::newRow("editPosted") << 3 << QList<int>{Qt::Key_F7, Qt::Key_F8} << Browsing;
    QTest::newRow("editCancelled") << 3 << QList<int>{Qt::Key_F7, Qt::Key_F9} << Browsing;
}

void TestMaintenanceWindow::statusLineFollowsState()
{
    QFETCH(int, headers);
    QFETCH(QList<int>, keys);
    QFETCH(QString, status);
    // No rights are written here, so the fixture's own apply. The empty log at the end shows that
    // they refuse none of these keys.
    HostFolderFixture host;
    addHeaders(host.database(), headers);
    MessageLog log;
    InvoiceWindow form;
    QVERIFY(showActive(form));

    for (int key : keys)
        trigger(form, key, QString());

    QCOMPARE(child<QLabel>(form, "StatusLine")->text(), status);
    QCOMPARE(log.take(), QStringList());
}

void TestMaintenanceWindow::firstShowWithoutBrowseRightCloses_data()
{
    QTest::addColumn<QVariant>("browseRight");
    QTest::addColumn<bool>("rowPresent");
    QTest::addColumn<bool>("closes");
    QTest::newRow("granted") << QVariant(1) << true << false;
    QTest::newRow("zero") << QVariant(0) << true << true;
    // As with the commands, 2 is no grant.
    QTest::newRow("two") << QVariant(2) << true << true;
    QTest::newRow("empty") << QVariant() << true << true;
    QTest::newRow("missingRow") << QVariant(1) << false << true;
}

void TestMaintenanceWindow::firstShowWithoutBrowseRightCloses()
{
    QFETCH(QVariant, browseRight);
    QFETCH(bool, rowPresent);
    QFETCH(bool, closes);
    HostFolderFixture host;
    host.writeRights({{QString::fromLatin1(Rights::Browse), browseRight}},
                     rowPresent ? QStringLiteral("FormCorvane") : QStringLiteral("FormOther"));
    MessageLog log;
    InvoiceWindow form;
    auto *firstShowTimer = child<QTimer>(form, "Timer1");
    // Attached before the show, so that an early close would be counted too.
    QSignalSpy finished(&form, &QDialog::finished);
    // The check's timer starts as the window is shown; waiting for the window to become active
    // afterwards takes a while of its own on a slow build, so the clock starts before the show.
    QElapsedTimer shownFor;
    shownFor.start();
    QVERIFY(showActive(form));
    // The timer runs only when the window is going to close. With the right granted it is not
    // active, and there is nothing to wait for.
    QCOMPARE(firstShowTimer->isActive(), closes);
    if (!closes)
        return;
    // Visible and quiet until the tick about a second later.
    QVERIFY(form.isVisible());
    QCOMPARE(log.take(), QStringList());

    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 3000);
    // Lower bound for the delay: the clerk must get to see the window before it closes. The 100 ms
    // below a second leave room for a timer that fires a little early, as Qt's default timers may.
    QVERIFY2(shownFor.elapsed() >= 900, qPrintable(QString::number(shownFor.elapsed())));
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    QCOMPARE(log.take(), QStringList{QStringLiteral("plain: 權限不足")});
    // A hidden window keeps its state flags, so the minimizing can still be checked after the
    // dialog has closed.
    QVERIFY(form.windowState() & Qt::WindowMinimized);
    QVERIFY(!form.isVisible());
    // A timer left running would tick again and repeat the message.
    QVERIFY(!firstShowTimer->isActive());
}

void TestMaintenanceWindow::unreadableRightsStopCommands_data()
{
    // Two values are not file contents: an empty array removes the file, and "omit S_EDIT" asks
    // for a well-formed file without that column. Anything else is written as it stands.
    QTest::addColumn<QByteArray>("powerFile"); // empty: no file
    QTest::addColumn<QString>("creationError");
    QTest::addColumn<QString>("editError");
    QTest::newRow("missing") << QByteArray() << QStringLiteral("error: Cannot open file")
                             << QStringLiteral(
                                    "error: Cannot perform this operation on a closed dataset.");
    QTest::newRow("truncated")
        << QByteArray(
               R"(<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><METADATA><FIE)")
        << QStringLiteral("error: Error in data packet")
        << QStringLiteral("error: Cannot perform this operation on a closed dataset.");
    // This file can be read, so the window sets itself up as usual and the error comes only with
    // the command that needs the column.
    QTest::newRow("noEditColumn") << QByteArray("omit S_EDIT") << QString()
                                  << QStringLiteral("error: Field 'S_EDIT' not found.");
}

void TestMaintenanceWindow::unreadableRightsStopCommands()
{
    QFETCH(QByteArray, powerFile);
    QFETCH(QString, creationError);
    QFETCH(QString, editError);
    HostFolderFixture host;
    addHeaders(host.database(), 3);
    if (powerFile.isEmpty())
        host.remove(QStringLiteral("Power.dat"));
    else if (powerFile == "omit S_EDIT")
        host.writeRights({}, QStringLiteral("FormCorvane"), {QString::fromLatin1(Rights::Edit)});
    else
        host.writeFile(QStringLiteral("Power.dat"), powerFile);
    MessageLog log;
    InvoiceWindow form;
    QVERIFY(showActive(form));
    child<QTimer>(form, "Timer1")->stop();
    // Taking the messages here empties the log, so that the comparison after F7 sees that key's
    // message alone.
    QStringList shown = log.take();
    if (!creationError.isEmpty()) {
        // The window's own set-up is skipped: no header list.
        QVERIFY2(!shown.isEmpty() && shown.first().startsWith(creationError),
                 qPrintable(shown.join(u'\n')));
        // An inactive list and a disabled edit button show that the set-up stopped at the
        // unreadable rights and did not carry on without them.
        QVERIFY(!form.headers().active());
        QVERIFY(!child<QToolButton>(form, "dbSBtnEdit")->isEnabled());
    } else {
        QCOMPARE(shown, QStringList());
    }

    // The key still reaches the command while its button is disabled. The clerk gets the reason
    // the rights cannot be read, not the ordinary refusal.
    trigger(form, Qt::Key_F7, QString());

    QCOMPARE(log.take(), QStringList{editError});
    QCOMPARE(form.headers().state(),
             creationError.isEmpty() ? DataSetState::Browse : DataSetState::Inactive);
}

void TestMaintenanceWindow::enterAndEscapeKeepWindowOpen_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("enter") << int(Qt::Key_Return);
    QTest::newRow("escape") << int(Qt::Key_Escape);
}

void TestMaintenanceWindow::enterAndEscapeKeepWindowOpen()
{
    QFETCH(int, key);
    HostFolderFixture host;
    addHeaders(host.database(), 1);
    MessageLog log;
    InvoiceWindow form;
    auto *dateEdit = child<QLineEdit>(form, "MaskEdit1");
    // A push button of the window's content, as a dialog would make it its default button.
    auto *button =
        new QPushButton(QStringLiteral("交易單據查詢"), child<QWidget>(form, "ClientArea"));
    button->setGeometry(15, 300, 103, 25);
    QSignalSpy clicked(button, &QPushButton::clicked);
    QSignalSpy finished(&form, &QDialog::finished);
    QVERIFY(showActive(form));
    dateEdit->setFocus();

    // A line edit lets both keys pass on to its dialog, where QDialog would by default click the
    // default button on Return and reject on Escape.
    QTest::keyClick(dateEdit, Qt::Key(key));

    QVERIFY(form.isVisible());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(clicked.count(), 0);
}

void TestMaintenanceWindow::wheelStepIsArrowKey_data()
{
    // Qt counts 120 for one notch of a usual wheel, positive when turned away from the user. The
    // grid starts on row 1 of 0 to 2, so up gives 0, down gives 2, and 1 means that nothing
    // happened.
    QTest::addColumn<QPoint>("angleDelta");
    QTest::addColumn<int>("currentRow");
    QTest::newRow("awayIsUp") << QPoint(0, 120) << 0;
    QTest::newRow("towardsIsDown") << QPoint(0, -120) << 2;
    // With no movement on either axis the step counts as down: only a positive vertical value is
    // up.
    QTest::newRow("zeroIsDown") << QPoint(0, 0) << 2;
    // The vertical part is 0 as in the row before, so the horizontal part has to be looked at
    // first; otherwise this would move down as well.
    QTest::newRow("horizontalLeftAlone") << QPoint(120, 0) << 1;
}

namespace {

void sendWheel(QWidget *target, QPoint angleDelta)
{
    const QPointF at(5, 5);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), angleDelta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent and not posted, so the event filters on the application have seen the wheel by the time
    // the call returns.
    QApplication::sendEvent(target, &wheel);
    QCoreApplication::processEvents(); // the arrow key is posted
}

// The model belongs to the grid and goes with it. The grid belongs to the parent; with a null
// parent the caller has to delete it.
QTableView *gridWithCurrentRow(QWidget *parent, int row)
{
    auto *grid = new QTableView(parent);
    auto *model = new QStandardItemModel(3, 1, grid);
    grid->setModel(model);
    grid->setGeometry(20, 260, 200, 120);
    grid->setCurrentIndex(model->index(row, 0));
    return grid;
}

} // namespace

void TestMaintenanceWindow::wheelStepIsArrowKey()
{
    QFETCH(QPoint, angleDelta);
    QFETCH(int, currentRow);
    HostFolderFixture host;
    MessageLog log;
    InvoiceWindow form;
    QVERIFY(showActive(form));
    QTableView *grid = gridWithCurrentRow(child<QWidget>(form, "ClientArea"), 1);
    // A child added to a window that is already visible stays hidden until it is shown itself.
    grid->show();
    grid->setFocus();
    // The arrow key goes to the control with the focus, so without it the comparison below would
    // say nothing about the wheel.
    QCOMPARE(QApplication::focusWidget(), grid);

    sendWheel(grid->viewport(), angleDelta);

    // By itself a wheel event scrolls a table view and leaves its current row alone, so a changed
    // row comes from the arrow key.
    QCOMPARE(grid->currentIndex().row(), currentRow);
}

void TestMaintenanceWindow::wheelFilterLivesWithWindow()
{
    HostFolderFixture host;
    MessageLog log;
    // Held by pointer so that the window can be destroyed halfway through the test. It is never
    // shown, so the wheel has to work from its construction on.
    auto form = std::make_unique<InvoiceWindow>();
    // A window of its own, without a parent, so that it survives the destruction of the form.
    QTableView *grid = gridWithCurrentRow(nullptr, 1);
    std::unique_ptr<QTableView> owner(grid);
    grid->show();
    grid->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(grid));
    grid->setFocus();

    // Any control of the application, while the window exists.
    sendWheel(grid->viewport(), QPoint(0, -120));
    QCOMPARE(grid->currentIndex().row(), 2);

    form.reset();
    // With the filter still in place this step away would bring row 2 back to row 1; the row has
    // to stay at 2.
    sendWheel(grid->viewport(), QPoint(0, 120));
    QCOMPARE(grid->currentIndex().row(), 2);
}

// All tests share the one QApplication made here, so a filter left behind by one window would go
// on acting in the tests after it.
QTEST_MAIN(TestMaintenanceWindow)
#include "tst_maintenancewindow.moc"
