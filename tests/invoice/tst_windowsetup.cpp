#include "data/Connection.h"
#include "data/Errors.h"
#include "data/Provider.h"
#include "data/RecordSet.h"
#include "entry/RunShowForm.h"
#include "frame/Rights.h"
#include "invoice/WindowSetup.h"
#include "invoice/model/DateEntry.h"
#include "invoice/model/Records.h"
#include "invoice/store/ModuleState.h"
#include "invoice/window/InvoiceWindow.h"
#include "support/FirebirdServer.h"
#include "support/HostFolderFixture.h"
#include "support/TestBooks.h"
#include "support/WindowTesting.h"
#include "widgets/DBEdit.h"
#include "widgets/MessageBoxes.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTestEventList>
#include <QTimer>
#include <QToolButton>

#include <utility>

// The invoice window's set-up and its module entry: tax rate, registration, header list with
// its details, the defaults of a new header, and how the window ends.
namespace {

// Each shown message starts with its expected beginning (paths and engine texts vary).
bool startWith(const QStringList &shown, const QStringList &beginnings)
{
    if (shown.size() != beginnings.size())
        return false;
    for (int i = 0; i < shown.size(); ++i)
        if (!shown.at(i).startsWith(beginnings.at(i)))
            return false;
    return true;
}

QStringList registrations(const TestDatabase &db)
{
    QStringList rows =
        db.rows(QStringLiteral("select Form_name, Form_caption, master_table from SYS_FORMDATA"));
    rows.sort();
    return rows;
}

QStringList column(RecordSet &set, const QString &name)
{
    QStringList values;
    for (set.first(); !set.eof(); set.next())
        values << set.fieldByName(name).asString();
    values.sort();
    return values;
}

const QByteArray PacketHead =
    R"(<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><METADATA><FIELDS>)";

} // namespace

class TestWindowSetup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readTaxRate_data();
    void readTaxRate();
    void setUpKeepsTaxRateOnBadSettings_data();
    void setUpKeepsTaxRateOnBadSettings();
    void registerFormMatchesExactName_data();
    void registerFormMatchesExactName();
    void windowRegistersOnce();
    void emptyHeaderList();
    void detailsFollowHeadersBillFlag();
    void unreadDetailsAreEmptyUntilReadAgain();
    void headerWithUnreadDetailsIsNotEdited();
    void newHeaderDefaults();
    void typedInvoiceNumberIsPosted_data();
    void typedInvoiceNumberIsPosted();
    void pendingHeaderCancelledOnClose_data();
    void pendingHeaderCancelledOnClose();
    void showFormReturnsZero_data();
    void showFormReturnsZero();
};

void TestWindowSetup::readTaxRate_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: no file
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("error");
    const auto settings = [](const QByteArray &field, const QByteArray &row) -> QByteArray {
        return PacketHead + field + "</FIELDS><PARAMS/></METADATA><ROWDATA>" + row +
               "</ROWDATA></DATAPACKET>";
    };
    QTest::newRow("real") << settings(R"(<FIELD attrname="tax_in" fieldtype="r8"/>)",
                                      R"(<ROW tax_in="0.05"/>)")
                          << 0.05 << QString();
    QTest::newRow("text") << settings(R"(<FIELD attrname="tax_in" fieldtype="string" WIDTH="20"/>)",
                                      R"(<ROW tax_in=" 0.05"/>)")
                          << 0.05 << QString();
    QTest::newRow("firstRowCounts") << settings(R"(<FIELD attrname="tax_in" fieldtype="r8"/>)",
                                                R"(<ROW tax_in="0.1"/><ROW tax_in="0.05"/>)")
                                    << 0.1 << QString();
    QTest::newRow("textNotANumber")
        << settings(R"(<FIELD attrname="tax_in" fieldtype="string" WIDTH="20"/>)",
                    R"(<ROW tax_in="五趴"/>)")
        << 0.0 << QStringLiteral("'五趴' is not a valid floating point value");
    QTest::newRow("noColumn") << settings(R"(<FIELD attrname="tax_out" fieldtype="r8"/>)",
                                          R"(<ROW tax_out="0.05"/>)")
                              << 0.0 << QStringLiteral("Field 'tax_in' not found");
    QTest::newRow("zero") << settings(R"(<FIELD attrname="tax_in" fieldtype="r8"/>)",
                                      R"(<ROW tax_in="0"/>)")
                          << 0.0 << QString();
    QTest::newRow("justBelowOne") << settings(R"(<FIELD attrname="tax_in" fieldtype="r8"/>)",
                                              R"(<ROW tax_in="0.99"/>)")
                                  << 0.99 << QString();
    // One plus the rate divides every tax-included amount: -1 would give INF and NaN.
    const QString outOfRange =
        QStringLiteral("設定檔 %1 的稅率 tax_in 為 %2，稅率必須大於或等於 0 且小於 1");
    QTest::newRow("minusOne") << settings(R"(<FIELD attrname="tax_in" fieldtype="r8"/>)",
                                          R"(<ROW tax_in="-1"/>)")
                              << 0.0 << outOfRange.arg("%1", "-1");
    QTest::newRow("slightlyNegative")
        << settings(R"(<FIELD attrname="tax_in" fieldtype="r8"/>)", R"(<ROW tax_in="-0.01"/>)")
        << 0.0 << outOfRange.arg("%1", "-0.01");
    QTest::newRow("one") << settings(R"(<FIELD attrname="tax_in" fieldtype="r8"/>)",
                                     R"(<ROW tax_in="1"/>)")
                         << 0.0 << outOfRange.arg("%1", "1");
    QTest::newRow("fiveAsPercent")
        << settings(R"(<FIELD attrname="tax_in" fieldtype="string" WIDTH="20"/>)",
                    R"(<ROW tax_in="5"/>)")
        << 0.0 << outOfRange.arg("%1", "5");
    QTest::newRow("infText") << settings(
                                    R"(<FIELD attrname="tax_in" fieldtype="string" WIDTH="20"/>)",
                                    R"(<ROW tax_in="inf"/>)")
                             << 0.0 << outOfRange.arg("%1", "inf");
    QTest::newRow("nanText") << settings(
                                    R"(<FIELD attrname="tax_in" fieldtype="string" WIDTH="20"/>)",
                                    R"(<ROW tax_in="nan"/>)")
                             << 0.0 << outOfRange.arg("%1", "nan");
    QTest::newRow("missing") << QByteArray() << 0.0 << QStringLiteral("Cannot open file");
    QTest::newRow("truncated") << PacketHead.left(60) << 0.0
                               << QStringLiteral("Error in data packet");
}

void TestWindowSetup::readTaxRate()
{
    QFETCH(QByteArray, file);
    QFETCH(double, rate);
    QFETCH(QString, error);
    HostFolderFixture host;
    if (file.isEmpty())
        host.remove(QStringLiteral("Pelmont.Dat"));
    else
        host.writeFile(QStringLiteral("Pelmont.Dat"), file);
    RecordSet settings;
    double read = 0;
    QString caught;
    try {
        read = WindowSetup::readTaxRate(settings, host.filePath(QStringLiteral("Pelmont.Dat")));
    } catch (const DataError &e) {
        caught = e.text();
    }
    error.replace(QStringLiteral("%1"),
                  QDir::toNativeSeparators(host.filePath(QStringLiteral("Pelmont.Dat"))));
    QVERIFY2(error.isEmpty() ? caught.isEmpty() : caught.startsWith(error), qPrintable(caught));
    QCOMPARE(read, rate);
}

void TestWindowSetup::setUpKeepsTaxRateOnBadSettings_data()
{
    QTest::addColumn<QString>("taxIn"); // empty: no Pelmont.Dat
    QTest::addColumn<QString>("fieldType");
    QTest::addColumn<QString>("error");
    QTest::newRow("readsRate") << QStringLiteral("0.05") << QStringLiteral("r8") << QString();
    QTest::newRow("missingFile") << QString() << QString()
                                 << QStringLiteral("error: Cannot open file");
    QTest::newRow("notANumber") << QStringLiteral("abc") << QStringLiteral("string")
                                << QStringLiteral(
                                       "error: 'abc' is not a valid floating point value.");
    QTest::newRow("negativeRate") << QStringLiteral("-1") << QStringLiteral("r8")
                                  << QStringLiteral("error: 設定檔 ");
}

void TestWindowSetup::setUpKeepsTaxRateOnBadSettings()
{
    QFETCH(QString, taxIn);
    QFETCH(QString, fieldType);
    QFETCH(QString, error);
    HostFolderFixture host;
    if (taxIn.isEmpty())
        host.remove(QStringLiteral("Pelmont.Dat"));
    else
        host.writeTaxRate(taxIn, fieldType);
    ModuleState::shared().taxRate = 0.07; // what an earlier window read
    MessageLog log;
    InvoiceWindow form;
    QVERIFY(showActive(form));

    const bool ok = error.isEmpty();
    QVERIFY(startWith(log.take(), ok ? QStringList() : QStringList{error}));
    QCOMPARE(ModuleState::shared().taxRate, ok ? 0.05 : 0.07);
    // A failed step skips the rest of the set-up; the window still opens.
    QVERIFY(form.isVisible());
    QCOMPARE(registrations(host.database()).size(), ok ? 1 : 0);
    QCOMPARE(form.headers().active(), ok);
    QCOMPARE(form.documentPickList().active(), ok);
    QCOMPARE(child<QToolButton>(form, "dbSBtnNew1")->isEnabled(), ok);
}

void TestWindowSetup::registerFormMatchesExactName_data()
{
    QTest::addColumn<QString>("existing"); // a row already there, "" for none
    QTest::addColumn<bool>("inserts");
    QTest::addColumn<QStringList>("rows");
    const QString ours = QStringLiteral("FormCorvane|銷項發票登錄維護|INSTORAGE_MASTER");
    QTest::newRow("none") << QString() << true << QStringList{ours};
    QTest::newRow("exactName") << QStringLiteral("FormCorvane|舊標題|OUTVOICE_MASTER") << false
                               << QStringList{QStringLiteral("FormCorvane|舊標題|OUTVOICE_MASTER")};
    QTest::newRow("otherCase") << QStringLiteral("formcorvane|舊標題|OUTVOICE_MASTER") << true
                               << QStringList{ours,
                                              QStringLiteral("formcorvane|舊標題|OUTVOICE_MASTER")};
}

void TestWindowSetup::registerFormMatchesExactName()
{
    QFETCH(QString, existing);
    QFETCH(bool, inserts);
    QFETCH(QStringList, rows);
    TestDatabase db;
    if (!existing.isEmpty()) {
        const QStringList v = existing.split(u'|');
        db.exec(QStringLiteral("insert into SYS_FORMDATA (Form_name, Form_caption, master_table) "
                               "values ('%1', '%2', '%3')")
                    .arg(v.at(0), v.at(1), v.at(2)));
    }
    auto connection = db.connect();
    QCOMPARE(WindowSetup::registerForm(*connection, WindowSetup::FormName, WindowSetup::Caption),
             inserts);
    QCOMPARE(WindowSetup::registerForm(*connection, WindowSetup::FormName, WindowSetup::Caption),
             false);
    QCOMPARE(registrations(db), rows);
}

void TestWindowSetup::windowRegistersOnce()
{
    HostFolderFixture host;
    MessageLog log;
    for (int window = 0; window < 2; ++window) {
        InvoiceWindow form;
        form.create();
    }
    QCOMPARE(log.take(), QStringList());
    QCOMPARE(registrations(host.database()),
             QStringList{QStringLiteral("FormCorvane|銷項發票登錄維護|INSTORAGE_MASTER")});
}

void TestWindowSetup::emptyHeaderList()
{
    HostFolderFixture host;
    MessageLog log;
    InvoiceWindow form;
    QVERIFY(showActive(form));

    QVERIFY(form.headers().active());
    QCOMPARE(form.headers().recordCount(), 0);
    QCOMPARE(form.linkedDocuments().recordCount(), 0);
    QCOMPARE(form.itemLines().recordCount(), 0);
    QCOMPARE(child<QLabel>(form, "StatusLine")->text(), QStringLiteral("資料檢視狀態..."));
    // Only a new header can be started.
    for (const char *button : {"dbSBtnNew1", "dbSBtnRefresh"})
        QVERIFY2(child<QToolButton>(form, button)->isEnabled(), button);
    for (const char *button : {"dbSBtnDelete1", "dbSBtnEdit", "dbSBtnSave", "dbSBtnCancel",
                               "dbSBtnFirst", "dbSBtnPrior", "dbSBtnNext", "dbSBtnLast"})
        QVERIFY2(!child<QToolButton>(form, button)->isEnabled(), button);
    QCOMPARE(log.take(), QStringList());
}

void TestWindowSetup::detailsFollowHeadersBillFlag()
{
    HostFolderFixture host;
    const TestDatabase &db = host.database();
    // One invoice number under two voucher kinds, and a later invoice with a document only.
    const QString three = QStringLiteral("3,三聯式"), two = QStringLiteral("2,二聯式");
    const QString first = QStringLiteral("AB12345678"), later = QStringLiteral("AB12345679");
    db.exec({
        TestBooks::header(first, three, {{"INVOICE_DATE", "2024/03/01"}}),
        TestBooks::header(first, two, {{"INVOICE_DATE", "2024/03/01"}}),
        TestBooks::header(later, three, {{"INVOICE_DATE", "2024/03/02"}}),
        TestBooks::link(first, three, {{"MASTERBILLID", "S3-1"}}),
        TestBooks::link(first, three, {{"MASTERBILLID", "S3-2"}}),
        TestBooks::link(first, two, {{"MASTERBILLID", "S2-1"}}),
        TestBooks::link(later, three, {{"MASTERBILLID", "SX-1"}}),
        TestBooks::line(first, three, {{"ITEM_ID", "I3-1"}}),
        TestBooks::line(first, two, {{"ITEM_ID", "I2-1"}}),
        TestBooks::line(first, two, {{"ITEM_ID", "I2-2"}}),
    });
    // Both headers of the first invoice share date and number, so their order is the database's.
    const QMap<QString, QString> expected = {
        {QStringLiteral("AB12345678 3,三聯式"), QStringLiteral("S3-1,S3-2 / I3-1")},
        {QStringLiteral("AB12345678 2,二聯式"), QStringLiteral("S2-1 / I2-1,I2-2")},
        {QStringLiteral("AB12345679 3,三聯式"), QStringLiteral("SX-1 / ")},
    };
    MessageLog log;
    InvoiceWindow form;
    QVERIFY(showActive(form));
    RecordSet &header = form.headers();

    QSet<QString> seen;
    for (const char *name :
         {"dbSBtnFirst", "dbSBtnNext", "dbSBtnNext", "dbSBtnPrior", "dbSBtnLast"}) {
        auto *move = child<QToolButton>(form, name);
        if (move->isEnabled()) // "首筆" is disabled right after opening
            QTest::mouseClick(move, Qt::LeftButton);
        const QString key = header.fieldByName(QStringLiteral("INVOICE_ID")).asString() + u' ' +
                            header.fieldByName(QStringLiteral("BILL_FLAG")).asString();
        const QString shown =
            column(form.linkedDocuments(), QStringLiteral("MASTERBILLID")).join(u',') +
            QStringLiteral(" / ") + column(form.itemLines(), QStringLiteral("ITEM_ID")).join(u',');
        QCOMPARE(shown, expected.value(key));
        seen << key;
    }
    QCOMPARE(seen.size(), 3);
    QCOMPARE(log.take(), QStringList());
}

// The details of a header that cannot be read leave no other header's rows behind, and the
// next reload that works shows the header's own.
void TestWindowSetup::unreadDetailsAreEmptyUntilReadAgain()
{
    TestDatabase db;
    const QString number = QStringLiteral("AB00000002"), three = QStringLiteral("3,三聯式");
    db.exec({TestBooks::link(number, three, {{"MASTERBILLID", "S2"}}),
             TestBooks::line(number, three, {{"ITEM_ID", "I2"}})});
    Connection connection;
    ConnectionSettings gone = db.settings();
    gone.database += QStringLiteral(".gone");
    connection.setSettings(gone);
    Provider linkSource(connection, QStringLiteral("select * from OUTVOICE_SUB"), true);
    Provider lineSource(connection, QStringLiteral("select * from OUTVOICE_ITEMSUB"), true);
    RecordSet header, links, lines;
    header.setFieldDefs(Records::invoiceMaster());
    header.createDataSet();
    header.append();
    header.fieldByName(QStringLiteral("INVOICE_ID")).setAsString(QStringLiteral("AB00000002"));
    header.fieldByName(QStringLiteral("BILL_FLAG")).setAsString(QStringLiteral("3,三聯式"));
    header.post();
    links.setFieldDefs(Records::invoiceSub());
    links.setProvider(&linkSource);
    lines.setFieldDefs(Records::itemSub());
    lines.setProvider(&lineSource);
    // What the previous header left in the sets.
    for (RecordSet *set : {&links, &lines}) {
        set->createDataSet();
        set->append();
        for (int i = 0; i < set->fieldCount(); ++i)
            if (set->field(i).kind() == FieldKind::Data &&
                set->field(i).dataType() == FieldType::Text)
                set->field(i).setAsString(QStringLiteral("X1"));
        set->post();
    }

    QString caught;
    try {
        WindowSetup::reloadDetails(header, links, lines);
    } catch (const DataError &e) {
        caught = e.text();
    }
    QVERIFY2(caught.startsWith(WindowSetup::DetailsUnreadText), qPrintable(caught));
    for (RecordSet *set : {&links, &lines}) {
        QVERIFY(set->active());
        QCOMPARE(set->recordCount(), 0);
    }

    connection.setSettings(db.settings());
    WindowSetup::reloadDetails(header, links, lines);
    QCOMPARE(column(links, QStringLiteral("MASTERBILLID")), QStringList{QStringLiteral("S2")});
    QCOMPARE(column(lines, QStringLiteral("ITEM_ID")), QStringList{QStringLiteral("I2")});
}

// The books go away while the window is open (the server behind them stops): moving on shows
// the next header without the previous one's lines, says why, and the header can be neither
// edited nor posted, so its totals are never taken from lines that are not its own.
void TestWindowSetup::headerWithUnreadDetailsIsNotEdited()
{
    if (!FirebirdServer::available())
        QSKIP("the Firebird server is not installed");
    FirebirdServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    HostFolderFixture host;
    const QString three = QStringLiteral("3,三聯式");
    host.database().exec({
        TestBooks::header(
            QStringLiteral("AB00000001"), three,
            {{"INVOICE_DATE", "2024/03/01"}, {"TAX_KIND", "0"}, {"INVOICE_AMT", 700}}),
        TestBooks::header(QStringLiteral("AB00000002"), three,
                          {{"INVOICE_DATE", "2024/03/02"}, {"TAX_KIND", "0"}, {"INVOICE_AMT", 30}}),
        TestBooks::line(
            QStringLiteral("AB00000001"), three,
            {{"ITEM_ID", "I1"}, {"ITEM_QTY", 1}, {"ITEM_PRICE", 700}, {"ITEM_AMT", 700}}),
        TestBooks::line(QStringLiteral("AB00000002"), three,
                        {{"ITEM_ID", "I2"}, {"ITEM_QTY", 1}, {"ITEM_PRICE", 30}, {"ITEM_AMT", 30}}),
    });
    host.database().reachThrough(server);
    host.writeConnection(server.address(host.database().path()));
    const QByteArray previousPassword = qgetenv("BRISCA_PASSWORD");
    qputenv("BRISCA_PASSWORD", server.password().toUtf8());
    MessageLog log;
    {
        InvoiceWindow form;
        QVERIFY(showActive(form));
        QCOMPARE(column(form.itemLines(), QStringLiteral("ITEM_ID")),
                 QStringList{QStringLiteral("I1")});

        server.stop();
        QTest::mouseClick(child<QToolButton>(form, "dbSBtnNext"), Qt::LeftButton);
        const QStringList shown = log.take();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(
            shown.first().startsWith(QStringLiteral("error: ") + WindowSetup::DetailsUnreadText),
            qPrintable(shown.first()));
        QCOMPARE(form.headers().fieldByName(QStringLiteral("INVOICE_ID")).asString(),
                 QStringLiteral("AB00000002"));
        QCOMPARE(form.itemLines().recordCount(), 0);
        QCOMPARE(form.linkedDocuments().recordCount(), 0);

        press(Qt::Key_F7);
        QCOMPARE(log.take(),
                 QStringList{QStringLiteral("error: ") + WindowSetup::DetailsUnreadText + u'.'});
        QCOMPARE(form.headers().state(), DataSetState::Browse);
        QCOMPARE(form.headers().fieldByName(QStringLiteral("INVOICE_AMT")).asFloat(), 30.0);
    }
    log.take(); // whatever closing a window on lost books says
    if (previousPassword.isEmpty())
        qunsetenv("BRISCA_PASSWORD");
    else
        qputenv("BRISCA_PASSWORD", previousPassword);
}

void TestWindowSetup::newHeaderDefaults()
{
    HostFolderFixture host;
    const QString number = QStringLiteral("AB12345678"), two = QStringLiteral("2,二聯式");
    host.database().exec({
        TestBooks::header(number, two, {{"INVOICE_DATE", "2024/03/01"}}),
        TestBooks::link(number, two, {{"MASTERBILLID", "S1"}}),
        TestBooks::line(number, two, {{"ITEM_ID", "I1"}}),
    });
    MessageLog log;
    InvoiceWindow form;
    auto *dateEdit = child<QLineEdit>(form, "MaskEdit1");
    QVERIFY(showActive(form));
    QCOMPARE(form.linkedDocuments().recordCount(), 1);
    const QDateTime before = QDateTime::currentDateTime();

    press(Qt::Key_F5);

    const QDateTime after = QDateTime::currentDateTime();
    const QStringList today = {DateEntry::formatDate(before.date()),
                               DateEntry::formatDate(after.date())};
    RecordSet &header = form.headers();
    auto value = [&](const char *name) {
        return header.fieldByName(QString::fromLatin1(name)).asString();
    };
    QCOMPARE(header.state(), DataSetState::Insert);
    QCOMPARE(value("BILL_FLAG"), QStringLiteral("3,三聯式"));
    QVERIFY2(today.contains(value("INVOICE_DATE")), qPrintable(value("INVOICE_DATE")));
    QCOMPARE(dateEdit->text(), value("INVOICE_DATE"));
    QCOMPARE(child<QDateTimeEdit>(form, "DateTimePicker1")->date(),
             QDate::fromString(value("INVOICE_DATE"), QStringLiteral("yyyy/MM/dd")));
    QCOMPARE(value("DEL_FLAG"), QStringLiteral("N"));
    QCOMPARE(value("TAX_KIND"), QStringLiteral("0"));
    QVERIFY(header.fieldByName(QStringLiteral("INVOICE_ID")).isNull());
    const QString stamp = value("BILLID");
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{17}$")).match(stamp).hasMatch(),
             qPrintable(stamp));
    const QDateTime stamped = QDateTime::fromString(stamp, QStringLiteral("yyyyMMddHHmmsszzz"));
    QVERIFY2(stamped >= before.addMSecs(-1) && stamped <= after, qPrintable(stamp));
    QCOMPARE(QApplication::focusWidget(), dateEdit);
    QCOMPARE(form.linkedDocuments().recordCount(), 0);
    QCOMPARE(form.itemLines().recordCount(), 0);
    QCOMPARE(log.take(), QStringList());
}

void TestWindowSetup::typedInvoiceNumberIsPosted_data()
{
    QTest::addColumn<QTestEventList>("typing");
    QTest::addColumn<QString>("posted");
    QTestEventList prefix;
    prefix.addKeyClick(Qt::Key_Home);
    prefix.addKeyClick(Qt::Key_Right, Qt::ShiftModifier);
    prefix.addKeyClick(Qt::Key_Right, Qt::ShiftModifier);
    prefix.addKeyClicks(QStringLiteral("cd"));
    QTestEventList lastDigit;
    lastDigit.addKeyClick(Qt::Key_Backspace);
    lastDigit.addKeyClicks(QStringLiteral("x"));
    // The first key starts the edit where the user put the cursor; letters become capitals.
    QTest::newRow("replaceSelectedPrefix") << prefix << QStringLiteral("CD12345678");
    QTest::newRow("lastKeyIsLetter") << lastDigit << QStringLiteral("AB1234567X");
}

void TestWindowSetup::typedInvoiceNumberIsPosted()
{
    QFETCH(QTestEventList, typing);
    QFETCH(QString, posted);
    HostFolderFixture host;
    const QString number = QStringLiteral("AB12345678"), three = QStringLiteral("3,三聯式");
    host.database().exec(
        {TestBooks::header(number, three,
                           {{"INVOICE_DATE", "2024/03/01"}, {"ACC_DATE", "2024/03/01"}}),
         TestBooks::line(number, three, {{"ITEM_ID", "A1"}, {"ITEM_QTY", 1}, {"ITEM_PRICE", 5}})});
    MessageLog log;
    InvoiceWindow form;
    auto *numberEdit = child<DBEdit>(form, "bsSkinDBEdit1");
    QVERIFY(showActive(form));
    numberEdit->setFocus();

    typing.simulate(numberEdit);
    QCOMPARE(numberEdit->text(), posted);
    press(Qt::Key_F8);

    QCOMPARE(form.headers().state(), DataSetState::Browse);
    QCOMPARE(form.headers().fieldByName(QStringLiteral("INVOICE_ID")).asString(), posted);
    QCOMPARE(log.take(), QStringList());
}

void TestWindowSetup::pendingHeaderCancelledOnClose_data()
{
    QTest::addColumn<int>("startKey");
    QTest::addColumn<bool>("closeBox"); // else the "關閉" button
    QTest::newRow("newByCloseButton") << int(Qt::Key_F5) << false;
    QTest::newRow("newByCloseBox") << int(Qt::Key_F5) << true;
    QTest::newRow("editByCloseButton") << int(Qt::Key_F7) << false;
}

void TestWindowSetup::pendingHeaderCancelledOnClose()
{
    QFETCH(int, startKey);
    QFETCH(bool, closeBox);
    HostFolderFixture host;
    host.database().exec(TestBooks::header(QStringLiteral("AB12345678"), QStringLiteral("3,三聯式"),
                                           {{"INVOICE_DATE", "2024/03/01"}}));
    MessageLog log;
    InvoiceWindow form;
    QVERIFY(showActive(form));
    RecordSet &header = form.headers();
    int cancels = 0;
    header.BeforeCancel.add([&cancels](RecordSet &) { ++cancels; });
    press(Qt::Key(startKey));
    QVERIFY(header.state() != DataSetState::Browse);
    QSignalSpy finished(&form, &QDialog::finished);

    if (closeBox)
        QVERIFY(form.close());
    else
        QTest::mouseClick(child<QToolButton>(form, "SpeedButtonN"), Qt::LeftButton);

    QCOMPARE(cancels, 1);
    QCOMPARE(header.state(), DataSetState::Browse);
    QCOMPARE(header.recordCount(), 1);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QCOMPARE(log.take(), QStringList());
}

void TestWindowSetup::showFormReturnsZero_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("closeBy");   // "button", "closeBox", or nobody
    QTest::addColumn<QStringList>("shown"); // beginnings
    QTest::newRow("closeButton") << QString() << QStringLiteral("button") << QStringList();
    QTest::newRow("closeBox") << QString() << QStringLiteral("closeBox") << QStringList();
    QTest::newRow("rightsTimer") << QStringLiteral("noBrowse") << QString()
                                 << QStringList{QStringLiteral("plain: 權限不足")};
    QTest::newRow("rightsFileMissing")
        << QStringLiteral("noRightsFile") << QString()
        << QStringList{QStringLiteral("error: Cannot open file"),
                       QStringLiteral("error: Cannot perform this operation on a closed dataset."),
                       QStringLiteral("plain: 權限不足")};
    QTest::newRow("databaseUnreachable") << QStringLiteral("noDatabase") << QString()
                                         << QStringList{QStringLiteral("error: I/O error")};
}

void TestWindowSetup::showFormReturnsZero()
{
    QFETCH(QString, setup);
    QFETCH(QString, closeBy);
    QFETCH(QStringList, shown);
    HostFolderFixture host;
    if (setup == QLatin1String("noBrowse"))
        host.writeRights({{QString::fromLatin1(Rights::Browse), 0}});
    else if (setup == QLatin1String("noRightsFile"))
        host.remove(QStringLiteral("Power.dat"));
    else if (setup == QLatin1String("noDatabase"))
        host.writeConnection(host.filePath(QStringLiteral("missing.fdb")));
    MessageLog log;

    // The user, once the modal window is up; and a watchdog in case it never closes.
    bool closing = false;
    QTimer user;
    user.setInterval(10);
    connect(&user, &QTimer::timeout, this, [&] {
        auto *form = qobject_cast<InvoiceWindow *>(QApplication::activeModalWidget());
        if (closing || !form || !form->isVisible() || closeBy.isEmpty())
            return;
        closing = true;
        if (closeBy == QLatin1String("button"))
            QTest::mouseClick(child<QToolButton>(*form, "SpeedButtonN"), Qt::LeftButton);
        else
            form->close();
    });
    user.start();
    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, this, [&] {
        if (auto *form = qobject_cast<InvoiceWindow *>(QApplication::activeModalWidget())) {
            timedOut = true;
            form->reject();
        }
    });
    watchdog.start(5000);

    const int32_t result = runShowForm();

    QVERIFY(!timedOut);
    QCOMPARE(result, 0);
    const QStringList messages = log.take();
    QVERIFY2(startWith(messages, shown), qPrintable(messages.join(u'\n')));
    // The window is gone once the call returns.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<InvoiceWindow *>(w));
}

QTEST_MAIN(TestWindowSetup)
#include "tst_windowsetup.moc"
