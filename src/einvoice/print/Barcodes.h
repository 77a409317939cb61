#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <utility>

// The proof's barcodes, made by libzint and handed over as dark rectangles on a grid of modules,
// so that the painter can put each module on whole device dots: bars of uneven width are what
// keeps a thermal printer's Code 39 from scanning.
namespace Barcodes {

struct Symbol
{
    int columns = 0;   // modules across
    int rows = 0;      // modules down; 1 for a row of bars
    QList<QRect> dark; // in modules
    QString error;     // why zint made nothing; empty when it made the symbol

    bool made() const { return error.isEmpty(); }
};

// Code 39 of `text`, without its human readable line (the slip prints the texts itself).
Symbol code39(const QString &text);

// The slip's two QR codes, the same version so that they print the same size. The text goes in
// as UTF-8 under ECI 26: a reader that honours ECI (zbar, the phone libraries) takes the bytes as
// UTF-8 whatever it would guess, and the bytes stay the UTF-8 that the left code's encoding field
// announces; without it zint would put the ideographs it can in Kanji mode (Shift JIS).
std::pair<Symbol, Symbol> qrPair(const QString &left, const QString &right);

} // namespace Barcodes
