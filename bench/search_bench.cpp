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

void new_too_big(benchmark::State& state) {
    search_family(state, "too-big", false);
}
void new_unreachable(benchmark::State& state) {
    search_family(state, "unreachable", false);
}
void new_ledger(benchmark::State& state) {
    search_family(state, "ledger", false);
}
void new_counting(benchmark::State& state) {
    search_family(state, "counting", false);
}
void plain_too_big(benchmark::State& state) {
    search_family(state, "too-big", true);
}
void plain_unreachable(benchmark::State& state) {
    search_family(state, "unreachable", true);
}
void plain_ledger(benchmark::State& state) {
    search_family(state, "ledger", true);
}
void plain_counting(benchmark::State& state) {
    search_family(state, "counting", true);
}

}  // namespace

BENCHMARK(new_too_big)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(new_unreachable)->Arg(24)->Arg(32)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(new_ledger)->Arg(60)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(new_counting)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(plain_too_big)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(plain_unreachable)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(plain_ledger)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(plain_counting)->Arg(150)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
