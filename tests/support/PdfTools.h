#pragma once

#include <QList>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QStringList>

// A written PDF read back with the standard tools, as a reader would see it: its text
// (pdftotext), its page sizes (pdfinfo), and the barcodes on a page rasterised by pdftoppm and
// decoded by zbarimg.
namespace PdfTools {

// The tools missing on this machine; scripts/install brings them.
QStringList missingTools();

// The text with its spacing taken out, compatibility-normalised: the CJK fonts share glyphs
// between ideographs and the Kangxi radicals they look like, and extraction may name either.
QString text(const QString &pdf);

// Every page's size in millimetres, in page order.
QList<QSizeF> pageSizesMm(const QString &pdf);

// What zbarimg decodes on page `page` (from 1) at RasterDpi, sorted, the bytes of each symbol as
// UTF-8; only within `crop` (pixels at RasterDpi; a zero height: to the page's end) when given.
inline constexpr int RasterDpi = 300;
QStringList barcodes(const QString &pdf, int page = 1, const QRect &crop = QRect());

// What zbarimg decodes in an image file, as barcodes() gives it.
QStringList imageBarcodes(const QString &image);

} // namespace PdfTools
