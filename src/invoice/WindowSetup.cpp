/*
 * Prepares the data the invoice window works on: the tax rate from the settings file, the form's
 * row in SYS_FORMDATA, the linked documents and item lines of a header, and the starting values of
 * a new header. The functions keep no state between calls and work on the record sets and
 * connection handed in. A bad rate or unreadable details are reported by a thrown DataError, so a
 * normal return means the values can be used.
 */
#include "invoice/WindowSetup.h"

#include "data/Errors.h"
#include "data/RecordSet.h"
#include "data/Statement.h"
#include "invoice/model/DateEntry.h"
#include "invoice/model/Records.h"

#include <QDir>

namespace WindowSetup {

namespace {

// A rate kept as text is parsed with a decimal point whatever the system's locale: " 0.05 " gives
// 0.05, while "0,05", "5%" and blank text throw instead of passing as 0.
double storedRate(const Field &field)
{
    if (field.dataType() == FieldType::Text || field.dataType() == FieldType::Memo) {
        bool ok = false;
        const double rate = field.asString().trimmed().toDouble(&ok);
        if (!ok)
            throw DataError(
                QStringLiteral("'%1' is not a valid floating point value").arg(field.asString()));
        return rate;
    }
    return field.asFloat();
}

} // namespace

// The rate is a fraction, so 0 is accepted but a 5 meant as 5 % is refused.
double readTaxRate(RecordSet &settings, const QString &path)
{
    settings.loadFromFile(path);
    const double rate = storedRate(settings.fieldByName(Column::taxIn));
    // Amounts are divided by one plus the rate: a rate of -1 would divide by zero, and no tax
    // is a whole of the amount or more. NaN fails the test as well.
    if (!(rate >= 0.0 && rate < 1.0))
        throw DataError(
            QStringLiteral(
                "設定檔 %1 的稅率 tax_in 為 %2，稅率必須大於或等於 0 且小於 1（例如 0.05 代表 5%）。請更正設定檔後再開啟本視窗")
                .arg(QDir::toNativeSeparators(path), QString::number(rate, 'g', 15)));
    return rate;
}

// Returns true only when it has added the row; a form already registered keeps its stored caption.
bool registerForm(Connection &connection, const QString &formName, const QString &caption)
{
    Statement query(connection);
    query.setSql(QStringLiteral("select Form_name from SYS_FORMDATA where Form_name = :FORM_NAME"));
    query.setParam(QStringLiteral("FORM_NAME"), formName);
    if (!query.firstValue().toString().isEmpty())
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
// The table name is pasted into the text because a parameter cannot stand for an identifier, so
// pass only fixed names; the values go in as parameters.
void reload(RecordSet &details, const QString &table, const QString &invoiceId,
            const QString &billFlag)
{
    details.close();
    details.setCommandText(
        QStringLiteral("select * from %1 where INVOICE_ID = :INVOICE_ID and BILL_FLAG = :BILL_FLAG")
            .arg(table));
    details.setParam(QStringLiteral("INVOICE_ID"), invoiceId);
    details.setParam(QStringLiteral("BILL_FLAG"), billFlag);
    details.open();
}
} // namespace

// Both sets are emptied even when only the second load fails.
void reloadDetails(RecordSet &header, RecordSet &linkedDocuments, RecordSet &itemLines)
{
    const QString invoiceId = header.fieldByName(Column::invoiceId).asString();
    const QString billFlag = header.fieldByName(Column::billFlag).asString();
    try {
        reload(linkedDocuments, QStringLiteral("OUTVOICE_SUB"), invoiceId, billFlag);
        reload(itemLines, QStringLiteral("OUTVOICE_ITEMSUB"), invoiceId, billFlag);
    } catch (const EAbort &) {
        // Caught ahead of the general handler, so that an abort travels on unchanged, without a
        // message and without emptying the sets.
        throw;
    } catch (const std::exception &e) {
        // Whatever the sets held belongs to another header: they are emptied, so that nothing
        // shows, or is summed into this header, but its own lines.
        for (RecordSet *details : {&linkedDocuments, &itemLines}) {
            details->close();
            details->createDataSet();
        }
        throw DataError(DetailsUnreadText + QStringLiteral("\n\n") + QString::fromUtf8(e.what()));
    }
}

QString creationStamp(const QDateTime &moment)
{
    // Always 17 digits for a four-digit year, down to the millisecond: 09:05:07.045 ends the stamp
    // as 090507045.
    return moment.toString(QStringLiteral("yyyyMMddHHmmsszzz"));
}

void setNewHeaderDefaults(RecordSet &header, const std::function<void()> &showDate)
{
    header.fieldByName(Column::billFlag).setAsString(Records::newHeaderVoucherKind);
    header.fieldByName(Column::invoiceDate)
        .setAsString(DateEntry::formatDate(QDate::currentDate()));
    // Called once INVOICE_DATE is filled, since the date box is not bound to it; an empty function
    // is skipped.
    if (showDate)
        showDate();
    header.fieldByName(Column::delFlag).setAsString(Records::inForce);
    header.fieldByName(Column::billId).setAsString(creationStamp(QDateTime::currentDateTime()));
    header.fieldByName(Column::taxKind).setAsString(Records::taxExclusive);
}

} // namespace WindowSetup
