#include "invoice/store/InvoiceSave.h"

#include "data/Connection.h"
#include "data/Errors.h"
#include "data/Field.h"
#include "data/LogCategories.h"
#include "data/RecordSet.h"
#include "data/Statement.h"
#include "invoice/model/DateEntry.h"
#include "invoice/model/HeaderChecks.h"
#include "invoice/model/Records.h"
#include "invoice/store/InvoiceDeletion.h"
#include "invoice/store/IssueStamps.h"
#include "invoice/store/LockRetries.h"
#include "invoice/store/PreparedInsert.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace InvoiceSave {

namespace {

// How a field becomes a parameter: text (empty stays empty text), value (its own type, empty
// is null), number (a double, empty is 0), or the date box's date.
enum class Form
{
    Text,
    Value,
    Number,
    Date
};
// Where a column's value comes from: the header, the detail row, or the date box.
enum class From
{
    Header,
    Row,
    DateBox
};

struct StoredColumn
{
    const char *name;
    From from;
    Form form;
};

const std::initializer_list<StoredColumn> headerColumns = {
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
const std::initializer_list<StoredColumn> linkedDocumentColumns = {
    {"INVOICE_ID", From::Header, Form::Text}, {"FLAG", From::Row, Form::Text},
    {"MASTERBILLID", From::Row, Form::Text},  {"BILL_DATE", From::Row, Form::Text},
    {"TOTAL_MONEY", From::Row, Form::Value},  {"INVOICE_DATE", From::DateBox, Form::Date},
    {"BILL_FLAG", From::Header, Form::Text},  {"INVOICE_AMT", From::Header, Form::Value},
    {"CUST_ID", From::Header, Form::Text},    {"REMARK", From::Row, Form::Text},
    {"CHG_DATE", From::Row, Form::Text},      {"CHG_USER", From::Row, Form::Text},
    {"FLAG_MARK", From::Row, Form::Text},     {"BILLID", From::Row, Form::Text},
};

// A line takes its number, kind, tax kind and document from the header.
const std::initializer_list<StoredColumn> itemLineColumns = {
    {"INVOICE_ID", From::Header, Form::Text}, {"ITEM_ID", From::Row, Form::Text},
    {"ITEM_NAME", From::Row, Form::Text},     {"ITEM_QTY", From::Row, Form::Number},
    {"ITEM_PRICE", From::Row, Form::Number},  {"ITEM_AMT", From::Row, Form::Number},
    {"BILL_FLAG", From::Header, Form::Text},  {"ITEM_TAX", From::Row, Form::Number},
    {"ITEM_MONEY", From::Row, Form::Number},  {"TAX_KIND", From::Header, Form::Text},
    {"BILLID", From::Header, Form::Text},
};

QStringList namesOf(std::initializer_list<StoredColumn> columns)
{
    QStringList names;
    for (const StoredColumn &c : columns)
        names << QLatin1String(c.name);
    return names;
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
    Insert(Connection &connection, const char *table, std::initializer_list<StoredColumn> columns,
           const RecordSet &header, const QString &date)
        : m_insert(connection, QLatin1String(table), namesOf(columns)), m_columns(columns),
          m_header(header), m_date(date)
    {
    }

    void run(const RecordSet *row = nullptr)
    {
        for (const StoredColumn &c : m_columns) {
            const QLatin1StringView name(c.name);
            if (c.from == From::DateBox) {
                m_insert.set(name, m_date);
                continue;
            }
            const RecordSet &source = c.from == From::Header ? m_header : *row;
            m_insert.set(name, parameterOf(source.fieldByName(name), c.form));
        }
        m_insert.execute();
    }

private:
    PreparedInsert m_insert;
    std::initializer_list<StoredColumn> m_columns;
    const RecordSet &m_header;
    QString m_date;
};

// Runs `store` on every row of a detail set, from the first to the last, with the set's
// controls held still until the walk ends. Moving to the first row posts a pending edit.
template <typename Store> void walk(RecordSet &details, Store store)
{
    const ControlsDisabled quiet(details);
    for (details.first(); !details.eof(); details.next())
        store();
}

// A linked document as the save compares it with other invoices' links. A row typed by hand
// has no kind and names only the document number: it stands for a document of either kind.
struct LinkedDocument
{
    QString id;
    QString flag;
};

// The engine compares texts with their trailing blanks dropped, and so does the save.
QString bare(QString text)
{
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

std::vector<LinkedDocument> linkedDocumentsOf(RecordSet &linkedDocuments)
{
    std::vector<LinkedDocument> documents;
    walk(linkedDocuments, [&] {
        const QString id = bare(linkedDocuments.fieldByName(Column::masterBillId).asString());
        if (!id.isEmpty())
            documents.push_back({id, bare(linkedDocuments.fieldByName(Column::flag).asString())});
    });
    return documents;
}

// Runs `read` for each slice of the document numbers with the slice bound as :D0, :D1 ...
// and the list of those names, short enough for the engine's limit on an IN list.
template <typename Read> void inSlices(const std::vector<LinkedDocument> &documents, Read read)
{
    constexpr size_t SliceSize = 500;
    for (size_t from = 0; from < documents.size(); from += SliceSize) {
        const size_t to = std::min(documents.size(), from + SliceSize);
        QStringList names;
        for (size_t i = from; i < to; ++i)
            names << QStringLiteral(":D%1").arg(i - from);
        read(names.join(QStringLiteral(", ")), [&](Statement &statement) {
            for (size_t i = from; i < to; ++i)
                statement.setParam(QStringLiteral("D%1").arg(i - from), documents[i].id);
        });
    }
}

// Locks the rows of the linked documents in the sales and sales-return tables until the save's
// transaction ends. The check alone would let two workstations that save invoices linking the
// same document at the same moment both find it free, as neither reads the other's links
// before they are committed. With the lock the second save waits at it until the first ends;
// read committed, it then locks the row as it stands and its check reads the first invoice's
// links. Every save takes the rows table by table in the table's own order, so that two saves
// do not come to wait for each other.
void lockDocuments(Connection &connection, const std::vector<LinkedDocument> &documents)
{
    for (const char *table : {"SAL_MASTER", "SALBK_MASTER"}) {
        inSlices(documents, [&](const QString &names, const auto &bind) {
            Statement lock(connection);
            lock.setSql(
                QStringLiteral("select MASTERBILLID from %1 where MASTERBILLID in (%2) with lock")
                    .arg(QLatin1String(table), names));
            // A few short pauses let the other save end; after that this one fails and F8 may
            // be pressed again.
            LockRetries::run("the linked documents", [&] {
                bind(lock);
                // A row is locked as it is fetched: every one is read.
                for (lock.open(); lock.next();) {
                }
            });
        });
    }
}

// The first linked document, in the invoice's order, that a stored invoice in force other
// than this one (the pair it was loaded with) links; the kinds must agree unless either link
// was typed by hand.
std::optional<InvoicedDocument> invoicedElsewhere(Connection &connection,
                                                  const std::vector<LinkedDocument> &documents,
                                                  const std::optional<InvoiceKey> &storedKey)
{
    struct Link
    {
        LinkedDocument document;
        QString invoiceId;
    };
    std::vector<Link> links;
    inSlices(documents, [&](const QString &names, const auto &bind) {
        Statement query(connection);
        query.add(
            QStringLiteral("select s.MASTERBILLID, s.FLAG, m.INVOICE_ID from OUTVOICE_SUB s"));
        query.add(QStringLiteral(
            "join OUTVOICE_MASTER m on m.INVOICE_ID = s.INVOICE_ID and m.BILL_FLAG = s.BILL_FLAG"));
        query.add(
            QStringLiteral("where s.MASTERBILLID in (%1) and m.DEL_FLAG is distinct from :VOIDED")
                .arg(names));
        query.add(QStringLiteral(
            "  and (m.INVOICE_ID is distinct from :OWN_ID or m.BILL_FLAG is distinct from :OWN_FLAG)"));
        query.add(QStringLiteral("order by m.INVOICE_ID, m.BILL_FLAG"));
        bind(query);
        query.setParam(QStringLiteral("VOIDED"), Records::voided);
        query.setParam(QStringLiteral("OWN_ID"),
                       storedKey ? QVariant(storedKey->invoiceId) : QVariant());
        query.setParam(QStringLiteral("OWN_FLAG"),
                       storedKey ? QVariant(storedKey->billFlag) : QVariant());
        for (query.open(); query.next();)
            links.push_back({{bare(query.value(0).toString()), bare(query.value(1).toString())},
                             query.value(2).toString()});
    });
    for (const LinkedDocument &document : documents)
        for (const Link &link : links)
            if (link.document.id == document.id &&
                (link.document.flag == document.flag || link.document.flag.isEmpty() ||
                 document.flag.isEmpty()))
                return InvoicedDocument{document.id, link.invoiceId};
    return std::nullopt;
}

// The invoice as the inserts store it, for the participants: what the books will read back.
StoredInvoice writtenHeader(const RecordSet &header, const QString &date)
{
    const auto text = [&](const QString &column) { return header.fieldByName(column).asString(); };
    const auto number = [&](const QString &column) {
        return header.fieldByName(column).value().toDouble();
    };
    StoredInvoice invoice;
    invoice.invoiceId = text(Column::invoiceId);
    invoice.billFlag = text(Column::billFlag);
    invoice.invoiceDate = date;
    invoice.partyCode = text(Column::custId);
    invoice.partyTitle = text(Column::custName);
    invoice.businessNum = text(Column::businessNum);
    invoice.taxKind = text(Column::taxKind);
    invoice.note = text(Column::note);
    invoice.amount = header.fieldByName(Column::invoiceAmt).asFloat();
    invoice.tax = number(Column::invoiceTax);
    invoice.total = number(Column::invoiceMoney);
    invoice.voided = text(Column::delFlag) == Records::voided;
    return invoice;
}

StoredInvoice::Line writtenLine(const RecordSet &line)
{
    const auto number = [&](const QString &column) { return line.fieldByName(column).asFloat(); };
    return {line.fieldByName(Column::itemId).asString(),
            line.fieldByName(Column::itemName).asString(),
            number(Column::itemQty),
            number(Column::itemPrice),
            number(Column::itemAmt),
            number(Column::itemTax)};
}

} // namespace

Result save(Connection &connection, RecordSet &header, RecordSet &linkedDocuments,
            RecordSet &itemLines, const Request &request)
{
    // Someone else's transaction is not ours to commit or roll back.
    if (connection.inTransaction())
        return {Outcome::ConnectionBusy, {}, {}};
    const std::optional<RangeRelease> &release = request.release;
    if (release && release->used &&
        (!release->key || release->nextNumber == ENumberRange::eightDigits(1)))
        return {Outcome::NumberAnomaly, {}, {}};
    const QString date = DateEntry::formatDate(DateEntry::requireEntryDate(request.dateBoxText));
    const InvoiceKey key = headerKey(header);

    Transaction transaction(connection, Transaction::Kind::ReadCommitted);
    // A new header, or one moved to another number or kind, must not overwrite a stored invoice.
    if (request.storedKey != key &&
        HeaderChecks::isRegistered(connection, key.invoiceId, key.billFlag))
        return {Outcome::AlreadyStored, {}, {}};
    // One sales document is invoiced once. A voided invoice is left out, so that of two
    // invoices linking the same document one can still be voided.
    if (header.fieldByName(Column::delFlag).asString() != Records::voided) {
        const std::vector<LinkedDocument> documents = linkedDocumentsOf(linkedDocuments);
        lockDocuments(connection, documents);
        if (const std::optional<InvoicedDocument> elsewhere =
                invoicedElsewhere(connection, documents, request.storedKey))
            return {Outcome::DocumentInvoiced, elsewhere, {}};
    }
    const QDateTime now = QDateTime::currentDateTime();
    for (SaveParticipant *participant : request.participants)
        participant->prepare(connection, request.storedKey, key, now);
    // The rows under the pair the header was loaded with go, so a changed key moves the invoice.
    if (request.storedKey)
        InvoiceDeletion::deleteRows(connection, *request.storedKey);
    if (release && release->used &&
        !ENumberRange::release(connection, *release->key, release->nextNumber))
        return {Outcome::RangeNotHeld, {}, {}};
    // A range whose number the invoice does not carry goes back as it was, with the invoice.
    if (release && !release->used && release->key)
        ENumberRange::giveBack(connection, *release->key);
    // An electronic invoice stored for the first time under its number and kind is issued now:
    // its random code and time of issue go with the rest of the save, or not at all.
    IssueStamps::stampIfFirstStored(connection, key, now);

    Insert(connection, "OUTVOICE_MASTER", headerColumns, header, date).run();
    Insert linkedDocument(connection, "OUTVOICE_SUB", linkedDocumentColumns, header, date);
    walk(linkedDocuments, [&] {
        if (!linkedDocuments.fieldByName(Column::masterBillId).asString().isEmpty())
            linkedDocument.run(&linkedDocuments);
    });
    Insert itemLine(connection, "OUTVOICE_ITEMSUB", itemLineColumns, header, date);
    StoredInvoice written = writtenHeader(header, date);
    walk(itemLines, [&] {
        if (itemLines.fieldByName(Column::itemAmt).asFloat() != 0) {
            itemLine.run(&itemLines);
            written.lines.append(writtenLine(itemLines));
        }
    });
    for (SaveParticipant *participant : request.participants)
        if (std::optional<Refusal> refusal = participant->finish(written))
            return {Outcome::PlatformRefused, std::nullopt, std::move(refusal)};
    transaction.commit();
    return {Outcome::Saved, {}, {}};
}

} // namespace InvoiceSave
