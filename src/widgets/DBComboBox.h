#pragma once

#include <QComboBox>

#include "widgets/FieldLink.h"
class Field;

// An editable combo box bound to one text field. It shows the field's text as it stands, also
// a text that is none of its items. Picking an item or typing starts the data source's
// automatic edit (a refusal puts the field's text back); a picked item's whole text is stored
// at once, a typed text when the box is left or the record is posted.
class DBComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit DBComboBox(QWidget *parent = nullptr);

    void setDataBinding(DataSource *source, const QString &fieldName);
    DataSource *dataSource() const { return m_link->source(); }
    Field *field() const { return m_link->field(); }

    // Puts a typed text into the field; false when the field refused it (the error has been
    // shown and the text stays for the user to correct).
    bool storeText();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showField();
    void storeTyped(); // before a post: the typed text into the field
    void itemPicked(int index);
    void userEdited();
    bool typedPending() const;

    FieldLink *m_link;
    bool m_showing = false;
    bool m_typed = false; // the text was typed and is not in the field yet
};
