#include "einvoice/print/Barcodes.h"

#include <zint.h>

#include <memory>

namespace Barcodes {

namespace {

using ZintSymbol = std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)>;

ZintSymbol newSymbol(int symbology)
{
    ZintSymbol symbol(ZBarcode_Create(), &ZBarcode_Delete);
    if (!symbol)
        return symbol;
    symbol->symbology = symbology;
    // Quiet zones, texts and borders are the slip's layout, not the symbol's.
    symbol->output_options |= BARCODE_NO_QUIET_ZONES;
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    symbol->whitespace_height = 0;
    symbol->border_width = 0;
    return symbol;
}

// Encodes `data` and reads zint's vector output back onto the module grid.
Symbol encode(zint_symbol *symbol, const QByteArray &data)
{
    Symbol made;
    if (!symbol) {
        made.error = QStringLiteral("條碼程式庫無法配置記憶體");
        return made;
    }
    const int result = ZBarcode_Encode_and_Buffer_Vector(
        symbol, reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()), 0);
    if (result >= ZINT_ERROR || !symbol->vector || symbol->width <= 0) {
        made.error = QStringLiteral("條碼無法產生：%1").arg(QString::fromUtf8(symbol->errtxt));
        return made;
    }
    made.columns = symbol->width;
    made.rows = symbol->symbology == BARCODE_QRCODE ? symbol->rows : 1;
    const double module = double(symbol->vector->width) / symbol->width;
    for (const zint_vector_rect *bar = symbol->vector->rectangles; bar; bar = bar->next) {
        const int x = qRound(bar->x / module), width = qRound(bar->width / module);
        if (made.rows == 1) {
            made.dark.append(QRect(x, 0, width, 1));
        } else {
            made.dark.append(
                QRect(x, qRound(bar->y / module), width, qRound(bar->height / module)));
        }
    }
    return made;
}

Symbol qr(const QString &text, int version)
{
    const ZintSymbol symbol = newSymbol(BARCODE_QRCODE);
    if (symbol) {
        symbol->input_mode = UNICODE_MODE;
        symbol->eci = 26; // UTF-8
        symbol->option_2 = version;
    }
    return encode(symbol.get(), text.toUtf8());
}

int qrVersion(const Symbol &symbol)
{
    return (symbol.columns - 17) / 4;
}

} // namespace

Symbol code39(const QString &text)
{
    const ZintSymbol symbol = newSymbol(BARCODE_CODE39);
    return encode(symbol.get(), text.toUtf8());
}

std::pair<Symbol, Symbol> qrPair(const QString &left, const QString &right)
{
    Symbol leftCode = qr(left, 0), rightCode = qr(right, 0);
    if (!leftCode.made() || !rightCode.made())
        return {leftCode, rightCode};
    // The smaller one again at the larger one's version.
    if (leftCode.columns < rightCode.columns)
        leftCode = qr(left, qrVersion(rightCode));
    else if (rightCode.columns < leftCode.columns)
        rightCode = qr(right, qrVersion(leftCode));
    return {leftCode, rightCode};
}

} // namespace Barcodes
