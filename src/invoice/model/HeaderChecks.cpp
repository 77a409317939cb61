#include "invoice/model/HeaderChecks.h"

#include "data/Field.h"
#include "data/RecordSet.h"
#include "data/Statement.h"
#include "invoice/model/Validation.h"
#include "util/CToolBox.h"

namespace HeaderChecks {

namespace {

// The first row of a party table whose name column is set, as title and business number.
std::optional<Party> namedParty(Connection &connection, const QString &sql, const QString &code)
{
    Statement query(connection);
    query.setSql(sql);
    query.setParam(QStringLiteral("CODE"), code);
    query.open();
    if (!query.next() || query.isNull(0))
        return std::nullopt;
    Party party{query.value(2).toString(), query.value(1).toString()};
    query.close();
    return party;
}

} // namespace

bool isRegistered(Connection &connection, const QString &invoiceId, const QString &billFlag)
{
    Statement query(connection);
    query.setSql(QStringLiteral("select INVOICE_ID from OUTVOICE_MASTER where INVOICE_ID = "
                                ":INVOICE_ID and BILL_FLAG = :BILL_FLAG"));
    query.setParam(QStringLiteral("INVOICE_ID"), invoiceId);
    query.setParam(QStringLiteral("BILL_FLAG"), billFlag);
    query.open();
    const bool found = query.next();
    query.close();
    return found;
}

std::optional<Party> findParty(Connection &connection, const QString &code)
{
    if (auto customer = namedParty(
            connection,
            QStringLiteral(
                "select CUST_NAME, BUSINESS_NUM, INVO_HEAD from CUSTOMER where CUST_ID = :CODE"),
            code))
        return customer;
    return namedParty(connection,
                      QStringLiteral("select PROVIDER_NAME, BUSINESS_NUM, INVO_HEAD from PROVIDER "
                                     "where PROVIDER_ID = :CODE"),
                      code);
}

bool acceptableBusinessNum(const QString &value)
{
    return value.trimmed().isEmpty() || IsValidBusinessNum(value);
}

std::optional<Refusal> prepareForPost(RecordSet &header, RecordSet &lines,
                                      const PostContext &context)
{
    auto field = [&](const char *name) -> Field & {
        return header.fieldByName(QString::fromLatin1(name));
    };
    if (lines.isEmpty())
        return Refusal{QStringLiteral("項目沒有資料..!")};
    // The account date follows the invoice date as it is typed; one the clerk typed stays
    // when it is a date at all.
    if (!IsValidDate(field("ACC_DATE").asString()))
        field("ACC_DATE").setAsString(field("INVOICE_DATE").asString());
    if (!IsValidDate(field("INVOICE_DATE").asString()))
        return Refusal{QStringLiteral("發票日期格式錯誤..!")};
    // Settled above, the account date fails only with the invoice date; kept as the last guard.
    if (!IsValidDate(field("ACC_DATE").asString()))
        return Refusal{QStringLiteral("帳款日期格式錯誤..!")};
    field("CHG_DATE").setAsString(context.today);
    {
        // The grid catches up once, on the last line or on the one that refused its post.
        const ControlsDisabled quiet(lines);
        for (lines.first(); !lines.eof(); lines.next()) {
            lines.edit();
            lines.post();
        }
    }
    field("CMONEY").setAsString(CToolBox::MoneyToChinese(field("INVOICE_MONEY").asFloat()));
    return context.numberRefusal ? context.numberRefusal() : std::nullopt;
}

} // namespace HeaderChecks
