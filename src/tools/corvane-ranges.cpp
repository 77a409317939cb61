// The supervisor's tool for electronic invoice number ranges left held by a workstation that
// stopped in the middle of an invoice: lists the held ranges and frees one after a
// confirmation. It reads the named connection beside the host, as the module does.
//
//   corvane-ranges                      list the held ranges
//   corvane-ranges free EWORD INI_DATE  free one (asks first; --yes does not ask)
#include "data/Connection.h"
#include "data/Errors.h"
#include "invoice/store/ENumberRange.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

int usage()
{
    QTextStream(stderr) << "用法: corvane-ranges [free EWORD INI_DATE [--yes]]\n";
    return 2;
}

int list(Connection &connection)
{
    const QList<ENumberRange::Row> rows = ENumberRange::heldRows(connection);
    if (rows.isEmpty()) {
        out() << "沒有鎖定中的發票字軌.\n";
        return 0;
    }
    out() << "鎖定中的發票字軌 (EWORD INI_DATE END_DATE CURR_NUMER):\n";
    for (const ENumberRange::Row &row : rows)
        out() << row.key.eword << ' ' << row.key.iniDate << ' ' << row.endDate << ' '
              << row.currNumer << '\n';
    return 0;
}

int freeRange(Connection &connection, const ENumberRange::Key &key, bool confirmed)
{
    const QList<ENumberRange::Row> rows = ENumberRange::heldRows(connection);
    const auto held =
        std::find_if(rows.begin(), rows.end(), [&](const auto &row) { return row.key == key; });
    if (held == rows.end()) {
        QTextStream(stderr) << "字軌 " << key.eword << ' ' << key.iniDate << " 並未鎖定.\n";
        return 1;
    }
    if (!confirmed) {
        out() << "確定解除字軌 " << key.eword << ' ' << key.iniDate << " 的鎖定 (目前號碼 "
              << held->currNumer << ")? 請先確認沒有工作站正在登錄此字軌的發票. [y/N] "
              << Qt::flush;
        QTextStream in(stdin);
        const QString answer = in.readLine().trimmed();
        if (answer.compare(QLatin1String("y"), Qt::CaseInsensitive) != 0) {
            out() << "未解除.\n";
            return 1;
        }
    }
    if (!ENumberRange::giveBack(connection, key)) {
        QTextStream(stderr) << "字軌 " << key.eword << ' ' << key.iniDate << " 已不在鎖定中.\n";
        return 1;
    }
    out() << "已解除字軌 " << key.eword << ' ' << key.iniDate << " 的鎖定.\n";
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool confirmed = args.removeAll(QStringLiteral("--yes")) > 0;
    try {
        Connection connection;
        connection.open();
        if (args.isEmpty())
            return list(connection);
        if (args.size() == 3 && args[0] == QLatin1String("free"))
            return freeRange(connection, {args[1], args[2]}, confirmed);
        return usage();
    } catch (const DataError &error) {
        QTextStream(stderr) << "corvane-ranges: " << error.text() << '\n';
        return 1;
    }
}
