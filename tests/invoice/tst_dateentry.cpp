/*
 * Checks how the text of a masked date entry becomes a date and when that date is written to the
 * invoice header. The text runs from a QLineEdit with the mask through entryText() to the parser,
 * and storeDate() then writes the result through a DataSource. The last test counts the requests
 * for an automatic edit and the reactions of the date field, which shows the order storeDate()
 * keeps: parse first, then compare, then ask to edit, then write.
 */
#include "data/DataSource.h"
#include "data/Errors.h"
#include "data/RecordSet.h"
#include "invoice/model/DateEntry.h"

#include <QLineEdit>
#include <QTest>

// The header's date entry: what its masked text means as a date, and when leaving it stores.
class tst_DateEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesEntryText_data();
    void parsesEntryText();
    void notValidDateNamesTheText();
    void maskedLineEditGivesEntryText_data();
    void maskedLineEditGivesEntryText();
    void storesOnlyWhatChanged_data();
    void storesOnlyWhatChanged();
};

// A date needs three parts divided by slashes, a year of four digits, and a month and day of one
// or two. The result is written back with leading zeros, so "2024/3 /5 " and "2024/03/05" mean the
// same stored text.
void tst_DateEntry::parsesEntryText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored"); // empty: not a valid date
    QTest::newRow("fullDate") << QStringLiteral("2024/03/05") << QStringLiteral("2024/03/05");
    QTest::newRow("oneDigitPlacesTrailing")
        << QStringLiteral("2024/3 /5 ") << QStringLiteral("2024/03/05");
    QTest::newRow("oneDigitPlacesLeading")
        << QStringLiteral("2024/ 3/ 5") << QStringLiteral("2024/03/05");
    // Underscores in the unfilled places count as blanks.
    QTest::newRow("maskBlanks") << QStringLiteral("2024/3_/_5") << QStringLiteral("2024/03/05");
    QTest::newRow("leapDay") << QStringLiteral("2024/02/29") << QStringLiteral("2024/02/29");
    // 2000 is divisible by 400 and so is a leap year; 1900, further down, is divisible by 100 only
    // and is not.
    QTest::newRow("centuryLeapDay") << QStringLiteral("2000/2 /29") << QStringLiteral("2000/02/29");
    QTest::newRow("emptyEntry") << QStringLiteral("    /  /  ") << QString();
    QTest::newRow("emptyMonth") << QStringLiteral("2024/  /05") << QString();
    QTest::newRow("emptyDay") << QStringLiteral("2024/03/  ") << QString();
    QTest::newRow("month13") << QStringLiteral("2024/13/01") << QString();
    QTest::newRow("february30") << QStringLiteral("2006/02/30") << QString();
    QTest::newRow("noLeapYear") << QStringLiteral("2023/02/29") << QString();
    QTest::newRow("noCenturyLeap") << QStringLiteral("1900/02/29") << QString();
    // Blanks are accepted in the month and the day but not in the year, so 24 is not taken for a
    // year of its own.
    QTest::newRow("shortYear") << QStringLiteral("  24/03/05") << QString();
    // QDate has no year 0, so this cannot be a valid date even though its form is right.
    QTest::newRow("yearZero") << QStringLiteral("0000/01/01") << QString();
    QTest::newRow("dashes") << QStringLiteral("2024-03-05") << QString();
    QTest::newRow("fourParts") << QStringLiteral("2024/03/05/01") << QString();
}

void tst_DateEntry::parsesEntryText()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    const std::optional<QDate> date = DateEntry::parseEntryDate(text);
    // The date goes back through formatDate(), so this checks the stored form as well; an empty
    // text stands for no date.
    QCOMPARE(date ? DateEntry::formatDate(*date) : QString(), stored);
}

void tst_DateEntry::notValidDateNamesTheText()
{
    // The text is quoted exactly as it stands in the entry, blanks included, and not trimmed.
    QCOMPARE(DateEntry::notValidDateMessage(DateEntry::emptyEntryText),
             QStringLiteral("'    /  /  ' is not a valid date"));
    try {
        DateEntry::requireEntryDate(QStringLiteral("2024/13/01"));
        // Reached only if nothing was thrown; it ends the test as failed.
        QFAIL("a month 13 was taken");
    } catch (const DataError &e) {
        QCOMPARE(e.text(), QStringLiteral("'2024/13/01' is not a valid date"));
    }
}

// The Qt mask and entryText() together give the text of the original entry, blanks and all.
void tst_DateEntry::maskedLineEditGivesEntryText_data()
{
    QTest::addColumn<QString>("setText");
    QTest::addColumn<QString>("typed"); // '>' presses the Right key
    QTest::addColumn<QString>("entry");
    QTest::newRow("empty") << QString() << QString() << QStringLiteral("    /  /  ");
    QTest::newRow("storedDate") << QStringLiteral("2024/03/05") << QString()
                                << QStringLiteral("2024/03/05");
    // The four digits fill the year and the 3 goes into the first month place. Right passes over
    // the second one, so the 5 lands in the day and both unfilled places stay blank.
    QTest::newRow("oneDigitMonthAndDay")
        << QString() << QStringLiteral("20243>5") << QStringLiteral("2024/3 /5 ");
    QTest::newRow("yearOnly") << QString() << QStringLiteral("2024")
                              << QStringLiteral("2024/  /  ");
}

void tst_DateEntry::maskedLineEditGivesEntryText()
{
    QFETCH(QString, setText);
    QFETCH(QString, typed);
    QFETCH(QString, entry);
    QLineEdit edit;
    // The mask comes before the text, so that the text is fitted into it and an empty text still
    // shows the slashes.
    edit.setInputMask(DateEntry::entryInputMask);
    edit.setText(setText);
    // Setting the text leaves the cursor at its end, where the mask would take no more digits.
    // Typing has to start at the first place.
    edit.setCursorPosition(0);
    for (const QChar c : typed) {
        if (c == QLatin1Char('>'))
            QTest::keyClick(&edit, Qt::Key_Right);
        else
            QTest::keyClick(&edit, c.toLatin1());
    }
    // displayText() keeps the blank places of the mask, while text() would drop them and lose
    // which place was left empty.
    QCOMPARE(DateEntry::entryText(edit.displayText()), entry);
}

// A browsed header is put into edit only for a date that differs. One already being edited gets
// the date written even when it is the same, so the field's reaction runs again.
void tst_DateEntry::storesOnlyWhatChanged_data()
{
    QTest::addColumn<bool>("editing"); // the header is being edited, else only browsed
    QTest::addColumn<bool>("refuse");  // the automatic edit's check refuses
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("thrown"); // "", "abort", or the error's text
    QTest::addColumn<QString>("invoiceDate");
    QTest::addColumn<int>("checks");      // automatic edits asked for
    QTest::addColumn<int>("validations"); // the field's change reaction
    QTest::addColumn<bool>("editingAfter");
    const QString stored = QStringLiteral("2024/03/05");
    // The text differs from the stored one but the date is the same, so the dates are compared and
    // not the texts. No edit is asked for.
    QTest::newRow("browseSameDate")
        << false << false << QStringLiteral("2024/3 /5 ") << QString() << stored << 0 << 0 << false;
    QTest::newRow("browseChangedDate")
        << false << false << QStringLiteral("2024/4 /1 ") << QString()
        << QStringLiteral("2024/04/01") << 1 << 1 << true;
    // The refusal comes before the write: the check ran once, the field was never set, and the
    // header is still only browsed.
    QTest::newRow("browseRefused") << false << true << QStringLiteral("2024/04/01")
                                   << QStringLiteral("abort") << stored << 1 << 0 << false;
    QTest::newRow("editingSameDate")
        << true << false << QStringLiteral("2024/03/05") << QString() << stored << 0 << 1 << true;
    // No check is counted, so the text is parsed before an edit is asked for and a bad date cannot
    // leave the header in edit.
    QTest::newRow("browseInvalid")
        << false << false << QStringLiteral("2024/13/01")
        << QStringLiteral("'2024/13/01' is not a valid date") << stored << 0 << 0 << false;
    QTest::newRow("editingEmpty") << true << false << QStringLiteral("    /  /  ")
                                  << QStringLiteral("'    /  /  ' is not a valid date") << stored
                                  << 0 << 0 << true;
}

void tst_DateEntry::storesOnlyWhatChanged()
{
    QFETCH(bool, editing);
    QFETCH(bool, refuse);
    QFETCH(QString, entry);
    QFETCH(QString, thrown);
    QFETCH(QString, invoiceDate);
    QFETCH(int, checks);
    QFETCH(int, validations);
    QFETCH(bool, editingAfter);

    RecordSet header;
    header.setFieldDefs({FieldDef::text(QStringLiteral("INVOICE_DATE"), 10),
                         FieldDef::text(QStringLiteral("ACC_DATE"), 10)});
    header.createDataSet();
    header.append();
    header.fieldByName(QStringLiteral("INVOICE_DATE")).setAsString(QStringLiteral("2024/03/05"));
    // Differs from the invoice date on purpose. The reaction bound below copies the invoice date
    // here, so this value surviving shows that nothing was stored.
    header.fieldByName(QStringLiteral("ACC_DATE")).setAsString(QStringLiteral("2024/12/31"));
    header.post();
    if (editing)
        header.edit();

    int seenChecks = 0;
    int seenValidations = 0;
    DataSource source(&header);
    // Bound after the header is filled and posted, as is the field's reaction, so the setup does
    // not add to the counts. Throwing EAbort is how this handler refuses the edit.
    source.BeforeAutoEdit.add([&](DataSource &) {
        ++seenChecks;
        if (refuse)
            throw EAbort();
    });
    header.fieldByName(QStringLiteral("INVOICE_DATE")).OnValidate.add([&](Field &f) {
        ++seenValidations;
        // Copies the new date while the invoice date is being validated, so f.asString() has to
        // give the incoming value already at this point.
        f.dataSet().fieldByName(QStringLiteral("ACC_DATE")).setAsString(f.asString());
    });

    QString caught;
    try {
        // Returns the date it parsed, also when there was nothing to write.
        const QDate date = DateEntry::storeDate(source, entry);
        QCOMPARE(DateEntry::formatDate(date), invoiceDate);
    } catch (const EAbort &) {
        // Kept apart from DataError because an abort is a silent refusal: the row expects the bare
        // word and not a message.
        caught = QStringLiteral("abort");
    } catch (const DataError &e) {
        caught = e.text();
    }
    QCOMPARE(caught, thrown);
    QCOMPARE(header.fieldByName(QStringLiteral("INVOICE_DATE")).asString(), invoiceDate);
    QCOMPARE(seenChecks, checks);
    QCOMPARE(seenValidations, validations);
    // After a successful change the header must stay in edit: storeDate() does not post it, and a
    // refusal must not end an edit that was already open.
    const bool nowEditing = header.state() == DataSetState::Edit;
    QCOMPARE(nowEditing, editingAfter);
    // The account date follows every stored invoice date and nothing else.
    QCOMPARE(header.fieldByName(QStringLiteral("ACC_DATE")).asString(),
             validations ? invoiceDate : QStringLiteral("2024/12/31"));
}

// The mask test makes a QLineEdit, which needs a full application object with widgets.
QTEST_MAIN(tst_DateEntry)
#include "tst_dateentry.moc"
