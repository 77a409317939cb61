#include "invoice/store/IssueStamps.h"

#include "data/Catalogue.h"
#include "data/Connection.h"
#include "data/LogCategories.h"
#include "data/Statement.h"
#include "invoice/model/Records.h"

#include <QRandomGenerator>

namespace IssueStamps {

namespace {

// Asked once per connection; the first answer that the table is missing is logged.
bool haveTable(Connection &connection)
{
    return hasTable(connection, Table, [](bool present) {
        if (!present)
            qCWarning(lcInvoice, "the books have no table EINVOICE_ISSUE: electronic invoices are "
                                 "stored without a random code and print no proof");
    });
}

} // namespace

QString drawRandomCode()
{
    // A draw in the top, incomplete run of 10000 would favour the low codes: it is drawn again.
    constexpr quint32 Codes = 10000;
    constexpr quint32 Limit = quint32(0x100000000ULL / Codes * Codes);
    quint32 draw = 0;
    do
        draw = QRandomGenerator::system()->generate();
    while (draw >= Limit);
    return QStringLiteral("%1").arg(draw % Codes, 4, 10, QLatin1Char('0'));
}

bool stampIfFirstStored(Connection &connection, const InvoiceKey &key, const QDateTime &issuedAt)
{
    if (!Records::isElectronicKind(key.billFlag) || !haveTable(connection))
        return false;
    Statement insert(connection);
    insert.add(QStringLiteral(
        "insert into EINVOICE_ISSUE (INVOICE_ID, BILL_FLAG, RANDOM_CODE, ISSUED_AT)"));
    insert.add(QStringLiteral("select :INVOICE_ID, :BILL_FLAG, :RANDOM_CODE, :ISSUED_AT"));
    insert.add(QStringLiteral("from RDB$DATABASE where not exists (select 1 from EINVOICE_ISSUE"));
    insert.add(QStringLiteral("  where INVOICE_ID = :STAMPED_ID and BILL_FLAG = :STAMPED_FLAG)"));
    insert.setParam(QStringLiteral("INVOICE_ID"), key.invoiceId);
    insert.setParam(QStringLiteral("BILL_FLAG"), key.billFlag);
    insert.setParam(QStringLiteral("RANDOM_CODE"), drawRandomCode());
    insert.setParam(QStringLiteral("ISSUED_AT"), issuedAt);
    insert.setParam(QStringLiteral("STAMPED_ID"), key.invoiceId);
    insert.setParam(QStringLiteral("STAMPED_FLAG"), key.billFlag);
    return insert.execute() > 0;
}

StampLookup stampOf(Connection &connection, const InvoiceKey &key)
{
    if (!haveTable(connection))
        return {std::nullopt,
                Refusal{QStringLiteral(
                    "帳冊沒有 EINVOICE_ISSUE 資料表，沒有電子發票的隨機碼，無法列印電子發票證明聯"
                    "（建立資料表的 SQL 見 README）")}};
    Statement query(connection);
    query.add(QStringLiteral("select RANDOM_CODE, ISSUED_AT from EINVOICE_ISSUE"));
    query.add(QStringLiteral("where INVOICE_ID = :INVOICE_ID and BILL_FLAG = :BILL_FLAG"));
    query.setParam(QStringLiteral("INVOICE_ID"), key.invoiceId);
    query.setParam(QStringLiteral("BILL_FLAG"), key.billFlag);
    query.open();
    if (!query.next())
        return {std::nullopt,
                Refusal{QStringLiteral(
                            "發票 %1 沒有開立時的隨機碼（在 EINVOICE_ISSUE 資料表建立之前存檔），"
                            "無法列印電子發票證明聯")
                            .arg(key.invoiceId)}};
    IssueStamp stamp{query.value(0).toString(), query.value(1).toDateTime()};
    query.close();
    return {stamp, std::nullopt};
}

} // namespace IssueStamps
