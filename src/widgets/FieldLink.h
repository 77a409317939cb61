#pragma once

#include "data/DataSource.h"
#include "widgets/TypedTextStore.h"

#include <QObject>
#include <QPointer>

#include <functional>

class Field;
class QWidget;

// What every bound control shares: the link to one field of a data source. It follows the
// source's notices (asking the control to show the field again), stores the control's pending
// text before a post (`storeTyped`, whose errors go to the post) and starts the source's
// automatic edit on the control's behalf.
class FieldLink : public QObject
{
    Q_OBJECT
public:
    // `storeTyped` puts the text the control holds into the field, when it has one pending.
    explicit FieldLink(QWidget *control, std::function<void()> storeTyped = {});

    void bind(DataSource *source, const QString &fieldName);
    DataSource *source() const { return m_source; }
    // The field of the set's current row, or null while unbound or closed.
    Field *field() const;
    // Whether the record set is in edit or insert.
    bool editing() const;
    // The automatic edit, through the user-entry guard: false when unbound or refused (the
    // refusal has been shown where it shows anything, and the control shows the field again).
    bool startEdit();

Q_SIGNALS:
    void showRequested();

private:
    QWidget *m_control;
    QPointer<DataSource> m_source;
    QString m_fieldName;
    TypedTextStore m_typedTextStore;
};
