#pragma once

#include "widgets/DataActions.h"

#include <QWidget>
#include <vector>

class DataSource;
class QToolButton;

// The platform's record navigator: first, prior, next, last, insert, delete, edit, post,
// cancel and refresh on a data source's record set, each button enabled when its action is
// possible. Delete asks "Delete record?" first. Every click runs through the user-entry guard.
class DBNavigator : public QWidget
{
    Q_OBJECT
public:
    explicit DBNavigator(QWidget *parent = nullptr);

    void setDataSource(DataSource *source);
    QToolButton *button(DataAction action) const;

private:
    void click(DataAction action);
    void updateButtons();

    DataSource *m_source = nullptr;
    std::vector<std::pair<QToolButton *, DataAction>> m_buttons;
};
