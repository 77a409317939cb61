/*
 * Composes the printed proof slip of an electronic invoice from fixed inputs and compares its
 * texts, its Code 39 and its two QR codes character by character. The helpers seller(), stamp()
 * and invoice() return a valid set, and each row alters one copy, so a difference in the result
 * comes from that alteration. Check codes are first tested alone, then as part of the left QR
 * code's head. The remaining tests cover items that do not fit, the writing of numbers, and inputs
 * for which only a problem text may come back.
 */
#include "einvoice/CheckCode.h"
#include "einvoice/ProofComposer.h"

#include <QtTest>

// Lets these types travel through QFETCH columns as QVariant values. The macro has to stand
// outside any namespace, and before the first use of the types in a column.
Q_DECLARE_METATYPE(PrintedInvoice)
Q_DECLARE_METATYPE(StampLookup)
Q_DECLARE_METATYPE(LoadedSellerSettings)

namespace {

const QByteArray SeedKey = QByteArray::fromHex("FE05F029154F6AA67A78B338ED2F6601");

LoadedSellerSettings seller()
{
    SellerSettings s;
    s.businessNumber = QStringLiteral("12345675");
    s.name = QStringLiteral("柯文商行");
    s.qrSeedKey = SeedKey;
    return {s, {}};
}

StampLookup stamp()
{
    // The stamp is dated a day after the invoice, 12/17 against 12/16, so a slip that took its
    // date from the wrong one would show.
    return {IssueStamp{QStringLiteral("9990"), QDateTime(QDate(2026, 12, 17), QTime(14, 3, 7))},
            {}};
}

// TA10950037 of 2026/12/16 to a consumer: 2 × 50.5 and 1 × 223 before tax, 16 tax, 340 in all.
PrintedInvoice invoice()
{
    PrintedInvoice i;
    i.number = QStringLiteral("TA10950037");
    i.voucherKind = QStringLiteral("6,電子式");
    i.date = QStringLiteral("2026/12/16");
    i.taxKind = TaxKind::Exclusive;
    i.salesAmount = 324;
    i.tax = 16;
    i.total = 340;
    i.items = {{QStringLiteral("可樂"), 2, 50.5}, {QStringLiteral("便當"), 1, 223}};
    return i;
}

// The check code of TA10950037 with random code 9990 under SeedKey, as openssl gives it.
const QString Check = QStringLiteral("UagRfRjtp9cDnvnXpchXvA==");

QStringList itemsOf(const ProofSlip &slip)
{
    // After the head and the four fields of the counts and the encoding.
    QStringList left = slip.leftQr.mid(77).split(QLatin1Char(':')).mid(5);
    QString right = slip.rightQr.mid(2);
    // Splitting an empty text would give one empty piece and add an item part that is not there.
    if (!right.isEmpty())
        left += right.split(QLatin1Char(':'));
    return left;
}

} // namespace

class TestProofSlip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checkCodeVectors_data();
    void checkCodeVectors();
    void slipOfAnInvoice();
    void codesFollowTheInvoice_data();
    void codesFollowTheInvoice();
    void itemsBeyondTheLeftCodeOverflowThenAreCut();
    void numbersAreWrittenPlainly_data();
    void numbersAreWrittenPlainly();
    void refusals_data();
    void refusals();
};

void TestProofSlip::checkCodeVectors_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("code");
    // The plain text is the invoice number followed by the four-digit random code: XF00001234 and
    // 9876.
    QTest::newRow("XF00001234") << "FE05F029154F6AA67A78B338ED2F6601"
                                << "XF000012349876"
                                << "CamotDNRUN8bVyY5S1BhFQ==";
    QTest::newRow("AA12345678") << "6647A889B4B5912BECB5D01065CCD670"
                                << "AA123456781234"
                                << "dSypnr83S3oOPU5HiEx49w==";
    // Thirty hex digits make 15 bytes, one short of the key size, and the result is an empty code.
    QTest::newRow("keyOfWrongLength") << "FE05F029154F6AA67A78B338ED2F66"
                                      << "XF000012349876"
                                      << "";
}

void TestProofSlip::checkCodeVectors()
{
    QFETCH(QString, key);
    QFETCH(QString, plain);
    QFETCH(QString, code);
    QCOMPARE(CheckCode::of(plain, QByteArray::fromHex(key.toLatin1())), code);
}

void TestProofSlip::slipOfAnInvoice()
{
    const ProofSlip slip = ProofComposer::compose(invoice(), stamp(), seller(), true);
    QCOMPARE(slip.problem, QString());
    QCOMPARE(slip.sellerName, QStringLiteral("柯文商行"));
    // The year counts from 1911, so 2026 is 115, and December belongs to the two months 11-12.
    // Code 39 names the period by its last month, 11512, followed by the number and the random
    // code.
    QCOMPARE(slip.periodText, QStringLiteral("115年11-12月"));
    QCOMPARE(slip.numberText, QStringLiteral("TA-10950037"));
    // The invoice's date, the time it was stored.
    QCOMPARE(slip.issuedAt, QStringLiteral("2026-12-16 14:03:07"));
    QCOMPARE(slip.randomCode, QStringLiteral("9990"));
    QCOMPARE(slip.totalText, QStringLiteral("340"));
    QCOMPARE(slip.sellerId, QStringLiteral("12345675"));
    QCOMPARE(slip.buyerId, QString());
    QCOMPARE(slip.code39, QStringLiteral("11512TA109500379990"));
    // The head is number (10), date 1151216 (7), random code (4), sales and total in eight hex
    // digits each, buyer (8), seller (8) and check code (24), 77 in all. Sales of 324 are 00000144
    // and the total of 340 is 00000154; a consumer's buyer field is eight zeros.
    const QString head = QStringLiteral("TA10950037115121699900000014400000154000000001234567") +
                         QStringLiteral("5") + Check;
    QCOMPARE(head.size(), 77);
    QCOMPARE(slip.leftQr, head + QStringLiteral(":**********:2:2:1:可樂:2:50.5:便當:1:223"));
    // All items fit into the left code, so the right one holds only its two leading stars.
    QCOMPARE(slip.rightQr, QStringLiteral("**"));
    QVERIFY(slip.reprint);
}

void TestProofSlip::codesFollowTheInvoice_data()
{
    QTest::addColumn<PrintedInvoice>("invoice");
    QTest::addColumn<QString>("period");     // Code 39's first five characters
    QTest::addColumn<QString>("amounts");    // sales and total in hex, buyer
    QTest::addColumn<QString>("buyerShown"); // on the slip
    QTest::addColumn<QString>("tail");       // the left code after its head

    const QString twoItems = QStringLiteral(":**********:2:2:1:可樂:2:50.5:便當:1:223");

    PrintedInvoice buyer = invoice();
    buyer.buyerId = QStringLiteral("04595257");
    QTest::newRow("buyerExclusive") << buyer << "11512"
                                    << "0000014400000154" + buyer.buyerId << "04595257" << twoItems;
    // A buyer number of eight zeros means the same as none: the code carries the zeros, the slip
    // shows no buyer.
    PrintedInvoice zeros = invoice();
    zeros.buyerId = QStringLiteral("00000000");
    QTest::newRow("zerosAreAConsumer") << zeros << "11512"
                                       << "000001440000015400000000"
                                       << "" << twoItems;

    // The header of a tax-inclusive invoice keeps no tax; the lines' prices hold it.
    PrintedInvoice inclusive = invoice();
    // With the tax inside the prices, the sales field is written as zero and only the total, 324
    // or 144 in hex, is given. The row without a tax kind expects the same.
    inclusive.taxKind = TaxKind::Inclusive;
    inclusive.salesAmount = 324;
    inclusive.tax = 0;
    inclusive.total = 324;
    QTest::newRow("inclusive") << inclusive << "11512"
                               << "000000000000014400000000"
                               << "" << twoItems;
    PrintedInvoice noKind = inclusive;
    noKind.taxKind = std::nullopt;
    QTest::newRow("noTaxKind") << noKind << "11512"
                               << "000000000000014400000000"
                               << "" << twoItems;
    PrintedInvoice exempt = inclusive;
    exempt.taxKind = TaxKind::Exempt;
    // Both fields expect 145 in hex, which is 325: the total of 324.5 rounds up, and the sales
    // field agrees with it although 324.4 alone would round to 324.
    exempt.salesAmount = 324.4;
    exempt.total = 324.5;
    QTest::newRow("exemptHalfUp") << exempt << "11512"
                                  << "000001450000014500000000"
                                  << "" << twoItems;

    PrintedInvoice names = invoice();
    // January 2027 falls in the period that ends in February of year 116, hence 11602.
    names.date = QStringLiteral("2027/01/31");
    // A colon inside a name would break the field separation, so it is expected as a full-width
    // one. Characters outside the basic plane stay as they are, and an empty name leaves an empty
    // field, seen as two colons in a row.
    names.items = {
        {QStringLiteral("A:B::C"), 1, 1}, {QStringLiteral("咖啡☕😀"), 3, 0.25}, {QString(), -1, 10}};
    QTest::newRow("namesInJanuary") << names << "11602"
                                    << "000001440000015400000000"
                                    << ""
                                    << ":**********:3:3:1:A：B：：C:1:1:咖啡☕😀:3:0.25::-1:10";

    PrintedInvoice none = invoice();
    none.items.clear();
    QTest::newRow("noItems") << none << "11512"
                             << "000001440000015400000000"
                             << ""
                             << ":**********:0:0:1";
}

void TestProofSlip::codesFollowTheInvoice()
{
    QFETCH(PrintedInvoice, invoice);
    QFETCH(QString, period);
    QFETCH(QString, amounts);
    QFETCH(QString, buyerShown);
    QFETCH(QString, tail);

    const ProofSlip slip = ProofComposer::compose(invoice, stamp(), seller(), false);
    QCOMPARE(slip.problem, QString());
    QCOMPARE(slip.code39, period + invoice.number + QStringLiteral("9990"));
    // Characters 21 to 44 are the sales, total and buyer fields, right after number, date and
    // random code (10 + 7 + 4).
    QCOMPARE(slip.leftQr.mid(21, 24), amounts);
    QCOMPARE(slip.buyerId, buyerShown);
    QCOMPARE(slip.leftQr.mid(77), tail);
    QCOMPARE(slip.rightQr, QStringLiteral("**"));
    QVERIFY(!slip.reprint);
}

void TestProofSlip::itemsBeyondTheLeftCodeOverflowThenAreCut()
{
    // Forty items are more than both codes can hold together, so this reaches the overflow into
    // the right code as well as the cut after it.
    PrintedInvoice many = invoice();
    many.items.clear();
    QStringList written;
    for (int n = 1; n <= 40; ++n) {
        many.items.append({QStringLiteral("品項%1").arg(n), 1, 10});
        written << QStringLiteral("品項%1:1:10").arg(n);
    }
    const ProofSlip slip = ProofComposer::compose(many, stamp(), seller(), false);
    QCOMPARE(slip.problem, QString());

    // Of the four fields, the second is the number of items written in the two codes and the third
    // the number on the invoice.
    const QStringList counts = slip.leftQr.mid(77).split(QLatin1Char(':')).mid(1, 4);
    const int kept = counts[1].toInt();
    QCOMPARE(counts, (QStringList{QStringLiteral("**********"), QString::number(kept),
                                  QStringLiteral("40"), QStringLiteral("1")}));
    // Both codes are full to within one item, and what they hold is the invoice's first items
    // in their order, each whole.
    for (const QString &code : {slip.leftQr, slip.rightQr}) {
        // The budget counts UTF-8 bytes, not characters. One item takes at most 14 here: 6 for 品項,
        // 2 digits, 5 for ":1:10" and 1 for the colon before it, so a code that still had 15 free
        // could have taken another.
        const qsizetype bytes = code.toUtf8().size();
        QVERIFY2(bytes <= ProofComposer::QrByteBudget && bytes > ProofComposer::QrByteBudget - 15,
                 qPrintable(QString::number(bytes)));
    }
    QVERIFY(kept < 40);
    QVERIFY(slip.rightQr.startsWith(QStringLiteral("**品項")));
    const QStringList items = itemsOf(slip);
    // Ties the count in the code to the items really written: exactly the first kept ones, with
    // none split between the codes or repeated.
    QCOMPARE(items.join(QLatin1Char(':')), written.mid(0, kept).join(QLatin1Char(':')));
}

void TestProofSlip::numbersAreWrittenPlainly_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // The rows fix the form: at most seven decimals, no trailing zeros, no exponent even for 1e20,
    // and no minus sign on a value that rounds to zero.
    QTest::newRow("whole") << 2.0 << "2";
    QTest::newRow("decimal") << 13.3 << "13.3";
    QTest::newRow("sumNoise") << 0.1 + 0.2 << "0.3";
    QTest::newRow("sevenDecimals") << 0.12345678 << "0.1234568";
    QTest::newRow("tiny") << 1e-9 << "0";
    QTest::newRow("negativeTiny") << -1e-9 << "0";
    QTest::newRow("negative") << -2.5 << "-2.5";
    QTest::newRow("large") << 1e20 << "100000000000000000000";
    QTest::newRow("largeWithCents") << 123456789012.34 << "123456789012.34";
}

void TestProofSlip::numbersAreWrittenPlainly()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(ProofComposer::plainNumber(value), text);
}

void TestProofSlip::refusals_data()
{
    QTest::addColumn<PrintedInvoice>("invoice");
    QTest::addColumn<StampLookup>("stamp");
    QTest::addColumn<LoadedSellerSettings>("seller");
    QTest::addColumn<QString>("problem"); // a part of the problem text

    PrintedInvoice voided = invoice();
    voided.voided = true;
    QTest::newRow("voided") << voided << stamp() << seller() << "已作廢";
    PrintedInvoice paper = invoice();
    paper.voucherKind = QStringLiteral("3,三聯式");
    QTest::newRow("paper") << paper << stamp() << seller() << "不是電子發票";
    // In turn: lower-case letters, seven digits, nine digits, and one letter with nine digits.
    for (const char *number : {"ta10950037", "TA1095003", "TA109500371", "T110950037"}) {
        PrintedInvoice badNumber = invoice();
        badNumber.number = QLatin1String(number);
        QTest::addRow("number_%s", number)
            << badNumber << stamp() << seller() << "兩個大寫英文字母加八位數字";
    }
    PrintedInvoice badDate = invoice();
    badDate.date = QStringLiteral("2026/02/30");
    QTest::newRow("date") << badDate << stamp() << seller() << "日期 2026/02/30 不正確";
    PrintedInvoice tooBig = invoice();
    // Eight hex digits end at 4294967295, and the half rounds up to one more than that, so the
    // limit applies to the rounded total.
    tooBig.total = 4294967295.5;
    QTest::newRow("totalOver8HexDigits")
        << tooBig << stamp() << seller() << "總計 4294967295.5 不在";
    PrintedInvoice negative = invoice();
    negative.total = -1;
    QTest::newRow("negativeTotal") << negative << stamp() << seller() << "總計 -1 不在";
    PrintedInvoice bigSales = invoice();
    bigSales.salesAmount = 5e9;
    QTest::newRow("salesOver8HexDigits")
        << bigSales << stamp() << seller() << "銷售額 5000000000 不在";
    PrintedInvoice badBuyer = invoice();
    // Differs from the accepted seller number 12345675 only in its last digit, so having eight
    // digits is not enough.
    badBuyer.buyerId = QStringLiteral("12345678");
    QTest::newRow("buyerNumber") << badBuyer << stamp() << seller()
                                 << "買方統一編號 12345678 不正確";
    // The refusal that came with the missing stamp is expected in the slip's problem text, and
    // likewise for missing seller settings below.
    QTest::newRow("noStamp") << invoice()
                             << StampLookup{std::nullopt, Refusal{QStringLiteral("沒有隨機碼")}}
                             << seller() << "沒有隨機碼";
    StampLookup badCode = stamp();
    badCode.stamp->randomCode = QStringLiteral("999");
    QTest::newRow("randomCodeOfThreeDigits")
        << invoice() << badCode << seller() << "隨機碼或開立時間有誤";
    QTest::newRow("settings") << invoice() << stamp()
                              << LoadedSellerSettings{std::nullopt,
                                                      Refusal{QStringLiteral("找不到賣方設定檔")}}
                              << "找不到賣方設定檔";
    LoadedSellerSettings shortKey = seller();
    // Leaves 15 bytes, for which the check code comes back empty as in keyOfWrongLength, and the
    // slip must report that instead of printing a code without it.
    shortKey.settings->qrSeedKey.chop(1);
    QTest::newRow("keyThatCannotCipher") << invoice() << stamp() << shortKey << "檢驗碼";
}

void TestProofSlip::refusals()
{
    QFETCH(PrintedInvoice, invoice);
    QFETCH(StampLookup, stamp);
    QFETCH(LoadedSellerSettings, seller);
    QFETCH(QString, problem);

    const ProofSlip slip = ProofComposer::compose(invoice, stamp, seller, false);
    QVERIFY2(slip.problem.contains(problem), qPrintable(slip.problem));
    // The seller's name is filled in even on a refused slip, as long as the settings could be
    // loaded.
    QCOMPARE(slip.sellerName, seller.settings ? seller.settings->name : QString());
    // Joined together, the fields compare equal to an empty text only if each one is empty, so a
    // refused slip carries no code, number or random code that could be printed.
    QCOMPARE(slip.code39 + slip.leftQr + slip.rightQr + slip.numberText + slip.randomCode,
             QString());
}

QTEST_GUILESS_MAIN(TestProofSlip)
#include "tst_proofslip.moc"
