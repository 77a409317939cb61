#include "BenchTiming.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <fstream>
#include <unistd.h>

namespace BenchTiming {

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void endIteration(benchmark::State &state, const Stopwatch &watch, Timing &total)
{
    const Timing t = watch.elapsed();
    state.SetIterationTime(t.wall);
    total += t;
}

qint64 residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    qint64 size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

} // namespace BenchTiming
