/*
 * Builds a row of tool buttons from one table and keeps their enabled state in step with a data
 * source's record set. Enabling and clicking both ask dataActionEnabled, and runDataAction does
 * the work, so the only rule added here is the question before a delete. The source's notices lead
 * to updateButtons; without a source all buttons are disabled.
 */
#include "widgets/DBNavigator.h"

#include "data/DataSource.h"
#include "data/RecordSet.h"
#include "widgets/MessageBoxes.h"
#include "widgets/UserEntry.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {

struct NavigatorButton
{
    DataAction action;
    const char *name;
    const char *glyph;
    const char *hint;
};

// The order here is the order of the buttons in the row. The glyphs lie partly outside Latin-1 and
// are read as UTF-8, unlike the names and hints.
constexpr NavigatorButton Buttons[] = {
    {DataAction::First, "First", "|◀", "First record"},
    {DataAction::Prior, "Prior", "◀", "Prior record"},
    {DataAction::Next, "Next", "▶", "Next record"},
    {DataAction::Last, "Last", "▶|", "Last record"},
    {DataAction::New, "Insert", "+", "Insert record"},
    {DataAction::Delete, "Delete", "−", "Delete record"},
    {DataAction::Edit, "Edit", "▲", "Edit record"},
    {DataAction::Save, "Post", "✓", "Post edit"},
    {DataAction::Cancel, "Cancel", "✗", "Cancel edit"},
    {DataAction::Refresh, "Refresh", "↻", "Refresh data"},
};

} // namespace

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const NavigatorButton &b : Buttons) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setText(QString::fromUtf8(b.glyph));
        button->setToolTip(QString::fromLatin1(b.hint));
        // A click must not take the focus from the control being edited, or that control would see
        // a focus loss before the action runs.
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        const DataAction action = b.action;
        connectGuarded(button, &QToolButton::clicked, this, [this, action] { click(action); });
        row->addWidget(button);
        m_buttons.emplace_back(button, action);
    }
    updateButtons();
}

void DBNavigator::setDataSource(DataSource *source)
{
    // Without this the former source would go on updating the buttons, and setting the same source
    // twice would connect it twice.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source) {
        connect(m_source, &DataSource::stateChanged, this, &DBNavigator::updateButtons);
        connect(m_source, &DataSource::dataChanged, this, &DBNavigator::updateButtons);
        connect(m_source, &DataSource::layoutChanged, this, &DBNavigator::updateButtons);
        connect(m_source, &DataSource::rowsAppended, this, &DBNavigator::updateButtons);
        connect(m_source, &DataSource::rowsInserted, this, &DBNavigator::updateButtons);
    }
    updateButtons();
}

QToolButton *DBNavigator::button(DataAction action) const
{
    for (const auto &[button, a] : m_buttons)
        if (a == action)
            return button;
    return nullptr;
}

void DBNavigator::click(DataAction action)
{
    // The rules are asked again at the click, since the set may have changed after the last
    // update. A null set is refused here too, which makes the dereference below valid.
    RecordSet *set = m_source ? m_source->dataSet() : nullptr;
    if (!dataActionEnabled(action, set))
        return;
    if (action == DataAction::Delete && !MessageBoxes::confirmDeleteRecord(this))
        return;
    runDataAction(action, *set);
    updateButtons();
}

void DBNavigator::updateButtons()
{
    const RecordSet *set = m_source ? m_source->dataSet() : nullptr;
    for (const auto &[button, action] : m_buttons)
        button->setEnabled(dataActionEnabled(action, set));
}
