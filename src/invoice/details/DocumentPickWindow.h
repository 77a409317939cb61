#pragma once

#include <QDialog>

class DataSource;
class DBGrid;
class QPushButton;

// The window "FormBillSearch": the candidate sales documents of the pick list, each with a
// check box, and 確定 / 取消. One window per use, destroyed when it closes.
class DocumentPickWindow : public QDialog
{
    Q_OBJECT
public:
    explicit DocumentPickWindow(DataSource *pickList, QWidget *parent = nullptr);

    // Shows the window modally; true only when it was closed by 確定.
    bool execute();

private:
    DBGrid *m_grid;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
};
