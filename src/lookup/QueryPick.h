#pragma once

#include <QString>
#include <QVariant>
#include <memory>

class Connection;
class DataSource;
class QueryPickDialog;
class QWidget;
class RecordSet;

// The query-and-pick dialog as its callers use it: create one per use, give the settings,
// exec, read the picked row's fields with value, destroy.
class QueryPick
{
public:
    // The dialog's own searches run on the caller's connection.
    explicit QueryPick(Connection &connection, QWidget *parent = nullptr);
    ~QueryPick();
    QueryPick(const QueryPick &) = delete;
    QueryPick &operator=(const QueryPick &) = delete;

    void setSearchSource(DataSource *source);
    void setBaseDataSet(RecordSet *set);
    void setTableName(const QString &table);
    void setIniSection(const QString &section);
    void setSqlTail(const QString &tail);

    // Shows the dialog modally; true only when the user confirmed a row.
    bool exec();

    // The field's value in the picked row (the field name in any letter case); when the record
    // set the data source points at has no such field, `defaultValue`.
    QVariant value(const QString &fieldName, const QVariant &defaultValue = QVariant()) const;

    QueryPickDialog &dialog() const { return *m_dialog; }

private:
    std::unique_ptr<QueryPickDialog> m_dialog;
};
