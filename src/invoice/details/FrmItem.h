#pragma once

#include <QDialog>

class DataSource;
class DBGrid;
class DBNavigator;
class QKeyEvent;
class QPushButton;

// The item master list "FormITEM": a grid and a navigator on the list's data source. What is
// posted or deleted here is applied by the list's own events, not by this window.
class TFormITEM : public QDialog
{
    Q_OBJECT
public:
    explicit TFormITEM(DataSource *items, QWidget *parent = nullptr);

    DBGrid *DBGrid1;
    DBNavigator *DBNavigator1;
    QPushButton *SpeedButton1; // "Close"

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void SpeedButton1Click();
};
