#include "invoice/model/Records.h"

namespace Records {

namespace {

FieldDef text(const QString &name, int size, const QString &label = {})
{
    return FieldDef::text(name, size, label);
}
FieldDef real(const QString &name, const QString &label = {})
{
    return FieldDef::number(name, FieldType::Double, label);
}
FieldDef integer(const QString &name, const QString &label = {})
{
    return FieldDef::number(name, FieldType::Integer, label);
}
FieldDef memo(const QString &name, const QString &label = {})
{
    return FieldDef::number(name, FieldType::Memo, label);
}

} // namespace

FieldDefs invoiceMaster()
{
    return {
        text("INVOICE_DATE", 10, "發票日期").withMask(dateMask),
        text("BILL_FLAG", 10, "憑證類別").withRequired(),
        text("INVOICE_ID", 10, "發票號碼").withRequired(),
        real("INVOICE_AMT", "發票金額"),
        real("INVOICE_TAX", "發票稅額"),
        real("INVOICE_MONEY", "發票總額"),
        text("CUST_ID", 10, "廠商代號"),
        // The search column's caption; the window shows the party's invoice title there, a
        // customer's as well as a supplier's.
        text("CUST_NAME", 50, "廠商名稱").withMessageLabel("發票抬頭"),
        text("NOTE", 200, "備註"),
        text("CHG_DATE", 10, "異動日期"),
        text("CHG_USER", 10, "異動人員"),
        text("DEP_NO", 10),
        text("BUSINESS_NUM", 10, "統一編號"),
        text("CMONEY", 100),
        text("ACC_DATE", 10, "帳款日期").withMask(dateMask),
        text("DEL_FLAG", 1, "作廢"),
        text("DEL_DATE", 10, "作廢日期"),
        text("BILLID", 20, "單號"),
        text("TAX_KIND", 1, "稅別"),
    };
}

FieldDefs invoiceSub()
{
    return {
        text("INVOICE_ID", 10, "發票號碼"),
        text("FLAG", 10, "單別"),
        text("MASTERBILLID", 20, "單據編號"),
        text("BILL_DATE", 10, "交易日期"),
        real("TOTAL_MONEY", "交易金額"),
        text("INVOICE_DATE", 10, "發票日期"),
        text("BILL_FLAG", 10, "憑證類別"),
        real("INVOICE_AMT", "發票金額"),
        text("CUST_ID", 10, "客戶編號"),
        text("REMARK", 50, "備忘錄"),
        text("CHG_DATE", 10, "異動日期"),
        text("CHG_USER", 10, "異動人員"),
        text("FLAG_MARK", 5),
        integer("REC_ID", "序").withKind(FieldKind::Calculated),
        text("BILLID", 20, "單號"),
    };
}

FieldDefs itemSub()
{
    return {
        text("INVOICE_ID", 10).withRequired(),
        text("ITEM_ID", 20, "項目代號").withRequired(),
        text("ITEM_NAME", 50, "項目名稱"),
        real("ITEM_QTY", "數量"),
        real("ITEM_PRICE", "單價"),
        real("ITEM_AMT", "金額").withReadOnly(),
        text("BILL_FLAG", 10),
        real("ITEM_TAX", "稅額").withReadOnly(),
        real("ITEM_MONEY"),
        text("TAX_KIND", 1),
        text("BILLID", 20, "單號"),
        real("SUMAMT").withKind(FieldKind::Aggregate).withExpression("SUM(ITEM_AMT)"),
    };
}

FieldDefs invoiceItem()
{
    return {
        text("PROD_ID", 20, "項目代號").withRequired().withDisplayWidth(9),
        text("PROD_NAME", 50, "項目名稱").withDisplayWidth(24),
    };
}

FieldDefs customer()
{
    return {
        text("CUST_ID", 10, "客戶代號").withRequired(),
        text("CUST_NAME", 50, "客戶名稱"),
        text("CUST_SNAME", 20, "簡稱"),
        text("INVO_HEAD", 50, "發票抬頭"),
        text("CUST_CLASSID", 10, "類別代號"),
        text("CUST_CLASSNAME", 20, "類別名稱"),
        text("BOSS", 20, "負責人"),
        text("TEL_1", 20, "公司電話"),
        text("TEL_2", 20, "公司電話"),
        text("E_MAIL", 50, "電子郵件"),
        text("FAX", 20, "傳真號碼"),
        text("BUSINESS_NUM", 10, "統一編號"),
        text("BUSINESS_ADD", 60, "發票地址"),
        text("MAIL_NUM", 5, "郵遞區號"),
        text("CORP_ADD", 60, "公司地址"),
        text("FREI_ADD", 60, "送貨地址"),
        text("BILL_ADD", 60, "帳單地址"),
        text("CON_MAN", 20, "連絡人"),
        text("CON_PHONE", 20, "連絡電話"),
        text("CON_MPHONE", 20, "行動電話"),
        text("SALES_ID", 10, "業務代號"),
        text("SALES_NAME", 20, "業務姓名"),
        real("CASH_DISCOUNT", "現金折扣"),
        text("TAX_KIND", 10, "稅別"),
        text("BANK_ID", 20, "銀行代號"),
        text("BANK_NAME", 50, "銀行名稱"),
        real("ACC_UPPER", "帳款額度"),
        real("BILL_UPPER", "票據額度"),
        real("BEFORE_NOTREC", "期初未收"),
        real("BEFORE_ADVREC", "期初預收"),
        real("NOTREC", "未收帳款"),
        real("ADVREC", "預收帳款"),
        real("NOT_PAYBILL", "未兌票據"),
        text("REC_KIND", 10, "收款方式"),
        text("FRI_KIND", 10, "送貨方式"),
        text("CLOSE_ACC", 10, "結帳方式"),
        integer("CLOSE_ACCDATE", "月結帳日"),
        integer("REC_DAY", "收款日期"),
        text("STATE", 10, "停止往來"),
        text("PRICE_FLAG", 1, "價格取用"),
        text("CR_DATE", 10, "建檔日期"),
        text("REMARK", 200, "備忘錄"),
        text("CHG_DATE", 10, "異動日期"),
        text("CHG_USER", 10, "異動人員"),
        text("FREIGHT", 50, "貨運"),
    };
}

FieldDefs provider()
{
    return {
        text("PROVIDER_ID", 10, "廠商代號").withRequired(),
        text("PROVIDER_NAME", 50, "廠商名稱"),
        text("PROVIDER_SNAME", 20, "公司簡稱"),
        text("INVO_HEAD", 50, "發票抬頭"),
        text("BUSINESS_NUM", 10, "統一編號"),
        text("PROVIDER_BOSS", 20, "負責人"),
        text("E_MAIL", 50, "電子信箱"),
        text("LIAISON", 20, "聯絡人"),
        text("CON_PHONE", 20, "聯絡電話"),
        text("CON_ADD", 60, "聯絡地址"),
        text("LIAISON_B", 20, "聯絡人二"),
        text("CON_PHONEB", 20, "聯絡電話二"),
        text("PROVIDER_PHONE", 20, "公司電話"),
        text("PROVIDER_FAX", 20, "公司傳真"),
        text("MAIL_NUM", 5, "郵遞區號"),
        text("TAX_KIND", 10, "稅別"),
        text("PROVIDER_ADD", 60, "公司地址"),
        text("FACTORY_ADD", 60, "工廠地址"),
        text("FAC_PHONE", 20, "工廠電話"),
        text("BANK_ID", 20, "銀行代號"),
        text("BANK_NAME", 50, "銀行名稱"),
        text("BANK_TITLE", 50, "戶名"),
        text("BANK_ACCID", 20, "帳號"),
        text("REMARK", 200, "備註"),
        text("STATE", 10, "停止往來"),
        text("CR_DATE", 10, "建檔日期"),
        text("CONTRACT_SDATE", 10, "合約起始日"),
        text("CONTRACT_EDATE", 10, "合約終止日"),
        text("PS_NAME", 50, "代理商"),
        text("PS_ADD", 60, "代理商地址"),
        text("PS_PHONE", 20, "代理商電話"),
        text("PS_FAX", 20, "代理商傳真"),
        text("PROVIDER_CLASSID", 10, "廠商類別"),
        text("PROVIDER_CLASSNAME", 20, "類別名稱"),
        text("ORDER_FLAG", 5, "訂單方式"),
        text("ORDER_RECNAME", 20, "受理人員"),
        text("ORDER_RECADD", 60, "受理地址"),
        text("ORDER_FAX", 20, "訂購傳真"),
        text("ACC_FLAG", 5, "帳款方式"),
        text("ACC_RECNAME", 20, "接收人員"),
        text("ACC_RECADD", 60, "寄帳地址"),
        real("ACC_UPPER", "帳款額度"),
        real("BEFORE_NOTPAY", "期初未付"),
        real("BEFORE_ADVPAY", "期初預付"),
        real("NOTPAY", "未付帳款"),
        real("ADVPAY", "預付帳款"),
        text("CLOSE_ACCDATE", 2, "月結帳日"), // text here, integer in CUSTOMER
        text("PRICE_FLAG", 1, "取用價格"),
        text("CHG_DATE", 10, "異動日期"),
        text("CHG_USER", 10, "異動人員"),
        real("IDISCOUNT", "現金折扣"),
        real("MONTHCASH_DIS"),
        real("PAYLIST_ID"),
        text("HEAD_NO", 10, "賣頭代號"),
        text("ACC_ID", 10, "帳款科目"),
        text("ACC_ADVPR", 10, "預付科目"),
        text("ACC_BILL", 10, "票據科目"),
        memo("SMEMO1", "備註品項"),
        memo("SMEMO2", "備註交易"),
        text("PROVIDER_IDAC", 10, "帳款歸屬"),
    };
}

FieldDefs billPick()
{
    return {
        text("FLAG", 10, "單別").withDisplayWidth(10),
        text("BILL_DATE", 10, "交易日期").withDisplayWidth(10),
        text("MASTERBILLID", 20, "交易單號").withDisplayWidth(20),
        integer("TOTAL_MONEY", "小計").withDisplayWidth(10),
        text("CHECKED", 5, "選擇").withDisplayWidth(5),
    };
}

FieldDefs rights()
{
    return {
        text("Form_name", 20), integer("S_INSERT"), integer("S_DELETE"), integer("S_EDIT"),
        integer("S_POST"),     integer("S_BROWSE"), integer("S_PRINT"),  integer("S_AGREE"),
    };
}

FieldDefs settings()
{
    return {real("tax_in")};
}

QStringList voucherKinds()
{
    return {
        QStringLiteral("1,電子折讓"), QStringLiteral("2,二聯式"),   QStringLiteral("3,三聯式"),
        QStringLiteral("4,二聯折讓"), QStringLiteral("5,三聯折讓"), QStringLiteral("6,電子式"),
        QStringLiteral("7,簡二聯"),   QStringLiteral("8,電子三聯"),
    };
}

QStringList taxKindValues()
{
    return {taxExclusive, taxInclusive, taxExempt};
}

QStringList taxKindCaptions()
{
    return {QStringLiteral("外加"), QStringLiteral("內含"), QStringLiteral("免稅")};
}

} // namespace Records
