#pragma once

#include "data/FieldDef.h"

#include <QList>
#include <QVariant>

// The record set's saved-data form: an XML data packet.
//   <DATAPACKET Version="2.0"><METADATA><FIELDS>
//     <FIELD attrname="tax_in" fieldtype="r8"/> ...
//   </FIELDS></METADATA><ROWDATA><ROW tax_in="0.05"/></ROWDATA></DATAPACKET>
// A row attribute that is absent is a NULL value.
struct DataPacket
{
    FieldDefs fields;         // data fields only
    QList<QVariantList> rows; // one value per field; QVariant() is NULL
};

// The suite's saved-data files (the rights, the settings) are a few kilobytes. A file far
// beyond that is not one of them, and reading it whole would hold the window for long with no
// sign of life: it is refused before it is read.
inline constexpr qint64 SavedDataFileLimit = 8 * 1024 * 1024;

// Throws DataError with a clear text for a missing, malformed, truncated or over-large file.
DataPacket readDataPacket(const QString &path);
DataPacket parseDataPacket(const QByteArray &xml, const QString &sourceName);
// Throws DataError when the file cannot be written; never leaves a half-written file.
void writeDataPacket(const QString &path, const DataPacket &packet);
QByteArray formatDataPacket(const DataPacket &packet);
