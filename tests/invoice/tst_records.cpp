#include "data/Big5.h"
#include "invoice/model/Records.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTest>

// The record definitions and db/schema.sql are written apart; these tests keep them in step.
class tst_Records : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void storedFieldsMatchTheTable_data();
    void storedFieldsMatchTheTable();
    void codeValuesFitTheirColumns_data();
    void codeValuesFitTheirColumns();
    void longestVoucherKindFillsItsColumn();

private:
    // Per table, its columns in order as "NAME text 10", "NAME double", ...
    QHash<QString, QStringList> m_tables;
    int widthOf(const QString &table, const QString &column) const;
};

static QString describe(const QString &name, const QString &type, int width = 0)
{
    return width > 0 ? QStringLiteral("%1 %2 %3").arg(name, type).arg(width)
                     : QStringLiteral("%1 %2").arg(name, type);
}

static QStringList describe(const FieldDefs &fields)
{
    QStringList out;
    for (const FieldDef &f : fields) {
        if (f.kind != FieldKind::Data)
            continue; // calculated and aggregate fields are no columns
        switch (f.type) {
        case FieldType::Text:
            out << describe(f.name, QStringLiteral("text"), f.size);
            break;
        case FieldType::Double:
            out << describe(f.name, QStringLiteral("double"));
            break;
        case FieldType::Integer:
            out << describe(f.name, QStringLiteral("integer"));
            break;
        case FieldType::Memo:
            out << describe(f.name, QStringLiteral("memo"));
            break;
        }
    }
    return out;
}

void tst_Records::initTestCase()
{
    const QString path = qEnvironmentVariable("CORVANE_SCHEMA");
    QVERIFY2(!path.isEmpty(), "CORVANE_SCHEMA is not set");
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    QString ddl = QString::fromUtf8(file.readAll());
    ddl.remove(QRegularExpression(QStringLiteral("--[^\n]*")));

    static const QRegularExpression table(
        QStringLiteral(R"(CREATE\s+TABLE\s+(\w+)\s*\((.*)\)\s*$)"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression column(
        QStringLiteral(R"(^(\w+)\s+(VARCHAR\s*\((\d+)\)|DOUBLE\s+PRECISION|INTEGER|BLOB))"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString &statement : ddl.split(QLatin1Char(';'))) {
        const auto t = table.match(statement.trimmed());
        if (!t.hasMatch())
            continue;
        QStringList columns;
        // Column definitions are split at commas outside parentheses.
        QString item;
        int depth = 0;
        const QString body = t.captured(2) + QLatin1Char(',');
        for (QChar c : body) {
            if (c == QLatin1Char('('))
                ++depth;
            if (c == QLatin1Char(')'))
                --depth;
            if (c != QLatin1Char(',') || depth > 0) {
                item += c;
                continue;
            }
            const auto m = column.match(item.trimmed());
            item.clear();
            if (!m.hasMatch() ||
                m.captured(1).compare(QLatin1String("CONSTRAINT"), Qt::CaseInsensitive) == 0)
                continue;
            const QString name = m.captured(1).toUpper(); // unquoted identifiers
            const QString type = m.captured(2).toUpper();
            if (type.startsWith(QLatin1String("VARCHAR")))
                columns << describe(name, QStringLiteral("text"), m.captured(3).toInt());
            else if (type.startsWith(QLatin1String("DOUBLE")))
                columns << describe(name, QStringLiteral("double"));
            else if (type == QLatin1String("INTEGER"))
                columns << describe(name, QStringLiteral("integer"));
            else
                columns << describe(name, QStringLiteral("memo"));
        }
        m_tables.insert(t.captured(1).toUpper(), columns);
    }
    QVERIFY(m_tables.contains(QStringLiteral("OUTVOICE_MASTER")));
}

int tst_Records::widthOf(const QString &table, const QString &column) const
{
    for (const QString &c : m_tables.value(table)) {
        const QStringList parts = c.split(QLatin1Char(' '));
        if (parts.first() == column && parts.size() == 3)
            return parts.at(2).toInt();
    }
    return -1;
}

void tst_Records::storedFieldsMatchTheTable_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<FieldDefs>("fields");
    QTest::newRow("invoiceMaster") << QStringLiteral("OUTVOICE_MASTER") << Records::invoiceMaster();
    QTest::newRow("invoiceSub") << QStringLiteral("OUTVOICE_SUB") << Records::invoiceSub();
    QTest::newRow("itemSub") << QStringLiteral("OUTVOICE_ITEMSUB") << Records::itemSub();
    QTest::newRow("invoiceItem") << QStringLiteral("INVOICE_ITEM") << Records::invoiceItem();
    QTest::newRow("customer") << QStringLiteral("CUSTOMER") << Records::customer();
    QTest::newRow("provider") << QStringLiteral("PROVIDER") << Records::provider();
}

// Same names, order, types and Big5 widths on both sides.
void tst_Records::storedFieldsMatchTheTable()
{
    QFETCH(QString, table);
    QFETCH(FieldDefs, fields);
    QVERIFY2(m_tables.contains(table), qPrintable(table));
    QCOMPARE(describe(fields), m_tables.value(table));
}

void tst_Records::codeValuesFitTheirColumns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QStringList>("values");
    const QStringList kinds = Records::voucherKinds();
    QTest::newRow("masterVoucherKind") << "OUTVOICE_MASTER"
                                       << "BILL_FLAG" << kinds;
    QTest::newRow("subVoucherKind") << "OUTVOICE_SUB"
                                    << "BILL_FLAG" << kinds;
    QTest::newRow("itemVoucherKind") << "OUTVOICE_ITEMSUB"
                                     << "BILL_FLAG" << kinds;
    QTest::newRow("saleInvoiceClass") << "SAL_MASTER"
                                      << "INVOICE_CLASS" << kinds;
    QTest::newRow("masterTaxKind") << "OUTVOICE_MASTER"
                                   << "TAX_KIND" << Records::taxKindValues();
    QTest::newRow("itemTaxKind") << "OUTVOICE_ITEMSUB"
                                 << "TAX_KIND" << Records::taxKindValues();
    QTest::newRow("delFlag") << "OUTVOICE_MASTER"
                             << "DEL_FLAG" << QStringList{Records::inForce, Records::voided};
    QTest::newRow("flagMark") << "OUTVOICE_SUB"
                              << "FLAG_MARK"
                              << QStringList{Records::flagMarkOut, Records::flagMarkIn};
    QTest::newRow("saleFlag") << "SAL_MASTER"
                              << "FLAG" << QStringList{Records::saleFlag};
    QTest::newRow("rangeState") << "EINVOICE_WORD"
                                << "STATE" << QStringList{Records::rangeHeld, Records::rangeFree};
    QTest::newRow("rangeMachine") << "EINVOICE_WORD"
                                  << "MCH_NO" << QStringList{Records::rangeMachine};
    QTest::newRow("checked") << ""
                             << "CHECKED" << QStringList{Records::picked, Records::notPicked};
}

void tst_Records::codeValuesFitTheirColumns()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QStringList, values);
    int width = -1;
    if (table.isEmpty()) { // the in-memory pick list has no table
        for (const FieldDef &f : Records::billPick())
            if (f.name == column)
                width = f.size;
    } else {
        width = widthOf(table, column);
    }
    QVERIFY2(width > 0, qPrintable(table + QLatin1Char('.') + column));
    for (const QString &value : values)
        QVERIFY2(Big5::byteLength(value) <= width, qPrintable(value));
}

void tst_Records::longestVoucherKindFillsItsColumn()
{
    QCOMPARE(Big5::byteLength(QStringLiteral("8,電子三聯")), 10);
    int longest = 0;
    for (const QString &kind : Records::voucherKinds())
        longest = std::max(longest, Big5::byteLength(kind));
    QCOMPARE(longest, widthOf(QStringLiteral("OUTVOICE_MASTER"), QStringLiteral("BILL_FLAG")));
    QVERIFY(Records::voucherKinds().contains(Records::newHeaderVoucherKind));
    QCOMPARE(Records::voucherKinds().filter(QRegularExpression(u'^' + Records::electronicKindCode)),
             QStringList{QStringLiteral("6,電子式")});
}

QTEST_GUILESS_MAIN(tst_Records)
#include "tst_records.moc"
