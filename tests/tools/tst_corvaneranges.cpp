/*
 * Runs the range tool as a separate process against a database set up by the fixture, and judges
 * it by exit code, printed text and the rows left in EINVOICE_WORD. One range in state E and one
 * in state B are inserted, then the tool lists, is told no, is told yes, and is given a range and
 * a command it must turn down. The runs share one database, so their order matters.
 */
#include "support/HostFolderFixture.h"

#include <QProcess>
#include <QTest>

// The supervisor's tool, run as a supervisor would run it beside the host.
namespace {

struct Run
{
    int exitCode;
    QString output;
};

// The answer is written and the channel closed before the wait, so a tool that asks for
// confirmation reads it and then meets end of input. Both output streams are joined, so checks
// need not know which one carried a text.
Run runTool(const QStringList &arguments, const QByteArray &answer = QByteArray())
{
    QProcess tool;
    tool.start(QStringLiteral(CORVANE_RANGES_TOOL), arguments);
    tool.write(answer);
    tool.closeWriteChannel();
    tool.waitForFinished();
    return {tool.exitCode(),
            QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError())};
}

// The dates are fixed, so a range is named below by its word and 2024/03/01.
QString range(const QString &eword, const QString &state)
{
    return QStringLiteral(
               "insert into EINVOICE_WORD (MCH_NO, EWORD, CURR_NUMER, STATE, INI_DATE, END_DATE) values "
               "('ZZZZ', '%1', '00000042', '%2', '2024/03/01', '2024/04/30')")
        .arg(eword, state);
}

} // namespace

class TestCorvaneRanges : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listsAndFreesAfterConfirmation();
};

void TestCorvaneRanges::listsAndFreesAfterConfirmation()
{
    HostFolderFixture host;
    host.database().exec({range(QStringLiteral("AB"), QStringLiteral("E")),
                          range(QStringLiteral("CD"), QStringLiteral("B"))});
    auto states = [&] {
        return host.database().rows(
            QStringLiteral("select EWORD, STATE, CURR_NUMER from EINVOICE_WORD order by 1"));
    };

    const Run list = runTool({});
    QCOMPARE(list.exitCode, 0);
    QVERIFY2(list.output.contains(QLatin1String("AB 2024/03/01 2024/04/30 00000042")),
             qPrintable(list.output));
    QVERIFY(!list.output.contains(QLatin1String("CD ")));

    QCOMPARE(
        runTool({QStringLiteral("free"), QStringLiteral("AB"), QStringLiteral("2024/03/01")}, "n\n")
            .exitCode,
        1);
    QCOMPARE(states(),
             (QStringList{QStringLiteral("AB|E|00000042"), QStringLiteral("CD|B|00000042")}));
    QCOMPARE(
        runTool({QStringLiteral("free"), QStringLiteral("AB"), QStringLiteral("2024/03/01")}, "y\n")
            .exitCode,
        0);
    QCOMPARE(states(),
             (QStringList{QStringLiteral("AB|B|00000042"), QStringLiteral("CD|B|00000042")}));
    // A range that is not held is left alone, and said so.
    QCOMPARE(runTool({QStringLiteral("free"), QStringLiteral("CD"), QStringLiteral("2024/03/01"),
                      QStringLiteral("--yes")})
                 .exitCode,
             1);
    QCOMPARE(runTool({QStringLiteral("bogus")}).exitCode, 2);
}

QTEST_GUILESS_MAIN(TestCorvaneRanges)
#include "tst_corvaneranges.moc"
