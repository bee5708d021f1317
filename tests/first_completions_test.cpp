// The first completions of a search for every end of its window at once
// (search/shortcuts/first_completions.h), against the plain search
// (support/inner_search.h) run once for each end separately: for every end
// asked about, the completion given for it must be the plain search's first,
// position by position, and there must be none where the plain search finds
// nothing; and may_complete must never rule out a window where the plain
// search completes something. Many queries go to one object per list, long
// enough lists of cent amounts, invoices and whole numbers, so that the
// tables it builds once the searches have done enough work are built and
// used, not only its plain search.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue/read_number.h"
#include "search/shortcuts/deep_end_tables.h"
#include "search/shortcuts/first_completions.h"
#include "search/shortcuts/fit_index.h"
#include "search/shortcuts/stored_lists.h"
#include "support/generated_lists.h"
#include "support/inner_search.h"
#include "support/test_name.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

std::string describe_positions(const std::vector<std::uint32_t>& positions) {
    std::ostringstream text;
    for (const std::uint32_t p : positions) {
        text << " " << p;
    }
    return positions.empty() ? " none" : text.str();
}

enum class Kind {
    kRepeatedCents,  // a few cent values, each many times, and some others
    kInvoices,       // invoice amounts: e^g cents, g normal with mean 8.5 and deviation 1.3
    kWhole,          // small whole numbers
    kOffGrid,        // cent amounts and thirds, on no grid
    kOdd,            // cent amounts with zeros, NaN and entries above the sum
    kInfinite,       // cent amounts and an infinity
    kCreditNotes,    // cent amounts, a fifth of them negative
};

struct ListCase {
    const char* what;
    Kind kind;
    std::size_t shortest;
    std::size_t longest;
    int lists;
    int queries;  // per list, all to one object
};

void PrintTo(const ListCase& c, std::ostream* out) {
    *out << c.what;
}

const ListCase kLists[] = {
    {"a few cent values repeated", Kind::kRepeatedCents, 60, 100, 2, 500},
    {"invoices", Kind::kInvoices, 40, 60, 3, 400},
    {"small whole numbers", Kind::kWhole, 60, 200, 3, 1500},
    {"cent amounts and thirds", Kind::kOffGrid, 40, 60, 3, 400},
    {"cents with zeros, NaN and entries above the sum", Kind::kOdd, 40, 100, 3, 500},
    {"cents and an infinity", Kind::kInfinite, 40, 60, 2, 400},
    {"invoices and credit notes", Kind::kCreditNotes, 12, 20, 3, 400},
};

float entry_of(Kind kind, std::mt19937_64& random) {
    switch (kind) {
        case Kind::kRepeatedCents: {
            const std::uint64_t values[] = {5, 10, 25, 50, 100, 199, 250};
            return random() % 10 == 0 ? typed_cents(1 + random() % 500)
                                      : typed_cents(values[random() % 7]);
        }
        case Kind::kInvoices: {
            std::normal_distribution<double> g(8.5, 1.3);
            const double cents = std::round(std::exp(g(random)));
            return typed_cents(static_cast<std::uint64_t>(std::max(1.0, cents)));
        }
        case Kind::kWhole:
            return static_cast<float>(1 + random() % 12);
        case Kind::kOffGrid:
            return random() % 4 == 0 ? static_cast<float>(1 + random() % 9) / 3.0F
                                     : typed_cents(1 + random() % 400);
        case Kind::kOdd:
            switch (random() % 10) {
                case 0:
                    return random() % 2 == 0 ? 0.0F : -0.0F;
                case 1:
                    return kNaN;
                case 2:
                    return 1e30F;
                default:
                    return typed_cents(1 + random() % 300);
            }
        case Kind::kInfinite:
            return typed_cents(1 + random() % 2000);
        case Kind::kCreditNotes: {
            const float x = typed_cents(100 + random() % 5000);
            return random() % 5 == 0 ? -x : x;
        }
    }
    return 0.0F;
}

// The largest amount the searches look for, the sum: a quarter of the total
// of small whole numbers, or an amount of cents a few entries make. It keeps
// the amounts a search meets few enough for the plain search.
float largest_for(Kind kind, const std::vector<float>& entries) {
    switch (kind) {
        case Kind::kWhole: {
            double total = 0.0;
            for (const float x : entries) {
                total += static_cast<double>(x);
            }
            return static_cast<float>(std::round(total / 4.0));
        }
        case Kind::kInvoices:
        case Kind::kCreditNotes:
            return scan_number("60.00");
        case Kind::kInfinite:
            return scan_number("30.00");
        case Kind::kRepeatedCents:
            return scan_number("5.00");
        default:
            return scan_number("6.50");
    }
}

// An amount for a search of the window [start, end): what a few of its
// entries add up to, an ulp or a cent either side of it, or any amount of
// cents. Whole numbers when the list and the sum are whole, as every amount
// the searches of such a list look for is.
float amount_for(Kind kind, const StoredList& list, std::size_t start, std::size_t end,
                 float largest, std::mt19937_64& random) {
    float amount = 0.0F;
    for (std::size_t taken = 1 + random() % 4; taken > 0; --taken) {
        const float x = list.at(start + random() % (end - start));
        amount += std::isfinite(x) && amount + x <= largest ? x : 0.0F;
    }
    const std::uint64_t choice = random() % 6;
    if (kind == Kind::kWhole) {
        return choice < 2 ? amount + 1.0F
                          : (choice < 4 ? static_cast<float>(1 + random() % 40) : amount);
    }
    switch (choice) {
        case 0:
            return std::nextafter(amount, kInf);
        case 1:
            return std::nextafter(amount, 0.0F);
        case 2:
            return amount + (random() % 2 == 0 ? 0.01F : -0.01F);
        case 3:
            return typed_cents(
                1 + random() % static_cast<std::uint64_t>(static_cast<double>(largest) * 100.0));
        default:
            return amount;
    }
}

class FirstCompletionsCase : public testing::TestWithParam<ListCase> {};

// Sets the branches after which the tables near the end widen back as the
// program has them.
struct WideningAsInTheProgram {
    ~WideningAsInTheProgram() {
        set_widening_work(kWideningWork);
        set_deep_table_work(kDeepTableBranches, kDeepTableCalls);
    }
};

TEST_P(FirstCompletionsCase, AreThePlainSearchsFirstForEveryEnd) {
    const ListCase& c = GetParam();
    const WideningAsInTheProgram restored;
    std::mt19937_64 random(static_cast<std::uint64_t>(c.kind) * 101 + 3);
    for (int list_number = 0; list_number < c.lists; ++list_number) {
        const std::size_t period = c.shortest + random() % (c.longest - c.shortest + 1);
        std::vector<float> entries;
        for (std::size_t i = 0; i < period; ++i) {
            entries.push_back(entry_of(c.kind, random));
        }
        if (c.kind == Kind::kInfinite) {
            entries[random() % period] = kInf;
        }
        const float largest = largest_for(c.kind, entries);
        const StoredList list = store_user_list(entries);
        const FitIndex fit(entries);
        const std::vector<double> lifts = negative_lifts(list);
        // With negative entries the tables of the last starts before each
        // end cover more of them from the first branch, halfway through, or
        // as in the program.
        const std::size_t widening[] = {0, 3000, kWideningWork};
        set_widening_work(widening[list_number % 3]);
        // And the ends asked about most have tables from further back after
        // a few dozen branches, or as in the program.
        set_deep_table_work(list_number % 2 == 0 ? 32 : kDeepTableBranches, kDeepTableCalls);
        FirstCompletions completions(list, fit, lifts, largest);
        NothingFound nothing;
        const std::size_t positions = 2 * period;
        for (int query = 0; query < c.queries; ++query) {
            const std::size_t start = random() % positions;
            const std::size_t highest_end = start + 1 + random() % (positions - start);
            const std::size_t lowest_end =
                random() % 4 == 0
                    ? start + 1
                    : highest_end - std::min<std::size_t>(highest_end - start - 1, random() % 20);
            const float amount = amount_for(c.kind, list, start, highest_end, largest, random);
            if (!(amount > 0.0F) || amount > largest) {
                continue;  // the searches look only for positive amounts up to the sum
            }
            const std::vector<std::vector<std::uint32_t>> plain =
                plain_first_completions([&list](std::size_t i) { return list.at(i); }, amount,
                                        start, lowest_end, highest_end, nothing);
            const std::vector<FirstCompletion> found =
                completions.find(amount, start, lowest_end, highest_end);
            // Written out only when an assertion fails.
            const auto where = [&]() {
                std::ostringstream text;
                text << "entries" << describe(entries) << "\nsum " << largest << ", amount "
                     << amount << ", start " << start;
                return text.str();
            };
            // Highest ends first, each range below the one before.
            for (std::size_t k = 0; k < found.size(); ++k) {
                ASSERT_LE(found[k].lowest_end, found[k].highest_end) << where();
                ASSERT_TRUE(k == 0 || found[k].highest_end < found[k - 1].lowest_end) << where();
            }
            for (std::size_t e = 0; e < plain.size(); ++e) {
                const std::size_t end = highest_end - e;
                const FirstCompletion* given = nullptr;
                for (const FirstCompletion& completion : found) {
                    if (completion.lowest_end <= end && end <= completion.highest_end) {
                        given = &completion;
                    }
                }
                ASSERT_EQ(given == nullptr ? std::vector<std::uint32_t>{} : given->positions,
                          plain[e])
                    << where() << ", end " << end
                    << "\nplain search:" << describe_positions(plain[e]) << "\ngiven:"
                    << describe_positions(given == nullptr ? std::vector<std::uint32_t>{}
                                                           : given->positions);
                if (!plain[e].empty() && e % 4 == 0) {
                    ASSERT_TRUE(completions.may_complete(amount, start, end)) << where();
                    ASSERT_TRUE(completions.may_complete(amount, start, end, false)) << where();
                }
            }
            // A short window the plain search completes something in, asked
            // about by itself.
            const std::size_t other_start = random() % positions;
            const std::size_t other_end =
                other_start + 1 + random() % std::min<std::size_t>(24, positions - other_start);
            if (inner_search_completes([&list](std::size_t i) { return list.at(i); }, amount,
                                       other_start, other_end, &nothing)) {
                ASSERT_TRUE(completions.may_complete(amount, other_start, other_end))
                    << where() << ", window [" << other_start << ", " << other_end << ")";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FirstCompletions, FirstCompletionsCase, testing::ValuesIn(kLists),
                         [](const testing::TestParamInfo<ListCase>& info) {
                             return test_name(info.param.what);
                         });

}  // namespace
