#pragma once

#include "einvoice/outbox/EInvoiceOutbox.h"
#include "invoice/store/InvoiceKey.h"

#include <QString>
#include <functional>
#include <optional>

class Connection;
class DBComboBox;
class DBEdit;
class ENumberLock;
struct ModuleState;
class QDateTimeEdit;
class QLabel;
class QToolButton;
class QWidget;
class RecordSet;

// The invoice window's hold on the books: the save at every post of the header, the deletion,
// voiding and restoring, the cancel that gives a number range back, and the G button. It adds
// no listener to the window's record sets: the window's event sequences call its steps where
// they come in their order (the save after the checks that may still refuse a post).
class InvoiceStoreController
{
public:
    struct Sets
    {
        RecordSet &headers;
        RecordSet &linkedDocuments;
        RecordSet &itemLines;
    };
    struct Controls
    {
        QWidget *window;               // the parent of every box shown
        QToolButton *takeNumberButton; // "G"
        QLabel *voidLabel;             // "作廢"
        DBEdit *voidFlagEdit;          // DEL_FLAG, read-only
        QDateTimeEdit *invoiceDatePicker;
        DBComboBox *voucherKindBox;
    };
    struct Window
    {
        std::function<QString()> dateBoxText; // the date box as the clerk sees it
        std::function<void(const char *)> checkRight;
    };

    // `connection` for the look-ups and the number lock, `saveConnection` only for the save.
    // `state` is the window's module state: the tax rate and the hold on an electronic range,
    // which outlives the window.
    InvoiceStoreController(Connection &connection, Connection &saveConnection, ModuleState &state,
                           Sets sets, Controls controls, Window window);
    InvoiceStoreController(const InvoiceStoreController &) = delete;
    InvoiceStoreController &operator=(const InvoiceStoreController &) = delete;

    // The pair the current header is stored under: the one it was loaded with while edited;
    // none for a new header.
    std::optional<InvoiceKey> storedKey() const;
    // The outbox's terms when Seller.ini sets the upload up and one of `keys` is electronic;
    // a DataError when it asks for the upload and cannot have it.
    std::optional<EInvoiceOutbox::Terms>
    uploadTerms(std::initializer_list<std::optional<InvoiceKey>> keys) const;
    void giveBackHeldNumber(); // a number range this module holds goes back unused

    // --- the steps the window's event sequences call
    void rememberStoredKey(); // after the header is put into edit: where its stored rows are
    void saveInvoice();   // the last step before a header is posted; refuses the post on failure
    void deleteInvoice(); // before a header leaves the list: asks, then deletes it from the books
    void markHeaderStored();   // after a post or a deletion, which the books already hold
    void dateLinkedDocument(); // before a linked document is posted: its change date

private:
    void toggleVoid();        // "作廢" clicked, or the flag box double-clicked
    void takeInvoiceNumber(); // the G button

    Connection &m_connection;
    Connection &m_saveConnection;
    ModuleState &m_state;
    ENumberLock &m_numberLock; // the state's
    Sets m_sets;
    Controls m_controls;
    Window m_window;
    std::optional<InvoiceKey> m_loadedKey; // the number and kind the edited header is stored under
};
