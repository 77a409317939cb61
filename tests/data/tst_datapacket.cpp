/*
 * Checks the XML data packet reader and writer against each other, against fixed byte strings and
 * against malformed input. Values are written to a scratch file and read back, exact output and
 * exact error texts are compared, and refused writes must leave an existing file as it was. Most
 * cases are table rows: Qt Test calls the slot with the _data suffix first, then runs the slot of
 * the same name once for each row. Helpers turn a thrown DataError into a string and lower the
 * process's file size limit to imitate a full disk.
 */
#include "data/DataPacket.h"
#include "data/Errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <bit>
#include <csignal>
#include <limits>
#include <optional>
#include <sys/resource.h>

// addColumn and QFETCH pass these types through Qt's meta-type system. The macro has to stand at
// global scope, so it stays outside the anonymous namespace below.
Q_DECLARE_METATYPE(FieldDef)
Q_DECLARE_METATYPE(DataPacket)
Q_DECLARE_METATYPE(FieldType)

namespace {

// Goes through FieldDef::number because a memo, like a number, is declared without a width; the
// FIELD written for it carries no WIDTH.
FieldDef memo(const QString &name)
{
    return FieldDef::number(name, FieldType::Memo);
}

QByteArray fileContents(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Replaces whatever the file held, since WriteOnly truncates; overLargeFileRefused relies on this
// when it writes the same path twice.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The text of the DataError that fn throws, or a text no expectation matches.
template <typename Fn> QString dataErrorOf(Fn fn)
{
    try {
        // Only DataError is turned into text. An exception of another type passes through and
        // fails the test by itself.
        fn();
    } catch (const DataError &e) {
        return e.text();
    }
    return QStringLiteral("<no DataError>");
}

// The expected texts write the file's path as %1; not every text names it.
QString withPath(const QString &expected, const QString &path)
{
    // QString::arg prints a runtime warning when the text has no place marker, so texts without
    // %1, such as "Row 4 has 1 values for 2 fields.", are returned untouched.
    return expected.contains(QLatin1String("%1")) ? expected.arg(path) : expected;
}

// While alive, no file of the process may grow past limit bytes; the write past it
// fails with EFBIG instead of killing the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        // The saved limit serves twice: it is restored at the end, and its hard limit is kept in
        // the lowered copy.
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // By default SIGXFSZ ends the process, so it has to be ignored before the limit drops.
        // With the signal ignored, the write call returns an error that the writer can report.
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_saved;
        // Only the soft limit changes. An unprivileged process may raise that again up to the hard
        // limit, but could not undo a lowered hard limit.
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Undoes the constructor in reverse order: the limit goes back up before the signal regains
    // its old handler, so no write can meet the low limit with the default action in place.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }
    // A copy would restore the limit and the handler a second time, possibly while another object
    // still relies on them.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
};

const QByteArray kPowerDat = R"(<?xml version="1.0" standalone="yes"?>
<DATAPACKET Version="2.0" Producer="x">
  <METADATA>
    <FIELDS>
      <FIELD attrname="Form_name" fieldtype="string" WIDTH="30"/>
      <FIELD attrname="S_INSERT" fieldtype="i4"/>
      <FIELD attrname="S_UPDATE" fieldtype="i4"/>
      <FIELD attrname="S_DELETE" fieldtype="i4"/>
      <FIELD attrname="S_PRINT" fieldtype="i4"/>
      <FIELD attrname="S_AGREE" fieldtype="i4"/>
    </FIELDS>
    <PARAMS CHANGE_LOG="1 0 4" LCID="1028"/>
  </METADATA>
  <ROWDATA>
    <ROW RowState="4" Form_name="FrmCorvane" S_INSERT="1" S_UPDATE="1" S_DELETE="0" S_PRINT="1" S_AGREE="-1"/>
    <ROW Form_name="發票作業" S_INSERT="0"/>
  </ROWDATA>
</DATAPACKET>
)";

} // namespace

class tst_DataPacket : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valueRoundTrip_data();
    void valueRoundTrip();
    void writesOneLinePacket();
    void readsPowerDatPacket();
    void readsDeclaredTypes_data();
    void readsDeclaredTypes();
    void badInput_data();
    void badInput();
    void overLargeFileRefused();
    void refusedWriteKeepsOldFile_data();
    void refusedWriteKeepsOldFile();
};

void tst_DataPacket::valueRoundTrip_data()
{
    QTest::addColumn<FieldDef>("field");
    QTest::addColumn<QVariant>("value");

    // The field is marked required, yet the nullText row sends a null through it: required is
    // stored with the field and does not make the writer refuse nulls.
    const FieldDef text = FieldDef::text(QStringLiteral("Form_name"), 40).withRequired();
    const FieldDef dbl = FieldDef::number(QStringLiteral("TAX_RATE"), FieldType::Double);
    const FieldDef integer = FieldDef::number(QStringLiteral("S_INSERT"), FieldType::Integer);
    const FieldDef note = memo(QStringLiteral("REMARK"));

    QTest::newRow("chineseText") << text << QVariant(QStringLiteral("統一發票 三聯式（含稅）"));
    // A QVariant holding a QString is valid even when the string is null, so this has to come back
    // as a valid empty text, while QVariant() in the next row has to come back invalid.
    QTest::newRow("emptyTextIsNotNull") << text << QVariant(QString());
    QTest::newRow("nullText") << text << QVariant();
    // An XML parser turns a raw tab inside an attribute value into a space, so this passes only if
    // the tab is written as a character reference.
    QTest::newRow("textKeepsOuterSpacesAndTabs") << text << QVariant(QStringLiteral("  a\tb  "));
    QTest::newRow("fivePercent") << dbl << QVariant(0.05);
    QTest::newRow("tiny") << dbl << QVariant(1e-300);
    QTest::newRow("negativeFraction") << dbl << QVariant(-123456.789);
    // The sum is 0.30000000000000004, not the double nearest 0.3; it survives only if 17
    // significant digits are written.
    QTest::newRow("pointOnePlusPointTwo") << dbl << QVariant(0.1 + 0.2);
    // Rounding to fewer digits can push this out of range: at 15 digits it becomes
    // 1.79769313486232e308, which is above the largest double.
    QTest::newRow("largestDouble") << dbl << QVariant(std::numeric_limits<double>::max());
    QTest::newRow("nullDouble") << dbl << QVariant();
    QTest::newRow("zero") << integer << QVariant(qint64(0));
    QTest::newRow("negativeInteger") << integer << QVariant(qint64(-1));
    // The largest value that still fits an i4 column; int64Min below needs an i8 column.
    QTest::newRow("int32Max") << integer << QVariant(qint64(std::numeric_limits<qint32>::max()));
    QTest::newRow("int64Min") << integer << QVariant(std::numeric_limits<qint64>::min());
    // The line breaks, quotes, ampersand and angle brackets all have to be escaped in an
    // attribute, and the two trailing newlines must not be trimmed.
    QTest::newRow("nullInteger") << integer << QVariant();
    QTest::newRow("memoWithMarkup")
        << note << QVariant(QStringLiteral("line 1\r\nline \"2\" & 'three' <4>\n\n"));
}

// Sends one value through writeDataPacket and readDataPacket, then compares the field definition,
// whether the value is null, its type and the value itself.
void tst_DataPacket::valueRoundTrip()
{
    QFETCH(FieldDef, field);
    QFETCH(QVariant, value);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("packet.dat"));
    // A second column keeps the value from being the only attribute of its row.
    DataPacket packet;
    packet.fields = {field, FieldDef::number(QStringLiteral("ID"), FieldType::Integer)};
    packet.rows = {{value, QVariant(qint64(7))}};

    writeDataPacket(path, packet);
    const DataPacket read = readDataPacket(path);

    QCOMPARE(read.fields.size(), 2);
    const FieldDef &f = read.fields.at(0);
    QCOMPARE(f.name, field.name);
    QCOMPARE(f.type, field.type);
    QCOMPARE(f.required, field.required);
    // Only Text fields are compared by size, the one type here that is declared with a width.
    if (field.type == FieldType::Text)
        QCOMPARE(f.size, field.size);
    QCOMPARE(read.rows.size(), 1);
    const QVariant got = read.rows.at(0).at(0);
    // Validity is compared first because null is a separate result: an empty text or a zero in its
    // place would be an error.
    QCOMPARE(got.isValid(), value.isValid());
    if (value.isValid()) {
        // QVariant equality converts between numeric types, so an int 7 equals a qint64 7; the
        // stored type therefore needs its own check.
        QCOMPARE(got.typeId(), value.typeId());
        if (field.type == FieldType::Double) // exact, not QCOMPARE's fuzzy equality
            QCOMPARE(std::bit_cast<quint64>(got.toDouble()),
                     std::bit_cast<quint64>(value.toDouble()));
        else
            QCOMPARE(got, value);
    }
    QCOMPARE(read.rows.at(0).at(1), QVariant(qint64(7)));
}

// Pins the writer's output byte for byte, including attribute order and the absence of line
// breaks.
void tst_DataPacket::writesOneLinePacket()
{
    DataPacket packet;
    packet.fields = {FieldDef::text(QStringLiteral("Form_name"), 20).withRequired(),
                     FieldDef::number(QStringLiteral("TAX"), FieldType::Double),
                     FieldDef::number(QStringLiteral("N"), FieldType::Integer),
                     FieldDef::number(QStringLiteral("BIG"), FieldType::Integer),
                     memo(QStringLiteral("NOTE"))};
    // N and BIG are declared alike, and their values decide the width: -3 fits 32 bits and gives
    // i4, while 5000000000 exceeds 2147483647 and gives i8. The second row shows how empty differs
    // from null: the empty text is written as Form_name="", and the four nulls leave their
    // attributes out.
    packet.rows = {
        {QStringLiteral("A&B"), 0.05, qint64(-3), qint64(5000000000), QStringLiteral("x\ny")},
        {QString(), QVariant(), QVariant(), QVariant(), QVariant()}};

    // 0.05 appears as 0.050000000000000003, its 17 significant digits, and the newline in NOTE as
    // &#10; so that reading does not turn it into a space.
    QCOMPARE(
        formatDataPacket(packet),
        QByteArray(
            "<?xml version=\"1.0\" standalone=\"yes\"?>"
            "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
            "<FIELD attrname=\"Form_name\" fieldtype=\"string\" WIDTH=\"20\" required=\"true\"/>"
            "<FIELD attrname=\"TAX\" fieldtype=\"r8\"/>"
            "<FIELD attrname=\"N\" fieldtype=\"i4\"/>"
            "<FIELD attrname=\"BIG\" fieldtype=\"i8\"/>"
            "<FIELD attrname=\"NOTE\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
            "</FIELDS><PARAMS/></METADATA><ROWDATA>"
            "<ROW Form_name=\"A&amp;B\" TAX=\"0.050000000000000003\" N=\"-3\" BIG=\"5000000000\" NOTE=\"x&#10;y\"/>"
            "<ROW Form_name=\"\"/>"
            "</ROWDATA></DATAPACKET>"));
}

void tst_DataPacket::readsPowerDatPacket()
{
    // parseDataPacket works on bytes in memory; the second argument is a name for the packet, and
    // no file is opened here.
    const DataPacket packet = parseDataPacket(kPowerDat, QStringLiteral("Power.dat"));

    QCOMPARE(packet.fields.size(), 6);
    QCOMPARE(packet.fields.at(0).name, QStringLiteral("Form_name"));
    QCOMPARE(packet.fields.at(0).type, FieldType::Text);
    QCOMPARE(packet.fields.at(0).size, 30);
    QCOMPARE(packet.fields.at(5).name, QStringLiteral("S_AGREE"));
    QCOMPARE(packet.fields.at(5).type, FieldType::Integer);

    // Attributes missing from a ROW become invalid QVariants, not zeros, so the second row ends in
    // four of them.
    const QList<QVariantList> expected = {
        {QStringLiteral("FrmCorvane"), qint64(1), qint64(1), qint64(0), qint64(1), qint64(-1)},
        {QStringLiteral("發票作業"), qint64(0), QVariant(), QVariant(), QVariant(), QVariant()},
    };
    QCOMPARE(packet.rows, expected);
    // The comparison above would also accept int values, so this checks that an i4 column is
    // delivered as qint64.
    QCOMPARE(packet.rows.at(0).at(1).typeId(), QMetaType::LongLong);
}

void tst_DataPacket::readsDeclaredTypes_data()
{
    QTest::addColumn<QByteArray>("field"); // FIELD attributes besides attrname="V"
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QVariant>("value");

    // WIDTH is 8 but the value has four characters; its outer spaces have to be kept.
    QTest::newRow("string") << QByteArray(R"(fieldtype="string" WIDTH="8")") << QByteArray("  x ")
                            << FieldType::Text << QVariant(QStringLiteral("  x "));
    QTest::newRow("r8") << QByteArray(R"(fieldtype="r8")") << QByteArray("-1.5E3")
                        << FieldType::Double << QVariant(-1500.0);
    // A fixed column is read as a Double, so 12.50 compares equal to 12.5 and the trailing zero is
    // not preserved.
    QTest::newRow("fixed") << QByteArray(R"(fieldtype="fixed" DECIMALS="2" WIDTH="12")")
                           << QByteArray("12.50") << FieldType::Double << QVariant(12.5);
    // The lowest 16-bit value; like i4 and i8, it arrives as a qint64.
    QTest::newRow("i2") << QByteArray(R"(fieldtype="i2")") << QByteArray("-32768")
                        << FieldType::Integer << QVariant(qint64(-32768));
    QTest::newRow("i8") << QByteArray(R"(fieldtype="i8")") << QByteArray("9223372036854775807")
                        << FieldType::Integer << QVariant(std::numeric_limits<qint64>::max());
    // Character references escape the whitespace conversion of attribute values, so the carriage
    // return and the line feed both arrive intact.
    QTest::newRow("textMemo") << QByteArray(R"(fieldtype="bin.hex" SUBTYPE="Text")")
                              << QByteArray("a&#13;&#10;b") << FieldType::Memo
                              << QVariant(QStringLiteral("a\r\nb"));
}

void tst_DataPacket::readsDeclaredTypes()
{
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, text);
    QFETCH(FieldType, type);
    QFETCH(QVariant, value);

    // The packet has neither an XML declaration nor a PARAMS element, so each row also shows that
    // the reader needs neither.
    const DataPacket packet = parseDataPacket(
        "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"V\" " + field +
            "/></FIELDS></METADATA><ROWDATA><ROW V=\"" + text + "\"/></ROWDATA></DATAPACKET>",
        QStringLiteral("inline"));

    QCOMPARE(packet.fields.size(), 1);
    QCOMPARE(packet.fields.at(0).type, type);
    QCOMPARE(packet.rows.size(), 1);
    QCOMPARE(packet.rows.at(0).at(0).typeId(), value.typeId());
    QCOMPARE(packet.rows.at(0).at(0), value);
}

void tst_DataPacket::badInput_data()
{
    QTest::addColumn<QByteArray>("contents"); // null: no file at all
    QTest::addColumn<QString>("expected");    // %1 is the file's path

    const auto packet = [](const QByteArray &fields, const QByteArray &rows) -> QByteArray {
        return "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA>"
               "<FIELDS>" +
               fields + "</FIELDS><PARAMS/></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
    };
    const QByteArray powerFields = R"(<FIELD attrname="Form_name" fieldtype="string" WIDTH="30"/>)"
                                   R"(<FIELD attrname="S_INSERT" fieldtype="i4"/>)";
    const QByteArray truncated = kPowerDat.left(kPowerDat.indexOf("S_DELETE=\"0\""));

    QTest::newRow("missingFile") << QByteArray()
                                 << QStringLiteral(
                                        "Cannot open file \"%1\". No such file or directory");
    // An empty literal gives a QByteArray that is not null, so a file of zero bytes is created,
    // unlike in the row above.
    QTest::newRow("emptyFile")
        << QByteArray("")
        << QStringLiteral("Error in data packet \"%1\" at line 1: Premature end of document.");
    QTest::newRow("truncatedMidRow")
        << truncated
        << QStringLiteral("Error in data packet \"%1\" at line 15: Premature end of document.");
    QTest::newRow("notXml") << QByteArray("Form_name,S_INSERT\nFrmCorvane,1\n")
                            << QStringLiteral(
                                   "Error in data packet \"%1\" at line 1: Start tag expected.");
    QTest::newRow("wrongRoot")
        << QByteArray("<?xml version=\"1.0\"?>\n<PACKET><ROWDATA/></PACKET>")
        << QStringLiteral(
               "Error in data packet \"%1\" at line 2: The root element is <PACKET>, not <DATAPACKET>.");
    QTest::newRow("fieldWithoutAttrname")
        << packet(R"(<FIELD fieldtype="i4"/>)", "")
        << QStringLiteral("Error in data packet \"%1\" at line 1: A <FIELD> has no attrname.");
    QTest::newRow("unknownFieldtype")
        << packet(R"(<FIELD attrname="PAID" fieldtype="boolean"/>)", "")
        << QStringLiteral(
               "Error in data packet \"%1\" at line 1: Field \"PAID\" has an unknown fieldtype \"boolean\".");
    // A missing WIDTH is reported like an empty one, hence the "" at the end of the message.
    QTest::newRow("stringWithoutWidth")
        << packet(R"(<FIELD attrname="Form_name" fieldtype="string"/>)", "")
        << QStringLiteral(
               "Error in data packet \"%1\" at line 1: Field \"Form_name\" of type \"string\" needs a positive WIDTH, not \"\".");
    QTest::newRow("rowWithUnknownAttribute")
        << packet(powerFields, R"(<ROW Form_name="a" S_EDIT="1"/>)")
        << QStringLiteral(
               "Error in data packet \"%1\" at line 1: Row 1 has a value for \"S_EDIT\", which is no declared field.");
    // The first row is valid and the second is not, which shows that the message counts rows from
    // 1.
    QTest::newRow("wordInIntegerColumn")
        << packet(powerFields,
                  R"(<ROW Form_name="a" S_INSERT="1"/><ROW Form_name="b" S_INSERT="yes"/>)")
        << QStringLiteral(
               "Error in data packet \"%1\" at line 1: The value \"yes\" of field \"S_INSERT\" in row 2 is not an integer in range.");
    // 2147483648 is one more than a 32-bit integer can hold. It would fit the qint64 used for the
    // result, so the range has to come from the declared i4.
    QTest::newRow("i4Overflow")
        << packet(powerFields, R"(<ROW S_INSERT="2147483648"/>)")
        << QStringLiteral(
               "Error in data packet \"%1\" at line 1: The value \"2147483648\" of field \"S_INSERT\" in row 1 is not an integer in range.");
    // The decimal sign is a point whatever the locale; a comma has to be refused, not read as 0 or
    // 5.
    QTest::newRow("commaInDouble")
        << packet(R"(<FIELD attrname="TAX" fieldtype="r8"/>)", R"(<ROW TAX="0,05"/>)")
        << QStringLiteral(
               "Error in data packet \"%1\" at line 1: The value \"0,05\" of field \"TAX\" in row 1 is not a number.");
    QTest::newRow("garbageAfterRoot")
        << packet(powerFields, "") + "<DATAPACKET/>"
        << QStringLiteral(
               "Error in data packet \"%1\" at line 1: Extra content at end of document.");
}

void tst_DataPacket::badInput()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Power.dat"));
    // Tests for null, not for empty: the missingFile row skips the write, while emptyFile still
    // creates its file.
    if (!contents.isNull())
        QVERIFY(writeFile(path, contents));

    // The whole text is compared, so a change to the wording, the line number or the quoted path
    // of a message has to be made in the table too.
    QCOMPARE(dataErrorOf([&] { readDataPacket(path); }), withPath(expected, path));
}

// A rights file blown up to hundreds of megabytes held the window back for half a minute and
// took a gigabyte; a file past the limit is refused before it is read, even a well-formed one.
void tst_DataPacket::overLargeFileRefused()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Power.dat"));
    const QByteArray packet =
        R"(<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><METADATA><FIELDS>)"
        R"(<FIELD attrname="S_EDIT" fieldtype="i4"/></FIELDS><PARAMS/></METADATA>)"
        R"(<ROWDATA><ROW S_EDIT="1"/></ROWDATA></DATAPACKET>)";
    // XML allows white space after the root element, so padding with spaces brings the file to
    // exactly SavedDataFileLimit bytes and leaves it well formed. The limit itself is still
    // accepted.
    QByteArray atLimit = packet;
    atLimit.append(SavedDataFileLimit - packet.size(), ' ');
    QVERIFY(writeFile(path, atLimit));
    QCOMPARE(readDataPacket(path).rows.size(), 1);

    // One more space is the only difference, so a refusal now can only come from the size.
    QVERIFY(writeFile(path, atLimit + ' '));
    const QString error = dataErrorOf([&] { readDataPacket(path); });
    // Only the start of the message is pinned, up to the byte count, which has to be the file's
    // real size and not the limit.
    QVERIFY2(
        error.startsWith(
            QStringLiteral("檔案 \"%1\" 太大（%2 位元組").arg(path).arg(SavedDataFileLimit + 1)),
        qPrintable(error));
}

void tst_DataPacket::refusedWriteKeepsOldFile_data()
{
    QTest::addColumn<DataPacket>("packet");
    QTest::addColumn<QString>("target");    // relative to a scratch folder that holds Power.dat
    QTest::addColumn<int>("fileSizeLimit"); // bytes; 0 for none
    QTest::addColumn<QString>("expected");  // %1 is the target's path

    DataPacket good;
    good.fields = {FieldDef::text(QStringLiteral("Form_name"), 30),
                   FieldDef::number(QStringLiteral("S_INSERT"), FieldType::Integer)};
    // At 37 bytes or more for each row, 200 rows take over 7400 bytes, far past the 512 allowed in
    // diskFullMidWrite, so that write has to fail partway.
    for (int i = 0; i < 200; ++i)
        good.rows.append({QStringLiteral("Form%1").arg(i), qint64(i)});

    // Each faulty packet is a copy of good with one thing changed, so the expected message can
    // only come from that change.
    DataPacket spaceInName = good;
    spaceInName.fields[0].name = QStringLiteral("Form name");
    DataPacket controlChar = good;
    // Index 150 is row 151 in the message. The bell, U+0007, cannot appear in XML 1.0 even as a
    // character reference, and it comes after 150 valid rows, so a writer that had already
    // replaced the old file would be caught.
    controlChar.rows[150][0] = QStringLiteral("bell\a");
    DataPacket shortRow = good;
    // Index 3 is row 4 in the message, left with one value for two fields.
    shortRow.rows[3].removeLast();
    DataPacket fraction = good;
    fraction.rows[0][1] = 1.5;

    // The folder does not exist, so this target differs from the existing Power.dat, which must
    // still be untouched.
    QTest::newRow("missingFolder")
        << good << QStringLiteral("missing/Power.dat") << 0
        << QStringLiteral("Cannot create file \"%1\". No such file or directory");
    QTest::newRow("diskFullMidWrite") << good << QStringLiteral("Power.dat") << 512
                                      << QStringLiteral("Cannot write file \"%1\". File too large");
    QTest::newRow("nameNotAnXmlName")
        << spaceInName << QStringLiteral("Power.dat") << 0
        << QStringLiteral("Field name \"Form name\" cannot be saved in a data packet.");
    QTest::newRow("controlCharacter")
        << controlChar << QStringLiteral("Power.dat") << 0
        << QStringLiteral(
               "Cannot save the value of field \"Form_name\" in row 151: it holds a character a data packet cannot carry.");
    QTest::newRow("rowShortOfValues") << shortRow << QStringLiteral("Power.dat") << 0
                                      << QStringLiteral("Row 4 has 1 values for 2 fields.");
    QTest::newRow("fractionInInteger")
        << fraction << QStringLiteral("Power.dat") << 0
        << QStringLiteral(
               "Cannot save the value of field \"S_INSERT\" in row 1: it is not an integer.");
}

void tst_DataPacket::refusedWriteKeepsOldFile()
{
    QFETCH(DataPacket, packet);
    QFETCH(QString, target);
    QFETCH(int, fileSizeLimit);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Written before the size limit is lowered, because the sample itself is longer than 512
    // bytes. In all rows but missingFolder, this is also the file the writer is asked to replace.
    const QString old = dir.filePath(QStringLiteral("Power.dat"));
    QVERIFY(writeFile(old, kPowerDat));
    const QString path = dir.filePath(target);

    QString error;
    {
        // The optional creates the limit only for rows that ask for one. The enclosing block ends
        // it before the checks, so the test's own output is not held to 512 bytes.
        std::optional<FileSizeLimit> limit;
        if (fileSizeLimit > 0)
            limit.emplace(rlim_t(fileSizeLimit));
        error = dataErrorOf([&] { writeDataPacket(path, packet); });
    }
    QCOMPARE(error, withPath(expected, path));
    // The old content has to survive byte for byte, whether the packet was refused for its data or
    // the write failed partway.
    QCOMPARE(fileContents(old), kPowerDat);
    // Nothing half-written is left behind either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Power.dat")});
}

// Supplies a main() with a QCoreApplication, so the tests need no display. The .moc file is
// included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_DataPacket)
#include "tst_datapacket.moc"
