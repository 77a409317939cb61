#include "DemoDataCommandLine.h"

#include "DemoData.h"
#include "Schema.h"

#include "data/Connection.h"
#include "data/ConnectionSettings.h"
#include "data/Errors.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <optional>

namespace DemoData {
namespace {

bool isServerPath(const QString &database)
{
    // host:path and host/port:path reach a server; a local path starts with "/" or has no colon.
    return !database.startsWith(QLatin1Char('/')) && database.contains(QLatin1Char(':'));
}

} // namespace

int runCommandLine(int argc, char **argv)
{
    std::optional<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app.emplace(argc, argv);
    QTextStream err(stderr);
    QTextStream out(stdout);
    const QString program = QStringLiteral("corvane-demodata");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Creates the suite's database with its tables and deterministic demo data.\n"
                       "The password is read from the variable BRISCA_PASSWORD."));
    parser.addHelpOption();
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("Database file to create (or host:path)."),
                                      QStringLiteral("path"));
    const QCommandLineOption user(QStringLiteral("user"),
                                  QStringLiteral("User name (default SYSDBA)."),
                                  QStringLiteral("name"), QStringLiteral("SYSDBA"));
    const QCommandLineOption invoices(QStringLiteral("invoices"),
                                      QStringLiteral("Invoice headers."), QStringLiteral("n"));
    const QCommandLineOption customers(QStringLiteral("customers"), QStringLiteral("Customers."),
                                       QStringLiteral("n"));
    const QCommandLineOption suppliers(QStringLiteral("suppliers"), QStringLiteral("Suppliers."),
                                       QStringLiteral("n"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the generator."),
                                  QStringLiteral("n"));
    const QCommandLineOption today(QStringLiteral("today"),
                                   QStringLiteral("The day the data ends (default: today)."),
                                   QStringLiteral("yyyy-mm-dd"));
    const QCommandLineOption force(QStringLiteral("force"),
                                   QStringLiteral("Replace an existing database file."));
    parser.addOptions({database, user, invoices, customers, suppliers, seed, today, force});

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(arguments)) {
        err << program << ": " << parser.errorText() << Qt::endl;
        return 1;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out << parser.helpText();
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        err << program << ": unexpected argument " << parser.positionalArguments().first()
            << Qt::endl;
        return 1;
    }
    if (!parser.isSet(database) || parser.value(database).isEmpty()) {
        err << program << ": --database PATH is required" << Qt::endl;
        return 1;
    }

    Options options;
    auto count = [&](const QCommandLineOption &option, int &target) {
        if (!parser.isSet(option))
            return true;
        bool ok = false;
        const int n = parser.value(option).toInt(&ok);
        if (!ok || n < 0) {
            err << program << ": --" << option.names().first()
                << " needs a whole number >= 0, not \"" << parser.value(option) << "\"" << Qt::endl;
            return false;
        }
        target = n;
        return true;
    };
    if (!count(invoices, options.invoices) || !count(customers, options.customers) ||
        !count(suppliers, options.suppliers))
        return 1;
    if (parser.isSet(seed)) {
        bool ok = false;
        options.seed = parser.value(seed).toUInt(&ok);
        if (!ok) {
            err << program << ": --seed needs a whole number, not \"" << parser.value(seed) << "\""
                << Qt::endl;
            return 1;
        }
    }
    if (parser.isSet(today)) {
        options.today = QDate::fromString(parser.value(today), Qt::ISODate);
        if (!options.today.isValid()) {
            err << program << ": --today needs a date yyyy-mm-dd, not \"" << parser.value(today)
                << "\"" << Qt::endl;
            return 1;
        }
    }

    ConnectionSettings settings;
    settings.database = parser.value(database);
    settings.userName = parser.value(user);
    settings.password = qEnvironmentVariable("BRISCA_PASSWORD");
    const bool local = !isServerPath(settings.database);
    if (local && QFileInfo::exists(settings.database)) {
        if (!parser.isSet(force)) {
            err << program << ": " << settings.database
                << " already exists; use --force to replace it" << Qt::endl;
            return 1;
        }
        if (!QFile::remove(settings.database)) {
            err << program << ": cannot remove " << settings.database << Qt::endl;
            return 1;
        }
    }

    QElapsedTimer clock;
    clock.start();
    try {
        Schema::createDatabase(settings);
        Connection connection;
        connection.setSettings(settings);
        Schema::load(connection, Schema::defaultDdlPath());
        const Summary s = fill(connection, options);
        connection.close();
        out << program << ": " << settings.database << ": " << s.customers << " customers, "
            << s.suppliers << " suppliers, " << s.items << " items, " << s.taxItems
            << " tax items, " << s.invoices << " invoices with " << s.itemLines << " lines and "
            << s.linkedDocuments << " linked documents, " << s.sales << " sales, " << s.salesReturns
            << " returns, " << s.numberRanges << " number ranges in "
            << QString::number(clock.elapsed() / 1000.0, 'f', 1) << " s" << Qt::endl;
    } catch (const DataError &e) {
        err << program << ": " << e.text() << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace DemoData
