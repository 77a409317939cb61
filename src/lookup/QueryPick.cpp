#include "lookup/QueryPick.h"

#include "data/DataSource.h"
#include "data/Field.h"
#include "data/RecordSet.h"
#include "lookup/QueryPickDialog.h"

QueryPick::QueryPick(Connection &connection, QWidget *parent)
    : m_dialog(std::make_unique<QueryPickDialog>(connection, parent))
{
}

QueryPick::~QueryPick() = default;

void QueryPick::setSearchSource(DataSource *source)
{
    m_dialog->setSearchSource(source);
}

void QueryPick::setBaseDataSet(RecordSet *set)
{
    m_dialog->setBaseDataSet(set);
}

void QueryPick::setTableName(const QString &table)
{
    m_dialog->setTableName(table);
}

void QueryPick::setIniSection(const QString &section)
{
    m_dialog->setIniSection(section);
}

void QueryPick::setSqlTail(const QString &tail)
{
    m_dialog->setSqlTail(tail);
}

bool QueryPick::exec()
{
    return m_dialog->exec() == QDialog::Accepted;
}

QVariant QueryPick::value(const QString &fieldName, const QVariant &defaultValue) const
{
    const DataSource *source = m_dialog->searchSource();
    const RecordSet *set = source ? source->dataSet() : nullptr;
    if (!set)
        return defaultValue;
    if (const Field *field = set->findField(fieldName))
        return field->value();
    return defaultValue;
}
