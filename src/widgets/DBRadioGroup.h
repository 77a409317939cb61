#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

#include "widgets/FieldLink.h"
class Field;
class QButtonGroup;
class QRadioButton;

// A captioned group of choices, one under the other, bound to one field: the choice whose
// stored value the field holds is marked, none when it holds another value. A click on a
// choice starts the data source's automatic edit (a refusal marks the field's value again),
// stores the choice's value and then reports the click.
class DBRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit DBRadioGroup(const QString &caption, QWidget *parent = nullptr);

    // The captions shown and the values stored, in the same order.
    void setChoices(const QStringList &captions, const QStringList &values);
    int count() const { return int(m_choices.size()); }
    QRadioButton *button(int index) const;
    QString valueAt(int index) const { return m_choices.value(index).value; }

    void setDataBinding(DataSource *source, const QString &fieldName);
    DataSource *dataSource() const { return m_link->source(); }
    Field *field() const { return m_link->field(); }

    // The marked choice, -1 when none is.
    int selectedIndex() const;

Q_SIGNALS:
    // The user chose `index` and its value is in the field. (QGroupBox's own clicked(bool),
    // for a checkable box, is hidden by this one.)
    void clicked(int index);

private:
    void showField();
    void mark(int index);
    void choiceClicked(int index);

    struct Choice
    {
        QString caption;
        QString value;
    };
    QList<Choice> m_choices;
    QButtonGroup *m_group;
    FieldLink *m_link;
    int m_shownIndex = -1; // the choice the field's value marks
};
