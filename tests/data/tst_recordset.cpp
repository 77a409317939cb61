/*
 * Drives a RecordSet through short scripts and compares the outcome as text: events fired, state
 * and position reached, values stored. makeItems() gives an open, empty set, run() plays a script
 * on it, and snapshot() and errorOf() turn the result or the exception into strings that the data
 * tables can spell out. In operations() a Recorder listens from before the setup steps, and its
 * log is cleared just before the tested action. Other tests cover conversion, lookup, totals, data
 * source notices and saved files. Only the last test needs a database.
 */
#include "data/DataSource.h"
#include "data/Errors.h"
#include "data/Provider.h"
#include "data/RecordSet.h"
#include "support/RecordSetText.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {

const QString kId = QStringLiteral("ITEM_ID");

// An invoice line as the windows use it: a required key with a Chinese label, a calculated
// row number and a running total.
FieldDefs itemDefs()
{
    // ITEM_ID has a label, and the error for a missing value shows that label (see postRequired).
    // The amount and quantity have none, so their errors show the field name.
    return {
        FieldDef::text(kId, 10, QStringLiteral("品號")).withRequired(),
        FieldDef::text(QStringLiteral("ITEM_NAME"), 10),
        FieldDef::number(QStringLiteral("QTY"), FieldType::Integer),
        FieldDef::number(QStringLiteral("ITEM_AMT"), FieldType::Double),
        FieldDef::number(QStringLiteral("REC_ID"), FieldType::Integer)
            .withKind(FieldKind::Calculated),
        FieldDef::number(QStringLiteral("AMT_X2"), FieldType::Double)
            .withKind(FieldKind::Calculated),
        FieldDef::number(QStringLiteral("TOTAL"), FieldType::Double)
            .withKind(FieldKind::Aggregate)
            .withExpression(QStringLiteral("SUM(ITEM_AMT)")),
    };
}

// Leaves the set open, empty and in browse state. The fields exist from here on, which Recorder
// and the scripts rely on.
void makeItems(RecordSet &set)
{
    set.setFieldDefs(itemDefs());
    set.OnCalcFields.add([](RecordSet &s) {
        // recNo() is here the number of the row being calculated, which need not be the current
        // one: aggregateAndCalculatedFields() reads "1 2" through valueAt() without moving.
        s.fieldByName(QStringLiteral("REC_ID")).setValue(s.recNo());
        // Without an amount AMT_X2 stays NULL instead of becoming 0; nullNotSummed expects "2|"
        // for such a row.
        const Field &amount = s.fieldByName(QStringLiteral("ITEM_AMT"));
        if (!amount.isNull())
            s.fieldByName(QStringLiteral("AMT_X2")).setValue(amount.asFloat() * 2);
    });
    set.createDataSet();
}

// Pointers to the event members let Recorder attach one logger to them all in a loop. The names
// are also the keys of "on:" steps and the words in the expected logs, so they must match exactly.
// OnCalcFields is left out and so never shows in a log.
const std::pair<const char *, RecordSet::Event RecordSet::*> kEvents[] = {
    {"BeforeOpen", &RecordSet::BeforeOpen},     {"AfterOpen", &RecordSet::AfterOpen},
    {"BeforeClose", &RecordSet::BeforeClose},   {"AfterClose", &RecordSet::AfterClose},
    {"BeforeInsert", &RecordSet::BeforeInsert}, {"OnNewRecord", &RecordSet::OnNewRecord},
    {"AfterInsert", &RecordSet::AfterInsert},   {"BeforeEdit", &RecordSet::BeforeEdit},
    {"AfterEdit", &RecordSet::AfterEdit},       {"BeforePost", &RecordSet::BeforePost},
    {"AfterPost", &RecordSet::AfterPost},       {"BeforeCancel", &RecordSet::BeforeCancel},
    {"AfterCancel", &RecordSet::AfterCancel},   {"BeforeDelete", &RecordSet::BeforeDelete},
    {"AfterDelete", &RecordSet::AfterDelete},   {"BeforeScroll", &RecordSet::BeforeScroll},
    {"AfterScroll", &RecordSet::AfterScroll},   {"BeforeRefresh", &RecordSet::BeforeRefresh},
    {"AfterRefresh", &RecordSet::AfterRefresh},
};

// Logs every event by name and every change of state as "[state]" (seen through a data
// source, as bound controls see it). OnNewRecord puts "NEW" into ITEM_ID; ITEM_ID's
// OnValidate logs the value it reads and refuses "BAD"; ITEM_NAME's OnChange copies its value
// into ITEM_ID. An event can be told to "stamp"
// (ITEM_ID := "S"), "abort" or "error", joined by "+".
class Recorder
{
public:
    // Looks up ITEM_ID and ITEM_NAME at once, so the set must have its fields already. What
    // happened to the set before this point is not in the log.
    explicit Recorder(RecordSet &set) : m_set(set), m_source(&set)
    {
        for (const auto &[name, member] : kEvents) {
            const QString event = QString::fromLatin1(name);
            (set.*member).add([this, event](RecordSet &s) { happen(event, s); });
        }
        // The value is logged before it is refused, so a refused one still shows: "Validate:BAD
        // abort". The handler already reads the new value; when it throws, the field goes back to
        // the old one.
        set.fieldByName(kId).OnValidate.add([this](Field &f) {
            log << QString(QStringLiteral("Validate:") + f.asString());
            if (f.asString() == QLatin1String("BAD"))
                throw EAbort();
        });
        // This set runs ITEM_ID's OnValidate from within ITEM_NAME's change. An abort there
        // travels out through this handler and undoes ITEM_NAME as well, which
        // abortRejectsItsCause relies on.
        set.fieldByName(QStringLiteral("ITEM_NAME")).OnChange.add([](Field &f) {
            f.dataSet().fieldByName(kId).setValue(f.value());
        });
        // Taken before connecting, so that the first notice is compared with the state the set
        // really had.
        m_state = stateName(set.state());
        QObject::connect(&m_source, &DataSource::stateChanged, [this] {
            // A notice that finds the same state as before adds nothing, so the log holds one
            // "[state]" for each real change.
            const QString state = stateName(m_set.state());
            if (state != m_state)
                log << QString(QLatin1Char('[') + state + QLatin1Char(']'));
            m_state = state;
        });
    }

    QStringList log;
    // Event name to actions, as in "BeforePost" to "stamp+abort". An event without an entry gives
    // an empty text, hence no actions.
    QHash<QString, QString> behaviour;

private:
    void happen(const QString &event, RecordSet &s)
    {
        // Logged first, so an event that goes on to throw is still in the log.
        log << event;
        if (event == QLatin1String("OnNewRecord"))
            s.fieldByName(kId).setValue(QStringLiteral("NEW"));
        // Actions run from left to right. With "stamp+abort" the S is already in ITEM_ID when the
        // exception leaves, and the test can see whether it survives.
        const QStringList actions =
            behaviour.value(event).split(QLatin1Char('+'), Qt::SkipEmptyParts);
        for (const QString &action : actions) {
            if (action == QLatin1String("stamp"))
                s.fieldByName(kId).setValue(QStringLiteral("S"));
            else if (action == QLatin1String("abort"))
                throw EAbort();
            else if (action == QLatin1String("error"))
                throw DataError(event + QStringLiteral(" failed"));
        }
    }

    RecordSet &m_set;
    DataSource m_source;
    QString m_state;
};

// A small script of operations, so that each case reads as the user's steps:
// rows (A and B, logged changes merged, first row current), add:ID[=AMOUNT] (append and post),
// set:FIELD=VALUE ("null" for NULL), on:EVENT=BEHAVIOUR, rec:N, save and load (a file in
// dir), and the plain operations by name.
void run(RecordSet &set, const QString &script, Recorder *recorder = nullptr,
         const QString &dir = QString())
{
    // Used by save and load only; a script with either step must be given dir.
    const QString file = dir + QStringLiteral("/items.xml");
    // Steps are split at spaces, so no value in a script can contain one.
    for (const QString &step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Without a colon the index is -1, and left(-1) returns the whole step, so "post" is its
        // own op with an empty arg.
        const qsizetype colon = step.indexOf(QLatin1Char(':'));
        const QString op = step.left(colon);
        const QString arg = colon < 0 ? QString() : step.mid(colon + 1);
        // "add:A=10.5" gives key "A" and value "10.5". The value is everything after the first
        // "=", and is empty when there is none.
        const QString key = arg.section(QLatin1Char('='), 0, 0);
        const QString value = arg.section(QLatin1Char('='), 1);
        if (op == QLatin1String("rows")) {
            // The two adds leave two logged changes and the merge takes them back to none, so a
            // "log1" in an expected result counts only what came after "rows".
            run(set, QStringLiteral("add:A add:B merge first"));
        } else if (op == QLatin1String("add")) {
            set.append();
            set.fieldByName(kId).setValue(key);
            // The amount goes in as text and the field converts it. With no amount given, ITEM_AMT
            // stays NULL.
            if (!value.isEmpty())
                set.fieldByName(QStringLiteral("ITEM_AMT")).setValue(value);
            set.post();
        } else if (op == QLatin1String("set")) {
            set.fieldByName(key).setValue(value == QLatin1String("null") ? QVariant()
                                                                         : QVariant(value));
        } else if (op == QLatin1String("on")) {
            // Needs a recorder; scripts run without one may not use this step.
            recorder->behaviour.insert(key, value);
        } else if (op == QLatin1String("rec")) {
            set.setRecNo(arg.toInt());
        } else if (op == QLatin1String("create")) {
            set.createDataSet();
        } else if (op == QLatin1String("close")) {
            set.close();
        } else if (op == QLatin1String("save")) {
            set.saveToFile(file);
        } else if (op == QLatin1String("load")) {
            set.loadFromFile(file);
        } else if (op == QLatin1String("readonly")) {
            set.setReadOnly(true);
        } else if (op == QLatin1String("merge")) {
            set.mergeChangeLog();
        } else if (op == QLatin1String("refresh")) {
            set.refresh();
        } else if (op == QLatin1String("append")) {
            set.append();
        } else if (op == QLatin1String("insert")) {
            set.insert();
        } else if (op == QLatin1String("edit")) {
            set.edit();
        } else if (op == QLatin1String("post")) {
            set.post();
        } else if (op == QLatin1String("cancel")) {
            set.cancel();
        } else if (op == QLatin1String("delete")) {
            set.deleteRecord();
        } else if (op == QLatin1String("first")) {
            set.first();
        } else if (op == QLatin1String("next")) {
            set.next();
        } else if (op == QLatin1String("prior")) {
            set.prior();
        } else if (op == QLatin1String("last")) {
            set.last();
        } else {
            // Ends the whole test program, so a misspelt step cannot pass as one that does
            // nothing.
            qFatal("unknown step %s", qPrintable(step));
        }
    }
}

// "state recNo/count ITEM_ID[/ITEM_NAME]", then "*" when modified and "logN" for N unapplied
// changes.
QString snapshot(RecordSet &set)
{
    // Works on a closed set too: the field is still found and its value is NULL, shown as "-".
    const QVariant id = set.fieldByName(kId).value();
    const QVariant name = set.fieldByName(QStringLiteral("ITEM_NAME")).value();
    // A new row that is not yet posted has a number but is not counted: appending to two rows
    // gives "insert 3/2". For a closed set the count is written as 0 without asking the set.
    QString text = QStringLiteral("%1 %2/%3 %4")
                       .arg(stateName(set.state()))
                       .arg(set.recNo())
                       .arg(set.active() ? set.recordCount() : 0)
                       .arg(id.isNull() ? QStringLiteral("-") : id.toString());
    if (!name.isNull())
        text += QLatin1Char('/') + name.toString();
    // Values put in by OnNewRecord do not count as a modification, so a fresh insert shows "NEW"
    // without a star.
    if (set.modified())
        text += QLatin1Char('*');
    if (set.changeCount() > 0)
        text += QStringLiteral(" log%1").arg(set.changeCount());
    return text;
}

// Returns the error's text, "abort" for an EAbort, or an empty string when the action finished.
// Exceptions of other types pass through and fail the test.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const DataError &e) {
        return e.text();
    } catch (const EAbort &) {
        return QStringLiteral("abort");
    }
    return QString();
}

// Type and value, with doubles to 17 digits, so that a comparison is exact.
QString describe(const QVariant &v)
{
    // Keeps NULL apart from an empty text, which comes out as a type name and a colon with nothing
    // after it.
    if (v.isNull())
        return QStringLiteral("NULL");
    // Seventeen digits tell any two doubles apart. With fifteen, 0.1 + 0.2 and 0.3 would both read
    // "0.3" and a lost last bit would go unnoticed.
    const QString value =
        v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString();
    return QString::fromLatin1(v.typeName()) + QLatin1Char(':') + value;
}

} // namespace

class TestRecordSet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<Field *>(); }
    void rowsWithoutFieldsAreRowsOfTheirOwn();
    void operations_data();
    void operations();
    void storesValuesAsTheFieldHoldsThem_data();
    void storesValuesAsTheFieldHoldsThem();
    void navigation_data();
    void navigation();
    void locate_data();
    void locate();
    void aggregateAndCalculatedFields_data();
    void aggregateAndCalculatedFields();
    void disabledControlsGetOneNoticeAtTheEnd();
    void dataSourceLeavesQuietly();
    void dataSourceAutoEdit_data();
    void dataSourceAutoEdit();
    void savedDataRoundTrip_data();
    void savedDataRoundTrip();
    void badSavedDataLeavesTheSet_data();
    void badSavedDataLeavesTheSet();
    void refreshRereadsOnlyWhenApplied();

private:
    // One directory for the whole run, deleted with its contents at the end. Each test that writes
    // uses a file name of its own, so the tests do not disturb each other.
    QTemporaryDir m_dir;
};

// Events raised by setup are not part of the expected log; an error in action is added at its end.
// The last column is the snapshot() taken afterwards, also when the action failed.
void TestRecordSet::operations_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("after");

    // The state is already insert when OnNewRecord fires, which is why a handler can set fields
    // there. AfterScroll comes last and has no BeforeScroll before it.
    const QString inserted =
        QStringLiteral("BeforeInsert [insert] OnNewRecord Validate:NEW AfterInsert AfterScroll");
    const QString notEditing = QStringLiteral("error:Dataset not in edit or insert mode");
    const QString closed =
        QStringLiteral("error:Cannot perform this operation on a closed dataset");
    const QString readOnly = QStringLiteral("error:Cannot modify a read-only dataset");
    // Dropping a new row changes the current row, hence the AfterScroll. Cancelling an edit stays
    // on its row and has none (cancelEdit).
    const QString canceledNew = QStringLiteral("BeforeCancel [browse] AfterCancel AfterScroll");
    // The state changes between the two events. An exception in BeforePost therefore leaves the
    // row pending, while one in AfterPost comes when the row is already stored.
    const QString posted = QStringLiteral("BeforePost [browse] AfterPost");
    const QString mustApply = QStringLiteral("error:Must apply updates before refreshing data");

    // No AfterScroll here, as there is no row to arrive at; openWithRows has one.
    QTest::newRow("openEmpty") << "close"
                               << "create"
                               << "[browse] AfterOpen"
                               << "browse 0/0 -";
    QTest::newRow("openWithRows") << "rows save close"
                                  << "load"
                                  << "[browse] AfterOpen AfterScroll"
                                  << "browse 1/2 A";
    QTest::newRow("append") << "rows"
                            << "append" << inserted << "insert 3/2 NEW";
    // The new row takes the place of the current one: with B current at 2 it becomes number 2, and
    // B would follow it.
    QTest::newRow("insertHere") << "rows next"
                                << "insert" << inserted << "insert 2/2 NEW";
    // With no row to edit, edit() starts an insert and fires the insert events instead of
    // BeforeEdit and AfterEdit.
    QTest::newRow("editOnEmptyInserts") << ""
                                        << "edit" << inserted << "insert 1/0 NEW";
    QTest::newRow("edit") << "rows"
                          << "edit"
                          << "BeforeEdit [edit] AfterEdit"
                          << "edit 1/2 A";
    QTest::newRow("setValidated") << "rows edit"
                                  << "set:ITEM_ID=Z"
                                  << "Validate:Z"
                                  << "edit 1/2 Z*";
    // No star afterwards: a refused value does not mark the row as modified.
    QTest::newRow("validateAbortKeepsOld") << "rows edit"
                                           << "set:ITEM_ID=BAD"
                                           << "Validate:BAD abort"
                                           << "edit 1/2 A";
    QTest::newRow("changeSetsAnother") << "rows edit"
                                       << "set:ITEM_NAME=Q"
                                       << "Validate:Q"
                                       << "edit 1/2 Q/Q*";
    // ITEM_NAME takes BAD, its OnChange copies BAD into ITEM_ID, and the validation there aborts.
    // Both fields must be back at their old values, so the snapshot shows neither a name nor a
    // star.
    QTest::newRow("abortRejectsItsCause") << "rows edit"
                                          << "set:ITEM_NAME=BAD"
                                          << "Validate:BAD abort"
                                          << "edit 1/2 A";
    QTest::newRow("setInBrowse") << "rows"
                                 << "set:ITEM_ID=X" << notEditing << "browse 1/2 A";
    QTest::newRow("unknownField") << "rows edit"
                                  << "set:NOPE=1"
                                  << "error:Field 'NOPE' not found"
                                  << "edit 1/2 A";
    QTest::newRow("postInsert") << "rows append set:ITEM_ID=C"
                                << "post" << posted << "browse 3/3 C log1";
    // An explicit post() stores a new row even if nobody changed it. Moving away from the same row
    // drops it instead (moveDropsUnchangedRow).
    QTest::newRow("postUnchangedInsert") << "rows append"
                                         << "post" << posted << "browse 3/3 NEW log1";
    QTest::newRow("postEdit") << "rows next edit set:ITEM_ID=Y"
                              << "post" << posted << "browse 2/2 Y log1";
    // The post events fire all the same, but nothing enters the change log.
    QTest::newRow("postUnchangedEdit") << "rows edit"
                                       << "post" << posted << "browse 1/2 A";
    QTest::newRow("postInBrowse") << "rows"
                                  << "post" << notEditing << "browse 1/2 A";
    // Required fields are checked after BeforePost, so a handler there still has the chance to
    // fill them in. When the check fails the row stays in insert state with what was typed.
    QTest::newRow("postRequired") << "rows append set:ITEM_ID=null"
                                  << "post"
                                  << "BeforePost error:Field '品號' must have a value"
                                  << "insert 3/2 -*";
    // Aborting stops the post but does not undo what the handler did before: S stays in ITEM_ID
    // and the insert stays open.
    QTest::newRow("abortInBeforePostKeepsInsert")
        << "rows append set:ITEM_ID=C on:BeforePost=stamp+abort"
        << "post"
        << "BeforePost Validate:S abort"
        << "insert 3/2 S*";
    QTest::newRow("abortInBeforePostKeepsEdit") << "rows edit on:BeforePost=stamp+abort"
                                                << "post"
                                                << "BeforePost Validate:S abort"
                                                << "edit 1/2 S*";
    // The error reaches the caller although the row is stored and logged, so a caller may not take
    // an exception from post() to mean that nothing was saved.
    QTest::newRow("errorInAfterPostKeepsPost")
        << "rows append set:ITEM_ID=C on:AfterPost=error"
        << "post" << QString(posted + " error:AfterPost failed") << "browse 3/3 C log1";
    QTest::newRow("cancelEdit") << "rows edit set:ITEM_ID=Z"
                                << "cancel"
                                << "BeforeCancel [browse] AfterCancel"
                                << "browse 1/2 A";
    // The insert was made at row 2, in front of B, so dropping it brings B back as row 2.
    QTest::newRow("cancelInsert") << "rows next insert set:ITEM_ID=C"
                                  << "cancel" << canceledNew << "browse 2/2 B";
    // No delete events: deleting a row that was never posted is a cancel. The append began on A,
    // yet the set ends on B, because the dropped row was number 3 and the last remaining row takes
    // over.
    QTest::newRow("deleteInInsertCancels") << "rows append set:ITEM_ID=C"
                                           << "delete" << canceledNew << "browse 2/2 B";
    QTest::newRow("deleteOnEmpty") << ""
                                   << "delete"
                                   << "error:Cannot perform this operation on an empty dataset"
                                   << "browse 0/0 -";
    // The row after the deleted one moves up, so B becomes number 1. After the last row is
    // deleted, the one before it becomes current (deleteLastRow).
    QTest::newRow("delete") << "rows"
                            << "delete"
                            << "BeforeDelete AfterDelete AfterScroll"
                            << "browse 1/1 B log1";
    QTest::newRow("deleteLastRow") << "rows last"
                                   << "delete"
                                   << "BeforeDelete AfterDelete AfterScroll"
                                   << "browse 1/1 A log1";
    // C's insert was still in the change log, so the delete takes the insert out again and leaves
    // no entry: there is no "log1" afterwards.
    QTest::newRow("deleteUnappliedInsert") << "rows add:C"
                                           << "delete"
                                           << "BeforeDelete AfterDelete AfterScroll"
                                           << "browse 2/2 B";
    // The pending row is settled before BeforeScroll fires, so scroll handlers find the set in
    // browse state. A changed row is posted; the next two cases show an unchanged one being
    // cancelled.
    QTest::newRow("movePostsChangedRow")
        << "rows append set:ITEM_ID=C"
        << "first" << QString(posted + " BeforeScroll AfterScroll") << "browse 1/3 A log1";
    QTest::newRow("moveDropsUnchangedRow")
        << "rows append"
        << "first" << QString(canceledNew + " BeforeScroll AfterScroll") << "browse 1/2 A";
    QTest::newRow("moveDropsUnchangedEdit")
        << "rows edit"
        << "next"
        << "BeforeCancel [browse] AfterCancel BeforeScroll AfterScroll"
        << "browse 2/2 B";
    // Closing neither posts nor cancels: the typed row is lost without a BeforePost or a
    // BeforeCancel.
    QTest::newRow("closeDropsPendingRow") << "rows append set:ITEM_ID=C"
                                          << "close"
                                          << "BeforeClose [inactive] AfterClose"
                                          << "inactive 0/0 -";
    // On a closed set the error comes before any event is fired.
    QTest::newRow("closedRefusesMove") << "close"
                                       << "first" << closed << "inactive 0/0 -";
    QTest::newRow("closedRefusesSet") << "close"
                                      << "set:ITEM_ID=X" << closed << "inactive 0/0 -";
    QTest::newRow("closedRefusesAppend") << "close"
                                         << "append" << closed << "inactive 0/0 -";
    // The script sets readonly after "rows", since its appends would be refused too. The refusal
    // comes before BeforeInsert.
    QTest::newRow("readOnlyAppend") << "rows readonly"
                                    << "append" << readOnly << "browse 1/2 A";
    // edit() on an empty set would turn into an insert, but the read-only check still applies and
    // no event fires.
    QTest::newRow("readOnlyEditOnEmpty") << "readonly"
                                         << "edit" << readOnly << "browse 0/0 -";
    QTest::newRow("readOnlyDelete") << "rows readonly"
                                    << "delete" << readOnly << "browse 1/2 A";
    QTest::newRow("refreshClean") << "rows"
                                  << "refresh"
                                  << "BeforeRefresh AfterRefresh"
                                  << "browse 1/2 A";
    // The refusal comes after BeforeRefresh, so a handler of that event can run without an
    // AfterRefresh following.
    QTest::newRow("refreshWithPostedChange")
        << "rows edit set:ITEM_ID=Z post"
        << "refresh" << QString("BeforeRefresh " + mustApply) << "browse 1/2 Z log1";
    // The pending edit is posted first and thereby becomes the unapplied change that stops the
    // refresh. The row ends up posted, not back in edit state.
    QTest::newRow("refreshPostsPendingRowFirst")
        << "rows edit set:ITEM_ID=Z"
        << "refresh" << QString("BeforeRefresh " + posted + " " + mustApply) << "browse 1/2 Z log1";
    // An unchanged post leaves no log entry, so nothing stands in the way of the refresh.
    QTest::newRow("refreshAfterUnchangedPost") << "rows edit post"
                                               << "refresh"
                                               << "BeforeRefresh AfterRefresh"
                                               << "browse 1/2 A";
}

void TestRecordSet::operations()
{
    QFETCH(QString, setup);
    QFETCH(QString, action);
    QFETCH(QString, events);
    QFETCH(QString, after);

    RecordSet set;
    makeItems(set);
    // Made before setup runs, because "on:" steps write into it and it has to follow the state
    // changes of setup as well.
    Recorder recorder(set);
    run(set, setup, &recorder, m_dir.path());
    // Only the action's events are compared. The tracked state is kept, so the first "[state]" is
    // still a change from where setup ended.
    recorder.log.clear();
    const QString error = errorOf([&] { run(set, action, &recorder, m_dir.path()); });
    if (error == QLatin1String("abort"))
        recorder.log << error;
    else if (!error.isEmpty())
        recorder.log << QString(QStringLiteral("error:") + error);
    QCOMPARE(recorder.log.join(QLatin1Char(' ')), events);
    QCOMPARE(snapshot(set), after);
}

// The stored column is the text read back by asString(), or "error:" and the message when the
// value must be refused.
void TestRecordSet::storesValuesAsTheFieldHoldsThem_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("stored");

    // Text widths are Big5 bytes: two for a Chinese character, never half of one.
    QTest::newRow("big5Fits") << kId << QVariant(QStringLiteral("8,電子三聯"))
                              << QStringLiteral("8,電子三聯");
    // A comma, a digit and four Chinese characters make 1 + 1 + 4 * 2 = 10 bytes, exactly the
    // width, so the X is cut off.
    QTest::newRow("big5CutAfterChinese")
        << kId << QVariant(QStringLiteral("8,電子三聯X")) << QStringLiteral("8,電子三聯");
    // Eight characters need 16 bytes; the five kept fill all 10.
    QTest::newRow("big5CutBetweenChinese")
        << kId << QVariant(QStringLiteral("電子三聯電子三聯")) << QStringLiteral("電子三聯電");
    // Nine letters leave one byte, and the Chinese character needs two. It is dropped whole and
    // the text ends one byte short of the width.
    QTest::newRow("big5NeverHalfACharacter")
        << kId << QVariant(QStringLiteral("ABCDEFGHI電")) << QStringLiteral("ABCDEFGHI");
    QTest::newRow("doubleIntoText") << "ITEM_NAME" << QVariant(7 * 13.3) << QStringLiteral("93.1");
    // A double stored in an integer field rounds half to even.
    QTest::newRow("halfDown") << "QTY" << QVariant(2.5) << QStringLiteral("2");
    // Together with 2.5 giving 2, this shows rounding to the even neighbour; rounding halves up
    // would have given 3 for 2.5.
    QTest::newRow("halfUp") << "QTY" << QVariant(3.5) << QStringLiteral("4");
    QTest::newRow("negativeHalf") << "QTY" << QVariant(-2.5) << QStringLiteral("-2");
    QTest::newRow("integerFromText")
        << "QTY" << QVariant(QStringLiteral(" 42 ")) << QStringLiteral("42");
    QTest::newRow("dateIntoText") << "ITEM_NAME" << QVariant(QDate(2024, 1, 5))
                                  << QStringLiteral("2024-01-05");
    // A date is not turned into some day number for an integer field; it is refused like any other
    // text that is no integer.
    QTest::newRow("dateIntoInteger")
        << "QTY" << QVariant(QDate(2024, 1, 5))
        << QStringLiteral("error:'2024-01-05' is not a valid integer value");
    // A double's text has 15 significant digits.
    QTest::newRow("pointOnePlusPointTwo")
        << "ITEM_AMT" << QVariant(0.1 + 0.2) << QStringLiteral("0.3");
    // 1e15 has sixteen digits before the point, one more than the text may show, so it is written
    // with an exponent, without a plus sign or padding.
    QTest::newRow("tenToThe15") << "ITEM_AMT" << QVariant(1e15) << QStringLiteral("1E15");
    // Nine digits before the point leave six after it, so .123456789 is rounded to .123457.
    QTest::newRow("fifteenDigits")
        << "ITEM_AMT" << QVariant(123456789.123456789) << QStringLiteral("123456789.123457");
    QTest::newRow("sevenTimes13_3") << "ITEM_AMT" << QVariant(7 * 13.3) << QStringLiteral("93.1");
    // The sign of a negative zero must not show up in the text.
    QTest::newRow("negativeZero") << "ITEM_AMT" << QVariant(-0.0) << QStringLiteral("0");
    // NaN and the infinities read as numbers but are no amount: refused as typed, or by name.
    const QString notFinite =
        QStringLiteral("error:「%1」的值「%2」不是有限的數值，帳冊無法存放，請輸入一般的數字");
    QTest::newRow("nanTyped") << "ITEM_AMT" << QVariant(QStringLiteral("NaN"))
                              << notFinite.arg("ITEM_AMT", "NaN");
    // The message repeats the text as typed but without the spaces around it. A value assigned as
    // a double has no typed text and is named INF or NAN, as the next two cases show.
    QTest::newRow("negativeInfinityTyped")
        << "ITEM_AMT" << QVariant(QStringLiteral(" -inf ")) << notFinite.arg("ITEM_AMT", "-inf");
    QTest::newRow("infinityAssigned")
        << "ITEM_AMT" << QVariant(std::numeric_limits<double>::infinity())
        << notFinite.arg("ITEM_AMT", "INF");
    QTest::newRow("nanIntoInteger") << "QTY" << QVariant(std::numeric_limits<double>::quiet_NaN())
                                    << notFinite.arg("QTY", "NAN");
    // Rounded to fifteen digits the text is larger than the largest double, so it could not be
    // read back. Saved files therefore have to keep more digits than asString() shows, which
    // savedDataRoundTrip() checks.
    QTest::newRow("largestDouble")
        << "ITEM_AMT" << QVariant(1.7976931348623157e308) << QStringLiteral("1.79769313486232E308");
}

void TestRecordSet::storesValuesAsTheFieldHoldsThem()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, stored);

    RecordSet set;
    makeItems(set);
    set.append();
    // ITEM_ID is required, so the later post() would fail in the cases that set another field.
    // When ITEM_ID is the tested field, this value is simply overwritten.
    set.fieldByName(kId).setValue(QStringLiteral("K"));
    const QString error = errorOf([&] { set.fieldByName(field).setValue(value); });
    // A refused value must leave the field as it was, which is NULL here, since no error case uses
    // ITEM_ID.
    if (!error.isEmpty()) {
        QCOMPARE(QStringLiteral("error:") + error, stored);
        QVERIFY(set.fieldByName(field).isNull());
        return;
    }
    QCOMPARE(set.fieldByName(field).asString(), stored); // in the edit buffer
    set.post();
    QCOMPARE(set.fieldByName(field).asString(), stored); // and as stored
}

// Positions read "recNo/count", followed by "bof" and "eof" when those are set.
void TestRecordSet::navigation_data()
{
    QTest::addColumn<QString>("moves");
    QTest::addColumn<QString>("position");

    QTest::newRow("empty") << ""
                           << "0/0 bof eof";
    // Posting an appended row leaves it current without setting eof, although it is the last one.
    QTest::newRow("afterAppend") << "rows add:C"
                                 << "3/3";
    QTest::newRow("first") << "rows add:C first"
                           << "1/3 bof";
    // Arriving on the last row with next() does not set eof; one more next() does, and the record
    // number stays at 3. A loop that runs until eof thus sees the last row too.
    QTest::newRow("nextToLastRow") << "rows add:C first next next"
                                   << "3/3";
    QTest::newRow("nextPastEnd") << "rows add:C first next next next"
                                 << "3/3 eof";
    // Unlike next(), last() sets eof at once, just as first() sets bof.
    QTest::newRow("last") << "rows add:C first last"
                          << "3/3 eof";
    // From row 3 the first two moves reach 2 and 1; the third finds nothing before row 1 and sets
    // bof.
    QTest::newRow("priorPastStart") << "rows add:C last prior prior prior"
                                    << "1/3 bof";
    QTest::newRow("setRecNo") << "rows add:C rec:2"
                              << "2/3";
    QTest::newRow("deleteAll") << "rows delete delete"
                               << "0/0 bof eof";
}

void TestRecordSet::navigation()
{
    QFETCH(QString, moves);
    QFETCH(QString, position);

    RecordSet set;
    makeItems(set);
    run(set, moves);
    QString text = QStringLiteral("%1/%2").arg(set.recNo()).arg(set.recordCount());
    if (set.bof())
        text += QStringLiteral(" bof");
    if (set.eof())
        text += QStringLiteral(" eof");
    QCOMPARE(text, position);
}

// The rows searched are A1 with 蘋果 and 1, B with NULL and 2, and b with an empty name and 3. If
// renameFirst is given, it replaces A1 before the search.
void TestRecordSet::locate_data()
{
    QTest::addColumn<QString>("renameFirst");
    QTest::addColumn<QString>("keyFields");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("recNo"); // 0: not found, the current row stays the last one

    const QVariant null;
    QTest::newRow("text") << ""
                          << "ITEM_ID" << QVariantList{"B"} << 2;
    // B comes first at row 2, so a search that ignored case would stop there instead of at 3.
    QTest::newRow("caseSensitive") << ""
                                   << "ITEM_ID" << QVariantList{"b"} << 3;
    QTest::newRow("noPrefixMatch") << ""
                                   << "ITEM_ID" << QVariantList{"A"} << 0;
    QTest::newRow("chinese") << ""
                             << "ITEM_NAME" << QVariantList{QStringLiteral("蘋果")} << 1;
    // NULL finds the row without a name, not the one with an empty name; the next case is the
    // reverse.
    QTest::newRow("null") << ""
                          << "ITEM_NAME" << QVariantList{null} << 2;
    QTest::newRow("emptyTextIsNotNull") << ""
                                        << "ITEM_NAME" << QVariantList{""} << 3;
    QTest::newRow("twoFields") << ""
                               << "ITEM_ID;QTY" << QVariantList{"A1", 1} << 1;
    QTest::newRow("twoFieldsOneDiffers") << ""
                                         << "ITEM_ID;QTY" << QVariantList{"A1", 2} << 0;
    // Field names match in any case, but values do not: "b" still means row 3. The values go with
    // the key fields in the order given, not in column order.
    QTest::newRow("fieldNamesAnyCase") << ""
                                       << "qty;item_id" << QVariantList{3, "b"} << 3;
    // The 2.0 is a double while the field holds integers; they are compared as numbers.
    QTest::newRow("doubleForInteger") << ""
                                      << "QTY" << QVariantList{2.0} << 2;
    QTest::newRow("seesPostedChange") << "Z"
                                      << "ITEM_ID" << QVariantList{"Z"} << 1;
    // The lookup built before the rename must have lost A1 as well as gained Z.
    QTest::newRow("oldValueGone") << "Z"
                                  << "ITEM_ID" << QVariantList{"A1"} << 0;
}

void TestRecordSet::locate()
{
    QFETCH(QString, renameFirst);
    QFETCH(QString, keyFields);
    QFETCH(QVariantList, values);
    QFETCH(int, recNo);

    RecordSet set;
    makeItems(set);
    const QVariantList rows[] = {
        {"A1", QStringLiteral("蘋果"), 1}, {"B", QVariant(), 2}, {"b", "", 3}};
    for (const QVariantList &row : rows) {
        set.append();
        set.fieldByName(kId).setValue(row.at(0));
        set.fieldByName(QStringLiteral("ITEM_NAME")).setValue(row.at(1));
        set.fieldByName(QStringLiteral("QTY")).setValue(row.at(2));
        set.post();
    }
    QVERIFY(set.locate(QStringLiteral("ITEM_ID"), {"b"})); // builds the lookup before the rename
    if (!renameFirst.isEmpty()) {
        set.first();
        set.edit();
        set.fieldByName(kId).setValue(renameFirst);
        set.post();
    }
    // Puts the set on row 3, so that a failed search can be seen to leave the current row alone.
    set.last();
    QCOMPARE(set.locate(keyFields, values), recNo > 0);
    QCOMPARE(set.recNo(), recNo > 0 ? recNo : 3);
}

// TOTAL sums posted rows only, while calculated fields of the current row follow what is being
// typed.
void TestRecordSet::aggregateAndCalculatedFields_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("current"); // REC_ID|AMT_X2 of the current row
    QTest::addColumn<QString>("recIds");  // REC_ID of every row, read without moving

    const QString two = QStringLiteral("add:A=10.5 add:B=2.25");
    QTest::newRow("empty") << ""
                           << ""
                           << "|"
                           << "";
    // 10.5 + 2.25 = 12.75. The row added last is current, and its AMT_X2 is 2.25 * 2 = 4.5.
    QTest::newRow("posted") << two << "12.75"
                            << "2|4.5"
                            << "1 2";
    QTest::newRow("nullNotSummed") << "add:A=10.5 add:B"
                                   << "10.5"
                                   << "2|"
                                   << "1 2";
    // The pending row already has number 3 and a doubled amount of 200, but its 100 is not in the
    // total, and it is not among the rows counted for recIds.
    QTest::newRow("pendingInsertNotSummed") << QString(two + " append set:ITEM_AMT=100") << "12.75"
                                            << "3|200"
                                            << "1 2";
    // The current row shows 1 * 2 = 2 while the total still uses the posted 10.5. After the post
    // in the next case it is 1 + 2.25 = 3.25.
    QTest::newRow("pendingEditNotSummed") << QString(two + " first edit set:ITEM_AMT=1") << "12.75"
                                          << "1|2"
                                          << "1 2";
    QTest::newRow("editPosted") << QString(two + " first edit set:ITEM_AMT=1 post") << "3.25"
                                << "1|2"
                                << "1 2";
    // Z goes in front of A and takes number 1; the others are renumbered to 2 and 3. The total
    // becomes 1 + 10.5 + 2.25 = 13.75.
    QTest::newRow("insertedBefore")
        << QString(two + " first insert set:ITEM_ID=Z set:ITEM_AMT=1 post") << "13.75"
        << "1|2"
        << "1 2 3";
    QTest::newRow("deleted") << QString(two + " first delete") << "2.25"
                             << "1|4.5"
                             << "1";
    // With no rows left the total is NULL again, not 0.
    QTest::newRow("allDeleted") << "add:A=10.5 delete"
                                << ""
                                << "|"
                                << "";
}

void TestRecordSet::aggregateAndCalculatedFields()
{
    QFETCH(QString, steps);
    QFETCH(QString, total);
    QFETCH(QString, current);
    QFETCH(QString, recIds);

    RecordSet set;
    makeItems(set);
    run(set, steps);
    const Field &recId = set.fieldByName(QStringLiteral("REC_ID"));
    QStringList ids;
    // valueAt() reads each row without making it current, so the pending row and its edit buffer
    // stay as the steps left them for the checks below.
    for (int row = 0; row < set.recordCount(); ++row)
        ids << Field::textOf(set.valueAt(row, recId.index()), FieldType::Integer);
    QCOMPARE(ids.join(QLatin1Char(' ')), recIds);
    QCOMPARE(recId.asString() + QLatin1Char('|') +
                 set.fieldByName(QStringLiteral("AMT_X2")).asString(),
             current);
    const Field &sum = set.fieldByName(QStringLiteral("TOTAL"));
    // An empty text alone would not prove that the field is NULL, so both are checked.
    QCOMPARE(sum.isNull(), total.isEmpty());
    QCOMPARE(sum.asString(), total);
}

void TestRecordSet::disabledControlsGetOneNoticeAtTheEnd()
{
    RecordSet set;
    makeItems(set);
    run(set, QStringLiteral("rows"));
    DataSource source(&set);
    QSignalSpy changes(&source, &DataSource::dataChanged);
    // Calls are counted: after two disables the first enable still sends nothing, and the second
    // sends a single notice for everything that happened in between.
    set.disableControls();
    set.disableControls();
    run(set, QStringLiteral("next edit set:ITEM_ID=Z post add:C first delete"));
    set.enableControls();
    QCOMPARE(changes.count(), 0);
    set.enableControls();
    QCOMPARE(changes.count(), 1);
    set.enableControls(); // one enable too many changes nothing
    // Shows that the extra enable did not upset the count: a move again gives exactly one notice,
    // from 1 to 2.
    set.next();
    QCOMPARE(changes.count(), 2);
}

void TestRecordSet::dataSourceLeavesQuietly()
{
    RecordSet set;
    makeItems(set);
    int notices = 0;
    {
        DataSource source(&set);
        QObject::connect(&source, &DataSource::stateChanged, [&] { ++notices; });
        QObject::connect(&source, &DataSource::dataChanged, [&] { ++notices; });
        // Proves first that both handlers are connected; otherwise the zero counts below would
        // mean nothing.
        set.append();
        QVERIFY(notices > 0);
        notices = 0;
    } // the handlers' owner may be half destroyed when its data source goes
    QCOMPARE(notices, 0);
    // Changes the state after the data source is gone, so the set must have let go of it by then.
    set.cancel();
    QCOMPARE(notices, 0);
}

void TestRecordSet::dataSourceAutoEdit_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("autoEdit");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<QString>("outcome"); // result, state, whether BeforeAutoEdit was asked

    QTest::newRow("allowed") << "rows" << true << false << "true edit asked";
    // The refusal leaves source.edit() as an EAbort, not as a false result, and the set stays in
    // browse state.
    QTest::newRow("refused") << "rows" << true << true << "abort browse asked";
    QTest::newRow("emptyInserts") << "" << true << false << "true insert asked";
    // The handler would refuse, but the set is already editing, so edit() returns true without
    // asking it.
    QTest::newRow("alreadyEditing") << "rows edit" << true << true << "true edit";
    // With auto edit off the answer is a plain false, and again the handler is not asked.
    QTest::newRow("autoEditOff") << "rows" << false << false << "false browse";
}

void TestRecordSet::dataSourceAutoEdit()
{
    QFETCH(QString, setup);
    QFETCH(bool, autoEdit);
    QFETCH(bool, refuse);
    QFETCH(QString, outcome);

    RecordSet set;
    makeItems(set);
    run(set, setup);
    DataSource source(&set);
    source.setAutoEdit(autoEdit);
    bool asked = false;
    source.BeforeAutoEdit.add([&](DataSource &) {
        // Set before the throw, so a refusal counts as asked too.
        asked = true;
        if (refuse)
            throw EAbort();
    });
    QString result;
    const QString error =
        errorOf([&] { result = source.edit() ? QStringLiteral("true") : QStringLiteral("false"); });
    QString text = (error.isEmpty() ? result : error) + QLatin1Char(' ') + stateName(set.state());
    if (asked)
        text += QStringLiteral(" asked");
    QCOMPARE(text, outcome);
}

void TestRecordSet::savedDataRoundTrip_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");

    const int text = int(FieldType::Text), memo = int(FieldType::Memo);
    const int real = int(FieldType::Double), integer = int(FieldType::Integer);
    QTest::newRow("chinese") << text << QVariant(QStringLiteral("電子三聯式發票"));
    // An empty text and NULL must stay different in the file; the next case is the NULL.
    QTest::newRow("emptyText") << text << QVariant(QString(""));
    QTest::newRow("nullText") << text << QVariant();
    QTest::newRow("markup") << text << QVariant(QStringLiteral("<a & \"b\" 'c'>"));
    // An XML reader turns a plain line break or tab inside an attribute into a space, and a
    // carriage return with line feed into one line feed. The three characters survive only if they
    // are written as character references.
    QTest::newRow("memoLines") << memo << QVariant(QStringLiteral("第一行\r\n第二行\t止"));
    // Needs seventeen digits to come back exactly; fifteen would return 0.3.
    QTest::newRow("sumNotRounded") << real << QVariant(0.1 + 0.2);
    QTest::newRow("third") << real << QVariant(1.0 / 3);
    QTest::newRow("smallest") << real << QVariant(5e-324);
    QTest::newRow("largest") << real << QVariant(-1.7976931348623157e308);
    QTest::newRow("nullDouble") << real << QVariant();
    // 2 to the power of 40 is 1099511627776, too wide for 32 bits.
    QTest::newRow("wideInteger") << integer << QVariant(qint64(1) << 40);
    QTest::newRow("negativeInteger") << integer << QVariant(qint64(-7));
}

void TestRecordSet::savedDataRoundTrip()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);

    const QString path = m_dir.filePath(QStringLiteral("roundtrip.xml"));
    {
        RecordSet saved;
        FieldDef def = FieldDef::number(QStringLiteral("V"), FieldType(type));
        // number() is used for all types here, so the width is set afterwards: 20 bytes for text,
        // enough for the longest sample, and none for the others.
        def.size = def.type == FieldType::Text ? 20 : 0;
        saved.setFieldDefs({FieldDef::text(QStringLiteral("K"), 4), def});
        saved.createDataSet();
        // Two rows with the same value, so that an error affecting only the first or the last row
        // of the file is found.
        for (const QString &key : {QStringLiteral("1"), QStringLiteral("2")}) {
            saved.append();
            saved.field(0).setValue(key);
            saved.field(1).setValue(value);
            saved.post();
        }
        saved.saveToFile(path);
    }
    RecordSet loaded; // takes its fields from the file
    loaded.loadFromFile(path);
    QCOMPARE(loaded.recordCount(), 2);
    QCOMPARE(loaded.recNo(), 1);
    QCOMPARE(int(loaded.fieldByName(QStringLiteral("V")).dataType()), type);
    // describe() compares the type along with the value, so an integer that came back as text or
    // as a double would fail even if it read the same.
    for (int row = 0; row < 2; ++row)
        QCOMPARE(describe(loaded.valueAt(row, 1)), describe(value));
}

// A ROW element without any attributes is still a row. With no fields to hold data, the set has to
// count rows by themselves, and delete one without losing the other.
void TestRecordSet::rowsWithoutFieldsAreRowsOfTheirOwn()
{
    const QString path = m_dir.filePath(QStringLiteral("nofields.dat"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS/><PARAMS/>"
        "</METADATA><ROWDATA><ROW/><ROW/></ROWDATA></DATAPACKET>");
    // The content has to be on disk before loadFromFile() opens the same path.
    file.close();
    RecordSet set;
    set.loadFromFile(path);
    QCOMPARE(set.recordCount(), 2);
    set.deleteRecord();
    QCOMPARE(set.recordCount(), 1);
    // Loaded rows are not inserts in the change log, so deleting one is itself logged, unlike a
    // delete of an unapplied insert.
    QCOMPARE(set.changeCount(), 1);
}

// Each content fails at a different depth: nothing to parse, no XML, an end inside the field list,
// a bad number in a row, and fields that do not fit the set.
void TestRecordSet::badSavedDataLeavesTheSet_data()
{
    QTest::addColumn<QByteArray>("content");

    const QByteArray head =
        "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    const QByteArray field = "<FIELD attrname=\"ITEM_ID\" fieldtype=\"string\" WIDTH=\"10\"/>";
    QTest::newRow("emptyFile") << QByteArray();
    QTest::newRow("notXml") << QByteArray("Power.dat");
    QTest::newRow("truncated") << QByteArray(head + field);
    // Everything up to the row is in order, so the error appears only after the fields were read.
    // The set may not have been emptied by that time.
    QTest::newRow("badNumber") << QByteArray(
        head + field +
        "<FIELD attrname=\"ITEM_AMT\" fieldtype=\"r8\"/></FIELDS></METADATA>"
        "<ROWDATA><ROW ITEM_ID=\"X\" ITEM_AMT=\"abc\"/></ROWDATA></DATAPACKET>");
    // Well-formed, but without the fields the set declares.
    QTest::newRow("fieldMissing") << QByteArray(
        head + field + "</FIELDS></METADATA><ROWDATA><ROW ITEM_ID=\"X\"/></ROWDATA></DATAPACKET>");
}

void TestRecordSet::badSavedDataLeavesTheSet()
{
    QFETCH(QByteArray, content);

    const QString path = m_dir.filePath(QStringLiteral("bad.xml"));
    QFile file(path);
    // The same path serves every data row, so the previous content has to go.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();

    RecordSet set;
    makeItems(set);
    // Stands on B, so that a jump back to the first row during the failed load would show.
    run(set, QStringLiteral("rows next"));
    const QString error = errorOf([&] { set.loadFromFile(path); });
    // The user must get a message; a silent abort or no error at all would hide that the file was
    // not loaded.
    QVERIFY(!error.isEmpty() && error != QLatin1String("abort"));
    QCOMPARE(snapshot(set), QStringLiteral("browse 2/2 B"));
    // The snapshot covers the current row and the count; this checks that the other row is still
    // there too.
    set.first();
    QCOMPARE(set.fieldByName(kId).asString(), QStringLiteral("A"));
}

void TestRecordSet::refreshRereadsOnlyWhenApplied()
{
    TestDatabase db;
    db.exec(QStringLiteral("insert into INVOICE_ITEM (PROD_ID, PROD_NAME) values ('A', '甲')"));
    db.exec(QStringLiteral("insert into INVOICE_ITEM (PROD_ID, PROD_NAME) values ('B', '乙')"));
    auto connection = db.connect();
    Provider provider(
        *connection, QStringLiteral("select PROD_ID, PROD_NAME from INVOICE_ITEM order by PROD_ID"),
        false);
    // Names the table and the key column for applyUpdates(); the select alone served for reading.
    provider.setUpdateTable(QStringLiteral("INVOICE_ITEM"), {QStringLiteral("PROD_ID")});
    RecordSet items;
    items.setProvider(&provider);
    items.open();
    // The reference is kept for the rest of the test and gives the value of whichever row is
    // current, also after a post and a refresh.
    Field &name = items.fieldByName(QStringLiteral("PROD_NAME"));
    items.next();
    items.edit();
    name.setValue(QStringLiteral("乙改"));
    items.post();

    QCOMPARE(errorOf([&] { items.refresh(); }),
             QStringLiteral("Must apply updates before refreshing data"));
    // The refused refresh must leave both the posted value and its entry in the change log, or the
    // user's change would be lost.
    QCOMPARE(name.asString(), QStringLiteral("乙改"));
    QCOMPARE(items.changeCount(), 1);

    items.applyUpdates();
    // Changed behind the set's back, on the row that is not current, so only a real reread can
    // bring it in.
    db.exec(QStringLiteral("update INVOICE_ITEM set PROD_NAME = '甲改' where PROD_ID = 'A'"));
    items.refresh();
    // The refresh keeps the place: row 2 was current before and still is. Its name now comes from
    // the database, where applyUpdates() put it.
    QCOMPARE(items.recNo(), 2);
    QCOMPARE(name.asString(), QStringLiteral("乙改"));
    items.first();
    QCOMPARE(name.asString(), QStringLiteral("甲改"));
}

QTEST_GUILESS_MAIN(TestRecordSet)
#include "tst_recordset.moc"
