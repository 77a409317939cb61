#include "support/InvoiceSets.h"

#include "data/Field.h"
#include "einvoice/outbox/OutboxParticipant.h"
#include "invoice/model/Records.h"
#include "invoice/store/ModuleState.h"

InvoiceSets::InvoiceSets(const QString &invoiceId, const QString &billFlag)
{
    header.setFieldDefs(Records::invoiceMaster());
    links.setFieldDefs(Records::invoiceSub());
    lines.setFieldDefs(Records::itemSub());
    for (RecordSet *set : {&header, &links, &lines})
        set->createDataSet();
    header.append();
    set(header, "INVOICE_ID", invoiceId);
    set(header, "BILL_FLAG", billFlag);
    set(header, "INVOICE_DATE", QStringLiteral("2024/03/05"));
    set(header, "INVOICE_AMT", 300.0);
    set(header, "CUST_ID", QStringLiteral("C1"));
    set(header, "DEL_FLAG", Records::inForce);
    set(header, "TAX_KIND", Records::taxExclusive);
    header.post();
}

void InvoiceSets::set(RecordSet &set, const char *field, const QVariant &value)
{
    set.fieldByName(QLatin1String(field)).setValue(value);
}

void InvoiceSets::addLink(const QString &documentId, const QString &flag)
{
    links.append();
    set(links, "MASTERBILLID", documentId);
    set(links, "FLAG", flag);
    set(links, "TOTAL_MONEY", 100.0);
    set(links, "INVOICE_ID", QStringLiteral("IGNORED")); // the header's number is written instead
    links.post();
}

void InvoiceSets::addLine(const QString &itemId, double amount)
{
    lines.append();
    set(lines, "INVOICE_ID", QStringLiteral("IGNORED"));
    set(lines, "ITEM_ID", itemId);
    set(lines, "ITEM_QTY", 1.0);
    set(lines, "ITEM_PRICE", amount);
    set(lines, "ITEM_AMT", amount);
    set(lines, "ITEM_TAX", amount * 0.05);
    set(lines, "ITEM_MONEY", amount * 1.05);
    set(lines, "TAX_KIND", QStringLiteral("9")); // the header's tax kind is written instead
    lines.post();
}

InvoiceSave::Outcome InvoiceSets::save(Connection &connection, std::optional<InvoiceKey> storedKey,
                                       const QString &dateBox,
                                       InvoiceSave::InvoicedDocument *invoiced)
{
    InvoiceSave::Request request{
        dateBox,
        storedKey,
        ModuleState::shared().eNumberLock.pendingRelease(headerKey(header)),
        {}};
    std::optional<OutboxParticipant> participant;
    if (outbox)
        request.participants << &participant.emplace(*outbox);
    const InvoiceSave::Result result = InvoiceSave::save(connection, header, links, lines, request);
    if (invoiced && result.invoiced)
        *invoiced = *result.invoiced;
    if (result.refusal)
        platformRefusal = result.refusal->text;
    return result.outcome;
}
