#include "invoice/WindowSetup.h"

#include "data/Errors.h"
#include "data/RecordSet.h"
#include "data/Statement.h"
#include "invoice/model/DateEntry.h"
#include "invoice/model/Records.h"

namespace WindowSetup {

double readTaxRate(RecordSet &settings, const QString &path)
{
    settings.loadFromFile(path);
    const Field &field = settings.fieldByName(QStringLiteral("tax_in"));
    if (field.dataType() == FieldType::Text || field.dataType() == FieldType::Memo) {
        bool ok = false;
        const double rate = field.asString().trimmed().toDouble(&ok);
        if (!ok)
            throw DataError(QStringLiteral("'%1' is not a valid floating point value").arg(field.asString()));
        return rate;
    }
    return field.asFloat();
}

bool registerForm(Connection &connection, const QString &formName, const QString &caption)
{
    Statement query(connection);
    query.setSql(QStringLiteral("select * from SYS_FORMDATA where Form_name = :FORM_NAME"));
    query.setParam(QStringLiteral("FORM_NAME"), formName);
    query.open();
    const QString found = query.next() ? query.value(QStringLiteral("Form_name")).toString() : QString();
    query.close();
    if (!found.isEmpty())
        return false;
    Statement insert(connection);
    insert.setSql(QStringLiteral("insert into SYS_FORMDATA (Form_name, Form_caption, master_table) "
                                 "values (:Form_name, :Form_caption, :master_table)"));
    insert.setParam(QStringLiteral("Form_name"), formName);
    insert.setParam(QStringLiteral("Form_caption"), caption);
    insert.setParam(QStringLiteral("master_table"), RegisteredMasterTable);
    insert.execute();
    return true;
}

namespace {
void reload(RecordSet &details, const QString &table, const QString &invoiceId, const QString &billFlag)
{
    details.close();
    details.setCommandText(QStringLiteral("select * from %1 where INVOICE_ID = :INVOICE_ID and BILL_FLAG = :BILL_FLAG").arg(table));
    details.setParam(QStringLiteral("INVOICE_ID"), invoiceId);
    details.setParam(QStringLiteral("BILL_FLAG"), billFlag);
    details.open();
}
} // namespace

void reloadDetails(RecordSet &header, RecordSet &linkedDocuments, RecordSet &itemLines)
{
    const QString invoiceId = header.fieldByName(QStringLiteral("INVOICE_ID")).asString();
    const QString billFlag = header.fieldByName(QStringLiteral("BILL_FLAG")).asString();
    reload(linkedDocuments, QStringLiteral("OUTVOICE_SUB"), invoiceId, billFlag);
    reload(itemLines, QStringLiteral("OUTVOICE_ITEMSUB"), invoiceId, billFlag);
}

QString creationStamp(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyyMMddHHmmsszzz"));
}

void setNewHeaderDefaults(RecordSet &header, const std::function<void()> &showDate)
{
    header.fieldByName(QStringLiteral("BILL_FLAG")).setAsString(Records::newHeaderVoucherKind);
    header.fieldByName(QStringLiteral("INVOICE_DATE")).setAsString(DateEntry::formatDate(QDate::currentDate()));
    if (showDate)
        showDate();
    header.fieldByName(QStringLiteral("DEL_FLAG")).setAsString(Records::inForce);
    header.fieldByName(QStringLiteral("BILLID")).setAsString(creationStamp(QDateTime::currentDateTime()));
    header.fieldByName(QStringLiteral("TAX_KIND")).setAsString(Records::taxExclusive);
}

} // namespace WindowSetup
