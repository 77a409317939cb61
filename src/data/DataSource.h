#pragma once

#include "data/Listeners.h"

#include <QObject>

class Field;
class RecordSet;

// Links bound controls to a record set: state and data change notices, the automatic edit
// when a control is changed while the set is only browsed.
class DataSource : public QObject
{
    Q_OBJECT
public:
    explicit DataSource(RecordSet *dataSet = nullptr, QObject *parent = nullptr);
    ~DataSource() override;

    void setDataSet(RecordSet *dataSet);
    RecordSet *dataSet() const { return m_dataSet; }
    void setAutoEdit(bool on) { m_autoEdit = on; }
    bool autoEdit() const { return m_autoEdit; }

    // Called by a bound control before it changes a field. In browse it starts the edit,
    // after BeforeAutoEdit, which may refuse by throwing (usually EAbort). Returns whether the
    // set is now in edit or insert.
    bool edit();

    Listeners<DataSource &> BeforeAutoEdit;
    // Before the set posts, or leaves an edit by moving: each bound control stores the text it
    // is editing into its field. A field that refuses the text throws, which stops the post.
    Listeners<DataSource &> UpdateRecord;

Q_SIGNALS:
    void stateChanged();
    void dataChanged(Field *field); // null: the row moved or the whole set changed
    void layoutChanged();           // rows added or removed, opened or closed
    void rowsAppended(int first, int count);
    void rowsInserted(int first, int count); // read into the list before its last row

private:
    friend class RecordSet;
    void detach();
    void stateChangedNotice();
    void dataChangedNotice(Field *field);
    void layoutChangedNotice();
    void rowsAppendedNotice(int first, int count);
    void rowsInsertedNotice(int first, int count);
    void updateRecordNotice();

    RecordSet *m_dataSet = nullptr;
    bool m_autoEdit = true;
};
