/*
 * Turns a stored invoice or an outbox row into the XML bytes of an issue or cancel message, and
 * maps messages to file names and back. Each writer first asks its matching problem function and
 * returns an empty array on a refusal, so a caller that wants the reason has to call the problem
 * function itself. The issue takes its amounts from PlatformLimits::issueFigures() at the
 * message's rate; the cancel reads nothing but the row and the seller. Both write through the
 * local Document, which emits elements in the order of the calls, so the order of the statements
 * is the order in the file.
 */
#include "einvoice/mig/MigMessages.h"

#include "einvoice/ProofComposer.h"
#include "einvoice/mig/PlatformLimits.h"
#include "invoice/model/Validation.h"

#include <QDate>
#include <QRegularExpression>
#include <QXmlStreamWriter>

namespace MigMessages {

namespace {

// The elements of one message, every one in the message's namespace, which its root declares
// as the default.
class Document
{
public:
    Document(const QString &code, const QString &root)
        : m_namespace(namespaceOf(code)), m_xml(&m_bytes)
    {
        m_xml.setAutoFormatting(true);
        m_xml.writeStartDocument();
        // Declared before any element is open, the namespace attaches to the next one started, the
        // root. Later elements name the same namespace and so are written without a prefix.
        m_xml.writeDefaultNamespace(m_namespace);
        m_xml.writeStartElement(m_namespace, root);
    }
    void open(const QString &name) { m_xml.writeStartElement(m_namespace, name); }
    void close() { m_xml.writeEndElement(); }
    void text(const QString &name, const QString &value)
    {
        m_xml.writeTextElement(m_namespace, name, value);
    }
    void number(const QString &name, double value)
    {
        text(name, ProofComposer::plainNumber(value));
    }
    // Call it last: anything written afterwards would land behind the closed root.
    QByteArray finished()
    {
        m_xml.writeEndDocument(); // closes the root
        return m_bytes;
    }

private:
    QString m_namespace;
    // Must stay declared before m_xml, which is constructed with a pointer to it and destroyed
    // before it.
    QByteArray m_bytes;
    QXmlStreamWriter m_xml;
};

// 'YYYY/MM/DD' as the header keeps it, to yyyyMMdd.
QString migDate(const QString &stored)
{
    // "2026/03/05" becomes "20260305". Text of another form parses to an invalid date and yields
    // an empty string, which is why both problem functions test the date before anything is
    // written.
    return QDate::fromString(stored, QStringLiteral("yyyy/MM/dd"))
        .toString(QStringLiteral("yyyyMMdd"));
}

// Writes the clock time the value holds, without converting its zone, and drops fractions of a
// second: 09:05:07.900 gives "09:05:07".
QString migTime(const QDateTime &at)
{
    return at.time().toString(QStringLiteral("HH:mm:ss"));
}

// Words the issue's refusal for whichever seller value fails first. The cancel does not use it,
// since it carries no seller name or address.
std::optional<Refusal> sellerProblem(const SellerSettings &seller)
{
    const std::optional<PlatformLimits::SellerValue> beyond = PlatformLimits::sellerBeyond(seller);
    if (!beyond)
        return std::nullopt;
    switch (*beyond) {
    case PlatformLimits::SellerValue::BusinessNumber:
        return Refusal{QStringLiteral("賣方統一編號 %1 不正確 (Seller Identifier)")
                           .arg(seller.businessNumber)};
    case PlatformLimits::SellerValue::Name:
        return Refusal{
            QStringLiteral("賣方名稱須為 1 至 %1 字 (Seller Name)").arg(PlatformLimits::NameChars)};
    case PlatformLimits::SellerValue::Address:
        return Refusal{QStringLiteral("賣方地址最多 %1 字 (Seller Address)")
                           .arg(PlatformLimits::AddressChars)};
    }
    // Not reached for the three enumerators. With no default label in the switch, a compiler can
    // warn when a new one is left out.
    return std::nullopt;
}

// An empty address leaves its element out altogether instead of writing an empty one.
void writeSeller(Document &m, const SellerSettings &seller)
{
    m.open(QStringLiteral("Seller"));
    m.text(QStringLiteral("Identifier"), seller.businessNumber);
    m.text(QStringLiteral("Name"), seller.name);
    if (!seller.address.isEmpty())
        m.text(QStringLiteral("Address"), seller.address);
    m.close();
}

} // namespace

QString namespaceOf(const QString &code)
{
    return QStringLiteral("urn:GEINV:eInvoiceMessage:%1:4.1").arg(code);
}

std::optional<Refusal> issueProblem(const StoredInvoice &invoice, const IssueStamp &stamp,
                                    const SellerSettings &seller,
                                    const EInvoiceOutbox::Message &message)
{
    // This has to run first: it refuses an invoice without a tax kind, the one case in which
    // issueFigures() gives none, so the dereference below has a value. It checks prices at rate 0,
    // hence the second pass. An exclusive price of 9.6E12 with quantity 0.5 passes here, but for a
    // consumer at rate 0.05 it becomes 1.008E13 and is refused below.
    if (std::optional<Refusal> limit = PlatformLimits::firstViolation(invoice))
        return limit;
    // Unit prices converted to the buyer's basis are checked once more at the message's rate.
    if (std::optional<Refusal> figures = PlatformLimits::figuresViolation(
            *PlatformLimits::issueFigures(invoice, message.taxRate)))
        return figures;
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    // The code is kept as text, so leading zeros count and survive: "0042" is accepted, "42" is
    // not.
    if (!fourDigits.match(stamp.randomCode).hasMatch() || !stamp.issuedAt.isValid())
        return Refusal{QStringLiteral("發票 %1 的隨機碼或開立時間有誤 (RandomNumber, InvoiceTime)")
                           .arg(invoice.invoiceId)};
    return sellerProblem(seller);
}

QByteArray issue(const StoredInvoice &invoice, const IssueStamp &stamp,
                 const SellerSettings &seller, const EInvoiceOutbox::Message &message)
{
    if (issueProblem(invoice, stamp, seller, message))
        return {};
    // The same call with the same arguments as in issueProblem(), so the figures written are the
    // ones that were checked.
    const PlatformLimits::IssueFigures figures =
        *PlatformLimits::issueFigures(invoice, message.taxRate);

    // The constructor opens the root and finished() closes it; each open() in between needs its
    // own close().
    Document m(EInvoiceOutbox::IssueKind, QStringLiteral("Invoice"));
    m.open(QStringLiteral("Main"));
    m.text(QStringLiteral("InvoiceNumber"), invoice.invoiceId);
    m.text(QStringLiteral("InvoiceDate"), migDate(invoice.invoiceDate));
    m.text(QStringLiteral("InvoiceTime"), migTime(stamp.issuedAt));
    writeSeller(m, seller);
    m.open(QStringLiteral("Buyer"));
    m.text(QStringLiteral("Identifier"), PlatformLimits::buyerIdentifier(invoice.businessNum));
    m.text(QStringLiteral("Name"), PlatformLimits::buyerName(invoice));
    m.close();
    m.text(QStringLiteral("InvoiceType"), QStringLiteral("07"));
    m.text(QStringLiteral("DonateMark"), QStringLiteral("0"));
    m.text(QStringLiteral("PrintMark"), QStringLiteral("Y"));
    m.text(QStringLiteral("RandomNumber"), stamp.randomCode);
    m.close();

    m.open(QStringLiteral("Details"));
    for (qsizetype i = 0; i < figures.items.size(); ++i) {
        const PlatformLimits::IssueItem &item = figures.items[i];
        m.open(QStringLiteral("ProductItem"));
        m.text(QStringLiteral("Description"), item.description);
        m.number(QStringLiteral("Quantity"), item.quantity);
        m.number(QStringLiteral("UnitPrice"), item.unitPrice);
        // The tax type belongs to the invoice as a whole and is repeated on each line.
        m.text(QStringLiteral("TaxType"), figures.taxType);
        m.number(QStringLiteral("Amount"), item.amount);
        // issueFigures() appends one item per stored line in order, so the position gives the
        // sequence number, starting at 1.
        m.text(QStringLiteral("SequenceNumber"), QString::number(i + 1));
        m.close();
    }
    m.close();

    m.open(QStringLiteral("Amount"));
    // At most one of the sales amounts is not 0: a taxable invoice fills SalesAmount, an exempt
    // one FreeTaxSalesAmount. issueFigures() never sets the zero-rate amount, so it is written as
    // 0.
    m.number(QStringLiteral("SalesAmount"), figures.salesAmount);
    m.number(QStringLiteral("FreeTaxSalesAmount"), figures.freeTaxSalesAmount);
    m.number(QStringLiteral("ZeroTaxSalesAmount"), figures.zeroTaxSalesAmount);
    m.text(QStringLiteral("TaxType"), figures.taxType);
    m.number(QStringLiteral("TaxRate"), figures.taxRate);
    m.number(QStringLiteral("TaxAmount"), figures.taxAmount);
    m.number(QStringLiteral("TotalAmount"), figures.totalAmount);
    m.close();
    return m.finished();
}

// Checks only what the row itself holds, in the order the sentences should surface, and stops at
// the first problem.
std::optional<Refusal> cancelProblem(const EInvoiceOutbox::Message &message,
                                     const SellerSettings &seller)
{
    const QString &number = message.key.invoiceId;
    if (!PlatformLimits::isInvoiceNumber(number))
        return Refusal{QStringLiteral("作廢的發票號碼 %1 不是兩個大寫英文字母加八位數字 "
                                      "(CancelInvoiceNumber)")
                           .arg(number)};
    if (!IsValidDate(message.invoiceDate))
        return Refusal{QStringLiteral("作廢的發票 %1 日期 %2 不正確 (InvoiceDate)")
                           .arg(number, message.invoiceDate)};
    // The consumer test comes first because a blank number or eight zeros is accepted here without
    // being a valid business number.
    if (!PlatformLimits::isConsumer(message.buyerId) && !IsValidBusinessNum(message.buyerId))
        return Refusal{QStringLiteral("作廢的發票 %1 買方統一編號 %2 不正確 (BuyerId)")
                           .arg(number, message.buyerId)};
    if (!message.recordedAt.isValid())
        return Refusal{
            QStringLiteral("作廢的發票 %1 沒有作廢時間 (CancelDate, CancelTime)").arg(number)};
    // The inner sentence already begins with the field's name, so only the invoice number is put
    // before it.
    if (std::optional<Refusal> reason = PlatformLimits::cancelReasonViolation(message.cancelReason))
        return Refusal{QStringLiteral("發票 %1 的").arg(number) + reason->text};
    // A cancel names the seller by its business number alone.
    if (PlatformLimits::sellerBeyond(seller) == PlatformLimits::SellerValue::BusinessNumber)
        return Refusal{
            QStringLiteral("賣方統一編號 %1 不正確 (SellerId)").arg(seller.businessNumber)};
    // sellerBeyond() tests the business number before the name and address, so a bad number is
    // never hidden behind another fault. A seller whose name or address alone is out of bounds
    // still passes for a cancel.
    return std::nullopt;
}

QByteArray cancel(const EInvoiceOutbox::Message &message, const SellerSettings &seller)
{
    if (cancelProblem(message, seller))
        return {};
    // The guideline puts the cancel's elements directly under its root.
    Document m(EInvoiceOutbox::CancelKind, QStringLiteral("CancelInvoice"));
    m.text(QStringLiteral("CancelInvoiceNumber"), message.key.invoiceId);
    m.text(QStringLiteral("InvoiceDate"), migDate(message.invoiceDate));
    m.text(QStringLiteral("BuyerId"), PlatformLimits::buyerIdentifier(message.buyerId));
    m.text(QStringLiteral("SellerId"), seller.businessNumber);
    // Date and time both come from recordedAt, so they describe the same moment.
    m.text(QStringLiteral("CancelDate"),
           message.recordedAt.date().toString(QStringLiteral("yyyyMMdd")));
    m.text(QStringLiteral("CancelTime"), migTime(message.recordedAt));
    // Trimmed just as cancelReasonViolation() measures it, so the text written is the text that
    // was counted.
    m.text(QStringLiteral("CancelReason"), message.cancelReason.trimmed());
    return m.finished();
}

QString fileName(const EInvoiceOutbox::Message &message)
{
    // Only letters and digits: a number out of form is never sent, but its name must still not
    // reach outside the folder.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9]"));
    // Copies, because replace() edits a string in place and the message is const.
    QString kind = message.kind, number = message.key.invoiceId;
    const QString safe = QStringLiteral("_");
    // The id is padded with zeros to at least 12 digits: 123 becomes 000000000123. messageIdOf()
    // reads exactly 12, so the two agree for ids up to 999999999999.
    return QStringLiteral("%1-%2-%3.xml")
        .arg(kind.replace(unsafe, safe), number.replace(unsafe, safe))
        .arg(message.id, 12, 10, QLatin1Char('0'));
}

std::optional<qint64> messageIdOf(const QString &fileName)
{
    // The number part admits the underscore that fileName() puts in place of other characters.
    // Anything around the pattern, such as another extension, makes the name foreign and yields
    // none.
    static const QRegularExpression named(
        QStringLiteral("^[A-Za-z0-9]+-[A-Za-z0-9_]+-([0-9]{12})\\.xml$"));
    const QRegularExpressionMatch match = named.match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    // Twelve digits always fit a qint64, so the conversion needs no check.
    return match.captured(1).toLongLong();
}

} // namespace MigMessages
