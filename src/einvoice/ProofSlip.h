#pragma once

#include <QString>

// The e-invoice proof (電子發票證明聯) as it is printed: every text and code composed, nothing
// left to the painter but the layout. A slip that cannot be composed carries only the seller's
// name it knows and `problem`, which the slip shows in place of the codes.
struct ProofSlip
{
    QString sellerName;
    QString periodText;   // "115年11-12月"
    QString numberText;   // "TA-10950037"
    QString issuedAt;     // "2026-12-16 14:03:07"
    QString randomCode;   // "9990"
    QString totalText;    // "340"
    QString sellerId;     // the seller's business number
    QString buyerId;      // empty for a consumer
    QString code39;       // 19 characters: period, number, random code
    QString leftQr;       // the 77-character head, then the items that fit
    QString rightQr;      // "**" and the items that did not fit on the left
    bool reprint = false; // the slip says "補印"
    QString problem;      // why no proof can be printed; empty when it can
};
