// The rights check behind every command of the maintenance window's toolbar.
#include "frame/MaintenanceWindow.h"

#include "data/DataSource.h"
#include "data/Errors.h"
#include "data/RecordSet.h"
#include "frame/Rights.h"
#include "widgets/MessageBoxes.h"

void MaintenanceWindow::checkRight(const char *column)
{
    // GetPower gives 0 when the window has no row, so a missing row refuses just as a stored 0
    // does.
    if (!grants(GetPower(*m_rights, formName(), QString::fromLatin1(column)))) {
        MessageBoxes::plain(QStringLiteral("權限不足...!"), this);
        // The throw also leaves the click code that called the handler, so the button's data
        // action is never reached.
        throw EAbort();
    }
}

void MaintenanceWindow::newRecord()
{
    checkRight(Rights::Insert);
}

void MaintenanceWindow::deleteRecord()
{
    checkRight(Rights::Delete);
}

void MaintenanceWindow::editRecord()
{
    checkRight(Rights::Edit);
    // On an empty set the edit starts a new record instead.
    const RecordSet *set = m_mainSource->dataSet();
    // An empty set needs both rights: with edit 1 and insert 0 the first check passes and this one
    // refuses. A null or closed set skips the second check, and the toolbar then runs no data
    // action on it either.
    if (set && set->active() && set->isEmpty())
        checkRight(Rights::Insert);
}

void MaintenanceWindow::postRecord()
{
    checkRight(Rights::Post);
}

void MaintenanceWindow::moveFirst()
{
    checkRight(Rights::Browse);
}

void MaintenanceWindow::movePrior()
{
    checkRight(Rights::Browse);
}

void MaintenanceWindow::moveNext()
{
    checkRight(Rights::Browse);
}

void MaintenanceWindow::moveLast()
{
    checkRight(Rights::Browse);
}

void MaintenanceWindow::search()
{
    checkRight(Rights::Browse);
}

void MaintenanceWindow::print()
{
    checkRight(Rights::Print);
}

void MaintenanceWindow::approve()
{
    checkRight(Rights::Agree);
}
