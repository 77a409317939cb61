#include "support/TestBooks.h"

#include <QStringList>

namespace TestBooks {

QString literal(const QVariant &value)
{
    if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isNull()))
        return QStringLiteral("null");
    if (value.typeId() != QMetaType::QString)
        return value.toString();
    QString text = value.toString();
    text.replace(u'\'', QStringLiteral("''"));
    return u'\'' + text + u'\'';
}

QString insert(const QString &table, const Columns &columns)
{
    QStringList names, values;
    for (const auto &[name, value] : columns) {
        names << name;
        values << literal(value);
    }
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(table, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

namespace {

QString invoiceRow(const QString &table, const QString &invoiceId, const QString &billFlag,
                   const Columns &columns)
{
    return insert(table, Columns{{QStringLiteral("INVOICE_ID"), invoiceId},
                                 {QStringLiteral("BILL_FLAG"), billFlag}} +
                             columns);
}

} // namespace

QString header(const QString &invoiceId, const QString &billFlag, const Columns &columns)
{
    return invoiceRow(QStringLiteral("OUTVOICE_MASTER"), invoiceId, billFlag, columns);
}

QString line(const QString &invoiceId, const QString &billFlag, const Columns &columns)
{
    return invoiceRow(QStringLiteral("OUTVOICE_ITEMSUB"), invoiceId, billFlag, columns);
}

QString link(const QString &invoiceId, const QString &billFlag, const Columns &columns)
{
    return invoiceRow(QStringLiteral("OUTVOICE_SUB"), invoiceId, billFlag, columns);
}

QString customer(const QString &id, const QString &name, const QString &title,
                 const QString &businessNum)
{
    return insert(QStringLiteral("CUSTOMER"), {{QStringLiteral("CUST_ID"), id},
                                               {QStringLiteral("CUST_NAME"), name},
                                               {QStringLiteral("INVO_HEAD"), title},
                                               {QStringLiteral("BUSINESS_NUM"), businessNum}});
}

QString supplier(const QString &id, const QString &name, const QString &title,
                 const QString &businessNum)
{
    return insert(QStringLiteral("PROVIDER"), {{QStringLiteral("PROVIDER_ID"), id},
                                               {QStringLiteral("PROVIDER_NAME"), name},
                                               {QStringLiteral("INVO_HEAD"), title},
                                               {QStringLiteral("BUSINESS_NUM"), businessNum}});
}

} // namespace TestBooks
