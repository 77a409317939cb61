#include "lookup/Getdata.h"

#include "data/DataSource.h"
#include "data/Field.h"
#include "data/RecordSet.h"
#include "lookup/Frmgetdata.h"

Getdata::Getdata(Connection &connection, QWidget *parent) : m_form(std::make_unique<Frmgetdata>(connection, parent))
{
}

Getdata::~Getdata() = default;

void Getdata::setSearchSource(DataSource *source)
{
    m_form->SearchSource = source;
}

void Getdata::setBaseDataSet(RecordSet *set)
{
    m_form->BaseDataSet = set;
}

void Getdata::setTableName(const QString &table)
{
    m_form->TableName = table;
}

void Getdata::setIniSection(const QString &section)
{
    m_form->IniSection = section;
}

void Getdata::setSqlTail(const QString &tail)
{
    m_form->SqlTail = tail;
}

bool Getdata::Execute()
{
    return m_form->exec() == QDialog::Accepted;
}

void Getdata::GetValue(const QString &fieldName, QVariant &value) const
{
    const RecordSet *set = m_form->SearchSource ? m_form->SearchSource->dataSet() : nullptr;
    if (!set)
        return;
    if (const Field *field = set->findField(fieldName))
        value = field->value();
}
