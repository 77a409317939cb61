// Search.ini: any file gives a section's choices. The first line of the input names the
// section, the rest is the file.
#include "FuzzInput.h"
#include "lookup/SearchSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzInput::bytes(data, size);
    const qsizetype newline = input.indexOf('\n');
    const QString section =
        newline < 0 ? QStringLiteral("FormCorvane") : QString::fromUtf8(input.left(newline));
    const QByteArray file = newline < 0 ? input : input.mid(newline + 1);
    (void)SearchSettings::readText(file, section);
    return 0;
}
