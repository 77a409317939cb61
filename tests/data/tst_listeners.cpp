#include "data/Errors.h"
#include "data/Listeners.h"

#include <QTest>

#include <map>

// Listeners a, b and c are added in that order; each logs its name, then does what the row
// gives it: "veto" throws EAbort, "remove:X" removes X, "add:d" adds a listener d that only
// logs, "again" calls the list once more from inside (once). Two calls are made; a veto ends a
// call and is caught by the test.
class TestListeners : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void calls_data()
    {
        QTest::addColumn<QStringList>("actions"); // of a, b and c
        QTest::addColumn<QString>("firstCall");
        QTest::addColumn<QString>("secondCall");

        QTest::newRow("inOrderAdded") << QStringList{"", "", ""} << "a b c"
                                      << "a b c";
        QTest::newRow("vetoStopsTheRest") << QStringList{"", "veto", ""} << "a b veto"
                                          << "a b veto";
        QTest::newRow("vetoByTheFirst") << QStringList{"veto", "", ""} << "a veto"
                                        << "a veto";
        QTest::newRow("removesItself") << QStringList{"", "remove:b", ""} << "a b c"
                                       << "a c";
        QTest::newRow("removesOneNotYetCalled") << QStringList{"remove:c", "", ""} << "a b"
                                                << "a b";
        QTest::newRow("removesOneAlreadyCalled") << QStringList{"", "", "remove:a"} << "a b c"
                                                 << "b c";
        QTest::newRow("addedRunsFromTheNextCall") << QStringList{"add:d", "", ""} << "a b c"
                                                  << "a b c d";
        QTest::newRow("removalInsideANestedCall")
            << QStringList{"again", "remove:b", ""} << "a a b c c"
            << "a c";
    }

    void calls()
    {
        QFETCH(QStringList, actions);
        QFETCH(QString, firstCall);
        QFETCH(QString, secondCall);

        Listeners<QStringList &> list;
        std::map<QString, Listeners<QStringList &>::Id> ids;
        bool calledAgain = false;
        const QStringList names{"a", "b", "c"};
        for (int i = 0; i < names.size(); ++i) {
            const QString name = names[i];
            const QString action = actions[i];
            ids[name] = list.add([&, name, action](QStringList &log) {
                log << name;
                if (action == "veto") {
                    log << "veto";
                    throw EAbort();
                }
                if (action.startsWith("remove:"))
                    list.remove(ids[action.mid(7)]);
                if (action == "add:d")
                    ids["d"] = list.add([](QStringList &log) { log << "d"; });
                if (action == "again" && !std::exchange(calledAgain, true))
                    list(log);
            });
        }

        for (const QString &expected : {firstCall, secondCall}) {
            QStringList log;
            try {
                list(log);
            } catch (const EAbort &) {
            }
            QCOMPARE(log.join(' '), expected);
        }
    }

    void removedByIdAndScope()
    {
        Listeners<int> list;
        QVERIFY(!list);
        int sum = 0;
        const auto first = list.add([&](int v) { sum += v; });
        {
            const ScopedListener tenfold(list, [&](int v) { sum += 10 * v; });
            list(1);
            QCOMPARE(sum, 11);
        }
        list(1);
        QCOMPARE(sum, 12);
        list.remove(first);
        list.remove(first); // a second removal is ignored
        QVERIFY(list.empty());
        list(1);
        QCOMPARE(sum, 12);
    }
};

QTEST_GUILESS_MAIN(TestListeners)
#include "tst_listeners.moc"
