// The date entry: any text is a date or none, and a date read formats to a text that reads
// back as the same date and passes the stored form's check.
#include "FuzzInput.h"
#include "data/Errors.h"
#include "invoice/model/DateEntry.h"
#include "invoice/model/Validation.h"

namespace {

void check(const QString &text)
{
    const std::optional<QDate> date = DateEntry::parseEntryDate(text);
    if (date) {
        if (!date->isValid())
            __builtin_trap();
        const QString stored = DateEntry::formatDate(*date);
        if (DateEntry::parseEntryDate(stored) != date || !IsValidDate(stored))
            __builtin_trap();
    }
    try {
        if (DateEntry::requireEntryDate(text) != date)
            __builtin_trap();
    } catch (const DataError &) {
        if (date)
            __builtin_trap();
    }
    (void)DateEntry::entryText(text);
    (void)IsValidDate(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    check(FuzzInput::utf8(data, size));
    check(FuzzInput::utf16(data, size));
    return 0;
}
