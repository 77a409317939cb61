// MoneyToChinese over arbitrary doubles (every bit pattern: NaN, the infinities, subnormals):
// a text of at most 31 characters that Big5 holds in 62 bytes, empty for what is no amount.
#include "FuzzInput.h"
#include "util/CToolBox.h"

#include <QStringEncoder>

#include <cmath>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    double amount = 0;
    std::memcpy(&amount, data, std::min(size, sizeof amount));
    const QString text = CToolBox::MoneyToChinese(amount);
    if (text.size() > 31)
        __builtin_trap();
    if (!std::isfinite(amount) && !text.isEmpty())
        __builtin_trap();
    QStringEncoder big5("Big5");
    const QByteArray encoded = big5.encode(text);
    if (big5.hasError() || encoded.size() > 62)
        __builtin_trap();
    return 0;
}
