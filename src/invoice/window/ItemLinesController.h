#pragma once

class Connection;
class DataSource;
class DBEdit;
class DBGrid;
class Field;
class QMenu;
class QToolButton;
class QWidget;
class RecordSet;
class Statement;

// The invoice window's item lines: a line needs the header's invoice number, a new line takes
// its defaults from the header, an item code brings its name from the item master list (typed
// or picked), and the grid's menu deletes or abandons the current line. The item master list
// itself is kept in its own window, every change applied to the database as it is made. The
// window's event sequences call its steps; it adds no listener to the window's record sets.
class ItemLinesController
{
public:
    struct Sets
    {
        RecordSet &headers;
        RecordSet &itemLines;
        RecordSet &itemMaster; // CDS_InvoiceItem
    };
    struct Sources
    {
        DataSource *itemLines;  // the item grid
        DataSource *itemMaster; // the item master window
        DataSource *search;     // handed to the query-and-pick dialog
    };
    struct Statements
    {
        Statement &command;  // SQLQuery1: the tax-item copy
        Statement &itemName; // SQLQuery3: an item code's name
    };
    struct Controls
    {
        QWidget *window; // the parent of every box and dialog shown
        DBEdit *invoiceNumberEdit;
        DBGrid *itemLineGrid;
        QToolButton *itemMasterButton;
        QMenu *itemLineMenu; // with the actions "DeleteLine" and "CancelLine"
    };

    // `connection` for the item pick's query.
    ItemLinesController(Connection &connection, Sets sets, Sources sources, Statements statements,
                        Controls controls);
    ItemLinesController(const ItemLinesController &) = delete;
    ItemLinesController &operator=(const ItemLinesController &) = delete;

    // --- the steps the window's event sequences call
    // A line needs the header's invoice number: without one the focus goes to the number box
    // and the silent abort refuses the line.
    void requireNumberForNewLine();
    void setNewLineDefaults(); // a new line takes its defaults from the header
    void takeItemName(Field &itemCode);
    void applyItemMasterChanges(); // after every post and deletion in the item master list

private:
    void deleteItemLine();
    void pickItem(int column); // the ellipsis of an item-grid cell
    void showItemMaster();

    Connection &m_connection;
    Sets m_sets;
    Sources m_sources;
    Statements m_statements;
    Controls m_controls;
};
