#include "DemoData.h"

#include "data/Big5.h"
#include "data/Connection.h"
#include "data/Errors.h"
#include "data/Statement.h"
#include "invoice/model/Amounts.h"
#include "invoice/model/Records.h"
#include "invoice/model/Validation.h"
#include "invoice/store/PreparedInsert.h"
#include "util/CToolBox.h"

#include <QRandomGenerator>
#include <QStringList>

#include <array>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;

namespace DemoData {
namespace {

constexpr int historyDays = 3 * 365 + 1;
constexpr double taxRate = 0.05; // the suite's usual Pelmont.Dat rate

// Name pools; every character is in Big5.
const QStringList places = {
    QStringLiteral("台北"), QStringLiteral("新北"), QStringLiteral("桃園"), QStringLiteral("新竹"),
    QStringLiteral("台中"), QStringLiteral("彰化"), QStringLiteral("嘉義"), QStringLiteral("台南"),
    QStringLiteral("高雄"), QStringLiteral("基隆"), QStringLiteral("宜蘭"), QStringLiteral("花蓮"),
    QStringLiteral("屏東"), QStringLiteral("苗栗"), QStringLiteral("雲林"), QStringLiteral("南投"),
    QStringLiteral("台灣"), QStringLiteral("中華"), QStringLiteral("亞洲"), QStringLiteral("環球"),
};
const QStringList cores = {
    QStringLiteral("永豐"), QStringLiteral("大同"), QStringLiteral("金泰"), QStringLiteral("宏達"),
    QStringLiteral("順興"), QStringLiteral("新光"), QStringLiteral("長青"), QStringLiteral("東昇"),
    QStringLiteral("華新"), QStringLiteral("福懋"), QStringLiteral("正大"), QStringLiteral("信義"),
    QStringLiteral("合興"), QStringLiteral("美利"), QStringLiteral("嘉利"), QStringLiteral("振興"),
    QStringLiteral("明德"), QStringLiteral("瑞昌"), QStringLiteral("協和"), QStringLiteral("益豐"),
    QStringLiteral("泰山"), QStringLiteral("中興"), QStringLiteral("建成"), QStringLiteral("聯合"),
    QStringLiteral("國豐"), QStringLiteral("天祥"), QStringLiteral("立德"), QStringLiteral("祥和"),
    QStringLiteral("鴻運"), QStringLiteral("富貴"), QStringLiteral("日盛"), QStringLiteral("萬利"),
    QStringLiteral("德昌"), QStringLiteral("安泰"), QStringLiteral("勝利"), QStringLiteral("南山"),
    QStringLiteral("光華"), QStringLiteral("寶成"), QStringLiteral("元大"), QStringLiteral("全成"),
};
const QStringList trades = {
    QStringLiteral("實業"), QStringLiteral("科技"), QStringLiteral("電子"), QStringLiteral("企業"),
    QStringLiteral("貿易"), QStringLiteral("食品"), QStringLiteral("機械"), QStringLiteral("建設"),
    QStringLiteral("印刷"), QStringLiteral("文具"), QStringLiteral("五金"), QStringLiteral("塑膠"),
    QStringLiteral("紡織"), QStringLiteral("化工"), QStringLiteral("資訊"), QStringLiteral("精密"),
    QStringLiteral("工業"), QStringLiteral("電機"), QStringLiteral("光電"), QStringLiteral("生技"),
    QStringLiteral("物流"), QStringLiteral("餐飲"), QStringLiteral("百貨"),
};
const QStringList fillers = {
    QStringLiteral("國際"), QStringLiteral("開發"), QStringLiteral("投資"), QStringLiteral("顧問"),
    QStringLiteral("管理"), QStringLiteral("控股"), QStringLiteral("事業"), QStringLiteral("發展"),
    QStringLiteral("資源"), QStringLiteral("環境"), QStringLiteral("工程"), QStringLiteral("技術"),
    QStringLiteral("服務"), QStringLiteral("研究"), QStringLiteral("製造"), QStringLiteral("綜合"),
    QStringLiteral("通商"), QStringLiteral("海外"),
};
const QStringList surnames = {
    QStringLiteral("陳"), QStringLiteral("林"), QStringLiteral("黃"), QStringLiteral("張"),
    QStringLiteral("李"), QStringLiteral("王"), QStringLiteral("吳"), QStringLiteral("劉"),
    QStringLiteral("蔡"), QStringLiteral("楊"), QStringLiteral("許"), QStringLiteral("鄭"),
    QStringLiteral("謝"), QStringLiteral("郭"), QStringLiteral("洪"), QStringLiteral("曾"),
    QStringLiteral("邱"), QStringLiteral("廖"), QStringLiteral("賴"), QStringLiteral("周"),
};
const QStringList givenNames = {
    QStringLiteral("志明"), QStringLiteral("淑芬"), QStringLiteral("美玲"), QStringLiteral("俊傑"),
    QStringLiteral("家豪"), QStringLiteral("雅婷"), QStringLiteral("怡君"), QStringLiteral("建宏"),
    QStringLiteral("宗翰"), QStringLiteral("佳穎"), QStringLiteral("冠宇"), QStringLiteral("思妤"),
    QStringLiteral("承恩"), QStringLiteral("文華"), QStringLiteral("秀英"), QStringLiteral("國榮"),
};

struct Town
{
    const char16_t *city;
    const char16_t *district;
    const char *postCode;
    const char *areaCode;
};
const std::array<Town, 16> towns = {{
    {u"台北市", u"中正區", "100", "02"},
    {u"台北市", u"大安區", "106", "02"},
    {u"台北市", u"信義區", "110", "02"},
    {u"新北市", u"板橋區", "220", "02"},
    {u"新北市", u"新莊區", "242", "02"},
    {u"基隆市", u"仁愛區", "200", "02"},
    {u"桃園市", u"中壢區", "320", "03"},
    {u"新竹市", u"東區", "300", "03"},
    {u"宜蘭縣", u"宜蘭市", "260", "03"},
    {u"台中市", u"西屯區", "407", "04"},
    {u"台中市", u"北區", "404", "04"},
    {u"彰化縣", u"彰化市", "500", "04"},
    {u"嘉義市", u"西區", "600", "05"},
    {u"台南市", u"東區", "701", "06"},
    {u"高雄市", u"前鎮區", "806", "07"},
    {u"高雄市", u"苓雅區", "802", "07"},
}};
const QStringList roads = {
    QStringLiteral("中山路"),   QStringLiteral("中正路"),   QStringLiteral("民生路"),
    QStringLiteral("忠孝東路"), QStringLiteral("和平東路"), QStringLiteral("復興北路"),
    QStringLiteral("建國路"),   QStringLiteral("自由路"),   QStringLiteral("成功路"),
    QStringLiteral("光復路"),   QStringLiteral("文化路"),   QStringLiteral("博愛路"),
    QStringLiteral("中華路"),   QStringLiteral("民權路"),   QStringLiteral("公園路"),
};
const QStringList sections = {QString(), QStringLiteral("一段"), QStringLiteral("二段"),
                              QStringLiteral("三段")};

struct Bank
{
    const char *id;
    const char16_t *name;
};
const std::array<Bank, 8> banks = {{
    {"004", u"臺灣銀行"},
    {"005", u"土地銀行"},
    {"006", u"合作金庫"},
    {"007", u"第一銀行"},
    {"008", u"華南銀行"},
    {"009", u"彰化銀行"},
    {"013", u"國泰世華"},
    {"822", u"中國信託"},
}};

const QStringList productNames = {
    QStringLiteral("影印紙A4"),   QStringLiteral("碳粉匣"),     QStringLiteral("原子筆"),
    QStringLiteral("筆記型電腦"), QStringLiteral("液晶螢幕"),   QStringLiteral("無線滑鼠"),
    QStringLiteral("鍵盤"),       QStringLiteral("雷射印表機"), QStringLiteral("隨身碟"),
    QStringLiteral("行動電源"),   QStringLiteral("辦公椅"),     QStringLiteral("資料夾"),
    QStringLiteral("釘書機"),     QStringLiteral("便利貼"),     QStringLiteral("咖啡豆"),
    QStringLiteral("礦泉水"),     QStringLiteral("運費"),       QStringLiteral("安裝費"),
    QStringLiteral("維修服務費"), QStringLiteral("軟體授權"),   QStringLiteral("網路設定"),
    QStringLiteral("清潔用品"),   QStringLiteral("衛生紙"),     QStringLiteral("電池"),
    QStringLiteral("延長線"),     QStringLiteral("電源供應器"), QStringLiteral("硬碟"),
    QStringLiteral("記憶體"),     QStringLiteral("主機板"),     QStringLiteral("顯示卡"),
};
const QStringList taxItemNames = {
    QStringLiteral("出口貨物"), QStringLiteral("免稅農產品"), QStringLiteral("書籍"),
    QStringLiteral("國際運費"), QStringLiteral("保稅倉儲費"), QStringLiteral("醫療器材"),
};
const QStringList notes = {
    QStringLiteral("月結30天"), QStringLiteral("含運費"),   QStringLiteral("貨到付款"),
    QStringLiteral("分批交貨"), QStringLiteral("已收訂金"), QStringLiteral("客戶要求開立"),
};
const QStringList users = {QStringLiteral("ADMIN"), QStringLiteral("MARY"), QStringLiteral("KEVIN"),
                           QString()};

// ---------------------------------------------------------------------------------------------
// Text helpers that avoid the format parsers: a million headers format a lot of numbers.

QString zeroPadded(qint64 value, int width)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
    return QString::fromLatin1(buffer);
}

QString dateText(QDate d)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d", d.year(), d.month(), d.day());
    return QString::fromLatin1(buffer);
}

// "YYYYMMDDHHNNSSZZZ"
QString stampText(QDate d, int secondOfDay, int millisecond)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d%02d%02d%02d%03d", d.year(), d.month(),
                  d.day(), secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60,
                  millisecond);
    return QString::fromLatin1(buffer);
}

// The two-month period (Jan-Feb, Mar-Apr, ...) that holds d: its first and last day.
QDate periodStart(QDate d)
{
    return QDate(d.year(), (d.month() - 1) / 2 * 2 + 1, 1);
}

QDate periodEnd(QDate d)
{
    return periodStart(d).addMonths(2).addDays(-1);
}

int periodIndex(QDate d)
{
    return d.year() * 6 + (d.month() - 1) / 2;
}

// ---------------------------------------------------------------------------------------------
// The invoice arithmetic is the register's own (tax rate 0.05): the demo books hold the figures
// the window itself would compute and store for the same quantities and prices.

double roundMoney(double x)
{
    return RoundMoney(x);
}

struct Line
{
    int item = 0;
    double qty = 0;
    double price = 0;
    double amount = 0;
    double tax = 0;
    double money = 0;
};

void calcLine(Line &line, TaxKind kind)
{
    const Amounts::Figures f = Amounts::lineFigures(Amounts::entered(line.qty),
                                                    Amounts::entered(line.price), kind, taxRate);
    line.amount = f.amount;
    line.tax = f.tax;
    line.money = f.money;
}

using Totals = Amounts::Figures;

Totals calcTotals(const std::vector<Line> &lines, TaxKind kind)
{
    long double sum = 0;
    for (const Line &line : lines)
        sum += line.amount;
    return Amounts::headerFigures(sum, kind, taxRate);
}

// ---------------------------------------------------------------------------------------------

struct Party
{
    QString code;
    QString title;    // INVO_HEAD
    QString business; // BUSINESS_NUM, may be empty
};

// A recent invoice that an allowance may still refer to.
struct Original
{
    QString number;
    int party = 0;
    bool supplier = false;
    TaxKind tax = TaxKind::Exclusive;
    double amount = 0;
};

// Numbering of one two-month period: a track prefix and the next number per book.
enum Book
{
    ThreePart,
    TwoPart,
    Electronic,
    BookCount
};
struct Period
{
    std::array<QString, BookCount> prefix;
    std::array<qint64, BookCount> next{};
};

class Generator
{
public:
    Generator(Connection &connection, const Options &options)
        : m_connection(connection), m_options(options), m_random(options.seed)
    {
    }

    Summary run()
    {
        if (!m_options.today.isValid())
            throw DataError(QStringLiteral("Demo data: no valid date for today"));
        if (m_options.invoices > 0 && (m_options.customers < 1 || m_options.items < 1))
            throw DataError(
                QStringLiteral("Demo data: invoices need at least one customer and one item"));
        requireEmpty();
        m_first = m_options.today.addDays(-historyDays);
        shufflePrefixes();

        m_transaction.emplace(m_connection);
        writeCustomers();
        writeSuppliers();
        writeItems();
        writeInvoices();
        writeOpenDocuments();
        writeNumberRanges();
        m_transaction->commit();
        m_transaction.reset();
        return m_summary;
    }

private:
    // -- plumbing -------------------------------------------------------------------------------

    void requireEmpty()
    {
        static const char *const tables[] = {"CUSTOMER",         "PROVIDER",        "INVOICE_ITEM",
                                             "NTAX_ITEM",        "OUTVOICE_MASTER", "OUTVOICE_SUB",
                                             "OUTVOICE_ITEMSUB", "SAL_MASTER",      "SALBK_MASTER",
                                             "EINVOICE_WORD",    "EINVOICE_ISSUE"};
        for (const char *table : tables) {
            Statement s(m_connection);
            s.setSql(QStringLiteral("select 1 from RDB$DATABASE where exists (select 1 from %1)")
                         .arg(QLatin1String(table)));
            s.open();
            const bool filled = s.next();
            s.close();
            if (filled)
                throw DataError(
                    QStringLiteral("Demo data goes only into an empty database; %1 has rows")
                        .arg(QLatin1String(table)));
        }
    }

    void wrote(PreparedInsert &insert)
    {
        insert.execute();
        if (++m_pending < m_options.commitEvery)
            return;
        m_transaction->commit();
        m_transaction.reset();
        m_transaction.emplace(m_connection);
        m_pending = 0;
    }

    int below(int bound) { return bound > 0 ? int(m_random.bounded(bound)) : 0; }
    int between(int low, int high) { return low + below(high - low + 1); } // inclusive
    bool chance(int percent) { return below(100) < percent; }
    const QString &pick(const QStringList &list) { return list.at(below(int(list.size()))); }

    QDate clampToToday(QDate d) const { return d > m_options.today ? m_options.today : d; }

    void shufflePrefixes()
    {
        for (char a = 'A'; a <= 'Z'; ++a)
            for (char b = 'A'; b <= 'Z'; ++b) {
                const char two[2] = {a, b};
                m_prefixPool << QString::fromLatin1(two, 2);
            }
        for (qsizetype i = m_prefixPool.size() - 1; i > 0; --i)
            m_prefixPool.swapItemsAt(i, below(int(i + 1)));
    }

    // Every track prefix is handed out once, so numbers never repeat across periods and books.
    QString nextPrefix()
    {
        if (m_nextPrefix >= m_prefixPool.size())
            throw DataError(QStringLiteral("Demo data: out of track prefixes"));
        return m_prefixPool.at(m_nextPrefix++);
    }

    Period &period(int index)
    {
        auto it = m_periods.find(index);
        if (it != m_periods.end())
            return it->second;
        Period p;
        for (int book = 0; book < BookCount; ++book) {
            p.prefix[size_t(book)] = nextPrefix();
            p.next[size_t(book)] = qint64(between(1, 900)) * 50000;
        }
        return m_periods.emplace(index, p).first->second;
    }

    // -- parties --------------------------------------------------------------------------------

    QString businessNumber(bool valid)
    {
        QString text;
        for (int i = 0; i < 7; ++i)
            text += QLatin1Char(char('0' + below(10)));
        const int sum = BusinessNumSum(text);
        // A sum ending in 0 passes the check with either divisor; one ending in 5 fails the
        // divisor-10 check, also when the seventh digit is 7.
        const int check = valid ? (10 - sum % 10) % 10 : (15 - sum % 10) % 10;
        return text + QLatin1Char(char('0' + check));
    }

    QString personName() { return pick(surnames) + pick(givenNames); }

    // A company name and its short form (core and trade, 4 characters).
    std::pair<QString, QString> companyName(bool longest)
    {
        const QString place = pick(places);
        const QString core = pick(cores);
        if (longest) {
            // 1 + 2 + 2 + 12 + 2 + 6 = 25 characters, 50 Big5 bytes: fills the name columns.
            QString middle;
            for (int i = 0; i < 6; ++i)
                middle += pick(fillers);
            const QString trade = pick(trades);
            return {QStringLiteral("新") + place + core + middle + trade +
                        QStringLiteral("股份有限公司"),
                    core + trade};
        }
        static const QStringList suffixes = {
            QStringLiteral("股份有限公司"), QStringLiteral("股份有限公司"),
            QStringLiteral("有限公司"),     QStringLiteral("有限公司"),
            QStringLiteral("企業社"),       QStringLiteral("商行")};
        const QString trade = pick(trades);
        return {place + core + trade + pick(suffixes), core + trade};
    }

    const Town &town() { return towns[size_t(below(int(towns.size())))]; }

    QString address(const Town &t)
    {
        QString text = QString::fromUtf16(t.city) + QString::fromUtf16(t.district) + pick(roads) +
                       pick(sections) + QString::number(between(1, 300)) + QStringLiteral("號");
        if (chance(50))
            text += QString::number(between(2, 15)) + QStringLiteral("樓");
        return Big5::truncate(text, 60);
    }

    QString phone(const Town &t)
    {
        return QLatin1String(t.areaCode) + QLatin1Char('-') + QString::number(between(2000, 8999)) +
               QLatin1Char('-') + zeroPadded(below(10000), 4);
    }

    QString mobile()
    {
        return QStringLiteral("09") + zeroPadded(below(100), 2) + QLatin1Char('-') +
               zeroPadded(below(1000), 3) + QLatin1Char('-') + zeroPadded(below(1000), 3);
    }

    // Name, title and number of a party; the patterns keep a few of each case in small sets.
    struct PartyText
    {
        QString name;
        QString shortName;
        QString title;
        QString business;
    };

    PartyText partyText(int index, int longestEvery, int invalidAt, int emptyAt)
    {
        PartyText p;
        std::tie(p.name, p.shortName) = companyName(index % longestEvery == 1);
        // Now and then the invoice title differs from the name, as after a move or a merger.
        p.title =
            chance(12)
                ? Big5::truncate(pick(places) + p.shortName + QStringLiteral("股份有限公司"), 50)
                : p.name;
        if (index % 16 == emptyAt)
            p.business.clear(); // a private buyer
        else
            p.business = businessNumber(index % 20 != invalidAt && !chance(2));
        return p;
    }

    void writeCustomers()
    {
        PreparedInsert row(m_connection, QStringLiteral("CUSTOMER"),
                           {"CUST_ID",       "CUST_NAME",      "CUST_SNAME",    "INVO_HEAD",
                            "CUST_CLASSID",  "CUST_CLASSNAME", "BOSS",          "TEL_1",
                            "TEL_2",         "E_MAIL",         "FAX",           "BUSINESS_NUM",
                            "BUSINESS_ADD",  "MAIL_NUM",       "CORP_ADD",      "FREI_ADD",
                            "BILL_ADD",      "CON_MAN",        "CON_PHONE",     "CON_MPHONE",
                            "SALES_ID",      "SALES_NAME",     "CASH_DISCOUNT", "TAX_KIND",
                            "BANK_ID",       "BANK_NAME",      "ACC_UPPER",     "BILL_UPPER",
                            "BEFORE_NOTREC", "BEFORE_ADVREC",  "NOTREC",        "ADVREC",
                            "NOT_PAYBILL",   "REC_KIND",       "FRI_KIND",      "CLOSE_ACC",
                            "CLOSE_ACCDATE", "REC_DAY",        "STATE",         "PRICE_FLAG",
                            "CR_DATE",       "REMARK",         "CHG_DATE",      "CHG_USER",
                            "FREIGHT"});
        static const QStringList classes = {QStringLiteral("批發"), QStringLiteral("零售"),
                                            QStringLiteral("經銷"), QStringLiteral("直營")};
        static const QStringList taxKinds = {QStringLiteral("外加"), QStringLiteral("外加"),
                                             QStringLiteral("內含"), QStringLiteral("免稅")};
        static const QStringList payments = {QStringLiteral("現金"), QStringLiteral("支票"),
                                             QStringLiteral("匯款")};
        static const QStringList deliveries = {QStringLiteral("自取"), QStringLiteral("貨運"),
                                               QStringLiteral("快遞")};
        for (int i = 0; i < m_options.customers; ++i) {
            const QString code = QStringLiteral("C") + zeroPadded(i + 1, 5);
            const PartyText p = partyText(i, 40, 4, 9);
            const Town &t = town();
            const int cls = below(int(classes.size()));
            const int salesman = below(5);
            const Bank &bank = banks[size_t(below(int(banks.size())))];
            const QDate created = m_first.addDays(-below(2000));
            const bool monthly = chance(70);
            row.set("CUST_ID"_L1, code)
                .set("CUST_NAME"_L1, p.name)
                .set("CUST_SNAME"_L1, p.shortName)
                .set("INVO_HEAD"_L1, p.title)
                .set("CUST_CLASSID"_L1, QString(QLatin1Char(char('A' + cls))))
                .set("CUST_CLASSNAME"_L1, classes.at(cls))
                .set("BOSS"_L1, personName())
                .set("TEL_1"_L1, phone(t))
                .set("TEL_2"_L1, chance(30) ? phone(t) : QString())
                .set("E_MAIL"_L1, QString(code.toLower() + QStringLiteral("@example.com.tw")))
                .set("FAX"_L1, phone(t))
                .set("BUSINESS_NUM"_L1, p.business)
                .set("BUSINESS_ADD"_L1, address(t))
                .set("MAIL_NUM"_L1, QLatin1String(t.postCode))
                .set("CORP_ADD"_L1, address(t))
                .set("FREI_ADD"_L1, address(t))
                .set("BILL_ADD"_L1, address(t))
                .set("CON_MAN"_L1, personName())
                .set("CON_PHONE"_L1, phone(t))
                .set("CON_MPHONE"_L1, mobile())
                .set("SALES_ID"_L1, QString(QStringLiteral("S0") + QString::number(salesman + 1)))
                .set("SALES_NAME"_L1, QString(surnames.at(salesman) + givenNames.at(salesman)))
                .set("CASH_DISCOUNT"_L1, chance(20) ? 0.02 : 0.0)
                .set("TAX_KIND"_L1, pick(taxKinds))
                .set("BANK_ID"_L1, QLatin1String(bank.id))
                .set("BANK_NAME"_L1, QString::fromUtf16(bank.name))
                .set("ACC_UPPER"_L1, double(between(1, 50) * 10000))
                .set("BILL_UPPER"_L1, double(between(0, 20) * 10000))
                .set("BEFORE_NOTREC"_L1, 0.0)
                .set("BEFORE_ADVREC"_L1, 0.0)
                .set("NOTREC"_L1, double(below(200000)))
                .set("ADVREC"_L1, 0.0)
                .set("NOT_PAYBILL"_L1, double(below(50000)))
                .set("REC_KIND"_L1, pick(payments))
                .set("FRI_KIND"_L1, pick(deliveries))
                .set("CLOSE_ACC"_L1, monthly ? QStringLiteral("月結") : QStringLiteral("現結"))
                .set("CLOSE_ACCDATE"_L1, monthly ? 25 : 0)
                .set("REC_DAY"_L1, monthly ? 10 : 0)
                .set("STATE"_L1, chance(3) ? QStringLiteral("Y") : QStringLiteral("N"))
                .set("PRICE_FLAG"_L1, QString(QLatin1Char(char('A' + below(3)))))
                .set("CR_DATE"_L1, dateText(created))
                .set("REMARK"_L1, chance(10) ? pick(notes) : QString())
                .set("CHG_DATE"_L1, dateText(clampToToday(created.addDays(below(900)))))
                .set("CHG_USER"_L1, pick(users))
                .set("FREIGHT"_L1, chance(30) ? QStringLiteral("新竹物流") : QString());
            wrote(row);
            m_customers.push_back({code, p.title, p.business});
            ++m_summary.customers;
        }
    }

    void writeSuppliers()
    {
        PreparedInsert row(m_connection, QStringLiteral("PROVIDER"), {"PROVIDER_ID",
                                                                      "PROVIDER_NAME",
                                                                      "PROVIDER_SNAME",
                                                                      "INVO_HEAD",
                                                                      "BUSINESS_NUM",
                                                                      "PROVIDER_BOSS",
                                                                      "E_MAIL",
                                                                      "LIAISON",
                                                                      "CON_PHONE",
                                                                      "CON_ADD",
                                                                      "PROVIDER_PHONE",
                                                                      "PROVIDER_FAX",
                                                                      "MAIL_NUM",
                                                                      "TAX_KIND",
                                                                      "PROVIDER_ADD",
                                                                      "FACTORY_ADD",
                                                                      "BANK_ID",
                                                                      "BANK_NAME",
                                                                      "BANK_TITLE",
                                                                      "BANK_ACCID",
                                                                      "REMARK",
                                                                      "STATE",
                                                                      "CR_DATE",
                                                                      "PROVIDER_CLASSID",
                                                                      "PROVIDER_CLASSNAME",
                                                                      "ACC_UPPER",
                                                                      "NOTPAY",
                                                                      "CLOSE_ACCDATE",
                                                                      "PRICE_FLAG",
                                                                      "CHG_DATE",
                                                                      "CHG_USER",
                                                                      "IDISCOUNT",
                                                                      "SMEMO1",
                                                                      "ACC_ID",
                                                                      "PROVIDER_IDAC"});
        static const QStringList classes = {QStringLiteral("原料"), QStringLiteral("成品"),
                                            QStringLiteral("服務")};
        for (int i = 0; i < m_options.suppliers; ++i) {
            PartyText p = partyText(i, 40, 7, 13);
            QString code = QStringLiteral("P") + zeroPadded(i + 1, 5);
            // Some parties buy and sell: the supplier row carries the customer's code and identity.
            const bool shared = i % 10 == 5 && i < int(m_customers.size());
            if (shared) {
                const Party &c = m_customers[size_t(i)];
                code = c.code;
                p.title = c.title;
                p.business = c.business;
            } else if (p.business.isEmpty())
                p.business = businessNumber(true); // suppliers are companies
            const Town &t = town();
            const int cls = below(int(classes.size()));
            const Bank &bank = banks[size_t(below(int(banks.size())))];
            const QDate created = m_first.addDays(-below(2000));
            row.set("PROVIDER_ID"_L1, code)
                .set("PROVIDER_NAME"_L1, shared ? p.title : p.name)
                .set("PROVIDER_SNAME"_L1, p.shortName)
                .set("INVO_HEAD"_L1, p.title)
                .set("BUSINESS_NUM"_L1, p.business)
                .set("PROVIDER_BOSS"_L1, personName())
                .set("E_MAIL"_L1, QString(code.toLower() + QStringLiteral("@example.com.tw")))
                .set("LIAISON"_L1, personName())
                .set("CON_PHONE"_L1, phone(t))
                .set("CON_ADD"_L1, address(t))
                .set("PROVIDER_PHONE"_L1, phone(t))
                .set("PROVIDER_FAX"_L1, phone(t))
                .set("MAIL_NUM"_L1, QLatin1String(t.postCode))
                .set("TAX_KIND"_L1, QStringLiteral("外加"))
                .set("PROVIDER_ADD"_L1, address(t))
                .set("FACTORY_ADD"_L1, chance(40) ? address(t) : QString())
                .set("BANK_ID"_L1, QLatin1String(bank.id))
                .set("BANK_NAME"_L1, QString::fromUtf16(bank.name))
                .set("BANK_TITLE"_L1, p.title)
                .set("BANK_ACCID"_L1,
                     QString(zeroPadded(below(1000000), 6) + zeroPadded(below(1000000), 6)))
                .set("REMARK"_L1, chance(10) ? pick(notes) : QString())
                .set("STATE"_L1, QStringLiteral("N"))
                .set("CR_DATE"_L1, dateText(created))
                .set("PROVIDER_CLASSID"_L1, QString(QLatin1Char(char('A' + cls))))
                .set("PROVIDER_CLASSNAME"_L1, classes.at(cls))
                .set("ACC_UPPER"_L1, double(between(1, 50) * 10000))
                .set("NOTPAY"_L1, double(below(300000)))
                .set("CLOSE_ACCDATE"_L1, QStringLiteral("25"))
                .set("PRICE_FLAG"_L1, QStringLiteral("A"))
                .set("CHG_DATE"_L1, dateText(clampToToday(created.addDays(below(900)))))
                .set("CHG_USER"_L1, pick(users))
                .set("IDISCOUNT"_L1, 0.0)
                .set("SMEMO1"_L1,
                     chance(20)
                         ? QVariant(QString(QStringLiteral("主要品項：") + pick(productNames)))
                         : QVariant())
                .set("ACC_ID"_L1, QStringLiteral("2141"))
                .set("PROVIDER_IDAC"_L1, code);
            wrote(row);
            m_suppliers.push_back({code, p.title, p.business});
            ++m_summary.suppliers;
        }
    }

    // -- items ----------------------------------------------------------------------------------

    void writeItems()
    {
        PreparedInsert item(m_connection, QStringLiteral("INVOICE_ITEM"), {"PROD_ID", "PROD_NAME"});
        for (int i = 0; i < m_options.items; ++i) {
            QString name = productNames.at(i % productNames.size());
            if (i >= productNames.size())
                name += QStringLiteral(" 第") + QString::number(i / productNames.size() + 1) +
                        QStringLiteral("型");
            const QString code = QStringLiteral("A") + zeroPadded(i + 1, 4);
            item.set("PROD_ID"_L1, code).set("PROD_NAME"_L1, name);
            wrote(item);
            m_items.push_back({code, name});
            ++m_summary.items;
        }
        // Tax items: a few share an item's code (one of them under another name), the rest are new.
        PreparedInsert tax(m_connection, QStringLiteral("NTAX_ITEM"),
                           {"TAX_ITEM_NO", "TAX_ITEM_NAME"});
        const int shared = qMin(int(m_items.size()), qMax(2, m_options.items / 10));
        for (int i = 0; i < shared; ++i) {
            const auto &[code, name] = m_items[size_t(i * int(m_items.size()) / shared)];
            tax.set("TAX_ITEM_NO"_L1, code)
                .set("TAX_ITEM_NAME"_L1, i == 1 ? QString(name + QStringLiteral("(免稅)")) : name);
            wrote(tax);
            ++m_summary.taxItems;
        }
        const int own = qMax(3, m_options.items / 3);
        for (int i = 0; i < own; ++i) {
            QString name = taxItemNames.at(i % taxItemNames.size());
            if (i >= taxItemNames.size())
                name += QString::number(i / taxItemNames.size() + 1);
            tax.set("TAX_ITEM_NO"_L1, QString(QStringLiteral("T") + zeroPadded(i + 1, 4)))
                .set("TAX_ITEM_NAME"_L1, name);
            wrote(tax);
            ++m_summary.taxItems;
        }
    }

    // -- invoices -------------------------------------------------------------------------------

    int chooseKind()
    {
        // Per hundred: three-part 30, electronic 28, electronic three-part 10, two-part 10,
        // simplified two-part 6, and the allowances 7 (three-part), 6 (electronic), 3 (two-part).
        static const int weights[9] = {0, 6, 10, 30, 3, 7, 28, 6, 10};
        int r = below(100);
        for (int kind = 1; kind <= 8; ++kind) {
            if (r < weights[kind])
                return kind;
            r -= weights[kind];
        }
        return 3;
    }

    static Book bookOf(int kind)
    {
        switch (kind) {
        case 2:
        case 4:
        case 7:
            return TwoPart;
        case 1:
        case 6:
        case 8:
            return Electronic;
        default:
            return ThreePart;
        }
    }

    static bool isAllowance(int kind) { return kind == 1 || kind == 4 || kind == 5; }

    TaxKind chooseTax(int kind)
    {
        const int r = below(100);
        const bool consumer = kind == 2 || kind == 6 || kind == 7;
        if (r < 5)
            return TaxKind::Exempt;
        if (consumer)
            return r < 75 ? TaxKind::Inclusive : TaxKind::Exclusive;
        return r < 80 ? TaxKind::Exclusive : TaxKind::Inclusive;
    }

    Line randomLine()
    {
        Line line;
        line.item = below(int(m_items.size()));
        line.qty = chance(85) ? between(1, 20) : between(21, 200);
        line.price = between(1, 30) * (chance(50) ? 10 : 100);
        if (chance(6))
            line.price += between(1, 9) / 10.0; // a few prices with a fraction of a dollar
        return line;
    }

    QString invoiceNumber(Book book, QDate date)
    {
        Period &p = period(periodIndex(date));
        return p.prefix[size_t(book)] + zeroPadded(p.next[size_t(book)]++, 8);
    }

    void writeInvoices()
    {
        PreparedInsert master(m_connection, QStringLiteral("OUTVOICE_MASTER"),
                              {"INVOICE_DATE", "BILL_FLAG", "INVOICE_ID", "INVOICE_AMT",
                               "INVOICE_TAX", "INVOICE_MONEY", "CUST_ID", "CUST_NAME", "NOTE",
                               "CHG_DATE", "CHG_USER", "DEP_NO", "BUSINESS_NUM", "CMONEY",
                               "ACC_DATE", "DEL_FLAG", "DEL_DATE", "BILLID", "TAX_KIND"});
        PreparedInsert line(m_connection, QStringLiteral("OUTVOICE_ITEMSUB"),
                            {"INVOICE_ID", "ITEM_ID", "ITEM_NAME", "ITEM_QTY", "ITEM_PRICE",
                             "ITEM_AMT", "BILL_FLAG", "ITEM_TAX", "ITEM_MONEY", "TAX_KIND",
                             "BILLID"});
        PreparedInsert link(m_connection, QStringLiteral("OUTVOICE_SUB"),
                            {"INVOICE_ID", "FLAG", "MASTERBILLID", "BILL_DATE", "TOTAL_MONEY",
                             "INVOICE_DATE", "BILL_FLAG", "INVOICE_AMT", "CUST_ID", "REMARK",
                             "CHG_DATE", "CHG_USER", "FLAG_MARK", "BILLID"});
        PreparedInsert issue(m_connection, QStringLiteral("EINVOICE_ISSUE"),
                             {"INVOICE_ID", "BILL_FLAG", "RANDOM_CODE", "ISSUED_AT"});
        m_sale.emplace(m_connection, QStringLiteral("SAL_MASTER"),
                       QStringList{"FLAG", "BILL_DATE", "MASTERBILLID", "TOTAL_MONEY", "CUST_ID",
                                   "INVOICE_NUM", "INVOICE_CLASS", "INVOICE_DATE"});
        m_return.emplace(m_connection, QStringLiteral("SALBK_MASTER"),
                         QStringList{"FLAG", "BILL_DATE", "MASTERBILLID", "TOTAL_MONEY", "CUST_ID",
                                     "INVOICE_NUM"});

        const int count = m_options.invoices;
        const int detailedFrom = count - qMax(0, m_options.detailedInvoices);
        // Recent originals per book that an allowance may still name; each is named at most once,
        // so (INVOICE_ID, BILL_FLAG) stays unique.
        std::array<std::deque<Original>, BookCount> originals;
        std::vector<Line> lines;
        const QStringList voucherKinds = Records::voucherKinds();
        for (int i = 0; i < count; ++i) {
            // Dates rise with i and the last invoice is dated today.
            const QDate date =
                m_options.today.addDays(-qint64(historyDays) * (count - 1 - i) / count);
            const QString dateString = dateText(date);
            int kind = chooseKind();
            const Book book = bookOf(kind);
            auto &pending = originals[size_t(book)];
            if (isAllowance(kind) && pending.empty())
                kind = book == Electronic ? 6 : book == TwoPart ? 2 : 3;

            Original inv;
            lines.clear();
            if (isAllowance(kind)) {
                inv = pending.front();
                pending.pop_front();
                Line l;
                l.item = below(int(m_items.size()));
                l.qty = 1;
                l.price = qMax(1.0, roundMoney(inv.amount * between(5, 40) / 100.0));
                lines.push_back(l);
            } else {
                inv.number = invoiceNumber(book, date);
                inv.supplier = !m_suppliers.empty() && chance(4);
                inv.party =
                    inv.supplier ? below(int(m_suppliers.size())) : below(int(m_customers.size()));
                inv.tax = chooseTax(kind);
                const int lineCount = chance(50) ? 1 : chance(60) ? 2 : 3;
                for (int k = 0; k < lineCount; ++k)
                    lines.push_back(randomLine());
            }
            for (Line &l : lines)
                calcLine(l, inv.tax);
            const Totals totals = calcTotals(lines, inv.tax);
            if (!isAllowance(kind)) {
                inv.amount = totals.amount;
                pending.push_back(inv);
                if (pending.size() > 32)
                    pending.pop_front();
            }

            const Party &party =
                inv.supplier ? m_suppliers[size_t(inv.party)] : m_customers[size_t(inv.party)];
            const bool withNumber = kind == 1 || kind == 3 || kind == 5 || kind == 8;
            const bool voided = chance(3);
            const QString billId = stampText(date, between(8 * 3600, 19 * 3600), below(1000));
            const QString kindString = voucherKinds.at(kind - 1); // "N,..." for kind code N
            const QString taxString = QString::number(int(inv.tax));
            master.set("INVOICE_DATE"_L1, dateString)
                .set("BILL_FLAG"_L1, kindString)
                .set("INVOICE_ID"_L1, inv.number)
                .set("INVOICE_AMT"_L1, totals.amount)
                .set("INVOICE_TAX"_L1, totals.tax)
                .set("INVOICE_MONEY"_L1, totals.money)
                .set("CUST_ID"_L1, party.code)
                .set("CUST_NAME"_L1, party.title)
                .set("NOTE"_L1, chance(8) ? pick(notes) : QString())
                .set("CHG_DATE"_L1, dateText(clampToToday(date.addDays(below(3)))))
                .set("CHG_USER"_L1, pick(users))
                .set("DEP_NO"_L1, chance(20) ? QStringLiteral("D01") : QString())
                .set("BUSINESS_NUM"_L1, withNumber ? party.business : QString())
                .set("CMONEY"_L1, CToolBox::MoneyToChinese(totals.money))
                .set("ACC_DATE"_L1, dateString)
                .set("DEL_FLAG"_L1, voided ? QStringLiteral("Y") : QStringLiteral("N"))
                .set("DEL_DATE"_L1,
                     voided ? dateText(clampToToday(date.addDays(below(10)))) : QString())
                .set("BILLID"_L1, billId)
                .set("TAX_KIND"_L1, taxString);
            wrote(master);
            ++m_summary.invoices;
            // An electronic invoice was issued when its document was stamped, with a random code
            // that the demo derives from its number: the draws of the books stay as they were.
            if (Records::isElectronicKind(kindString)) {
                const qint64 serial = inv.number.right(8).toLongLong();
                issue.set("INVOICE_ID"_L1, inv.number)
                    .set("BILL_FLAG"_L1, kindString)
                    .set("RANDOM_CODE"_L1, zeroPadded((serial * 7919 + 4243) % 10000, 4))
                    .set("ISSUED_AT"_L1,
                         QString(QString(dateString).replace(u'/', u'-') + u' ' + billId.mid(8, 2) +
                                 u':' + billId.mid(10, 2) + u':' + billId.mid(12, 2)));
                wrote(issue);
            }

            if (i < detailedFrom)
                continue;
            for (const Line &l : lines) {
                const auto &[itemCode, itemName] = m_items[size_t(l.item)];
                line.set("INVOICE_ID"_L1, inv.number)
                    .set("ITEM_ID"_L1, itemCode)
                    .set("ITEM_NAME"_L1, itemName)
                    .set("ITEM_QTY"_L1, l.qty)
                    .set("ITEM_PRICE"_L1, l.price)
                    .set("ITEM_AMT"_L1, l.amount)
                    .set("BILL_FLAG"_L1, kindString)
                    .set("ITEM_TAX"_L1, l.tax)
                    .set("ITEM_MONEY"_L1, l.money)
                    .set("TAX_KIND"_L1, taxString)
                    .set("BILLID"_L1, billId);
                wrote(line);
                ++m_summary.itemLines;
            }
            // The customer's documents that this invoice covers, marked with its number.
            if (inv.supplier || !chance(35))
                continue;
            const int documents = isAllowance(kind) ? 1 : chance(70) ? 1 : 2;
            double left = totals.money;
            for (int d = 0; d < documents; ++d) {
                const double total =
                    d + 1 == documents ? left : roundMoney(left * between(30, 70) / 100.0);
                left -= total;
                const QDate billDate = date.addDays(-below(6));
                const QString document =
                    writeDocument(!isAllowance(kind), party.code, billDate, total, inv.number,
                                  QString::number(kind), dateString);
                const QString flag =
                    isAllowance(kind) ? QStringLiteral("銷退") : QStringLiteral("銷貨");
                link.set("INVOICE_ID"_L1, inv.number)
                    .set("FLAG"_L1, flag)
                    .set("MASTERBILLID"_L1, document)
                    .set("BILL_DATE"_L1, dateText(billDate))
                    .set("TOTAL_MONEY"_L1, total)
                    .set("INVOICE_DATE"_L1, dateString)
                    .set("BILL_FLAG"_L1, kindString)
                    .set("INVOICE_AMT"_L1, totals.amount)
                    .set("CUST_ID"_L1, party.code)
                    .set("REMARK"_L1, chance(10) ? pick(notes) : QString())
                    .set("CHG_DATE"_L1, dateString)
                    .set("CHG_USER"_L1, QString())
                    .set("FLAG_MARK"_L1,
                         isAllowance(kind) ? QStringLiteral("IN") : QStringLiteral("OUT"))
                    .set("BILLID"_L1, billId);
                wrote(link);
                ++m_summary.linkedDocuments;
            }
        }
    }

    // A sale ("銷貨") or a sales return ("銷退"); invoiceNumber NULL or empty while not invoiced.
    QString writeDocument(bool sale, const QString &customer, QDate billDate, double total,
                          const QVariant &invoiceNumber, const QString &invoiceClass,
                          const QVariant &invoiceDate)
    {
        const QString number = (sale ? QStringLiteral("SA") : QStringLiteral("SB")) +
                               stampText(billDate, 0, 0).left(8) +
                               zeroPadded(++m_documentNumber, 6);
        PreparedInsert &row = sale ? *m_sale : *m_return;
        row.set("FLAG"_L1, sale ? QStringLiteral("銷貨") : QStringLiteral("銷退"))
            .set("BILL_DATE"_L1, dateText(billDate))
            .set("MASTERBILLID"_L1, number)
            .set("TOTAL_MONEY"_L1, total)
            .set("CUST_ID"_L1, customer)
            .set("INVOICE_NUM"_L1, invoiceNumber);
        if (sale)
            row.set("INVOICE_CLASS"_L1, invoiceClass).set("INVOICE_DATE"_L1, invoiceDate);
        wrote(row);
        ++(sale ? m_summary.sales : m_summary.salesReturns);
        return number;
    }

    // Documents of the last three months that have no invoice yet: what "交易單據查詢" lists.
    void writeOpenDocuments()
    {
        if (m_customers.empty())
            return;
        static const QStringList classes = {QStringLiteral("3"), QStringLiteral("6"),
                                            QStringLiteral("2")};
        for (int i = 0; i < m_options.salesDocuments; ++i) {
            // The first customer always has a sale and a return of each empty kind.
            const bool showcase = i < 4;
            const bool sale = showcase ? i % 2 == 0 : chance(80);
            const int customer = showcase ? 0 : below(int(m_customers.size()));
            const bool nullNumber = showcase ? i < 2 : chance(50);
            double total = between(1, 500) * 100 + between(0, 99);
            if (i == 2 || chance(5))
                total += 0.5; // halves that the pick list rounds to even
            const QVariant none = nullNumber ? QVariant() : QVariant(QString());
            writeDocument(sale, m_customers[size_t(customer)].code,
                          m_options.today.addDays(-below(90)), total, none, pick(classes), none);
        }
        m_sale.reset();
        m_return.reset();
    }

    // -- electronic number ranges ---------------------------------------------------------------

    void writeNumberRanges()
    {
        PreparedInsert row(m_connection, QStringLiteral("EINVOICE_WORD"),
                           {"MCH_NO", "EWORD", "CURR_NUMER", "STATE", "INI_DATE", "END_DATE"});
        const QDate current = periodStart(m_options.today);
        const QDate previous = current.addMonths(-2);
        // The range continues after the last electronic number stored in its period, so the next
        // number handed out is new.
        auto add = [&](const QString &machine, QDate start, const QString &word, qint64 next) {
            row.set("MCH_NO"_L1, machine)
                .set("EWORD"_L1, word)
                .set("CURR_NUMER"_L1, zeroPadded(next, 8))
                .set("STATE"_L1, QStringLiteral("B"))
                .set("INI_DATE"_L1, dateText(start))
                .set("END_DATE"_L1, dateText(periodEnd(start)));
            wrote(row);
            ++m_summary.numberRanges;
        };
        const Period &last = period(periodIndex(previous));
        add(QStringLiteral("ZZZZ"), previous,
            QString(last.prefix[Electronic] + QStringLiteral("01")), last.next[Electronic]);
        const Period &now = period(periodIndex(current));
        add(QStringLiteral("ZZZZ"), current, now.prefix[Electronic], now.next[Electronic]);
        // A cash register's own range for the same period, which the register must not use.
        add(QStringLiteral("POS1"), current, nextPrefix(), qint64(between(1, 900)) * 50000);
    }

    Connection &m_connection;
    const Options &m_options;
    QRandomGenerator m_random;
    std::optional<Transaction> m_transaction;
    int m_pending = 0;
    Summary m_summary;
    QDate m_first;
    QStringList m_prefixPool;
    qsizetype m_nextPrefix = 0;
    std::map<int, Period> m_periods;
    std::vector<Party> m_customers;
    std::vector<Party> m_suppliers;
    std::vector<std::pair<QString, QString>> m_items;
    std::optional<PreparedInsert> m_sale;
    std::optional<PreparedInsert> m_return;
    qint64 m_documentNumber = 0;
};

} // namespace

Summary fill(Connection &connection, const Options &options)
{
    connection.open();
    return Generator(connection, options).run();
}

} // namespace DemoData
