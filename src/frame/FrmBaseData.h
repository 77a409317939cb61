#pragma once

#include "widgets/DataActions.h"

#include <QDialog>
#include <memory>

class DataSource;
class QAction;
class QFrame;
class QLabel;
class QTimer;
class QToolButton;
class RecordSet;

// The suite's base window for data maintenance: a toolbar of data and command buttons on the
// main data source, function-key shortcuts, a status line naming the main record set's
// state, mouse-wheel steps turned into arrow keys, and the access rights of Power.dat
// checked before each command. A derived window extends a handler by overriding it and
// calling the base first; a refused right ends the command with the silent abort.
class TFormBaseData : public QDialog
{
    Q_OBJECT
public:
    explicit TFormBaseData(QWidget *parent = nullptr);
    ~TFormBaseData() override;

    // Runs the creation event (FormCreate) through the user-entry guard: an error is shown
    // and skips the rest of it; the window still opens.
    void create();

    QString formName() const { return objectName(); }
    QWidget *clientArea() const { return m_client; }
    QWidget *toolbarBand() const { return m_band; }
    QLabel *statusLine() const { return m_status; }

    DataSource *DataSource1;
    std::unique_ptr<RecordSet> CDS_Power;
    QTimer *Timer1;

    QToolButton *dbSBtnNew1, *dbSBtnDelete1, *dbSBtnEdit, *dbSBtnSave, *dbSBtnCancel, *dbSBtnRefresh;
    QToolButton *dbSBtnFirst, *dbSBtnPrior, *dbSBtnNext, *dbSBtnLast;
    QToolButton *SpeedButton1, *SpeedButton2, *SpeedButtonA, *SpeedButtonN;
    QAction *ActionNew, *ActionDelete, *ActionEdit, *ActionPost, *ActionCancel, *ActionSearch, *ActionPrint;

    // Shows "權限不足...!" in the plain message box and aborts silently unless the right is 1.
    void checkRight(const char *column);

protected:
    virtual void FormCreate();
    virtual void FormShow();
    virtual void DataSource1StateChange();

    virtual void dbSBtnNew1Click();
    virtual void dbSBtnDelete1Click();
    virtual void dbSBtnEditClick();
    virtual void dbSBtnSaveClick();
    virtual void dbSBtnFirstClick();
    virtual void dbSBtnPriorClick();
    virtual void dbSBtnNextClick();
    virtual void dbSBtnLastClick();
    virtual void SpeedButton1Click();
    virtual void SpeedButton2Click();
    virtual void SpeedButtonAClick();
    void SpeedButtonNClick();
    void Timer1Timer();

    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The status line's own text beside the state, for a derived window (progress).
    void setStatusExtra(const QString &text);

private:
    QToolButton *addButton(const QString &name, const QString &caption, int width, int height);
    void wireDataButton(QToolButton *button, DataAction action, void (TFormBaseData::*handler)());
    void wireCommandButton(QToolButton *button, void (TFormBaseData::*handler)());
    QAction *addAction(const QString &name, const QString &caption, Qt::Key key, QToolButton *button);
    void updateDataButtons();
    void showStatus();

    QWidget *m_band = nullptr;
    QFrame *m_group = nullptr;
    QWidget *m_client = nullptr;
    QLabel *m_status = nullptr;
    QString m_stateText;
    QString m_statusExtra;
    bool m_shown = false;
    std::vector<std::pair<QToolButton *, DataAction>> m_dataButtons;
};
