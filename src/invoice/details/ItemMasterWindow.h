#pragma once

#include <QDialog>

class DataSource;
class DBGrid;
class DBNavigator;
class QKeyEvent;
class QPushButton;

// The item master list "FormITEM": a grid and a navigator on the list's data source. What is
// posted or deleted here is applied by the list's own events, not by this window.
class ItemMasterWindow : public QDialog
{
    Q_OBJECT
public:
    explicit ItemMasterWindow(DataSource *items, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    DBGrid *m_grid;             // the item codes and names
    DBNavigator *m_navigator;   // moves, new, delete, edit, post, cancel, refresh
    QPushButton *m_closeButton; // "Close"
};
