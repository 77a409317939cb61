#include "invoice/commands/ReportHandOff.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>

namespace ReportHandOff {

bool reportWindowOpen()
{
    QLocalSocket probe;
    probe.connectToServer(WindowTitle);
    // A local socket connects at once or not at all; the wait only covers a busy machine.
    const bool open = probe.waitForConnected(500);
    probe.abort();
    return open;
}

Result start(const QString &folder, const QString &formName, const QString &invoiceId)
{
    const QString program = QDir(folder).absoluteFilePath(ProgramName);
    if (reportWindowOpen())
        return {Outcome::AlreadyOpen, program};
    const QFileInfo file(program);
    if (!file.isFile())
        return {Outcome::Missing, program};
    // "--" before the number: a number that begins with "-" is never read as an option.
    if (!QProcess::startDetached(program, {formName, QStringLiteral("--"), invoiceId}, folder))
        return {Outcome::NotStarted, program};
    return {Outcome::Started, program};
}

} // namespace ReportHandOff
