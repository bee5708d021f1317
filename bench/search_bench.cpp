// The search alone, in-process, on each family of inputs
// (tests/support/families.h): the program's search ("search/") at doubling
// sizes, the reference search ("reference/") at sizes it finishes within
// about a second. The whole program, with peak memory and the goals, is
// bench/compare_programs.sh.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "reference/reference_search.h"
#include "search/find_sums.h"
#include "support/families.h"

namespace {

void search_family(benchmark::State& state, const std::string& family, bool reference) {
    NumberList numbers;
    float sum = 0.0F;
    read_session(family_session(family, static_cast<std::uint64_t>(state.range(0))), numbers, sum);
    std::size_t found = 0;
    for (auto _ : state) {
        std::uint32_t count = 0;
        ResultList rows(1);
        if (reference) {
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
    std::vector<std::int64_t> sizes;            // the program's search at each
    std::vector<std::int64_t> reference_sizes;  // the reference's
};

const Family kFamilies[] = {
    {"invoice", {31, 62, 125, 250}, {16, 20}},
    {"credit", {12, 25, 50}, {16, 20}},
    {"ledger", {125, 250, 500}, {16, 20}},
    {"fees", {125, 250, 500}, {16, 20}},
    {"whole", {250, 500, 1000, 2000}, {16, 20}},
    {"prices", {50, 100, 200}, {16, 20}},
    {"statement", {12, 25, 50}, {16, 20}},
    {"ones", {12500, 25000, 50000, 100000}, {16, 20}},
    {"ones-pair", {250000, 500000, 1000000}, {1000}},
    {"too-big", {250000, 500000, 1000000}, {3000}},
    {"unreachable", {24, 32, 40}, {16, 20}},
    {"counting", {250, 500, 1000}, {150}},
};

}  // namespace

int main(int argc, char** argv) {
    for (const Family& family : kFamilies) {
        const std::string name = family.name;
        benchmark::RegisterBenchmark(("search/" + name).c_str(), search_family, name, false)
            ->ArgsProduct({family.sizes})
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("reference/" + name).c_str(), search_family, name, true)
            ->ArgsProduct({family.reference_sizes})
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
