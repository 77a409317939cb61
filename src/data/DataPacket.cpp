#include "data/DataPacket.h"

#include "data/Errors.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QLatin1String kDataPacket("DATAPACKET");
const QLatin1String kMetadata("METADATA");
const QLatin1String kFields("FIELDS");
const QLatin1String kField("FIELD");
const QLatin1String kParams("PARAMS");
const QLatin1String kRowData("ROWDATA");
const QLatin1String kRow("ROW");
const QLatin1String kRowState("RowState");

QString quoted(QStringView s)
{
    return QLatin1Char('"') + s.toString() + QLatin1Char('"');
}

// How a declared fieldtype maps onto our field types; integer widths are kept so that a
// value that does not fit the declared width is refused rather than silently widened.
struct ColumnType
{
    FieldType type;
    qint64 min = 0;
    qint64 max = 0;
};

class PacketReader
{
public:
    PacketReader(const QByteArray &xml, const QString &sourceName)
        : m_xml(xml), m_source(sourceName)
    {
        // Field names are taken literally: a colon in one is no namespace prefix.
        m_xml.setNamespaceProcessing(false);
    }

    DataPacket read()
    {
        if (!m_xml.readNextStartElement())
            failOnParserErrorOr(QStringLiteral("The file holds no XML element."));
        if (m_xml.qualifiedName() != kDataPacket)
            fail(QStringLiteral("The root element is <%1>, not <DATAPACKET>.")
                     .arg(m_xml.qualifiedName().toString()));

        bool haveMetadata = false;
        bool haveRowData = false;
        while (m_xml.readNextStartElement()) {
            const QStringView name = m_xml.qualifiedName();
            if (name == kMetadata && !haveMetadata) {
                readMetadata();
                haveMetadata = true;
            } else if (name == kRowData && haveMetadata && !haveRowData) {
                readRowData();
                haveRowData = true;
            } else {
                unexpectedElement();
            }
        }
        failOnParserError();
        if (!haveMetadata)
            fail(QStringLiteral("The packet has no <METADATA>."));

        // Whatever follows the root must still be well-formed (comments, nothing else).
        while (!m_xml.atEnd())
            m_xml.readNext();
        failOnParserError();
        return std::move(m_packet);
    }

private:
    [[noreturn]] void fail(const QString &message) const
    {
        throw DataError(QStringLiteral("Error in data packet \"%1\" at line %2: %3")
                            .arg(m_source, QString::number(m_xml.lineNumber()), message));
    }

    void failOnParserError() const
    {
        if (m_xml.hasError())
            fail(m_xml.errorString());
    }

    [[noreturn]] void failOnParserErrorOr(const QString &message) const
    {
        failOnParserError();
        fail(message);
    }

    [[noreturn]] void unexpectedElement() const
    {
        fail(QStringLiteral("Unexpected element <%1>.").arg(m_xml.qualifiedName().toString()));
    }

    // FIELD and ROW carry everything in attributes; a child element would be a nested
    // data set, which the record set does not hold.
    void expectEmptyElement()
    {
        if (m_xml.readNextStartElement())
            unexpectedElement();
        failOnParserError();
    }

    void readMetadata()
    {
        bool haveFields = false;
        bool haveParams = false;
        while (m_xml.readNextStartElement()) {
            const QStringView name = m_xml.qualifiedName();
            if (name == kFields && !haveFields) {
                readFields();
                haveFields = true;
            } else if (name == kParams && !haveParams) {
                m_xml.skipCurrentElement(); // packet parameters mean nothing to the record set
                haveParams = true;
            } else {
                unexpectedElement();
            }
        }
        failOnParserError();
        if (!haveFields)
            fail(QStringLiteral("The <METADATA> has no <FIELDS>."));
    }

    void readFields()
    {
        while (m_xml.readNextStartElement()) {
            if (m_xml.qualifiedName() != kField)
                unexpectedElement();
            readField();
        }
        failOnParserError();
    }

    void readField()
    {
        const QXmlStreamAttributes attrs = m_xml.attributes();
        FieldDef def;
        def.name = attrs.value(QLatin1String("attrname")).toString();
        if (def.name.isEmpty())
            fail(QStringLiteral("A <FIELD> has no attrname."));
        for (const FieldDef &other : std::as_const(m_packet.fields)) {
            if (other.name.compare(def.name, Qt::CaseInsensitive) == 0)
                fail(QStringLiteral("Field %1 is declared twice.").arg(quoted(def.name)));
        }

        const QString typeName = attrs.value(QLatin1String("fieldtype")).toString();
        if (!attrs.hasAttribute(QLatin1String("fieldtype")))
            fail(QStringLiteral("Field %1 has no fieldtype.").arg(quoted(def.name)));
        ColumnType column{FieldType::Text};
        if (typeName == QLatin1String("string")) {
            bool ok = false;
            const QStringView width = attrs.value(QLatin1String("WIDTH"));
            def.size = width.toInt(&ok);
            if (!ok || def.size <= 0)
                fail(QStringLiteral("Field %1 of type \"string\" needs a positive WIDTH, not %2.")
                         .arg(quoted(def.name), quoted(width)));
        } else if (typeName == QLatin1String("r8") || typeName == QLatin1String("fixed")) {
            column = {FieldType::Double};
        } else if (typeName == QLatin1String("i2")) {
            column = {FieldType::Integer, std::numeric_limits<qint16>::min(),
                      std::numeric_limits<qint16>::max()};
        } else if (typeName == QLatin1String("i4")) {
            column = {FieldType::Integer, std::numeric_limits<qint32>::min(),
                      std::numeric_limits<qint32>::max()};
        } else if (typeName == QLatin1String("i8")) {
            column = {FieldType::Integer, std::numeric_limits<qint64>::min(),
                      std::numeric_limits<qint64>::max()};
        } else if (typeName == QLatin1String("bin.hex")) {
            // Without the Text subtype the column is a binary blob, which no field here holds.
            if (attrs.value(QLatin1String("SUBTYPE")) != QLatin1String("Text"))
                fail(QStringLiteral("Field %1 of type \"bin.hex\" is not a text memo "
                                    "(SUBTYPE=\"Text\").")
                         .arg(quoted(def.name)));
            column = {FieldType::Memo};
        } else {
            fail(QStringLiteral("Field %1 has an unknown fieldtype %2.")
                     .arg(quoted(def.name), quoted(typeName)));
        }
        def.type = column.type;
        if (def.type != FieldType::Text)
            def.size = 0;
        def.required = attrs.value(QLatin1String("required"))
                           .compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;

        m_columnByName.insert(def.name, m_packet.fields.size());
        m_packet.fields.append(def);
        m_columns.append(column);
        expectEmptyElement();
    }

    void readRowData()
    {
        while (m_xml.readNextStartElement()) {
            if (m_xml.qualifiedName() != kRow)
                unexpectedElement();
            readRow();
        }
        failOnParserError();
    }

    void readRow()
    {
        const qsizetype rowNumber = m_packet.rows.size() + 1;
        QVariantList values(m_packet.fields.size());
        const QXmlStreamAttributes attrs = m_xml.attributes();
        for (const QXmlStreamAttribute &attr : attrs) {
            const QStringView name = attr.qualifiedName();
            const auto it = m_columnByName.constFind(name.toString());
            if (it == m_columnByName.cend()) {
                // The change-log state of a row; a loaded packet is the data as it stands.
                if (name == kRowState)
                    continue;
                fail(QStringLiteral("Row %1 has a value for %2, which is no declared field.")
                         .arg(QString::number(rowNumber), quoted(name)));
            }
            values[*it] = convert(attr.value(), *it, rowNumber);
        }
        m_packet.rows.append(std::move(values));
        expectEmptyElement();
    }

    QVariant convert(QStringView text, qsizetype column, qsizetype rowNumber) const
    {
        const ColumnType &type = m_columns.at(column);
        bool ok = false;
        switch (type.type) {
        case FieldType::Text:
        case FieldType::Memo:
            return text.toString();
        case FieldType::Double: {
            const double d = text.toDouble(&ok);
            if (ok)
                return d;
            break;
        }
        case FieldType::Integer: {
            const qint64 i = text.toLongLong(&ok, 10);
            if (ok && i >= type.min && i <= type.max)
                return i;
            break;
        }
        }
        fail(QStringLiteral("The value %1 of field %2 in row %3 is not %4.")
                 .arg(quoted(text), quoted(m_packet.fields.at(column).name),
                      QString::number(rowNumber),
                      type.type == FieldType::Double ? QStringLiteral("a number")
                                                     : QStringLiteral("an integer in range")));
    }

    QXmlStreamReader m_xml;
    QString m_source;
    DataPacket m_packet;
    QList<ColumnType> m_columns;
    QHash<QString, qsizetype> m_columnByName;
};

// XML 1.0 Name (fifth edition) without the colon: the field name becomes an attribute
// name of ROW, and a name the reader refuses would make the file unreadable.
bool isNameStartChar(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(char32_t c)
{
    return isNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool isXmlName(const QString &name)
{
    const QList<uint> codePoints = name.toUcs4();
    if (codePoints.isEmpty() || !isNameStartChar(codePoints.first()))
        return false;
    return std::all_of(codePoints.cbegin(), codePoints.cend(),
                       [](uint c) { return isNameChar(c); });
}

// Characters XML 1.0 cannot carry at all, not even as references; written as they are
// they would make a file that no reader opens again.
bool isXmlText(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x20 && c != 0x9 && c != 0xA && c != 0xD)
            return false;
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text.at(i + 1).unicode()))
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

[[noreturn]] void failValue(const FieldDef &def, qsizetype row, const QString &why)
{
    throw DataError(QStringLiteral("Cannot save the value of field %1 in row %2: %3")
                        .arg(quoted(def.name), QString::number(row + 1), why));
}

QString formatValue(const FieldDef &def, const QVariant &value, qsizetype row)
{
    bool ok = false;
    switch (def.type) {
    case FieldType::Text:
    case FieldType::Memo: {
        QString text = value.toString();
        if (!isXmlText(text))
            failValue(def, row, QStringLiteral("it holds a character a data packet cannot carry."));
        return text;
    }
    case FieldType::Double: {
        const double d = value.toDouble(&ok);
        if (!ok)
            failValue(def, row, QStringLiteral("it is not a number."));
        // 17 significant digits read back to the same double; QString::number never
        // uses the locale, so the decimal point is always '.'.
        return QString::number(d, 'g', 17);
    }
    case FieldType::Integer: {
        const qint64 i = value.toLongLong(&ok);
        // QVariant rounds a double; a fraction would be lost without a word.
        const bool fraction =
            value.typeId() == QMetaType::Double && value.toDouble() != std::trunc(value.toDouble());
        if (!ok || fraction)
            failValue(def, row, QStringLiteral("it is not an integer."));
        return QString::number(i);
    }
    }
    Q_UNREACHABLE();
}

} // namespace

DataPacket parseDataPacket(const QByteArray &xml, const QString &sourceName)
{
    return PacketReader(xml, sourceName).read();
}

DataPacket readDataPacket(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DataError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    // The size is tested before reading and the read is bounded as well, for a file that grows
    // meanwhile or a device that reports no size.
    const auto tooLarge = [&path](qint64 size) {
        return DataError(
            QStringLiteral(
                "檔案 \"%1\" 太大（%2 位元組，上限 %3 位元組），不是本系統的設定檔，沒有讀取。請換回正確的檔案")
                .arg(path)
                .arg(size)
                .arg(SavedDataFileLimit));
    };
    if (file.size() > SavedDataFileLimit)
        throw tooLarge(file.size());
    // A block at a time: one read of the whole limit would allocate 8 MB for every small file.
    QByteArray xml;
    while (xml.size() <= SavedDataFileLimit) {
        const QByteArray block =
            file.read(qMin<qint64>(16 * 1024, SavedDataFileLimit + 1 - xml.size()));
        if (block.isEmpty())
            break;
        xml += block;
    }
    if (xml.size() > SavedDataFileLimit)
        throw tooLarge(qMax(file.size(), qint64(xml.size())));
    if (file.error() != QFileDevice::NoError)
        throw DataError(
            QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    return parseDataPacket(xml, path);
}

QByteArray formatDataPacket(const DataPacket &packet)
{
    const FieldDefs &fields = packet.fields;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const FieldDef &def = fields.at(i);
        if (def.kind != FieldKind::Data)
            throw DataError(QStringLiteral("Field %1 is not a data field and is not saved.")
                                .arg(quoted(def.name)));
        if (!isXmlName(def.name))
            throw DataError(QStringLiteral("Field name %1 cannot be saved in a data packet.")
                                .arg(quoted(def.name)));
        if (def.type == FieldType::Text && def.size <= 0)
            throw DataError(QStringLiteral("Text field %1 has no width.").arg(quoted(def.name)));
        for (qsizetype j = 0; j < i; ++j) {
            if (fields.at(j).name.compare(def.name, Qt::CaseInsensitive) == 0)
                throw DataError(
                    QStringLiteral("Field %1 is declared twice.").arg(quoted(def.name)));
        }
    }

    // Every value is formatted before anything is written, so a refusal leaves nothing.
    QList<QStringList> rowTexts;
    rowTexts.reserve(packet.rows.size());
    // An integer column is declared i4 as the suite's files do, i8 only when a value needs it.
    QList<bool> needsI8(fields.size(), false);
    for (qsizetype r = 0; r < packet.rows.size(); ++r) {
        const QVariantList &row = packet.rows.at(r);
        if (row.size() != fields.size())
            throw DataError(QStringLiteral("Row %1 has %2 values for %3 fields.")
                                .arg(QString::number(r + 1), QString::number(row.size()),
                                     QString::number(fields.size())));
        QStringList texts;
        texts.reserve(row.size());
        for (qsizetype c = 0; c < row.size(); ++c) {
            const QVariant &value = row.at(c);
            if (value.isNull()) {
                texts.append(QString());
                continue;
            }
            QString text = formatValue(fields.at(c), value, r);
            if (fields.at(c).type == FieldType::Integer) {
                const qint64 i = text.toLongLong();
                if (i < std::numeric_limits<qint32>::min() ||
                    i > std::numeric_limits<qint32>::max())
                    needsI8[c] = true;
            }
            // An empty text must stay distinguishable from NULL, which is left out.
            if (text.isNull())
                text = QLatin1String("");
            texts.append(std::move(text));
        }
        rowTexts.append(std::move(texts));
    }

    // Written by hand: QXmlStreamWriter's declaration would add an encoding, and UTF-8
    // is what an XML file without one is read as anyway.
    QByteArray out("<?xml version=\"1.0\" standalone=\"yes\"?>");
    QByteArray body;
    QXmlStreamWriter xml(&body);
    xml.writeStartElement(kDataPacket);
    xml.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    xml.writeStartElement(kMetadata);
    xml.writeStartElement(kFields);
    for (qsizetype c = 0; c < fields.size(); ++c) {
        const FieldDef &def = fields.at(c);
        xml.writeEmptyElement(kField);
        xml.writeAttribute(QStringLiteral("attrname"), def.name);
        switch (def.type) {
        case FieldType::Text:
            xml.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("string"));
            xml.writeAttribute(QStringLiteral("WIDTH"), QString::number(def.size));
            break;
        case FieldType::Double:
            xml.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("r8"));
            break;
        case FieldType::Integer:
            xml.writeAttribute(QStringLiteral("fieldtype"),
                               needsI8.at(c) ? QStringLiteral("i8") : QStringLiteral("i4"));
            break;
        case FieldType::Memo:
            xml.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("bin.hex"));
            xml.writeAttribute(QStringLiteral("SUBTYPE"), QStringLiteral("Text"));
            break;
        }
        if (def.required)
            xml.writeAttribute(QStringLiteral("required"), QStringLiteral("true"));
    }
    xml.writeEndElement(); // FIELDS
    xml.writeEmptyElement(kParams);
    xml.writeEndElement(); // METADATA
    xml.writeStartElement(kRowData);
    for (const QStringList &texts : std::as_const(rowTexts)) {
        xml.writeEmptyElement(kRow);
        for (qsizetype c = 0; c < texts.size(); ++c) {
            if (!texts.at(c).isNull())
                xml.writeAttribute(fields.at(c).name, texts.at(c));
        }
    }
    xml.writeEndElement(); // ROWDATA
    xml.writeEndElement(); // DATAPACKET
    return out + body;
}

void writeDataPacket(const QString &path, const DataPacket &packet)
{
    const QByteArray xml = formatDataPacket(packet);
    // QSaveFile writes beside the target and renames on commit: the old file stays whole
    // until the new one is complete.
    QSaveFile file(path);
    // Unbuffered, because Qt 6.4's commit() does not notice a short write while flushing
    // its buffer (a full disk) and would put a truncated file in place of the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw DataError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
    // A short write only says where the disk stopped; the next write gives the reason.
    // Leaving without commit() discards the temporary file.
    for (qsizetype done = 0; done < xml.size();) {
        const qint64 n = file.write(xml.constData() + done, xml.size() - done);
        if (n <= 0)
            throw DataError(
                QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()));
        done += n;
    }
    if (!file.commit())
        throw DataError(
            QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()));
}
