#include "einvoice/CheckCode.h"

#include <openssl/evp.h>

#include <memory>

namespace CheckCode {

namespace {

// The initial vector is the same for every seller; readers decipher with it.
const QByteArray InitialVector = QByteArray::fromBase64("Dt8lyToo17X/XkXaQvihuA==");

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

} // namespace

QString of(const QString &numberAndRandomCode, const QByteArray &seedKey)
{
    if (seedKey.size() != 16 || InitialVector.size() != 16)
        return {};
    const QByteArray plain = numberAndRandomCode.toUtf8();
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context)
        return {};
    // PKCS#7 padding is the cipher's default.
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr,
                           reinterpret_cast<const unsigned char *>(seedKey.constData()),
                           reinterpret_cast<const unsigned char *>(InitialVector.constData())) != 1)
        return {};
    QByteArray cipher(plain.size() + 16, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(cipher.data());
    int written = 0;
    if (EVP_EncryptUpdate(context.get(), out, &written,
                          reinterpret_cast<const unsigned char *>(plain.constData()),
                          int(plain.size())) != 1)
        return {};
    int last = 0;
    if (EVP_EncryptFinal_ex(context.get(), out + written, &last) != 1)
        return {};
    cipher.truncate(written + last);
    return QString::fromLatin1(cipher.toBase64());
}

} // namespace CheckCode
