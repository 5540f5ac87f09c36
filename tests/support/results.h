// Small helpers for tests over ErrorOr results and tables of named rows.
//
// ok() unwraps a result or throws with its message, so a failed step ends the
// test with the reason instead of asserting deep inside; code_of() gives the
// DOS code of a failure (0 for success). Rows of parameterised tests that have
// a `name` print and are named by it.
#pragma once

#include "platform/kernel/error.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>

namespace kv::test {

template <typename T> T ok(ErrorOr<T> result)
{
    if (result.is_error())
        throw std::runtime_error(result.error().message());
    return result.release_value();
}

inline void ok(ErrorOr<void> result)
{
    if (result.is_error())
        throw std::runtime_error(result.error().message());
}

template <typename T> int code_of(const ErrorOr<T>& result)
{
    return result.is_error() ? result.error().dos_code() : 0;
}

// Prints a row as its name when gtest reports a failing one; bring it into
// the rows' namespace with `using test::PrintTo;`.
template <typename Row>
requires requires(const Row& row)
{
    row.name;
}
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

template <typename Row> std::string row_name(const testing::TestParamInfo<Row>& row)
{
    return row.param.name;
}

} // namespace kv::test
