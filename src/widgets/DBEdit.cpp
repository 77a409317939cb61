#include "widgets/DBEdit.h"

#include "data/DataSource.h"
#include "data/RecordSet.h"
#include "widgets/FieldWidthLimit.h"
#include "widgets/UserEntry.h"

#include <QKeyEvent>

DBEdit::DBEdit(QWidget *parent)
    : QLineEdit(parent), m_link(new FieldLink(this, [this] { storeTyped(); })),
      m_widthLimit(new FieldWidthLimit(this, [this] { return field(); }))
{
    connect(m_link, &FieldLink::showRequested, this, &DBEdit::showField);
    connect(this, &QLineEdit::textEdited, this, &DBEdit::userEdited);
}

void DBEdit::userEdited(const QString &edited)
{
    const int cursor = cursorPosition();
    const QString wanted = m_upperCase ? edited.toUpper() : edited;
    // A paste from the context menu, a drop or an input method changes the text without a key
    // press: the automatic edit starts here, under the same check, or the change is undone.
    if (!m_dataReadOnly && !m_link->editing() && !m_link->startEdit())
        return;
    if (wanted == text() && isModified())
        return;
    // setText() clears the modified flag, and with it the store into the field.
    setText(wanted);
    setModified(true);
    setCursorPosition(cursor);
}

void DBEdit::setDataBinding(DataSource *source, const QString &fieldName)
{
    m_link->bind(source, fieldName);
}

void DBEdit::setDataReadOnly(bool on)
{
    m_dataReadOnly = on;
    setReadOnly(on);
}

void DBEdit::showField()
{
    if (m_showing)
        return;
    m_showing = true;
    Field *f = field();
    // An unchanged text is left alone, so that the cursor and the selection stay where the
    // user put them when the first key starts the edit.
    const QString value = f ? f->asString() : QString();
    if (value != text())
        setText(value);
    setModified(false);
    m_showing = false;
}

void DBEdit::storeTyped()
{
    // Errors go to the post that asked.
    if (isModified() && field())
        field()->setAsString(text());
}

bool DBEdit::storeText()
{
    Field *f = field();
    if (!f || !isModified())
        return true;
    const bool stored = runUserEntry([&] { f->setAsString(text()); }, this);
    if (stored)
        showField();
    return stored;
}

void DBEdit::keyPressEvent(QKeyEvent *event)
{
    const bool changesText = !event->text().isEmpty() && event->text().at(0).isPrint();
    const bool pastes = event->matches(QKeySequence::Paste);
    // What would not fit is not taken, and starts no edit either.
    if (!m_dataReadOnly && m_widthLimit->refuses(event)) {
        event->accept();
        return;
    }
    const bool deletes = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete ||
                         pastes || event->matches(QKeySequence::Cut);
    if (!m_dataReadOnly && (changesText || deletes) && !m_link->startEdit()) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DBEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Another window taking the keyboard (a message box, also the one that a refused text of
    // this box brings up) or a pop-up menu is no leaving of the box: the text waits for the
    // post or for the focus to move on, or a refused text would be said twice.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (storeText())
        Q_EMIT exited();
}
