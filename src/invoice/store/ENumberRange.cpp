#include "invoice/store/ENumberRange.h"

#include "data/Statement.h"

namespace ENumberRange {

std::optional<Row> readRow(Connection &connection, const QString &date)
{
    Statement query(connection);
    query.add(QStringLiteral("select EWORD, CURR_NUMER, STATE from EINVOICE_WORD"));
    query.add(QStringLiteral(
        "where MCH_NO = 'ZZZZ' and INI_DATE <= :THE_DATE and END_DATE >= :THE_DATE"));
    query.setParam(QStringLiteral("THE_DATE"), date);
    query.open();
    if (!query.next())
        return std::nullopt;
    Row row{query.value(0).toString(), query.value(1).toString(), query.value(2).toString()};
    query.close();
    return row;
}

} // namespace ENumberRange
