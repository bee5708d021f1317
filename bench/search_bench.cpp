// The search alone, in-process, on each benchmark family (see families.h):
// the program's search at every size, the plain reference search at the
// sizes it can finish in a few seconds.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "families.h"
#include "reference/plain_search.h"
#include "search/find_sums.h"

namespace {

void search_family(benchmark::State& state, const char* family, bool plain) {
    NumberList numbers;
    float sum = 0.0F;
    read_session(family_session(family, static_cast<std::uint64_t>(state.range(0))), numbers, sum);
    std::size_t found = 0;
    for (auto _ : state) {
        std::uint32_t count = 0;
        ResultList rows(1);
        if (plain) {
            rows = plain_search(numbers, sum, count);
        } else {
            find_sums(sum, numbers, sum, rows, count);
        }
        found = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["stored"] = static_cast<double>(found);
}

}  // namespace

// The program's search at every size of each family.
BENCHMARK_CAPTURE(search_family, too_big, "too-big", false)
    ->Arg(10000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search_family, unreachable, "unreachable", false)
    ->Arg(24)
    ->Arg(32)
    ->Arg(40)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search_family, ledger, "ledger", false)
    ->Arg(60)
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search_family, counting, "counting", false)
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

// The plain reference search where it takes about a second or less.
BENCHMARK_CAPTURE(search_family, plain_too_big, "too-big", true)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search_family, plain_unreachable, "unreachable", true)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search_family, plain_ledger, "ledger", true)
    ->Arg(40)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search_family, plain_counting, "counting", true)
    ->Arg(150)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
