#pragma once

// Collects the time per iteration of every benchmark run, both the wall-clock time and the CPU time
// of the whole process (so that work handed to helper threads counts as well), and prints ratios
// between two runs of the same program. The drawing loops share big drawings out among the cores:
// the wall-clock time is what the user waits for, the CPU time what the machine spends.

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Runs every benchmark several times, interleaved at random so that a slow phase of a shared
// machine hits all of them alike, and reports the medians; flags given on the command line win.
inline void InitializeRepeatedBenchmarks(int argc, char **argv)
{
    static char repetitions[] = "--benchmark_repetitions=7";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    static char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    std::vector<char *> args{argv[0], repetitions, interleaving, aggregatesOnly};
    args.insert(args.end(), argv + 1, argv + argc);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
}

class TTimeRatios : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && run.run_type != Run::RT_Iteration)
                continue;
            const std::string name =
                run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            TTimes &times = m_times[name];
            if (median || !times.fromMedian)
                times = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(), median};
        }
    }

    // Measured against baseline in wall-clock time; 0 when one of them did not run.
    double WallRatio(const std::string &measured, const std::string &baseline) const
    {
        const auto [m, b] = timesOf(measured, baseline);
        return m ? m->wall / b->wall : 0;
    }

    // One line "label  wall ratio  (CPU ratio)  (goal)" for measured against baseline, when both ran.
    void Print(const char *label, const std::string &measured, const std::string &baseline,
               const char *goal) const
    {
        const auto [m, b] = timesOf(measured, baseline);
        if (m)
            std::printf("%-48s wall %6.2f  (CPU %6.2f)  (%s)\n", label, m->wall / b->wall, m->cpu / b->cpu,
                        goal);
    }

private:
    struct TTimes {
        double wall = 0;
        double cpu = 0;
        bool fromMedian = false;
    };
    // The times of both runs, or two nulls when one of them did not run.
    std::pair<const TTimes *, const TTimes *> timesOf(const std::string &measured,
                                                      const std::string &baseline) const
    {
        const auto m = m_times.find(measured);
        const auto b = m_times.find(baseline);
        if (m == m_times.end() || b == m_times.end())
            return {nullptr, nullptr};
        return {&m->second, &b->second};
    }

    std::map<std::string, TTimes> m_times;
};
