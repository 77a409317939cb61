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
class QTimer;
class QToolButton;
class RecordSet;

// The query-and-pick window: shows the caller's record set, searches the caller's table by one
// column and leaves the picked row current in whatever the caller's data source points at.
class QueryPickDialog : public QDialog
{
    Q_OBJECT
public:
    explicit QueryPickDialog(Connection &connection, QWidget *parent = nullptr);
    ~QueryPickDialog() override;

    // Given by the caller after creating and before showing.
    void setSearchSource(DataSource *source) { m_searchSource = source; }
    DataSource *searchSource() const { return m_searchSource; }
    void setBaseDataSet(RecordSet *set) { m_baseDataSet = set; }
    void setTableName(const QString &table) { m_tableName = table; }
    void setIniSection(const QString &section) { m_iniSection = section; }
    void setSqlTail(const QString &tail) { m_sqlTail = tail; }

    MatchMode matchMode() const;
    void setMatchMode(MatchMode mode);
    // The rows of the last search, named "CDS_Query".
    RecordSet *resultSet() const { return m_results.get(); }

public Q_SLOTS:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void prepareForShowing();
    void search();
    void resetSearch();
    void searchOnLeavingModes();
    void saveChoices();
    void setTitlesFromChooser();
    void updateNavigation();
    void updateReadingNote();
    std::array<std::pair<QToolButton *, DataAction>, 4> navigationButtons() const;
    void navigate(DataAction action);

    DataSource *m_searchSource = nullptr;
    RecordSet *m_baseDataSet = nullptr;
    QString m_tableName;
    QString m_iniSection;
    QString m_sqlTail;

    std::unique_ptr<Provider> m_searchProvider;
    std::unique_ptr<RecordSet> m_results;
    DataSource *m_connectedSource = nullptr;

    QComboBox *m_columnChooser; // display labels
    QComboBox *m_fieldNames;    // field names, hidden, parallel to the chooser
    QGroupBox *m_matchModes;
    QButtonGroup *m_matchModeButtons;
    QLineEdit *m_searchEdit;
    QToolButton *m_searchButton;
    QToolButton *m_resetButton;
    QToolButton *m_firstButton;
    QToolButton *m_priorButton;
    QToolButton *m_nextButton;
    QToolButton *m_lastButton;
    DBGrid *m_resultGrid;
    // While a result is shown whose rows are still being read: how many are there so far.
    QLabel *m_readingNote;
    // Looks again while the rest is read: the reading ends without a notice of its own.
    QTimer *m_readingCheck;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
};
