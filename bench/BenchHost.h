#pragma once

#include "BenchData.h"
#include "widgets/MessageBoxes.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

// What the benchmarks of the invoice window share: the host folder they open it in and their
// program around the benchmark library.
namespace BenchHost {

// A host folder with all rights, a 5 % tax rate and the named connection to the books.
class HostFolder
{
public:
    explicit HostFolder(const QString &database)
    {
        write(
            QStringLiteral("Power.dat"),
            R"(<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><METADATA><FIELDS>)"
            R"(<FIELD attrname="Form_name" fieldtype="string" WIDTH="50"/><FIELD attrname="S_INSERT" fieldtype="i4"/>)"
            R"(<FIELD attrname="S_DELETE" fieldtype="i4"/><FIELD attrname="S_EDIT" fieldtype="i4"/>)"
            R"(<FIELD attrname="S_POST" fieldtype="i4"/><FIELD attrname="S_BROWSE" fieldtype="i4"/>)"
            R"(<FIELD attrname="S_PRINT" fieldtype="i4"/><FIELD attrname="S_AGREE" fieldtype="i4"/>)"
            R"(</FIELDS><PARAMS/></METADATA><ROWDATA><ROW Form_name="FormCorvane" S_INSERT="1" S_DELETE="1" )"
            R"(S_EDIT="1" S_POST="1" S_BROWSE="1" S_PRINT="1" S_AGREE="1"/></ROWDATA></DATAPACKET>)");
        write(
            QStringLiteral("Pelmont.Dat"),
            R"(<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><METADATA><FIELDS>)"
            R"(<FIELD attrname="tax_in" fieldtype="r8"/></FIELDS><PARAMS/></METADATA><ROWDATA>)"
            R"(<ROW tax_in="0.05"/></ROWDATA></DATAPACKET>)");
        write(QStringLiteral("connections.ini"),
              "[Brisca]\nDatabase=" + database.toUtf8() + "\nUser_Name=SYSDBA\n");
    }
    QString path() const { return m_dir.path(); }

private:
    void write(const QString &name, const QByteArray &content)
    {
        QFile file(m_dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(content);
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QTemporaryDir m_dir;
};

// The whole program: the offscreen platform unless one is chosen, message boxes answered
// without a person, the invoice books of every size built (and no more with --prepare), then
// the benchmarks `registerSizes` registers over the sizes, the smallest first, and `afterRun`
// (a summary over the figures, the release of what the benchmarks held) while Qt still runs.
inline int runWindowBenchmarks(int argc, char **argv, const char *program,
                               const std::function<void(const std::vector<int> &)> &registerSizes,
                               const std::function<void(const std::vector<int> &)> &afterRun = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> sizes;
    MessageBoxes::setResponder([](const MessageBoxes::Request &request) {
        std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
        return MessageBoxes::Answer::Ok;
    });
    try {
        const std::optional<BenchData::CommandLine> line = BenchData::readCommandLine(
            argc, argv, {"sizes", "CORVANE_BENCH_SIZES", "10000,1000000"});
        if (!line)
            return 1;
        sizes = line->sizes;
        std::sort(sizes.begin(), sizes.end());
        for (int n : sizes)
            BenchData::ensureDatabase(n);
        if (line->prepareOnly)
            return 0;
        for (int n : sizes)
            BenchData::warmFile(BenchData::databaseFor(n));
        registerSizes(sizes);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (afterRun)
        afterRun(sizes);
    return 0;
}

} // namespace BenchHost
