#include <QTest>

class TestHeaderChecks : public QObject
{
    Q_OBJECT
};

QTEST_MAIN(TestHeaderChecks)
#include "tst_headerchecks.moc"
