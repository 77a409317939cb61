#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Connection;

// An invoice as it is printed: the stored header, its item lines and linked sales documents.
struct InvoicePrint
{
    QString invoiceId, billFlag, invoiceDate, partyCode, partyTitle, businessNum, taxKind, note;
    double amount = 0, tax = 0, total = 0;
    bool voided = false;
    struct Line
    {
        QString itemId, itemName;
        double quantity = 0, price = 0, amount = 0, tax = 0;
    };
    QList<Line> lines;
    struct Document
    {
        QString flag, date, documentId;
        double total = 0;
    };
    QList<Document> documents;
};

namespace InvoiceReport {

// Every stored invoice of this number, one per voucher kind, in date order.
QList<InvoicePrint> load(Connection &connection, const QString &invoiceId);

// The printed form as rich text: one page an invoice; a page that says so when there is none.
QString html(const QList<InvoicePrint> &invoices, const QString &invoiceId);

} // namespace InvoiceReport
