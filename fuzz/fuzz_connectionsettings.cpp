// connections.ini: any file gives the named connection's settings or a DataError.
#include "FuzzInput.h"
#include "data/ConnectionSettings.h"
#include "data/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzInput::asFile("connections.ini", data, size);
    try {
        (void)ConnectionSettings::loadFrom(path, QStringLiteral("Brisca"));
    } catch (const DataError &) {
    }
    return 0;
}
