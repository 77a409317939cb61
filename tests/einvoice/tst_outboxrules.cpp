/*
 * Checks the outbox decisions as plain functions: a row names the messages an invoice already has
 * and what is done to it, and the decision that comes back is turned into one line of text and
 * compared. Short codes such as "s/p" are parsed into a Trail, and said() writes the Decision out,
 * so each table reads as situation, change, outcome. The save table goes through forSave and the
 * delete table through forDelete. No state is kept between rows.
 */
#include "einvoice/outbox/OutboxRules.h"

#include <QTest>

// What the outbox does for each thing the clerk does, row by row as the README's table says
// it, without a database: the messages an invoice has before the step are given, and the
// actions the rules return are compared.
namespace {

using namespace OutboxRules;

// "issue/cancel", each "-" none, "p" pending, "s" sent.
Trail trailOf(const QString &text)
{
    // Reads only the first and third characters, so the text needs at least three. "s/p" gives a
    // sent issue with a pending cancel; a character other than p or s counts as none.
    const auto state = [](QChar c) {
        return c == u'p' ? State::Pending : c == u's' ? State::Sent : State::None;
    };
    return {state(text.at(0)), state(text.at(2))};
}

QString said(const Decision &decision)
{
    // A conflict returns at once, so a refused row shows only the refusal and not any actions the
    // decision may carry.
    switch (decision.conflict) {
    case Conflict::IssueSentChanged:
        return QStringLiteral("refused: issue sent");
    case Conflict::CancelSent:
        return QStringLiteral("refused: cancel sent");
    case Conflict::NumberCancelled:
        return QStringLiteral("refused: number cancelled");
    case Conflict::None:
        break;
    }
    // Actions are written in the order the decision lists them, so the comparison covers their
    // order as well. A decision with no actions and nothing left to send gives an empty text,
    // which the tables use for "nothing to do".
    QStringList actions;
    for (Action action : decision.actions) {
        switch (action) {
        case Action::WithdrawOld:
            actions << QStringLiteral("withdraw old");
            break;
        case Action::WithdrawCancel:
            actions << QStringLiteral("withdraw cancel");
            break;
        case Action::RecordIssue:
            actions << QStringLiteral("record issue");
            break;
        case Action::RecordCancel:
            actions << QStringLiteral("record cancel ") + reasonText(decision.reason);
            break;
        }
    }
    // Comes last and is not an action: it shows that an issue is still to be sent after the step.
    // Thus voiding "p/-" gives "limits apply" and voiding "s/-" does not.
    if (decision.issueToSend)
        actions << QStringLiteral("limits apply");
    return actions.join(QStringLiteral(", "));
}

} // namespace

class TestOutboxRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void save_data();
    void save();
    void remove_data();
    void remove();
};

void TestOutboxRules::save_data()
{
    // before: the stored invoice's messages, "new" for a header not stored, "paper" for a
    // stored paper invoice; change: what the save does to it.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first save of an electronic invoice") << "new"
                                                         << ""
                                                         << "record issue, limits apply";
    QTest::newRow("first save, voided at once")
        << "new"
        << "voided"
        << "record issue, record cancel 發票作廢, limits apply";
    QTest::newRow("edit before the issue is sent") << "p/-"
                                                   << "content"
                                                   << "limits apply";
    QTest::newRow("void before the issue is sent") << "p/-"
                                                   << "voided"
                                                   << "record cancel 發票作廢, limits apply";
    QTest::newRow("void after the issue is sent") << "s/-"
                                                  << "voided"
                                                  << "record cancel 發票作廢";
    QTest::newRow("void again: the cancel is recorded") << "s/p"
                                                        << "voided"
                                                        << "";
    // An empty change means the invoice is in force afterwards with the same key and content.
    // Against "s/p" that is a restore and withdraws the cancel; against "s/-" the same change is a
    // mere edit of the note and does nothing.
    QTest::newRow("restore before the cancel is sent") << "s/p"
                                                       << ""
                                                       << "withdraw cancel";
    QTest::newRow("restore after the cancel is sent") << "s/s"
                                                      << ""
                                                      << "refused: cancel sent";
    QTest::newRow("content of a sent invoice") << "s/-"
                                               << "content"
                                               << "refused: issue sent";
    QTest::newRow("note of a sent invoice") << "s/-"
                                            << ""
                                            << "";
    QTest::newRow("renumbered before the issue is sent")
        << "p/-"
        << "renumber"
        << "withdraw old, record issue, limits apply";
    QTest::newRow("renumbered after the issue is sent") << "s/-"
                                                        << "renumber"
                                                        << "refused: issue sent";
    // Here the obstacle lies with the number and not with the invoice: nothing is stored before
    // the save, but the number already has a sent issue and a pending cancel.
    QTest::newRow("a number sent and then deleted, stored anew") << "new"
                                                                 << "sent number"
                                                                 << "refused: number cancelled";
    // An electronic invoice without an issue message gets no cancel either, since there would be
    // nothing to cancel.
    QTest::newRow("stored before the upload was set up, voided") << "-/-"
                                                                 << "voided"
                                                                 << "";
    // The old invoice has no messages to withdraw, so only the new issue is recorded, unlike the
    // renumbered electronic invoice above.
    QTest::newRow("paper invoice made electronic") << "paper"
                                                   << "renumber"
                                                   << "record issue, limits apply";
    QTest::newRow("electronic invoice made paper before sending") << "p/-"
                                                                  << "paper"
                                                                  << "withdraw old";
}

void TestOutboxRules::save()
{
    QFETCH(QString, before);
    QFETCH(QString, change);
    QFETCH(QString, expected);
    const bool stored = before != QLatin1String("new");
    // "paper" must not reach trailOf: its first and third letters are both p, so it would be read
    // as a pending issue with a pending cancel. For "new" the value built here goes unused,
    // because forSave gets a null pointer instead.
    const Before was{before != QLatin1String("paper"),
                     stored && before != QLatin1String("paper") ? trailOf(before) : Trail{}};
    After after;
    after.electronic = change != QLatin1String("paper");
    after.voided = change == QLatin1String("voided");
    // Turning the invoice into a paper one counts as a change of key, just as renumbering does,
    // and an invoice that was not stored has no key to keep.
    after.sameKey =
        stored && change != QLatin1String("renumber") && change != QLatin1String("paper");
    // Only "content" touches what the platform was told. Voiding leaves this true, which is why
    // "s/-" can be voided but its content cannot be changed.
    after.samePlatform = change != QLatin1String("content");
    // Other rows leave the trail at the new key as After sets it up by default.
    if (change == QLatin1String("sent number"))
        after.trailAtNewKey = trailOf(QStringLiteral("s/p"));
    QCOMPARE(said(forSave(stored ? &was : nullptr, after)), expected);
}

void TestOutboxRules::remove_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("expected");
    QTest::newRow("before the issue is sent") << "p/-"
                                              << "withdraw old";
    // One "withdraw old" covers both pending messages, the issue and its cancel.
    QTest::newRow("voided, before anything is sent") << "p/p"
                                                     << "withdraw old";
    QTest::newRow("after the issue is sent") << "s/-"
                                             << "record cancel 發票刪除";
    // The recorded cancel is enough, whether it came from a void or not, so the delete adds
    // nothing.
    QTest::newRow("after a cancel was recorded") << "s/p"
                                                 << "";
    QTest::newRow("stored before the upload was set up") << "-/-"
                                                         << "";
}

void TestOutboxRules::remove()
{
    QFETCH(QString, before);
    QFETCH(QString, expected);
    // The leading true marks the deleted invoice as electronic, as in Before above; paper invoices
    // are not part of this table.
    QCOMPARE(said(forDelete({true, trailOf(before)})), expected);
}

QTEST_GUILESS_MAIN(TestOutboxRules)
#include "tst_outboxrules.moc"
