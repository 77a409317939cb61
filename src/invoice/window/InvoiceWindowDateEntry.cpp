// The invoice window's date entry: a typed date is stored in the header when the clerk leaves
// the box, a day picked in the calendar at once; each shows what the other took.
#include "invoice/window/InvoiceWindow.h"

#include "invoice/model/DateEntry.h"
#include "widgets/FocusKeys.h"
#include "widgets/UserEntry.h"

#include <QDateTimeEdit>
#include <QLineEdit>

void InvoiceWindow::wireDateEntry()
{
    FocusKeys::onFocusOut(m_invoiceDateEdit,
                          [this] { runUserEntry([this] { storeTypedDate(); }, this); });
    connectGuarded(m_invoiceDatePicker, &QDateTimeEdit::dateChanged, this,
                   [this] { storePickedDate(); });
}

void InvoiceWindow::storeTypedDate()
{
    const QString text = dateBoxText();
    const QDate date = DateEntry::requireEntryDate(text);
    {
        const QSignalBlocker quiet(m_invoiceDatePicker);
        m_invoiceDatePicker->setDateTime(QDateTime(date, m_invoiceDatePicker->time()));
    }
    DateEntry::storeDate(*m_headerSource, text);
}

void InvoiceWindow::storePickedDate()
{
    m_invoiceDateEdit->setText(DateEntry::formatDate(m_invoiceDatePicker->date()));
    DateEntry::storeDate(*m_headerSource, dateBoxText());
}

QString InvoiceWindow::dateBoxText() const
{
    return DateEntry::entryText(m_invoiceDateEdit->displayText());
}
