#pragma once

#include <QtGlobal>
#include <chrono>

namespace benchmark {
class State;
}

// What every benchmark measures besides the library's own clock: wall and thread CPU time of
// a stretch of code, and the resident size of the process.
namespace BenchTiming {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start);

// The embedded engine works in the calling thread, so this thread's CPU time covers the
// engine too; on a shared machine it is the steadier figure beside the wall time.
double threadCpuSeconds();

struct Timing
{
    double wall = 0;
    double cpu = 0;
    Timing &operator+=(const Timing &other)
    {
        wall += other.wall;
        cpu += other.cpu;
        return *this;
    }
    Timing operator/(double n) const { return {wall / n, cpu / n}; }
};

class Stopwatch
{
public:
    Stopwatch() : m_wall(Clock::now()), m_cpu(threadCpuSeconds()) {}
    Timing elapsed() const { return {secondsSince(m_wall), threadCpuSeconds() - m_cpu}; }

private:
    Clock::time_point m_wall;
    double m_cpu;
};

// Ends a manually timed iteration begun with watch: its wall time is the library's figure
// (UseManualTime), and both times add up in total.
void endIteration(benchmark::State &state, const Stopwatch &watch, Timing &total);

// From /proc/self/statm: the pages the process holds in memory now.
qint64 residentBytes();

} // namespace BenchTiming
