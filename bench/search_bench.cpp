// The search alone, in-process, on each benchmark family (see families.h):
// the program's search at every size, the plain reference search at the
// sizes it can finish in a few seconds.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/families.h"
#include "reference/reference_search.h"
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
            rows = reference_search(numbers, sum, count);
        } else {
            find_sums(sum, numbers, sum, rows, count);
        }
        found = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["stored"] = static_cast<double>(found);
}

struct Family {
    const char* name;
    std::vector<std::int64_t> sizes;  // the program's search at each
    std::int64_t plain_size;          // the plain one, where it takes about a second
};

const Family kFamilies[] = {
    {"too-big", {10000, 1000000}, 3000},
    {"unreachable", {24, 32, 40}, 20},
    {"ledger", {60, 100, 200}, 40},
    {"counting", {300, 1000}, 150},
};

}  // namespace

int main(int argc, char** argv) {
    for (const Family& family : kFamilies) {
        benchmark::RegisterBenchmark((std::string("new/") + family.name).c_str(), search_family,
                                     family.name, false)
            ->ArgsProduct({family.sizes})
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("plain/") + family.name).c_str(), search_family,
                                     family.name, true)
            ->Arg(family.plain_size)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
