#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <vector>

class DataSource;
class Field;
class RecordSet;

// One column of a grid over a record set.
struct GridColumn
{
    GridColumn() = default;
    GridColumn(QString field, QString columnTitle = QString(), int pixels = 0)
        : fieldName(std::move(field)), title(std::move(columnTitle)), width(pixels)
    {
    }
    GridColumn &withReadOnly(bool on = true)
    {
        readOnly = on;
        return *this;
    }
    GridColumn &withEllipsis(bool on = true)
    {
        ellipsis = on;
        return *this;
    }

    QString fieldName;
    QString title; // empty: the field's display label
    int width = 0; // pixels; 0: from the field's display width
    bool readOnly = false;
    bool ellipsis = false; // the cell shows a button with three dots (DBGrid)
};
using GridColumns = QList<GridColumn>;

// The rows of a data source's record set as a table: the loaded rows, plus the pending new row
// at its insert position while a row is being inserted. The current row reads the edit buffer
// while it is being edited. Rows read in packets come in as the record set appends them.
// With no column list, every field of the set is a column.
class RecordSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit RecordSetModel(QObject *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return m_source; }
    RecordSet *dataSet() const;
    void setColumns(const GridColumns &columns);
    const GridColumns &columns() const { return m_columns; }
    // The column as shown: the given one, or the one made for a field when none were given.
    GridColumn column(int column) const;
    void setReadOnly(bool on);
    bool readOnly() const { return m_readOnly; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Stores the text into the field of the current row (an error is shown, and false returned).
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    Field *fieldAt(int column) const;
    bool isEditable(int column) const;
    // The row of the record set's current row, -1 when it has none.
    int currentRow() const;
    // The pending new row while inserting, -1 otherwise.
    int pendingRow() const { return m_pending; }
    // The loaded row shown in a row, -1 for the pending new row.
    int recordIndex(int row) const;
    // Starts the data source's automatic edit and stores the text into the column's field of
    // the current row; throws as the record set and the field do.
    void storeText(int column, const QString &text);

private:
    struct Shape
    {
        int stored = 0;
        int pending = -1;
        bool operator==(const Shape &) const = default;
    };
    Shape liveShape() const;
    bool editingLive() const;
    void bindColumns();
    bool bindingChanged() const;
    void resetAll();
    void followState();
    void followLayout();
    void followData(Field *field);
    void followAppended(int first, int count);
    void rowChanged(int row);

    QPointer<DataSource> m_source;
    GridColumns m_columns;
    std::vector<int> m_fieldIndex; // field of each shown column, -1 when the set lacks it
    GridColumns m_shown;           // the columns as shown
    int m_stored = 0;              // loaded rows as last announced
    int m_pending = -1;            // pending new row as last announced
    bool m_readOnly = false;
};
