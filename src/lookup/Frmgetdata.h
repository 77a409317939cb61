#pragma once

#include "lookup/SearchQuery.h"
#include "widgets/DataActions.h"

#include <QDialog>
#include <array>
#include <memory>

class Connection;
class DataSource;
class DBGrid;
class Provider;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class RecordSet;

// The query-and-pick window: shows the caller's record set, searches the caller's table by one
// column and leaves the picked row current in whatever the caller's data source points at.
class Frmgetdata : public QDialog
{
    Q_OBJECT
public:
    explicit Frmgetdata(Connection &connection, QWidget *parent = nullptr);
    ~Frmgetdata() override;

    // Given by the caller after creating and before showing.
    DataSource *SearchSource = nullptr;
    RecordSet *BaseDataSet = nullptr;
    QString TableName;
    QString IniSection;
    QString SqlTail;

    MatchMode matchMode() const;
    void setMatchMode(MatchMode mode);
    RecordSet *resultSet() const { return CDS_Query.get(); }

    // Handlers, as the window's controls call them.
    void FormActivate();
    void SpeedButton1Click(); // search
    void SpeedButton2Click(); // reset
    void FormClose();

    QComboBox *ComboBox1;  // display labels
    QComboBox *ComboBox2;  // field names, hidden, parallel to ComboBox1
    QGroupBox *RadioGroup1;
    QRadioButton *RadioExact;
    QRadioButton *RadioPrefix;
    QRadioButton *RadioContains;
    QLineEdit *Edit1;
    QToolButton *SpeedButton1;
    QToolButton *SpeedButton2;
    QToolButton *NavFirst;
    QToolButton *NavPrior;
    QToolButton *NavNext;
    QToolButton *NavLast;
    DBGrid *DBGrid1;
    QPushButton *BTCMDOK1;
    QPushButton *BDCMDNOT;

public Q_SLOTS:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void confirm();
    void search();
    void RadioGroup1Exit();
    void setTitlesFromChooser();
    void updateNavigation();
    std::array<std::pair<QToolButton *, DataAction>, 4> navigationButtons() const;
    void navigate(DataAction action);

    std::unique_ptr<Provider> DataSetProvider1;
    std::unique_ptr<RecordSet> CDS_Query;
    QButtonGroup *m_modes;
    DataSource *m_connectedSource = nullptr;
};
