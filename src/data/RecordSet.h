#pragma once

#include "data/Field.h"
#include "data/Listeners.h"

#include <QDeadlineTimer>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class DataSource;
class Provider;
class QTimer;
struct SoughtRow;

enum class DataSetState
{
    Inactive,
    Browse,
    Edit,
    Insert
};

// A client record set: typed rows in memory, a current row, the edit buffer of the row being
// changed and a log of the changes not yet applied. Fed by a provider (in packets: the first
// one at open, the rest while the thread is idle; a list the provider can seek is also read
// from its end or from a located row on, see RecordSetStretches.h) or created from field
// definitions, or loaded from a saved-data file.
class RecordSet
{
public:
    using Event = Listeners<RecordSet &>;

    explicit RecordSet(QString name = QString());
    ~RecordSet();
    RecordSet(const RecordSet &) = delete;
    RecordSet &operator=(const RecordSet &) = delete;

    const QString &name() const { return m_name; }

    // --- structure
    void setFieldDefs(const FieldDefs &defs); // only while inactive
    const FieldDefs &fieldDefs() const { return m_defs; }
    int fieldCount() const { return int(m_fields.size()); }
    Field &field(int index) const;
    Field &fieldByName(const QString &name) const; // "Field '%s' not found"
    Field *findField(const QString &name) const;   // case-insensitive
    void createDataSet();                          // empty, in memory, from the field definitions

    // --- source
    void setProvider(Provider *provider);
    Provider *provider() const { return m_provider; }
    void setCommandText(const QString &sql); // refused when the provider keeps its own
    QString commandText() const;
    void setParam(const QString &name, const QVariant &value);
    void clearParams() { m_params.clear(); }
    void setReadOnly(bool on) { m_readOnly = on; }
    bool readOnly() const { return m_readOnly; }
    void setPacketRecords(int rows) { m_packetRecords = rows > 0 ? rows : 1; }
    void setIdlePacketRecords(int rows) { m_idlePacketRecords = rows > 0 ? rows : 1; }

    // --- life
    void open();
    void close();
    bool active() const { return m_state != DataSetState::Inactive; }
    DataSetState state() const { return m_state; }
    void refresh();
    void loadFromFile(const QString &path); // first row current
    void saveToFile(const QString &path);

    // --- position
    void first();
    void next();
    void prior();
    void last();
    int moveBy(int distance);
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty() const;
    int recordCount();
    // From 1; 0 when there is no current row; UnknownRecNo while the current row was reached
    // by a seek and the rows before it are not all read yet.
    int recNo() const;
    static constexpr int UnknownRecNo = -1;
    void setRecNo(int recNo);
    bool locate(const QString &keyFields, const QVariantList &values);

    // --- editing
    void append();
    void insert();
    void edit();
    void post();
    // The refusal post() gives a row with an empty required field, for a BeforePost that must
    // know the row will be kept before it acts on it.
    void checkRequiredFields() const;
    void cancel();
    void deleteRecord();
    void emptyDataSet();
    bool modified() const { return m_modified; }
    bool canModify() const { return !m_readOnly; }

    // --- change log
    int changeCount() const;
    // Applies the logged changes through the provider in order, stopping at the first error,
    // which is thrown; the changes applied so far leave the log, the rest stay.
    void applyUpdates();
    void mergeChangeLog();

    // --- bound controls
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // --- packets
    bool fetchComplete() const;
    int fetchedCount() const; // rows read so far, wherever they lie
    void fetchAll();

    // --- reading any loaded row without moving (grids)
    QVariant valueAt(int row, int field);
    size_t memoryUsed() const;

    // --- events, named as the platform names them; each calls its listeners in the order they
    // were added, and a listener that throws refuses the step
    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Event BeforeInsert, OnNewRecord, AfterInsert;
    Event BeforeEdit, AfterEdit;
    Event BeforePost, AfterPost;
    Event BeforeCancel, AfterCancel;
    Event BeforeDelete, AfterDelete;
    Event BeforeScroll, AfterScroll;
    Event BeforeRefresh, AfterRefresh;
    Event OnCalcFields;

private:
    friend class Field;
    friend class DataSource;
    struct Change;
    struct LocateIndex;
    struct Private;

    QVariant fieldValue(const Field &field) const;
    void setFieldValue(Field &field, const QVariant &value);
    QVariant aggregateValue(const Field &field) const;
    QVariant calculatedValue(const Field &field) const;

    void checkActive() const;
    void checkCanModify() const;
    void checkBrowseMode();
    void beginInsert(bool append);
    void loadBuffer();
    void storeBuffer();
    void afterStructuralChange();
    void openCursor();
    void endCursor();
    void scheduleIdleFetch();
    bool fetchMore(int rows,
                   const QDeadlineTimer &deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    void throwFetchError();
    void ensureRow(int index);
    void moveTo(int index);
    void reachEnd();
    int findLoaded(const SoughtRow &sought);
    SoughtRow soughtRow(const QString &keyFields, const QVariantList &values);
    std::vector<std::vector<QVariant>> packetRows(const struct DataPacket &packet) const;
    std::vector<QVariant> computeCalcFields(int row, bool fromBuffer = false) const;
    void doEvent(const Event &event) { event(*this); }

    void notifyState();
    void notifyData(Field *field);
    void notifyLayout();
    void notifyRowsAppended(int first, int count);
    void notifyRowsInserted(int first, int count);
    void notifyUpdateRecord();

    QString m_name;
    FieldDefs m_defs;
    std::vector<std::unique_ptr<Field>> m_fields;
    std::vector<int> m_dataFields; // field index of each stored slot
    std::unique_ptr<Private> m_d;  // the rows, their store and the stretches they were read in

    Provider *m_provider = nullptr;
    QString m_commandText;
    bool m_ownCommand = false;
    QList<QPair<QString, QVariant>> m_params;
    bool m_readOnly = false;
    int m_packetRecords = 200;
    int m_idlePacketRecords = 5000;
    std::unique_ptr<QTimer> m_idleTimer;
    QString m_fetchError; // why the rows after the loaded ones could not be read

    DataSetState m_state = DataSetState::Inactive;
    int m_current = -1; // index into m_rows, or the insert position while inserting
    bool m_bof = true;
    bool m_eof = true;
    std::vector<QVariant> m_buffer; // the current row's stored values while editing
    bool m_modified = false;
    bool m_inserting = false;
    bool m_settingDefaults = false;

    std::vector<Change> m_changes;
    mutable std::unique_ptr<LocateIndex> m_locateIndex;
    mutable int m_calcRow = -1;            // the row OnCalcFields is calculating
    mutable bool m_calcFromBuffer = false; // ... and whether its values are the edit buffer
    mutable std::vector<QVariant> m_calcValues;
    mutable std::vector<QVariant> m_aggregates;
    mutable bool m_aggregatesValid = false;

    int m_disableCount = 0;
    std::vector<DataSource *> m_sources;
};

// The set's bound controls held still for as long as it lives, however the scope ends: a walk
// over every row then moves no grid and announces nothing per row; the controls catch up once
// at the end.
class ControlsDisabled
{
public:
    explicit ControlsDisabled(RecordSet &set) : m_set(set) { m_set.disableControls(); }
    ~ControlsDisabled() { m_set.enableControls(); }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    RecordSet &m_set;
};
