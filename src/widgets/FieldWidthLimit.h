#pragma once

#include <QString>
#include <QValidator>
#include <functional>

class Field;
class QKeyEvent;
class QLineEdit;

// Keeps a line edit to what its text field stores, counted in Big5 bytes as the field's column
// counts them: the bound edit and the grid's in-place editor alike. As the edit's validator it
// is asked about every change, however it comes (key, paste, drop, input method), and the edit
// undoes one it refuses: a text that does not fit never enters the box, neither cut nor whole.
// A text already too long (shown from elsewhere) may still be shortened.
class FieldWidthLimit : public QValidator
{
public:
    // Becomes the validator of `edit`. `field` gives the field the edit stands for when asked
    // (null: no limit), so that the limit follows the edit's binding.
    FieldWidthLimit(QLineEdit *edit, std::function<Field *()> field);

    // The limit installed on `edit`, or null.
    static const FieldWidthLimit *of(const QLineEdit *edit);
    // The most the field stores, in Big5 bytes; 0 for no limit (not a text field, or none).
    static int maxBytes(const Field *field);

    State validate(QString &input, int &pos) const override;
    // Whether the key would put the text past the limit: a character, or a paste of the
    // clipboard, in place of the selection. Such a key is to be eaten before it starts an edit.
    bool refuses(const QKeyEvent *event) const;

private:
    bool fits(const QString &inserted) const;

    QLineEdit *m_edit;
    std::function<Field *()> m_field;
    QString m_lastText; // the text before the change being validated
};
