/*
 * Measures text in Big5 bytes against the field's size and refuses what would exceed it. validate
 * judges the text after a change, while refuses predicts the result of a key before it is applied;
 * both ask m_field anew for the current limit.
 */
#include "widgets/FieldWidthLimit.h"

#include "data/Big5.h"
#include "data/Field.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>

FieldWidthLimit::FieldWidthLimit(QLineEdit *edit, std::function<Field *()> field)
    : QValidator(edit), m_edit(edit), m_field(std::move(field)), m_lastText(edit->text())
{
    edit->setValidator(this);
    connect(edit, &QLineEdit::textChanged, this, [this](const QString &now) { m_lastText = now; });
}

const FieldWidthLimit *FieldWidthLimit::of(const QLineEdit *edit)
{
    // The class has no Q_OBJECT, so qobject_cast could not tell it from other validators.
    return edit ? dynamic_cast<const FieldWidthLimit *>(edit->validator()) : nullptr;
}

int FieldWidthLimit::maxBytes(const Field *field)
{
    return field && field->dataType() == FieldType::Text && field->size() > 0 ? field->size() : 0;
}

QValidator::State FieldWidthLimit::validate(QString &input, int &) const
{
    const int limit = maxBytes(m_field());
    if (limit <= 0)
        return Acceptable;
    const int bytes = Big5::byteLength(input);
    // With a limit of 10 and an old text of 14 bytes, 13 is accepted as shorter, but 14 is
    // refused.
    return bytes > limit && bytes >= Big5::byteLength(m_lastText) ? Invalid : Acceptable;
}

bool FieldWidthLimit::fits(const QString &inserted) const
{
    const int limit = maxBytes(m_field());
    if (limit <= 0)
        return true;
    // Builds the text as it would become, with the selection replaced, so that typing over
    // selected text gets its bytes back.
    const QString text = m_edit->text();
    const int from =
        m_edit->hasSelectedText() ? m_edit->selectionStart() : m_edit->cursorPosition();
    const int to = m_edit->hasSelectedText() ? m_edit->selectionEnd() : from;
    return Big5::byteLength(text.left(from) + inserted + text.mid(to)) <= limit;
}

bool FieldWidthLimit::refuses(const QKeyEvent *event) const
{
    const bool changesText = !event->text().isEmpty() && event->text().at(0).isPrint();
    const bool pastes = event->matches(QKeySequence::Paste);
    return (changesText && !fits(event->text())) ||
           (pastes && !fits(QGuiApplication::clipboard()->text()));
}
