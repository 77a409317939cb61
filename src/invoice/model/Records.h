#pragma once

#include "data/FieldDef.h"

#include <QString>
#include <QStringList>

// The field lists of every record set the invoice window keeps, in the order the
// record sets hold them, and the code values stored in their columns. Text widths
// are Big5 bytes; db/schema.sql declares the same widths.
namespace Records {

// Date columns the user types into.
inline const QString dateMask = QStringLiteral("!0000/99/99;1;_");

FieldDefs invoiceMaster(); // OUTVOICE_MASTER, CDS_InvoiceMaster
FieldDefs invoiceSub();    // OUTVOICE_SUB, CDS_InvoiceSub (with the calculated REC_ID)
FieldDefs itemSub();       // OUTVOICE_ITEMSUB, CDS_ItemSub (with the aggregate SUMAMT)
FieldDefs invoiceItem();   // INVOICE_ITEM, CDS_InvoiceItem
FieldDefs customer();      // CUSTOMER, CDS_SearchCust
FieldDefs provider();      // PROVIDER, CDS_Fac
FieldDefs billPick();      // ClientDataSet1: candidate sales documents, in memory only
FieldDefs rights();        // Power.dat, CDS_Power
FieldDefs settings();      // Pelmont.Dat, aCDS

// BILL_FLAG: the whole item text is stored; its first character is the kind code.
QStringList voucherKinds();
inline const QString newHeaderVoucherKind = QStringLiteral("3,三聯式");
inline const QString electronicKindCode = QStringLiteral("6");

// TAX_KIND: stored values and the radio group's captions, in the same order.
inline const QString taxExclusive = QStringLiteral("0"); // 外加, the kind of a new header
inline const QString taxInclusive = QStringLiteral("1"); // 內含
inline const QString taxExempt = QStringLiteral("2");    // 免稅
QStringList taxKindValues();
QStringList taxKindCaptions();

// DEL_FLAG
inline const QString inForce = QStringLiteral("N");
inline const QString voided = QStringLiteral("Y");

// OUTVOICE_SUB.FLAG_MARK follows the document's FLAG: a sale goes out, anything else comes in.
inline const QString saleFlag = QStringLiteral("銷貨");
inline const QString flagMarkOut = QStringLiteral("OUT");
inline const QString flagMarkIn = QStringLiteral("IN");

// EINVOICE_WORD: the module only uses the ranges of this machine number.
inline const QString rangeHeld = QStringLiteral("E");
inline const QString rangeFree = QStringLiteral("B");
inline const QString rangeMachine = QStringLiteral("ZZZZ");

// ClientDataSet1.CHECKED
inline const QString picked = QStringLiteral("True");
inline const QString notPicked = QStringLiteral("False");

} // namespace Records
