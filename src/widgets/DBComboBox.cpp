#include "widgets/DBComboBox.h"

#include "data/DataSource.h"
#include "data/RecordSet.h"
#include "widgets/UserEntry.h"

#include <QKeyEvent>
#include <QLineEdit>

DBComboBox::DBComboBox(QWidget *parent)
    : QComboBox(parent), m_link(new FieldLink(this, [this] { storeTyped(); }))
{
    connect(m_link, &FieldLink::showRequested, this, &DBComboBox::showField);
    setEditable(true);
    // Enter must not add the typed text to the list: the list is fixed, the text goes to the field.
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::activated, this, &DBComboBox::itemPicked);
    connect(lineEdit(), &QLineEdit::textEdited, this, &DBComboBox::userEdited);
}

void DBComboBox::setDataBinding(DataSource *source, const QString &fieldName)
{
    m_link->bind(source, fieldName);
}

bool DBComboBox::typedPending() const
{
    return m_typed && field();
}

void DBComboBox::showField()
{
    if (m_showing)
        return;
    m_showing = true;
    const Field *f = field();
    const QString value = f ? f->asString() : QString();
    // A text that is none of the items is shown as it stands, with no item current.
    const int index = findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index != currentIndex())
        setCurrentIndex(index);
    // An unchanged text is left alone, so that the cursor stays where the user put it when
    // the first key starts the edit.
    if (currentText() != value)
        setEditText(value);
    m_typed = false;
    m_showing = false;
}

void DBComboBox::itemPicked(int index)
{
    if (m_showing || index < 0)
        return;
    // Starting the edit shows the field again, which would undo the pick: keep it first.
    const QString picked = itemText(index);
    if (!m_link->editing()) {
        // Picking the text the field already holds opens nothing for editing.
        const Field *f = field();
        if ((f && f->asString() == picked) || !m_link->startEdit()) {
            showField();
            return;
        }
    }
    // A pick the field refuses is not kept for correcting, as a typed text is: the box
    // goes back to the field's text.
    if (Field *f = field())
        runUserEntry([&] { f->setAsString(picked); }, this);
    showField();
}

void DBComboBox::userEdited()
{
    if (m_showing)
        return;
    // Not the line edit's modified flag: completing a typed code to its item clears that one.
    m_typed = true;
    // A text changed without a key press (an input method, a drop) starts the edit here, under
    // the same check, or is undone.
    if (m_link->editing())
        return;
    const QString typed = currentText();
    const int cursor = lineEdit()->cursorPosition();
    if (!m_link->startEdit())
        return;
    if (currentText() != typed) {
        setEditText(typed);
        lineEdit()->setCursorPosition(cursor);
    }
    m_typed = true;
}

void DBComboBox::storeTyped()
{
    // Errors go to the post that asked.
    if (typedPending())
        field()->setAsString(currentText());
}

bool DBComboBox::storeText()
{
    if (!typedPending())
        return true;
    Field *f = field();
    const bool stored = runUserEntry([&] { f->setAsString(currentText()); }, this);
    if (stored)
        showField();
    return stored;
}

void DBComboBox::keyPressEvent(QKeyEvent *event)
{
    const bool changesText = !event->text().isEmpty() && event->text().at(0).isPrint();
    const bool deletes = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete ||
                         event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut);
    if ((changesText || deletes) && !m_link->editing() && !m_link->startEdit()) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void DBComboBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    // The drop-down list takes the focus for a moment, another window (a message box) for a
    // while; the box is not left then.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        storeText();
}
