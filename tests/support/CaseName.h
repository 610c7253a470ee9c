// Cases of a parameterised test that carry their own `name`: it names the test and prints the case.
#pragma once

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <string>
#include <string_view>

namespace vorn::test {

template <class Case>
concept NamedCase = requires(const Case& c) {
    { c.name } -> std::convertible_to<std::string_view>;
};

// The name generator of INSTANTIATE_TEST_SUITE_P: `testing::ValuesIn(kCases), test::CaseName()`.
struct CaseName {
    template <NamedCase Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return std::string(std::string_view(info.param.name));
    }
};

// Failure messages show the case by its name. GoogleTest finds PrintTo through the case's own
// namespace, so a test file takes this one in with `using vorn::test::PrintTo;`.
template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* os) {
    *os << std::string_view(c.name);
}

}  // namespace vorn::test
