// The program's own search and listing, run on fresh run-wide state, for
// comparing with the reference model.
#pragma once

#include <string>

#include "common/number_list.h"

// The listing the program prints for `numbers` and `sum` (the lines below the
// heading "Vysledok: ").
std::string shipped_listing(const NumberList& numbers, float sum);
