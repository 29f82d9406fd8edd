#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// The console table, plus each run's CPU time per iteration by "function/args", so that a
// benchmark can print ratios between its runs after the table. CPU time, because the machine may
// be busy with other work, which real time would charge to the run.
class RunTimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            secondsByRun[run.run_name.function_name + "/" + run.run_name.args] =
                run.cpu_accumulated_time / static_cast<double>(run.iterations);
        }
    }

    // Seconds per iteration of the run named "function/args"; throws when there was none.
    double seconds(const std::string& run) const { return secondsByRun.at(run); }

private:
    std::map<std::string, double> secondsByRun;
};
