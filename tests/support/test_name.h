// Names for the cases of parameterised tests, made from the words that
// describe each case, so that every case is reported under its own name.
#pragma once

#include <cctype>
#include <string>

// `what` with each run of characters other than letters and digits turned
// into one underscore, as GoogleTest wants the name of a case.
inline std::string test_name(const std::string& what) {
    std::string name;
    for (const char c : what) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            name += c;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') {
        name.pop_back();
    }
    return name.empty() ? "_" : name;
}
