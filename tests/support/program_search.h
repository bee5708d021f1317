// The program's own search and listing, run on fresh run-wide state, for
// comparing with the reference model.
#pragma once

#include <cstdint>
#include <string>

#include "common/number_list.h"

// The listing the program prints for `numbers` and `sum` (the lines below the
// heading "Vysledok: "), from the program's own search stage and state.
std::string program_listing(const NumberList& numbers, float sum);

// The program's search on fresh state of its own: every combination stored,
// the last (current) one included; `final_count` receives where the rotation
// counter stands afterwards.
ResultList program_search(const NumberList& numbers, float sum, std::uint32_t& final_count);
