#include "invoice/store/InvoiceSave.h"

#include "data/Connection.h"
#include "data/Field.h"
#include "data/RecordSet.h"
#include "data/Statement.h"
#include "invoice/model/DateEntry.h"
#include "invoice/model/HeaderChecks.h"
#include "invoice/store/InvoiceDeletion.h"

#include <initializer_list>

namespace InvoiceSave {

namespace {

// How a field becomes a parameter: text (empty stays empty text), value (its own type, empty
// is null), number (a double, empty is 0), or the date box's date.
enum class Form { Text, Value, Number, Date };
// Where a column's value comes from: the header, the detail row, or the date box.
enum class From { Header, Row, DateBox };

struct Column
{
    const char *name;
    From from;
    Form form;
};

const std::initializer_list<Column> headerColumns = {
    {"INVOICE_DATE", From::DateBox, Form::Date}, {"BILL_FLAG", From::Header, Form::Value},
    {"INVOICE_ID", From::Header, Form::Value},   {"INVOICE_AMT", From::Header, Form::Number},
    {"INVOICE_TAX", From::Header, Form::Value},  {"INVOICE_MONEY", From::Header, Form::Value},
    {"CUST_ID", From::Header, Form::Text},       {"CUST_NAME", From::Header, Form::Text},
    {"NOTE", From::Header, Form::Text},          {"CHG_DATE", From::Header, Form::Value},
    {"CHG_USER", From::Header, Form::Text},      {"BUSINESS_NUM", From::Header, Form::Text},
    {"CMONEY", From::Header, Form::Text},        {"ACC_DATE", From::Header, Form::Text},
    {"DEL_FLAG", From::Header, Form::Text},      {"DEL_DATE", From::Header, Form::Text},
    {"BILLID", From::Header, Form::Text},        {"TAX_KIND", From::Header, Form::Text},
};

// A linked document carries the header's number, kind, amount and party, not its own.
const std::initializer_list<Column> linkedDocumentColumns = {
    {"INVOICE_ID", From::Header, Form::Text},    {"FLAG", From::Row, Form::Text},
    {"MASTERBILLID", From::Row, Form::Text},     {"BILL_DATE", From::Row, Form::Text},
    {"TOTAL_MONEY", From::Row, Form::Value},     {"INVOICE_DATE", From::DateBox, Form::Date},
    {"BILL_FLAG", From::Header, Form::Text},     {"INVOICE_AMT", From::Header, Form::Value},
    {"CUST_ID", From::Header, Form::Text},       {"REMARK", From::Row, Form::Text},
    {"CHG_DATE", From::Row, Form::Text},         {"CHG_USER", From::Row, Form::Text},
    {"FLAG_MARK", From::Row, Form::Text},        {"BILLID", From::Row, Form::Text},
};

// A line takes its number, kind, tax kind and document from the header.
const std::initializer_list<Column> itemLineColumns = {
    {"INVOICE_ID", From::Header, Form::Text},  {"ITEM_ID", From::Row, Form::Text},
    {"ITEM_NAME", From::Row, Form::Text},      {"ITEM_QTY", From::Row, Form::Number},
    {"ITEM_PRICE", From::Row, Form::Number},   {"ITEM_AMT", From::Row, Form::Number},
    {"BILL_FLAG", From::Header, Form::Text},   {"ITEM_TAX", From::Row, Form::Number},
    {"ITEM_MONEY", From::Row, Form::Number},   {"TAX_KIND", From::Header, Form::Text},
    {"BILLID", From::Header, Form::Text},
};

QString insertSql(const char *table, std::initializer_list<Column> columns)
{
    QStringList names, params;
    for (const Column &c : columns) {
        names << QLatin1String(c.name);
        params << QLatin1Char(':') + QLatin1String(c.name);
    }
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(QLatin1String(table), names.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
}

QVariant parameterOf(const Field &field, Form form)
{
    switch (form) {
    case Form::Text:
        return field.asString();
    case Form::Number:
        return field.asFloat();
    case Form::Value: {
        const QVariant value = field.value();
        if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
            return {};
        return value;
    }
    case Form::Date:
        break;
    }
    return {};
}

// One insert statement, prepared once and run for every row it is given.
class Insert
{
public:
    Insert(Connection &connection, const char *table, std::initializer_list<Column> columns,
           const RecordSet &header, const QString &date)
        : m_statement(connection), m_columns(columns), m_header(header), m_date(date)
    {
        m_statement.setSql(insertSql(table, columns));
    }

    void run(const RecordSet *row = nullptr)
    {
        for (const Column &c : m_columns) {
            const QString name = QLatin1String(c.name);
            if (c.from == From::DateBox) {
                m_statement.setParam(name, m_date);
                continue;
            }
            const RecordSet &source = c.from == From::Header ? m_header : *row;
            m_statement.setParam(name, parameterOf(source.fieldByName(name), c.form));
        }
        m_statement.execute();
    }

private:
    Statement m_statement;
    std::initializer_list<Column> m_columns;
    const RecordSet &m_header;
    QString m_date;
};

// Runs `store` on every row of a detail set, from the first to the last, with the set's
// controls held still until the walk ends. Moving to the first row posts a pending edit.
template<typename Store>
void walk(RecordSet &details, Store store)
{
    const ControlsDisabled quiet(details);
    for (details.first(); !details.eof(); details.next())
        store();
}

} // namespace

Outcome save(Connection &connection, RecordSet &header, RecordSet &linkedDocuments,
             RecordSet &itemLines, const Request &request)
{
    // Someone else's transaction is not ours to commit or roll back.
    if (connection.inTransaction())
        return Outcome::ConnectionBusy;
    const std::optional<RangeRelease> &release = request.release;
    if (release && release->used && (!release->key || release->nextNumber == ENumberRange::eightDigits(1)))
        return Outcome::NumberAnomaly;
    const QString date = DateEntry::formatDate(DateEntry::requireEntryDate(request.dateBoxText));
    const InvoiceKey key = headerKey(header);

    Transaction transaction(connection, Transaction::Kind::ReadCommitted);
    // A new header, or one moved to another number or kind, must not overwrite a stored invoice.
    if (request.storedKey != key && HeaderChecks::isRegistered(connection, key.invoiceId, key.billFlag))
        return Outcome::AlreadyStored;
    // The rows under the pair the header was loaded with go, so a changed key moves the invoice.
    if (request.storedKey)
        InvoiceDeletion::deleteRows(connection, *request.storedKey);
    if (release && release->used && !ENumberRange::release(connection, *release->key, release->nextNumber))
        return Outcome::RangeNotHeld;
    // A range whose number the invoice does not carry goes back as it was, with the invoice.
    if (release && !release->used && release->key)
        ENumberRange::giveBack(connection, *release->key);

    Insert(connection, "OUTVOICE_MASTER", headerColumns, header, date).run();
    Insert linkedDocument(connection, "OUTVOICE_SUB", linkedDocumentColumns, header, date);
    walk(linkedDocuments, [&] {
        if (!linkedDocuments.fieldByName(QStringLiteral("MASTERBILLID")).asString().isEmpty())
            linkedDocument.run(&linkedDocuments);
    });
    Insert itemLine(connection, "OUTVOICE_ITEMSUB", itemLineColumns, header, date);
    walk(itemLines, [&] {
        if (itemLines.fieldByName(QStringLiteral("ITEM_AMT")).asFloat() != 0)
            itemLine.run(&itemLines);
    });
    transaction.commit();
    return Outcome::Saved;
}

} // namespace InvoiceSave
