#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

// The rows a test starts its books with, as statements for TestDatabase::exec: an invoice's
// header, lines and linked documents, the parties, any other table's row.
namespace TestBooks {

// Column names and values; a null value (or a null string) is stored as null.
using Columns = QList<std::pair<QString, QVariant>>;

// A value as SQL: text quoted, numbers as they are.
QString literal(const QVariant &value);
QString insert(const QString &table, const Columns &columns);

// Rows of the invoice `invoiceId` of the kind `billFlag`, with the further columns given.
QString header(const QString &invoiceId, const QString &billFlag, const Columns &columns = {});
QString line(const QString &invoiceId, const QString &billFlag, const Columns &columns = {});
QString link(const QString &invoiceId, const QString &billFlag, const Columns &columns = {});

// A customer or a supplier with its name, invoice title and business number.
QString customer(const QString &id, const QString &name, const QString &title,
                 const QString &businessNum);
QString supplier(const QString &id, const QString &name, const QString &title,
                 const QString &businessNum);

} // namespace TestBooks
