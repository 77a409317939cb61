#include "einvoice/print/ProofSlipPrint.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double SideMarginMm = 2.5, TopMarginMm = 3, BottomMarginMm = 3;
constexpr double LineGapMm = 0.8, CodeGapMm = 2.5, Code39HeightMm = 6;
// Code 39 wants ten narrow bars of white either side, QR four modules: between the two QR codes
// a little more, so that a reader never takes them for one.
constexpr int Code39QuietModules = 10, QrGapModules = 6;

// The report's face: every glyph of a PDF written with it maps back to its character.
QFont slipFont(double points, bool bold = false)
{
    QFont font(QStringLiteral("Noto Sans Mono CJK TC"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Goes down the slip once: measuring its length when no painter is given, else painting.
class SlipWalk
{
public:
    SlipWalk(const QPaintDevice &device, QPainter *painter)
        : m_device(device), m_painter(painter), m_dotsPerMmX(device.logicalDpiX() / 25.4),
          m_dotsPerMmY(device.logicalDpiY() / 25.4), m_left(SideMarginMm * m_dotsPerMmX),
          m_width((ProofSlipPrint::PaperWidthMm - 2 * SideMarginMm) * m_dotsPerMmX),
          m_y(TopMarginMm * m_dotsPerMmY)
    {
    }

    // One line, or several when it wraps; `right`, when given, stands on the same line at its end.
    void text(const QString &text, const QFont &font, Qt::Alignment alignment,
              const QString &right = QString())
    {
        const QFontMetricsF metrics(font, &m_device);
        const int flags = int(alignment) | Qt::TextWordWrap;
        const QRectF area(m_left, m_y, m_width, 1e6);
        const double height = metrics.boundingRect(area, flags, text).height();
        if (m_painter) {
            m_painter->setFont(font);
            m_painter->drawText(area, flags, text);
            if (!right.isEmpty())
                m_painter->drawText(area, int(Qt::AlignRight | Qt::AlignTop), right);
        }
        m_y += height + LineGapMm * m_dotsPerMmY;
    }

    void gap(double mm) { m_y += mm * m_dotsPerMmY; }

    // Bars across the width, each module on whole dots.
    void code39(const Barcodes::Symbol &symbol)
    {
        const int module = moduleDots(symbol.columns + 2 * Code39QuietModules);
        const double height = Code39HeightMm * m_dotsPerMmY;
        const double x = centred(symbol.columns * module);
        for (const QRect &bar : symbol.dark)
            fill(QRectF(x + bar.x() * module, m_y, bar.width() * module, height));
        m_y += height;
    }

    // Side by side, top-aligned, the same module size.
    void qrPair(const Barcodes::Symbol &left, const Barcodes::Symbol &right)
    {
        const int columns = std::max(left.columns, right.columns);
        const int module = moduleDots(2 * columns + QrGapModules);
        const double x = centred((2 * columns + QrGapModules) * module);
        const double secondX = x + (columns + QrGapModules) * module;
        for (const QRect &dark : left.dark)
            fill(modules(x, dark, module));
        for (const QRect &dark : right.dark)
            fill(modules(secondX, dark, module));
        m_y += std::max(left.rows, right.rows) * module;
    }

    double lengthMm() const { return m_y / m_dotsPerMmY + BottomMarginMm; }

private:
    int moduleDots(int modulesAcross) const
    {
        return std::max(1, int(std::floor(m_width / modulesAcross)));
    }
    double centred(double width) const { return std::round(m_left + (m_width - width) / 2); }
    QRectF modules(double x, const QRect &dark, int module) const
    {
        return QRectF(x + dark.x() * module, std::round(m_y) + dark.y() * module,
                      dark.width() * module, dark.height() * module);
    }
    void fill(const QRectF &area)
    {
        if (m_painter)
            m_painter->fillRect(area, Qt::black);
    }

    const QPaintDevice &m_device;
    QPainter *m_painter;
    double m_dotsPerMmX, m_dotsPerMmY;
    double m_left, m_width, m_y;
};

void walk(SlipWalk &slipWalk, const ProofSlip &slip, const Barcodes::Symbol &code39,
          const Barcodes::Symbol &leftQr, const Barcodes::Symbol &rightQr)
{
    if (!slip.sellerName.isEmpty())
        slipWalk.text(slip.sellerName, slipFont(10), Qt::AlignHCenter);
    slipWalk.text(QStringLiteral("電子發票證明聯"), slipFont(16, true), Qt::AlignHCenter);
    if (slip.reprint)
        slipWalk.text(QStringLiteral("補印"), slipFont(12, true), Qt::AlignHCenter);
    if (!slip.problem.isEmpty()) {
        slipWalk.gap(CodeGapMm);
        slipWalk.text(slip.problem, slipFont(10), Qt::AlignLeft);
        return;
    }
    slipWalk.text(slip.periodText, slipFont(14, true), Qt::AlignHCenter);
    slipWalk.text(slip.numberText, slipFont(16, true), Qt::AlignHCenter);
    slipWalk.text(slip.issuedAt, slipFont(9), Qt::AlignLeft);
    slipWalk.text(QStringLiteral("隨機碼 ") + slip.randomCode, slipFont(9), Qt::AlignLeft,
                  QStringLiteral("總計 ") + slip.totalText);
    slipWalk.text(QStringLiteral("賣方 ") + slip.sellerId, slipFont(9), Qt::AlignLeft,
                  slip.buyerId.isEmpty() ? QString() : QStringLiteral("買方 ") + slip.buyerId);
    slipWalk.gap(CodeGapMm - LineGapMm);
    slipWalk.code39(code39);
    slipWalk.gap(CodeGapMm);
    slipWalk.qrPair(leftQr, rightQr);
}

} // namespace

ProofSlipPrint::ProofSlipPrint(const ProofSlip &slip) : m_slip(slip)
{
    if (!m_slip.problem.isEmpty())
        return;
    m_code39 = Barcodes::code39(m_slip.code39);
    std::tie(m_leftQr, m_rightQr) = Barcodes::qrPair(m_slip.leftQr, m_slip.rightQr);
    for (const Barcodes::Symbol *symbol : {&m_code39, &m_leftQr, &m_rightQr}) {
        if (!symbol->made()) {
            m_slip.problem = symbol->error;
            return;
        }
    }
}

QPageLayout ProofSlipPrint::pageLayout() const
{
    // Measured as a PDF is written, in dots of 1/1200 inch: the length hardly depends on them.
    QImage measure(1, 1, QImage::Format_Mono);
    const int dotsPerMeter = qRound(1200 / 0.0254);
    measure.setDotsPerMeterX(dotsPerMeter);
    measure.setDotsPerMeterY(dotsPerMeter);
    SlipWalk slipWalk(measure, nullptr);
    walk(slipWalk, m_slip, m_code39, m_leftQr, m_rightQr);
    const double length = std::max(MinimumLengthMm, std::ceil(slipWalk.lengthMm()));
    return QPageLayout(QPageSize(QSizeF(PaperWidthMm, length), QPageSize::Millimeter, QString(),
                                 QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void ProofSlipPrint::paint(QPainter &painter) const
{
    painter.save();
    painter.setPen(Qt::black);
    SlipWalk slipWalk(*painter.device(), &painter);
    walk(slipWalk, m_slip, m_code39, m_leftQr, m_rightQr);
    painter.restore();
}

bool writeProofPdf(const ProofSlip &slip, const QString &fileName)
{
    QPdfWriter writer(fileName);
    writer.setResolution(1200);
    writer.setTitle(slip.numberText);
    const ProofSlipPrint print(slip);
    writer.setPageLayout(print.pageLayout());
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    print.paint(painter);
    return painter.end();
}
