/*
 * Drives the bound combo box, radio group and edit through real mouse, key and clipboard events,
 * and checks both what they show and what reaches the record set. Data runs both ways: a store
 * into a field must show in its control, and input in a control must first start the automatic
 * edit, which may be refused, and then store. Most tests share a fixture with one stored record, a
 * count of the edit checks and a list of the messages shown. The byte limit of the edit has its
 * own small set of fields.
 */
#include "data/DataSource.h"
#include "data/Errors.h"
#include "data/Field.h"
#include "data/RecordSet.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBEdit.h"
#include "widgets/DBRadioGroup.h"
#include "widgets/MessageBoxes.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

static const QString BillFlag = QStringLiteral("BILL_FLAG");
static const QString TaxKind = QStringLiteral("TAX_KIND");

// The whole item is the stored value, not its code alone. The longest items take ten Big5 bytes,
// two for the code and comma and eight for four characters, which is just the width given to
// BILL_FLAG below.
static const QStringList kinds{
    QStringLiteral("1,電子折讓"), QStringLiteral("2,二聯式"),   QStringLiteral("3,三聯式"),
    QStringLiteral("4,二聯折讓"), QStringLiteral("5,三聯折讓"), QStringLiteral("6,電子式"),
    QStringLiteral("7,簡二聯"),   QStringLiteral("8,電子三聯"),
};

// One stored header, browsed, with a combo box and a radio group bound to it in a shown window,
// and an edit to move the focus to. The automatic edit's check counts and may refuse.
struct BoundHeader
{
    // Members are destroyed in reverse order, so the window and the controls it owns go before the
    // source and the set they are bound to. Keep the window declared after both.
    RecordSet set;
    DataSource source;
    QWidget window;
    DBComboBox *combo;
    DBRadioGroup *radio;
    QLineEdit *elsewhere;
    int checks = 0;
    bool refuse = false;
    QStringList errors;

    BoundHeader(const QString &billFlag, const QString &taxKind)
    {
        set.setFieldDefs({FieldDef::text(BillFlag, 10), FieldDef::text(TaxKind, 1)});
        set.createDataSet();
        // The record is posted before anything is bound, so each test starts from a set that is
        // not being edited.
        set.append();
        set.fieldByName(BillFlag).setAsString(billFlag);
        set.fieldByName(TaxKind).setAsString(taxKind);
        set.post();
        source.setDataSet(&set);
        // The count goes up before the refusal, so a refused check is counted as well.
        source.BeforeAutoEdit.add([this](DataSource &) {
            ++checks;
            if (refuse)
                throw EAbort();
        });
        // Stands in for the message boxes: the text is noted and Ok is returned, so a test can
        // show that no message came up.
        MessageBoxes::setResponder([this](const MessageBoxes::Request &request) {
            errors << request.text;
            return MessageBoxes::Answer::Ok;
        });

        auto *layout = new QVBoxLayout(&window);
        combo = new DBComboBox(&window);
        combo->addItems(kinds);
        combo->setDataBinding(&source, BillFlag);
        radio = new DBRadioGroup(QStringLiteral("稅別"), &window);
        radio->setChoices({QStringLiteral("外加"), QStringLiteral("內含"), QStringLiteral("免稅")},
                          {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
        radio->setDataBinding(&source, TaxKind);
        elsewhere = new QLineEdit(&window);
        layout->addWidget(combo);
        layout->addWidget(radio);
        layout->addWidget(elsewhere);
        window.show();
    }
    // The responder holds a pointer to this object and is registered globally, so it has to be
    // taken out before the object goes.
    ~BoundHeader() { MessageBoxes::setResponder({}); }

    QString value(const QString &name) const { return set.fieldByName(name).asString(); }
    bool editing() const { return set.state() == DataSetState::Edit; }

    // Focus can be gained only in an active window, so the window is activated and waited for
    // first. False means that the keys of the test would not arrive as intended.
    bool focus(QWidget *widget)
    {
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        widget->setFocus();
        return widget->hasFocus();
    }

    // Picks an item from the combo box's drop-down list with the mouse.
    void pick(int index)
    {
        combo->showPopup();
        QAbstractItemView *view = combo->view();
        // The list receives its mouse events in the viewport, and the item's rectangle is in
        // viewport coordinates, so both belong together.
        const QRect item = view->visualRect(view->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    }

    void clickChoice(int index)
    {
        QRadioButton *button = radio->button(index);
        // Clicks near the left edge, on the round mark. The middle of a wide button may lie beyond
        // its label, where a click does not count.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
};

class tst_BoundControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void comboShowsStoredText_data();
    void comboShowsStoredText();
    void comboPickStoresWholeItem();
    void comboTypedTextStored_data();
    void comboTypedTextStored();
    void refusedTypedTextStopsThePost();
    void radioMarksStoredValue_data();
    void radioMarksStoredValue();
    void radioClickStoresValue();
    void refusedAutoEditRestores_data();
    void refusedAutoEditRestores();
    void editTakesNoMoreThanItsField_data();
    void editTakesNoMoreThanItsField();
};

void tst_BoundControls::comboShowsStoredText_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("index");
    QTest::newRow("item") << QStringLiteral("3,三聯式") << 2;
    QTest::newRow("noItem") << QStringLiteral("9,其他") << -1;
    // A bare code that was stored is shown as it is and selects no item, unlike a typed code,
    // which the box completes.
    QTest::newRow("codeOnly") << QStringLiteral("6") << -1;
    QTest::newRow("empty") << QString() << -1;
}

void tst_BoundControls::comboShowsStoredText()
{
    QFETCH(QString, stored);
    QFETCH(int, index);
    BoundHeader h(QStringLiteral("1,電子折讓"), QStringLiteral("0"));
    // Shown on every data change: here a store of the field while editing.
    h.set.edit();
    h.set.fieldByName(BillFlag).setAsString(stored);
    QCOMPARE(h.combo->currentText(), stored);
    QCOMPARE(h.combo->currentIndex(), index);
    // Showing a text that is not in the list must not add it to the list.
    QCOMPARE(h.combo->count(), kinds.size());
}

void tst_BoundControls::comboPickStoresWholeItem()
{
    BoundHeader h(QStringLiteral("3,三聯式"), QStringLiteral("0"));
    h.pick(2); // the kind it has: nothing to edit
    QVERIFY(!h.editing());
    QCOMPARE(h.checks, 0);
    // The first pick of another kind asks the check once, starts the edit and stores the item
    // without the focus having to leave the box.
    h.pick(5);
    QCOMPARE(h.value(BillFlag), QStringLiteral("6,電子式"));
    QCOMPARE(h.combo->currentText(), QStringLiteral("6,電子式"));
    QVERIFY(h.editing());
    QCOMPARE(h.checks, 1);
    // The next pick stores at once as well, with no second check.
    QTest::keyClick(h.combo, Qt::Key_Down);
    QCOMPARE(h.value(BillFlag), QStringLiteral("7,簡二聯"));
    QCOMPARE(h.checks, 1);
    QCOMPARE(h.errors, QStringList());
}

void tst_BoundControls::comboTypedTextStored_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byLeaving"); // else by the post
    QTest::addColumn<QString>("stored");
    QTest::newRow("leaving") << QStringLiteral("9,new") << true << QStringLiteral("9,new");
    QTest::newRow("post") << QStringLiteral("9,new") << false << QStringLiteral("9,new");
    // The box completes a typed code to its item: what it shows is what is stored.
    QTest::newRow("completedOnLeaving")
        << QStringLiteral("6") << true << QStringLiteral("6,電子式");
    QTest::newRow("completedOnPost") << QStringLiteral("6") << false << QStringLiteral("6,電子式");
}

void tst_BoundControls::comboTypedTextStored()
{
    QFETCH(QString, typed);
    QFETCH(bool, byLeaving);
    QFETCH(QString, stored);
    BoundHeader h(QStringLiteral("3,三聯式"), QStringLiteral("0"));
    QVERIFY(h.focus(h.combo));
    h.combo->lineEdit()->selectAll();
    QTest::keyClicks(h.combo, typed);
    // The first key starts the edit. The check has run once by now, although up to five characters
    // were typed.
    QVERIFY(h.editing());
    QCOMPARE(h.checks, 1);
    QCOMPARE(h.value(BillFlag), QStringLiteral("3,三聯式")); // typing alone stores nothing
    if (byLeaving) {
        QTest::keyClick(h.combo, Qt::Key_Return); // the window moves on with Enter
        QVERIFY(h.focus(h.elsewhere));
    } else {
        // The focus is still in the box here, so the post itself has to fetch the typed text
        // before it writes the record.
        h.set.post();
        QVERIFY(!h.editing());
    }
    QCOMPARE(h.value(BillFlag), stored);
    QCOMPARE(h.combo->currentText(), stored);
    QCOMPARE(h.combo->count(), kinds.size()); // the typed text joins no list
}

// The post stores what a control holds typed first, and a field that refuses it stops the post
// with its error; a control that is gone has nothing to store.
void tst_BoundControls::refusedTypedTextStopsThePost()
{
    BoundHeader h(QStringLiteral("3,三聯式"), QStringLiteral("0"));
    // The refusal comes from the field, not from the automatic edit, so typing goes through and
    // the error is raised when the text is stored.
    h.set.fieldByName(BillFlag).OnValidate.add([](Field &f) {
        if (f.asString() == QLatin1String("9,bad"))
            throw DataError(QStringLiteral("refused"));
    });
    QVERIFY(h.focus(h.combo));
    h.combo->lineEdit()->selectAll();
    QTest::keyClicks(h.combo, QStringLiteral("9,bad"));
    // The error must reach the caller of the post, and the set must stay in its edit so that the
    // user can go on.
    QVERIFY_THROWS_EXCEPTION(DataError, h.set.post());
    QVERIFY(h.editing());
    QCOMPARE(h.combo->currentText(), QStringLiteral("9,bad")); // kept for correcting

    // The refused text goes with the box. If the post still asked for it, the same validation
    // would fail again; instead it succeeds and the field keeps its old value.
    delete h.combo;
    h.set.post();
    QVERIFY(!h.editing());
    QCOMPARE(h.value(BillFlag), QStringLiteral("3,三聯式"));
}

void tst_BoundControls::radioMarksStoredValue_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("index");
    QTest::newRow("exclusive") << QStringLiteral("0") << 0;
    QTest::newRow("exempt") << QStringLiteral("2") << 2;
    QTest::newRow("empty") << QString() << -1;
    QTest::newRow("unknown") << QStringLiteral("9") << -1;
}

void tst_BoundControls::radioMarksStoredValue()
{
    QFETCH(QString, stored);
    QFETCH(int, index);
    // Starting from a marked choice, so that "none" has to take a mark away.
    BoundHeader h(QStringLiteral("3,三聯式"), QStringLiteral("1"));
    QCOMPARE(h.radio->selectedIndex(), 1);
    h.set.edit();
    h.set.fieldByName(TaxKind).setAsString(stored);
    QCOMPARE(h.radio->selectedIndex(), index);
    // Looks at the buttons themselves as well, so that a second mark left behind would be noticed.
    for (int i = 0; i < h.radio->count(); ++i)
        QCOMPARE(h.radio->button(i)->isChecked(), i == index);
}

void tst_BoundControls::radioClickStoresValue()
{
    // The tax kind starts empty, so no choice is marked and the first click is a real change.
    BoundHeader h(QStringLiteral("3,三聯式"), QString());
    QStringList storedWhenClicked;
    // Notes the field's value at the moment of the signal. The entry "1:1" shows that the value
    // was already stored when the signal came, and a single entry shows that the second click sent
    // none.
    connect(h.radio, &DBRadioGroup::clicked, h.radio, [&](int index) {
        storedWhenClicked << QStringLiteral("%1:%2").arg(index).arg(h.value(TaxKind));
    });
    h.clickChoice(1);
    QCOMPARE(h.value(TaxKind), QStringLiteral("1"));
    QCOMPARE(h.radio->selectedIndex(), 1);
    QVERIFY(h.editing());
    QCOMPARE(h.checks, 1);
    // A click on the marked choice changes nothing and reports nothing.
    h.clickChoice(1);
    QCOMPARE(storedWhenClicked, QStringList{QStringLiteral("1:1")});
}

void tst_BoundControls::refusedAutoEditRestores_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("comboPick") << QStringLiteral("pick");
    QTest::newRow("comboKey") << QStringLiteral("key");
    QTest::newRow("comboArrow") << QStringLiteral("arrow");
    QTest::newRow("radioClick") << QStringLiteral("click");
}

void tst_BoundControls::refusedAutoEditRestores()
{
    QFETCH(QString, how);
    // The stored text is no item of the list, so restoring the box means bringing back both the
    // text and the index -1. Selecting an item again would not do.
    BoundHeader h(QStringLiteral("9,其他"), QStringLiteral("0"));
    h.refuse = true;
    QSignalSpy reported(h.radio, &DBRadioGroup::clicked);
    if (how == QLatin1String("pick")) {
        h.pick(0);
    } else if (how == QLatin1String("key")) {
        QVERIFY(h.focus(h.combo));
        QTest::keyClick(h.combo, 'x');
        // Leaving the box after a refused key must neither store the text nor ask the check a
        // second time; the count below is still one.
        QVERIFY(h.focus(h.elsewhere));
    } else if (how == QLatin1String("arrow")) {
        // Down would pick an item at once, without the list being opened and without a typed text.
        QTest::keyClick(h.combo, Qt::Key_Down);
    } else {
        h.clickChoice(2);
    }
    QCOMPARE(h.checks, 1);
    QVERIFY(!h.editing());
    QCOMPARE(h.value(BillFlag), QStringLiteral("9,其他"));
    QCOMPARE(h.value(TaxKind), QStringLiteral("0"));
    QCOMPARE(h.combo->currentText(), QStringLiteral("9,其他"));
    QCOMPARE(h.combo->currentIndex(), -1);
    QCOMPARE(h.radio->selectedIndex(), 0);
    // The group reports a click after it has stored a value, so a refused one stays silent.
    QCOMPARE(reported.count(), 0);
    QCOMPARE(h.errors, QStringList()); // the silent abort
}

void tst_BoundControls::editTakesNoMoreThanItsField_data()
{
    QTest::addColumn<QString>("field"); // BUSINESS_NUM: 8 bytes; NOTE: 6 bytes
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>(
        "how"); // "type", "keyPaste" (Ctrl+V) or "menuPaste", over the whole text
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown");
    QTest::newRow("typedDigitsStopAtEight") << "BUSINESS_NUM"
                                            << ""
                                            << "type"
                                            << "123456789"
                                            << "12345678";
    // Three characters fill the six bytes, and the fourth would make eight.
    QTest::newRow("typedBig5StopsAtSixBytes") << "NOTE"
                                              << ""
                                              << "type"
                                              << "台北市民"
                                              << "台北市";
    // A台北 takes five bytes. The next character needs two and only one is left, so it is dropped
    // whole rather than split.
    QTest::newRow("typedMixedWidths") << "NOTE"
                                      << ""
                                      << "type"
                                      << "A台北市"
                                      << "A台北";
    // A nine-digit number cut to eight could be a valid business number: refused whole.
    QTest::newRow("pastedNineDigitsRefused") << "BUSINESS_NUM"
                                             << ""
                                             << "keyPaste"
                                             << "123456789"
                                             << "";
    QTest::newRow("pastedEightDigitsTaken") << "BUSINESS_NUM"
                                            << ""
                                            << "keyPaste"
                                            << "12345678"
                                            << "12345678";
    // The four old digits are selected and will be replaced, so they must not be counted: 8 bytes
    // fit, while 4 + 8 would not.
    QTest::newRow("pasteOverSelectionFits") << "BUSINESS_NUM"
                                            << "1234"
                                            << "keyPaste"
                                            << "87654321"
                                            << "87654321";
    // Eight bytes do not fit into six, and the refused paste must leave the selected old text in
    // place too.
    QTest::newRow("menuPasteTooLongRefused") << "NOTE"
                                             << "台北"
                                             << "menuPaste"
                                             << "高雄市民"
                                             << "台北";
    QTest::newRow("menuPasteFits") << "NOTE"
                                   << "台北"
                                   << "menuPaste"
                                   << "高雄市"
                                   << "高雄市";
}

void tst_BoundControls::editTakesNoMoreThanItsField()
{
    QFETCH(QString, field);
    QFETCH(QString, stored);
    QFETCH(QString, how);
    QFETCH(QString, input);
    QFETCH(QString, shown);
    RecordSet set;
    set.setFieldDefs({FieldDef::text(QStringLiteral("BUSINESS_NUM"), 8),
                      FieldDef::text(QStringLiteral("NOTE"), 6)});
    set.createDataSet();
    set.append();
    set.fieldByName(field).setAsString(stored);
    // The post ends the append, so that a later edit state can come only from the input under
    // test.
    set.post();
    DataSource source(&set);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new DBEdit(&window);
    edit->setDataBinding(&source, field);
    auto *elsewhere = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(elsewhere);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    // With everything selected, the input replaces the stored text instead of being added to it.
    edit->selectAll();

    if (how == QLatin1String("type")) {
        // One key per character, as the keyboard or an input method hands them over.
        for (const QChar c : input)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    } else {
        // Both ways of pasting read the same clipboard, but one arrives as a key and the other as
        // a direct call, so the limit has to hold on either path.
        QGuiApplication::clipboard()->setText(input);
        if (how == QLatin1String("keyPaste"))
            QTest::keySequence(edit, QKeySequence::Paste);
        else
            edit->paste(); // the context menu's entry
    }
    QCOMPARE(edit->text(), shown);
    // A refused paste starts no edit; what was taken reaches the field as it stands.
    QCOMPARE(set.state() == DataSetState::Edit, shown != stored);
    // Leaving the edit is what hands its text to the field.
    elsewhere->setFocus();
    QCOMPARE(set.fieldByName(field).asString(), shown);
}

QTEST_MAIN(tst_BoundControls)
#include "tst_boundcontrols.moc"
