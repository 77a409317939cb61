#pragma once

#include "data/RecordSet.h"
#include "einvoice/outbox/EInvoiceOutbox.h"
#include "invoice/model/Records.h"
#include "invoice/store/InvoiceSave.h"

#include <QString>
#include <optional>

class Connection;

// The three record sets of one invoice, in memory, filled as the invoice window leaves them
// when the header is posted: a header dated 2024/03/05 for customer C1, then whatever links
// and lines a test adds.
struct InvoiceSets
{
    RecordSet header{QStringLiteral("CDS_InvoiceMaster")};
    RecordSet links{QStringLiteral("CDS_InvoiceSub")};
    RecordSet lines{QStringLiteral("CDS_ItemSub")};

    // Set when the save keeps the messages for the tax platform, as with an upload folder.
    std::optional<EInvoiceOutbox::Terms> outbox;
    // Why the outbox refused the last save.
    QString platformRefusal;

    explicit InvoiceSets(const QString &invoiceId,
                         const QString &billFlag = QStringLiteral("3,三聯式"));

    static void set(RecordSet &set, const char *field, const QVariant &value);
    // A sale unless told otherwise; an empty kind as in a row typed by hand.
    void addLink(const QString &documentId, const QString &flag = Records::saleFlag);
    void addLine(const QString &itemId, double amount);

    // Saves on `connection`, releasing the range this module holds, as the window's post does.
    InvoiceSave::Outcome save(Connection &connection,
                              std::optional<InvoiceKey> storedKey = std::nullopt,
                              const QString &dateBox = QStringLiteral("2024/3/5"),
                              InvoiceSave::InvoicedDocument *invoiced = nullptr);
};
