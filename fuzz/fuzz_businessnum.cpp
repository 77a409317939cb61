// The business-number check: any text is valid or not; a valid one is eight ASCII digits.
#include "FuzzInput.h"
#include "invoice/model/Validation.h"

namespace {

void check(const QString &text)
{
    if (!IsValidBusinessNum(text))
        return;
    if (text.size() != 8)
        __builtin_trap();
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    check(FuzzInput::utf8(data, size));
    check(FuzzInput::utf16(data, size));
    return 0;
}
