/*
 * Shows a field's value as a marked radio button and writes the value of a clicked one back. The
 * link's showRequested leads to showField, which finds the index and has mark set the buttons; a
 * user's click leads to choiceClicked. The button group has already moved its mark when a click is
 * reported, so m_shownIndex keeps the choice the field itself stands for.
 */
#include "widgets/DBRadioGroup.h"

#include "data/DataSource.h"
#include "data/RecordSet.h"
#include "widgets/UserEntry.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

DBRadioGroup::DBRadioGroup(const QString &caption, QWidget *parent)
    : QGroupBox(caption, parent), m_group(new QButtonGroup(this)), m_link(new FieldLink(this))
{
    connect(m_link, &FieldLink::showRequested, this, &DBRadioGroup::showField);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 2, 2);
    layout->setSpacing(0);
    connect(m_group, &QButtonGroup::idClicked, this, &DBRadioGroup::choiceClicked);
}

void DBRadioGroup::setChoices(const QStringList &captions, const QStringList &values)
{
    Q_ASSERT(captions.size() == values.size());
    for (QAbstractButton *old : m_group->buttons()) {
        m_group->removeButton(old);
        delete old;
    }
    m_choices.clear();
    for (int i = 0; i < captions.size(); ++i)
        m_choices.append({captions[i], values.value(i)});
    // The button's id is its index in m_choices; choiceClicked and showField both rely on the two
    // being equal.
    for (int i = 0; i < m_choices.size(); ++i) {
        auto *choice = new QRadioButton(m_choices[i].caption, this);
        m_group->addButton(choice, i);
        layout()->addWidget(choice);
    }
    showField();
}

QRadioButton *DBRadioGroup::button(int index) const
{
    return qobject_cast<QRadioButton *>(m_group->button(index));
}

void DBRadioGroup::setDataBinding(DataSource *source, const QString &fieldName)
{
    m_link->bind(source, fieldName);
}

int DBRadioGroup::selectedIndex() const
{
    return m_group->checkedId();
}

// The first match wins: with values A, B, B and a field holding B, index 1 is marked. No field or
// no match gives -1, which clears the mark.
void DBRadioGroup::showField()
{
    const Field *f = field();
    int index = -1;
    if (f) {
        const QString value = f->asString();
        for (int i = 0; i < m_choices.size() && index < 0; ++i) {
            if (m_choices[i].value == value)
                index = i;
        }
    }
    m_shownIndex = index;
    mark(index);
}

void DBRadioGroup::mark(int index)
{
    if (QAbstractButton *choice = m_group->button(index)) {
        // setChecked does not raise idClicked, so marking from code never comes back as a user's
        // choice.
        choice->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; only a non-exclusive one lets go of it.
    if (QAbstractButton *checked = m_group->checkedButton()) {
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
}

void DBRadioGroup::choiceClicked(int index)
{
    // Clicking the marked choice changes nothing.
    if (index == m_shownIndex)
        return;
    bool stored = false;
    // Starting the edit can bring notices that mark the old value again, so the value stored is
    // taken from `index`, not from the checked button.
    if (m_link->editing() || m_link->startEdit()) {
        if (Field *f = field())
            stored = runUserEntry([&] { f->setAsString(m_choices[index].value); }, this);
    }
    // Runs on success and failure alike: after a refused edit or a failed store the mark returns
    // to what the field holds.
    showField();
    if (stored)
        Q_EMIT clicked(index);
}
