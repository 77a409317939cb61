#include "einvoice/print/Barcodes.h"
#include "einvoice/print/ProofSlipPrint.h"
#include "support/PdfTools.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

// The proof slip written as PDF and read back as a buyer's phone and a reader of the paper would:
// rasterised, its barcodes decoded by zbar; its text and page size by poppler.
Q_DECLARE_METATYPE(ProofSlip)

namespace {

// 77 characters: number, ROC date, random code, sales and total in hex, buyer, seller, check code.
const QString Head = QStringLiteral("TA10950037") + QStringLiteral("1151216") +
                     QStringLiteral("9990") + QStringLiteral("00000144") +
                     QStringLiteral("00000154") + QStringLiteral("00000000") +
                     QStringLiteral("12345675") + QStringLiteral("dSypnr83S3oOPU5HiEx49w==");

ProofSlip slip(const QString &leftQr, const QString &rightQr, const QString &buyerId = QString())
{
    ProofSlip slip;
    slip.sellerName = QStringLiteral("大同文具股份有限公司");
    slip.periodText = QStringLiteral("115年11-12月");
    slip.numberText = QStringLiteral("TA-10950037");
    slip.issuedAt = QStringLiteral("2026-12-16 14:03:07");
    slip.randomCode = QStringLiteral("9990");
    slip.totalText = QStringLiteral("340");
    slip.sellerId = QStringLiteral("12345675");
    slip.buyerId = buyerId;
    slip.code39 = QStringLiteral("11512TA109500379990");
    slip.leftQr = leftQr;
    slip.rightQr = rightQr;
    return slip;
}

// The page pixels of the slip's left and right halves at the raster resolution.
QRect half(bool right)
{
    const int width = int(ProofSlipPrint::PaperWidthMm / 25.4 * PdfTools::RasterDpi) / 2;
    return QRect(right ? width : 0, 0, width, 0);
}

} // namespace

class TestProofSlipPrint : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void codes_data();
    void codes();
    void qrCodesSameSize();
    void thermalPrinterDots();
    void noCodes_data();
    void noCodes();

private:
    QTemporaryDir m_folder;
};

void TestProofSlipPrint::initTestCase()
{
    QVERIFY(m_folder.isValid());
    const QStringList missing = PdfTools::missingTools();
    if (!missing.isEmpty())
        QFAIL(qPrintable(missing.join(u' ') +
                         QStringLiteral(" needed: scripts/install brings them")));
}

void TestProofSlipPrint::codes_data()
{
    QTest::addColumn<ProofSlip>("slip");
    QTest::addColumn<QStringList>("texts"); // on the slip, besides the fixed ones

    QTest::newRow("itemsInBothCodes")
        << slip(Head + QStringLiteral(":**********:3:3:1:鉛筆:10:4:橡皮擦:3:50"),
                QStringLiteral("**牛奶糖:1:50"), QStringLiteral("10000079"))
        << QStringList{QStringLiteral("買方10000079")};
    // A consumer, every item in the left code: the right one says only that it has none.
    QTest::newRow("consumerAllItemsLeft")
        << slip(Head + QStringLiteral(":**********:1:1:1:筆記本:2:170"), QStringLiteral("**"))
        << QStringList();
    // Ideographs outside Big5 and the basic plane: four bytes of UTF-8 each.
    QTest::newRow("outsideBig5") << slip(Head + QStringLiteral(
                                                    ":**********:2:2:1:𩸽定食:1:300:㗎啡:1:40"),
                                         QStringLiteral("**"))
                                 << QStringList();
    // Long enough to take the code to a larger version, the right one follows it.
    QTest::newRow("manyItems") << slip(Head + QStringLiteral(":**********:12:12:1") +
                                           QStringLiteral(":原子筆藍色0.5mm:1:15").repeated(12),
                                       QStringLiteral("**"))
                               << QStringList();
}

void TestProofSlipPrint::codes()
{
    QFETCH(ProofSlip, slip);
    QFETCH(QStringList, texts);
    const QString pdf = m_folder.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".pdf");

    QVERIFY(writeProofPdf(slip, pdf));

    QStringList all = {slip.code39, slip.leftQr, slip.rightQr};
    all.sort();
    QCOMPARE(PdfTools::barcodes(pdf), all);
    QCOMPARE(PdfTools::barcodes(pdf, 1, half(false)), QStringList{slip.leftQr});
    QCOMPARE(PdfTools::barcodes(pdf, 1, half(true)), QStringList{slip.rightQr});

    const QList<QSizeF> pages = PdfTools::pageSizesMm(pdf);
    QCOMPARE(pages.size(), 1);
    QCOMPARE(qRound(pages.first().width()), 57);
    QVERIFY2(pages.first().height() >= 89.9, qPrintable(QString::number(pages.first().height())));
    const QString text = PdfTools::text(pdf);
    for (const QString &expected :
         texts + QStringList{QStringLiteral("大同文具股份有限公司"),
                             QStringLiteral("電子發票證明聯"), QStringLiteral("115年11-12月"),
                             QStringLiteral("TA-10950037"), QStringLiteral("2026-12-1614:03:07"),
                             QStringLiteral("隨機碼9990"), QStringLiteral("總計340"),
                             QStringLiteral("賣方12345675")})
        QVERIFY2(text.contains(expected),
                 qPrintable(expected + QStringLiteral(" not in: ") + text));
    QCOMPARE(text.contains(QStringLiteral("買方")), !slip.buyerId.isEmpty());
    QVERIFY(!text.contains(QStringLiteral("補印")));
}

void TestProofSlipPrint::qrCodesSameSize()
{
    const auto [left, right] = Barcodes::qrPair(Head + QStringLiteral(":**********:1:1:1:") +
                                                    QStringLiteral("筆").repeated(60),
                                                QStringLiteral("**"));
    QVERIFY(left.made() && right.made());
    QVERIFY(left.columns > 21); // larger than version 1, which "**" alone would take
    QCOMPARE(right.columns, left.columns);
    QCOMPARE(right.rows, left.rows);
}

// A receipt printer's 8 dots a millimetre: each module on whole dots keeps the bars even, and
// every code still scans.
void TestProofSlipPrint::thermalPrinterDots()
{
    const ProofSlip composed = slip(
        Head + QStringLiteral(":**********:2:2:1:鉛筆:10:4:橡皮擦:3:50"), QStringLiteral("**"));
    const ProofSlipPrint print(composed);
    constexpr int dotsPerInch = 203;
    const QSizeF page = print.pageLayout().fullRect(QPageLayout::Millimeter).size();
    QImage paper(qRound(page.width() / 25.4 * dotsPerInch),
                 qRound(page.height() / 25.4 * dotsPerInch), QImage::Format_RGB32);
    paper.setDotsPerMeterX(qRound(dotsPerInch / 0.0254));
    paper.setDotsPerMeterY(qRound(dotsPerInch / 0.0254));
    paper.fill(Qt::white);
    QPainter painter(&paper);
    print.paint(painter);
    painter.end();
    const QString image = m_folder.filePath(QStringLiteral("thermal.png"));
    QVERIFY(paper.save(image));

    QStringList all = {composed.code39, composed.leftQr, composed.rightQr};
    all.sort();
    QCOMPARE(PdfTools::imageBarcodes(image), all);
}

// A slip that cannot be a proof shows what is wrong instead of any code; a reprint says so.
void TestProofSlipPrint::noCodes_data()
{
    QTest::addColumn<ProofSlip>("slip");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    ProofSlip missing;
    missing.sellerName = QStringLiteral("大同文具股份有限公司");
    missing.problem = QStringLiteral("找不到賣方設定檔 Seller.ini，無法列印電子發票證明聯");
    ProofSlip reprinted = missing;
    reprinted.reprint = true;
    reprinted.sellerName.clear();
    // Code 39 has no ideographs: zint refuses, and the slip says so instead of stopping.
    ProofSlip refused = slip(Head, QStringLiteral("**"));
    refused.code39 = QStringLiteral("11512TA10950037九九九〇");

    QTest::newRow("problem") << missing
                             << QStringList{QStringLiteral("大同文具股份有限公司"),
                                            QStringLiteral("電子發票證明聯"), missing.problem}
                             << QStringList{QStringLiteral("補印")};
    QTest::newRow("problemReprinted")
        << reprinted
        << QStringList{QStringLiteral("電子發票證明聯"), QStringLiteral("補印"), missing.problem}
        << QStringList();
    QTest::newRow("codeRefused") << refused
                                 << QStringList{QStringLiteral("電子發票證明聯"),
                                                QStringLiteral("條碼無法產生")}
                                 << QStringList{QStringLiteral("TA-10950037")};
}

void TestProofSlipPrint::noCodes()
{
    QFETCH(ProofSlip, slip);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    const QString pdf = m_folder.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".pdf");

    QVERIFY(writeProofPdf(slip, pdf));

    QCOMPARE(PdfTools::barcodes(pdf), QStringList());
    QCOMPARE(qRound(PdfTools::pageSizesMm(pdf).value(0).width()), 57);
    const QString text = PdfTools::text(pdf);
    for (QString expected : present) {
        expected = expected.remove(u' ').normalized(QString::NormalizationForm_KC);
        QVERIFY2(text.contains(expected),
                 qPrintable(expected + QStringLiteral(" not in: ") + text));
    }
    for (const QString &unexpected : absent)
        QVERIFY2(!text.contains(unexpected),
                 qPrintable(unexpected + QStringLiteral(" in: ") + text));
}

QTEST_MAIN(TestProofSlipPrint)
#include "tst_proofslipprint.moc"
