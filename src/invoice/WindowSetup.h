#pragma once

#include "data/Provider.h"

#include <QDateTime>
#include <QString>
#include <functional>

class Connection;
class RecordSet;

// The steps of the invoice window's set-up that need no window.
namespace WindowSetup {

inline const QString FormName = QStringLiteral("FormCorvane");
inline const QString Caption = QStringLiteral("銷項發票登錄維護");
// The suite registers this window with this master table, not the invoice header table.
inline const QString RegisteredMasterTable = QStringLiteral("INSTORAGE_MASTER");

// tax_in of the first record of the settings file, as a real number. Throws with a clear
// text when the file is missing or unreadable, the column is absent or not a number, or the
// rate is not at least 0 and below 1 (the text names the file and the value).
double readTaxRate(RecordSet &settings, const QString &path);

// Inserts the window's row into SYS_FORMDATA unless a row with exactly this Form_name exists
// (letter case counts). Returns whether it inserted.
bool registerForm(Connection &connection, const QString &formName, const QString &caption);

// The header list's command: every header in the order of the suite's index.
inline const QString HeaderListSelect = QStringLiteral("select * from OUTVOICE_MASTER");
inline const QString HeaderListSql =
    HeaderListSelect + QStringLiteral("\r\nORDER BY INVOICE_DATE, INVOICE_ID");
// The same list read from its end or from a located invoice on, so that the clerk's moves need
// not wait for the whole list; IX_OUTVOICE_MASTER_DATE and its descending twin keep the order.
inline const Provider::SeekableList HeaderListSeeking{
    HeaderListSelect,
    {QStringLiteral("INVOICE_DATE"), QStringLiteral("INVOICE_ID")},
    {QStringLiteral("BILL_FLAG"), QStringLiteral("INVOICE_ID")},
    QStringLiteral("PLAN (OUTVOICE_MASTER ORDER IX_OUTVOICE_MASTER_DATE)"),
    QStringLiteral("PLAN (OUTVOICE_MASTER ORDER IX_OUTVOICE_MASTER_DATE_DESC)")};

// Reloads the linked documents and item lines of the header's current row, selected by both
// INVOICE_ID and BILL_FLAG, bound as parameters. When either cannot be read, both are left
// open and empty and DataError is thrown: DetailsUnreadText, then the cause.
void reloadDetails(RecordSet &header, RecordSet &linkedDocuments, RecordSet &itemLines);

// Why a header whose details could not be read is not edited or posted, and what to do.
inline const QString DetailsUnreadText = QStringLiteral(
    "無法讀取這張發票的明細與交易單據，畫面上的明細已清空。在重新讀取成功之前，這張發票不能修改或儲存。"
    "請確認資料庫可以連線後，移到別張發票再移回來重新讀取");

// "YYYYMMDDHHNNSSZZZ"
QString creationStamp(const QDateTime &moment);

// The defaults of a new header, each step reading the clock anew; showDate runs right after
// the invoice date is set (the window shows today in its date entry there).
void setNewHeaderDefaults(RecordSet &header, const std::function<void()> &showDate = {});

} // namespace WindowSetup
