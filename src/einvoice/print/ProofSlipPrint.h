#pragma once

#include "einvoice/ProofSlip.h"
#include "einvoice/print/Barcodes.h"

#include <QPageLayout>

class QPainter;

// The proof slip as it goes on paper 57 mm wide: its barcodes made once, its page as long as its
// lines need (90 mm at least), painted in millimetres converted to the device's own dots.
class ProofSlipPrint
{
public:
    static constexpr double PaperWidthMm = 57;
    static constexpr double MinimumLengthMm = 90;

    explicit ProofSlipPrint(const ProofSlip &slip);

    // The slip to print: a code that zint cannot make turns it into a slip with that problem.
    const ProofSlip &slip() const { return m_slip; }

    // 57 mm wide, no margins: the slip keeps its own.
    QPageLayout pageLayout() const;

    // Paints the slip on the page that `painter` is on, from its top left corner: a page of the
    // slip's layout.
    void paint(QPainter &painter) const;

private:
    ProofSlip m_slip;
    Barcodes::Symbol m_code39, m_leftQr, m_rightQr;
};

// Writes the slip as a PDF of one page; false when the file cannot be written.
bool writeProofPdf(const ProofSlip &slip, const QString &fileName);
