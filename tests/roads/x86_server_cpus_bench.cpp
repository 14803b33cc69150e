// Host cost of the x86-server runner by processor count: one boot that reaches the OS and ends
// with an AC loss (the RAM backup halts every processor it does not use), with 4 and 256 SMM
// processors. The runner is a child process: wall time, and its CPU time as counters.
#include "x86_server_run.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <string>

namespace {

double Seconds(const timeval &t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

void BM_AcLossBoot(benchmark::State &state) {
    const std::string args = "--cpus " + std::to_string(state.range(0)) + " --event ac";
    double user = 0;
    double system = 0;
    for (auto _ : state) {
        rusage before{};
        getrusage(RUSAGE_CHILDREN, &before);
        RunnerOutput r = X86Server(args);
        rusage after{};
        getrusage(RUSAGE_CHILDREN, &after);
        if (r.status != 0 ||
            std::find(r.lines.begin(), r.lines.end(), "x86-server: node off") == r.lines.end()) {
            state.SkipWithError(("x86-server " + args + " failed").c_str());
            return;
        }
        user += Seconds(after.ru_utime) - Seconds(before.ru_utime);
        system += Seconds(after.ru_stime) - Seconds(before.ru_stime);
    }
    state.counters["user_s"] = benchmark::Counter(user, benchmark::Counter::kAvgIterations);
    state.counters["sys_s"] = benchmark::Counter(system, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AcLossBoot)->Arg(4)->Arg(256)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
