#include "report/InvoiceReport.h"

#include "data/Statement.h"
#include "util/CToolBox.h"

#include <QLocale>

namespace InvoiceReport {

namespace {

QString text(const Statement &query, const char *column)
{
    return query.value(QString::fromLatin1(column)).toString();
}

double number(const Statement &query, const char *column)
{
    return query.value(QString::fromLatin1(column)).toDouble();
}

// Opens the rows of one of the invoice's detail tables.
void openDetails(Statement &query, const char *columns, const char *table,
                 const InvoicePrint &invoice)
{
    query.setSql(QStringLiteral(
                     "select %1 from %2 where INVOICE_ID = :INVOICE_ID and BILL_FLAG = :BILL_FLAG")
                     .arg(QLatin1String(columns), QLatin1String(table)));
    query.setParam(QStringLiteral("INVOICE_ID"), invoice.invoiceId);
    query.setParam(QStringLiteral("BILL_FLAG"), invoice.billFlag);
    query.open();
}

void loadDetails(Connection &connection, InvoicePrint &invoice)
{
    Statement lines(connection);
    openDetails(lines, "ITEM_ID, ITEM_NAME, ITEM_QTY, ITEM_PRICE, ITEM_AMT, ITEM_TAX",
                "OUTVOICE_ITEMSUB", invoice);
    while (lines.next())
        invoice.lines.append({text(lines, "ITEM_ID"), text(lines, "ITEM_NAME"),
                              number(lines, "ITEM_QTY"), number(lines, "ITEM_PRICE"),
                              number(lines, "ITEM_AMT"), number(lines, "ITEM_TAX")});

    Statement documents(connection);
    openDetails(documents, "FLAG, BILL_DATE, MASTERBILLID, TOTAL_MONEY", "OUTVOICE_SUB", invoice);
    while (documents.next())
        invoice.documents.append({text(documents, "FLAG"), text(documents, "BILL_DATE"),
                                  text(documents, "MASTERBILLID"),
                                  number(documents, "TOTAL_MONEY")});
}

QString taxKindName(const QString &code)
{
    if (code == QLatin1String("0"))
        return QStringLiteral("外加");
    if (code == QLatin1String("1"))
        return QStringLiteral("內含");
    if (code == QLatin1String("2"))
        return QStringLiteral("免稅");
    return code;
}

QString money(double value)
{
    return QLocale(QLocale::Chinese, QLocale::Taiwan).toString(value, 'f', 0);
}

QString figure(double value)
{
    return QString::number(value, 'g', 15);
}

QString cell(const QString &value, const char *align = "left")
{
    return QStringLiteral("<td align=\"%1\">%2</td>")
        .arg(QLatin1String(align), value.toHtmlEscaped());
}

QString page(const InvoicePrint &invoice)
{
    QString html;
    if (invoice.voided)
        html += QStringLiteral(
            "<p align=\"center\"><span style=\"font-size:28pt; color:#c00000;\">作廢</span></p>");
    html += QStringLiteral("<h2 align=\"center\">銷項發票</h2>");
    html += QStringLiteral("<table width=\"100%\" cellpadding=\"3\">");
    html +=
        QStringLiteral("<tr><td>發票號碼: %1</td><td>發票類別: %2</td><td>發票日期: %3</td></tr>")
            .arg(invoice.invoiceId.toHtmlEscaped(), invoice.billFlag.toHtmlEscaped(),
                 invoice.invoiceDate.toHtmlEscaped());
    html += QStringLiteral("<tr><td>客戶代號: %1</td><td>抬頭: %2</td><td>統一編號: %3</td></tr>")
                .arg(invoice.partyCode.toHtmlEscaped(), invoice.partyTitle.toHtmlEscaped(),
                     invoice.businessNum.toHtmlEscaped());
    html += QStringLiteral("<tr><td colspan=\"3\">稅別: %1</td></tr></table>")
                .arg(taxKindName(invoice.taxKind).toHtmlEscaped());

    html += QStringLiteral(
        "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\">"
        "<tr><th>項目代號</th><th>項目名稱</th><th>數量</th><th>單價</th><th>金額</th><th>稅額</th></tr>");
    for (const InvoicePrint::Line &line : invoice.lines)
        html += QStringLiteral("<tr>") + cell(line.itemId) + cell(line.itemName) +
                cell(figure(line.quantity), "right") + cell(figure(line.price), "right") +
                cell(money(line.amount), "right") + cell(money(line.tax), "right") +
                QStringLiteral("</tr>");
    html += QStringLiteral("</table>");

    html += QStringLiteral("<table width=\"100%\" cellpadding=\"3\">");
    html +=
        QStringLiteral("<tr><td align=\"right\">發票金額: %1</td></tr>").arg(money(invoice.amount));
    html +=
        QStringLiteral("<tr><td align=\"right\">發票稅額: %1</td></tr>").arg(money(invoice.tax));
    html +=
        QStringLiteral("<tr><td align=\"right\">發票總額: %1</td></tr>").arg(money(invoice.total));
    html += QStringLiteral("<tr><td align=\"right\">總計新台幣: %1 元整</td></tr></table>")
                .arg(CToolBox::MoneyToChinese(invoice.total).toHtmlEscaped());

    if (!invoice.documents.isEmpty()) {
        html += QStringLiteral(
            "<p>交易單據</p><table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\">"
            "<tr><th>單別</th><th>交易日期</th><th>單據編號</th><th>交易金額</th></tr>");
        for (const InvoicePrint::Document &document : invoice.documents)
            html += QStringLiteral("<tr>") + cell(document.flag) + cell(document.date) +
                    cell(document.documentId) + cell(money(document.total), "right") +
                    QStringLiteral("</tr>");
        html += QStringLiteral("</table>");
    }
    if (!invoice.note.isEmpty())
        html += QStringLiteral("<p>備註: %1</p>").arg(invoice.note.toHtmlEscaped());
    return html;
}

} // namespace

QList<InvoicePrint> load(Connection &connection, const QString &invoiceId)
{
    QList<InvoicePrint> invoices;
    Statement headers(connection);
    headers.setSql(QStringLiteral(
        "select * from OUTVOICE_MASTER where INVOICE_ID = :INVOICE_ID order by INVOICE_DATE, BILL_FLAG"));
    headers.setParam(QStringLiteral("INVOICE_ID"), invoiceId);
    headers.open();
    while (headers.next()) {
        InvoicePrint invoice;
        invoice.invoiceId = text(headers, "INVOICE_ID");
        invoice.billFlag = text(headers, "BILL_FLAG");
        invoice.invoiceDate = text(headers, "INVOICE_DATE");
        invoice.partyCode = text(headers, "CUST_ID");
        invoice.partyTitle = text(headers, "CUST_NAME");
        invoice.businessNum = text(headers, "BUSINESS_NUM");
        invoice.taxKind = text(headers, "TAX_KIND");
        invoice.note = text(headers, "NOTE");
        invoice.amount = number(headers, "INVOICE_AMT");
        invoice.tax = number(headers, "INVOICE_TAX");
        invoice.total = number(headers, "INVOICE_MONEY");
        invoice.voided = text(headers, "DEL_FLAG") == QLatin1String("Y");
        invoices.append(invoice);
    }
    for (InvoicePrint &invoice : invoices)
        loadDetails(connection, invoice);
    return invoices;
}

QString html(const QList<InvoicePrint> &invoices, const QString &invoiceId)
{
    if (invoices.isEmpty())
        return QStringLiteral(
                   "<h2 align=\"center\">銷項發票</h2><p align=\"center\">查無發票: %1</p>")
            .arg(invoiceId.toHtmlEscaped());
    QStringList pages;
    for (const InvoicePrint &invoice : invoices)
        pages << page(invoice);
    // One invoice a page.
    return pages.join(QStringLiteral("<p style=\"page-break-before: always;\"></p>"));
}

} // namespace InvoiceReport
