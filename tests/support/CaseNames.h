#pragma once
// Readable names for value-parameterised tests. A table's case type carries a `name` (a C string or
// std::string) that CaseName turns into the test's name, or its PrintTo prints its values and
// PrintedName makes the name from that text. Either way the case's own PrintTo prints it, so a
// failing case is known by name in the test list, in CTest and in the failure message.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace zel::test {

// A test name from `text`: letters and digits kept, '*' '?' '+' spelt "Star" "Any" "Plus" (and a
// leading '-' "Minus"), every other run of characters dropped with the letter after it made upper case ("no
// suffix" -> "noSuffix"); "Empty" when nothing is left.
inline std::string TestNameFrom(std::string_view text) {
    std::string name;
    bool upper = false;
    for (char c : text) {
        const char* word = c == '*'                   ? "Star"
                           : c == '?'                 ? "Any"
                           : c == '+'                 ? "Plus"
                           : c == '-' && name.empty() ? "Minus"
                                                      : nullptr;
        if (word) {
            name += word;
            upper = true;
        } else if (std::isalnum(static_cast<unsigned char>(c))) {
            name += upper ? char(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        } else {
            upper = !name.empty();
        }
    }
    return name.empty() ? std::string("Empty") : name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for a case type with a `name` field.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return TestNameFrom(info.param.name);
    }
};

// The name generator for a case without a name: the case as its PrintTo prints it ("bits 6, index 1"
// -> "bits6Index1").
struct PrintedName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return TestNameFrom(::testing::PrintToString(info.param));
    }
};

// The same, after the row number, for tables whose printed cases may differ only in punctuation
// ("x = 5;" and "x : 5;"): "Row3" followed by the printed case.
struct RowName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        std::string printed = TestNameFrom(::testing::PrintToString(info.param));
        printed[0] = char(std::toupper(static_cast<unsigned char>(printed[0])));
        return "Row" + std::to_string(info.index) + printed;
    }
};

} // namespace zel::test
