#include "entry/TerminationSignals.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

// The signal plumbing alone, in this process: raise() runs the handler at once, the notifier
// answers from the event loop.
namespace {

volatile sig_atomic_t hostHandlerRan = 0;
volatile sig_atomic_t engineHandlerRan = 0;

extern "C" void hostHandler(int)
{
    hostHandlerRan = 1;
}

extern "C" void engineHandler(int)
{
    engineHandlerRan = 1;
}

void setHandler(int signalNumber, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
}

void (*currentHandler(int signalNumber))(int)
{
    struct sigaction action = {};
    sigaction(signalNumber, nullptr, &action);
    return action.sa_handler;
}

} // namespace

class TestTerminationSignals : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void signalReachesTheEventLoopAndHandlersComeBack_data();
    void signalReachesTheEventLoopAndHandlersComeBack();
};

void TestTerminationSignals::signalReachesTheEventLoopAndHandlersComeBack_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("term") << SIGTERM;
    QTest::newRow("int") << SIGINT;
}

void TestTerminationSignals::signalReachesTheEventLoopAndHandlersComeBack()
{
    QFETCH(int, signalNumber);
    setHandler(SIGTERM, &hostHandler);
    setHandler(SIGINT, &hostHandler);
    hostHandlerRan = 0;
    engineHandlerRan = 0;
    {
        TerminationSignals termination;
        QSignalSpy received(&termination, &TerminationSignals::received);
        raise(signalNumber);
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toInt(), signalNumber);
        QCOMPARE(hostHandlerRan, 0);

        // Someone else takes the signals (the engine at its first attach); caught again, they
        // come here and not to it.
        setHandler(signalNumber, &engineHandler);
        termination.catchSignals();
        raise(signalNumber);
        raise(signalNumber); // two before the loop runs: one notice is enough
        QTRY_COMPARE(received.size(), 2);
        QTest::qWait(50);
        QCOMPARE(received.size(), 2);
        QCOMPARE(engineHandlerRan, 0);
    }
    // Gone: the handlers found at the start are back, not the one put in place meanwhile.
    QVERIFY(currentHandler(SIGTERM) == &hostHandler);
    QVERIFY(currentHandler(SIGINT) == &hostHandler);
    raise(signalNumber);
    QCOMPARE(hostHandlerRan, 1);
    QCOMPARE(engineHandlerRan, 0);
    setHandler(SIGTERM, SIG_DFL);
    setHandler(SIGINT, SIG_DFL);
}

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_terminationsignals.moc"
