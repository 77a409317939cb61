// The saved-data reader (Power.dat, Pelmont.Dat): any file is read or refused with DataError,
// and whatever is read can be walked, as the rights and the tax rate are read.
#include "FuzzInput.h"
#include "data/DataPacket.h"
#include "data/Errors.h"
#include "data/Field.h"
#include "data/RecordSet.h"
#include "frame/Rights.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const DataPacket packet =
            parseDataPacket(FuzzInput::bytes(data, size), QStringLiteral("fuzz.dat"));
        // A packet that was read writes out and reads back the same.
        const DataPacket again =
            parseDataPacket(formatDataPacket(packet), QStringLiteral("again.dat"));
        if (again.rows.size() != packet.rows.size() || again.fields.size() != packet.fields.size())
            __builtin_trap();
    } catch (const DataError &) {
    }

    const QString path = FuzzInput::asFile("saved.dat", data, size);
    try {
        RecordSet set;
        set.loadFromFile(path);
        for (set.first(); !set.eof(); set.next()) {
            for (int f = 0; f < set.fieldCount(); ++f) {
                (void)set.field(f).asString();
                (void)set.field(f).asFloat();
            }
        }
    } catch (const DataError &) {
    }
    try {
        RecordSet power;
        power.loadFromFile(path);
        (void)GetPower(power, QStringLiteral("FormCorvane"), QString::fromLatin1(Rights::Browse));
    } catch (const DataError &) {
    }
    try {
        // The settings file's tax rate, as the window reads it.
        RecordSet settings;
        settings.loadFromFile(path);
        (void)settings.fieldByName(QStringLiteral("tax_in")).asFloat();
    } catch (const DataError &) {
    }
    return 0;
}
