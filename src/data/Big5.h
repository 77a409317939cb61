#pragma once

#include <QByteArray>
#include <QString>

// Text widths of the suite are Big5 byte counts (code page 950).
namespace Big5 {
QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);
int byteLength(const QString &text);
// The longest prefix of text that takes at most maxBytes in Big5, never splitting a character.
QString truncate(const QString &text, int maxBytes);
// The characters of text that Big5 cannot hold (emoji, rare CJK), each once, in their order;
// empty when the books can store the whole text.
QString unstorable(const QString &text);
} // namespace Big5
