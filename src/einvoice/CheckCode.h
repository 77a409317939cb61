#pragma once

#include <QByteArray>
#include <QString>

// The check code of an e-invoice proof's left QR code: the invoice number and its random code
// (14 characters) enciphered with AES-128-CBC and PKCS#7 padding under the seller's QR seed
// key, with the fixed initial vector every reader of the code knows, written in Base64 (24
// characters). `seedKey` is the 16 bytes of the key's 32 hex digits. Empty when the cipher
// cannot be run (a key of another length, the library refusing).
namespace CheckCode {

QString of(const QString &numberAndRandomCode, const QByteArray &seedKey);

} // namespace CheckCode
