#pragma once

#include <QLineEdit>

#include "widgets/FieldLink.h"
class Field;
class FieldWidthLimit;

// A line edit bound to one field of a data source. Typing into it while the record set is
// only browsed starts the data source's automatic edit, which may refuse the key; leaving it
// (or a post) stores the text into the field. It takes no more than its text field stores,
// counted in Big5 bytes: a key past the limit is not taken, and a paste or drop that would
// go past it is refused whole rather than cut (a cut business number could pass its check).
class DBEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);

    void setDataBinding(DataSource *source, const QString &fieldName);
    DataSource *dataSource() const { return m_link->source(); }
    Field *field() const { return m_link->field(); }
    void setUpperCase(bool on) { m_upperCase = on; }
    void setDataReadOnly(bool on);

    // Puts the control's text into its field; false when the field refused it (the error
    // has been shown and the text stays for the user to correct).
    bool storeText();

Q_SIGNALS:
    // The focus left the control and its text is in the field.
    void exited();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showField();
    void storeTyped(); // before a post: the typed text into the field
    void userEdited(const QString &edited);

    FieldLink *m_link;
    FieldWidthLimit *m_widthLimit;
    bool m_upperCase = false;
    bool m_dataReadOnly = false;
    bool m_showing = false;
};
