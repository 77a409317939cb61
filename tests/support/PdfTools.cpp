#include "support/PdfTools.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace PdfTools {

namespace {

QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return QByteArray();
    return process.readAllStandardOutput();
}

} // namespace

QStringList missingTools()
{
    QStringList missing;
    for (const char *tool : {"pdftotext", "pdfinfo", "pdftoppm", "zbarimg"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            missing << QString::fromLatin1(tool);
    return missing;
}

QString text(const QString &pdf)
{
    QString text = QString::fromUtf8(run(QStringLiteral("pdftotext"),
                                         {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                          QStringLiteral("-")}))
                       .normalized(QString::NormalizationForm_KC);
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

QList<QSizeF> pageSizesMm(const QString &pdf)
{
    const QString info = QString::fromUtf8(
        run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                        QStringLiteral("-l"), QStringLiteral("9999"), pdf}));
    QList<QSizeF> sizes;
    static const QRegularExpression pageSize(
        QStringLiteral("^Page +\\d+ size: +([0-9.]+) x ([0-9.]+) pts"),
        QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch &match : pageSize.globalMatch(info)) {
        constexpr double mmPerPoint = 25.4 / 72;
        sizes.append(QSizeF(match.captured(1).toDouble() * mmPerPoint,
                            match.captured(2).toDouble() * mmPerPoint));
    }
    return sizes;
}

QStringList barcodes(const QString &pdf, int page, const QRect &crop)
{
    QTemporaryDir folder;
    const QString image = folder.filePath(QStringLiteral("page"));
    QStringList arguments = {QStringLiteral("-r"),   QString::number(RasterDpi),
                             QStringLiteral("-f"),   QString::number(page),
                             QStringLiteral("-l"),   QString::number(page),
                             QStringLiteral("-png"), QStringLiteral("-singlefile")};
    if (!crop.isNull())
        arguments << QStringLiteral("-x") << QString::number(crop.x()) << QStringLiteral("-y")
                  << QString::number(crop.y()) << QStringLiteral("-W")
                  << QString::number(crop.width()) << QStringLiteral("-H")
                  << QString::number(crop.height());
    run(QStringLiteral("pdftoppm"), arguments << pdf << image);
    return imageBarcodes(image + QStringLiteral(".png"));
}

QStringList imageBarcodes(const QString &image)
{
    // --raw: the symbol's bytes as they are, not converted to the locale's character set.
    const QString decoded = QString::fromUtf8(
        run(QStringLiteral("zbarimg"),
            {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("--nodbus"), image}));
    QStringList symbols = decoded.split(u'\n', Qt::SkipEmptyParts);
    symbols.sort();
    return symbols;
}

} // namespace PdfTools
