/*
 * Runs ConnectionSettings::loadFrom on small ini files written to a scratch folder, then checks
 * either the settings it returns or the text of the DataError it throws. Each data row supplies
 * the file's bytes, its permission bits, a value for BRISCA_PASSWORD and the outcome; a non-empty
 * error column means that a refusal is expected.
 */
#include "data/ConnectionSettings.h"
#include "data/Errors.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

class TestConnectionSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsNamedSection_data();
    void readsNamedSection();
};

void TestConnectionSettings::readsNamedSection_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("mode"); // octal file mode
    QTest::addColumn<QByteArray>("envPassword");
    QTest::addColumn<QString>("error"); // part of the refusal, or empty
    QTest::addColumn<QString>("password");

    const QByteArray full =
        "[Brisca]\nDatabase=/srv/suite.fdb\nUser_Name=CLERK\nPassword=s3cret\n"
        "SQLDialect=3\nServerCharSet=UTF8\nWaitOnLocks=True\nIsolation=ReadCommitted\n";
    // Leaves out dialect, isolation and lock waiting, so the rows that load it successfully also
    // pin the defaults: 3, ReadCommitted and true.
    const QByteArray noPassword = "[Brisca]\nDatabase=/srv/suite.fdb\nUser_Name=CLERK\n";
    QTest::newRow("ownerOnly") << full << 0600 << QByteArray() << QString()
                               << QStringLiteral("s3cret");
    QTest::newRow("passwordReadableByOthers")
        << full << 0644 << QByteArray() << QStringLiteral("chmod 600") << QString();
    // 0640 adds only the group's read bit to 0600, and that alone has to cause a refusal.
    QTest::newRow("passwordReadableByGroup")
        << full << 0640 << QByteArray() << QStringLiteral("chmod 600") << QString();
    // With no password in the file, 0644 is accepted: the permission rule depends on the content
    // as well as the mode.
    QTest::newRow("noPasswordMayBeShared")
        << noPassword << 0644 << QByteArray() << QString() << QString();
    QTest::newRow("passwordFromEnvironment")
        << noPassword << 0644 << QByteArray("fromenv") << QString() << QStringLiteral("fromenv");
    QTest::newRow("otherSectionOnly") << QByteArray("[Other]\nDatabase=x\n") << 0600 << QByteArray()
                                      << QStringLiteral("[Brisca]") << QString();
    QTest::newRow("noDatabase") << QByteArray("[Brisca]\nUser_Name=CLERK\n") << 0600 << QByteArray()
                                << QStringLiteral("Database") << QString();
    QTest::newRow("badIsolation") << (noPassword + "Isolation=Dirty\n") << 0600 << QByteArray()
                                  << QStringLiteral("Isolation") << QString();
    QTest::newRow("badDialect") << (noPassword + "SQLDialect=x\n") << 0600 << QByteArray()
                                << QStringLiteral("SQLDialect") << QString();
}

void TestConnectionSettings::readsNamedSection()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, mode);
    QFETCH(QByteArray, envPassword);
    QFETCH(QString, error);
    QFETCH(QString, password);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("connections.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ini);
    file.close();
    // The umask can strip bits from a newly created file, so chmod sets exactly the mode the row
    // asks for.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    qputenv("BRISCA_PASSWORD", envPassword);
    QString caught;
    ConnectionSettings settings;
    try {
        settings = ConnectionSettings::loadFrom(path, QStringLiteral("Brisca"));
    } catch (const DataError &e) {
        caught = e.text();
    }
    // Has to come before the checks: a failing QVERIFY returns at once and would leave the
    // variable set for the next row.
    qunsetenv("BRISCA_PASSWORD");
    if (!error.isEmpty()) {
        // If loadFrom throws nothing, caught is still empty and this check fails.
        QVERIFY2(caught.contains(error), qPrintable(caught));
        QVERIFY2(!caught.contains(QStringLiteral("s3cret")),
                 "the refusal must not show the password");
        return;
    }
    // Comparing the text itself puts the message of an unexpected refusal into the test output.
    QCOMPARE(caught, QString());
    QCOMPARE(settings.database, QStringLiteral("/srv/suite.fdb"));
    QCOMPARE(settings.userName, QStringLiteral("CLERK"));
    QCOMPARE(settings.password, password);
    QCOMPARE(settings.dialect, 3);
    QCOMPARE(settings.isolation, Isolation::ReadCommitted);
    QVERIFY(settings.waitOnLocks);
}

QTEST_GUILESS_MAIN(TestConnectionSettings)
#include "tst_connectionsettings.moc"
