#pragma once

#include <QString>
#include <QVariant>
#include <memory>

class Connection;
class DataSource;
class Frmgetdata;
class QWidget;
class RecordSet;

// The query-and-pick dialog as its callers use it: create one per use, give the settings,
// Execute, read the picked row's fields with GetValue, destroy.
class Getdata
{
public:
    // The dialog's own searches run on the caller's connection.
    explicit Getdata(Connection &connection, QWidget *parent = nullptr);
    ~Getdata();
    Getdata(const Getdata &) = delete;
    Getdata &operator=(const Getdata &) = delete;

    void setSearchSource(DataSource *source);
    void setBaseDataSet(RecordSet *set);
    void setTableName(const QString &table);
    void setIniSection(const QString &section);
    void setSqlTail(const QString &tail);

    // Shows the dialog modally; true only when the user confirmed a row.
    bool Execute();

    // The field's value in the picked row (the field name in any letter case); when the record
    // set the data source points at has no such field, `value` stays as it was.
    void GetValue(const QString &fieldName, QVariant &value) const;

    Frmgetdata &form() const { return *m_form; }

private:
    std::unique_ptr<Frmgetdata> m_form;
};
