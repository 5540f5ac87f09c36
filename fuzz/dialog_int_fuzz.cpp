// Fuzzes the reading of a number a person typed into a dialog's control
// (parse_dialog_int, what GetDlgItemInt reads): any bytes, read as signed and
// as unsigned.
//
// What must hold for every input, besides running clean under the sanitizers:
// - a value that is taken lies in the 16-bit range of its kind;
// - a text is taken exactly when it is spaces, a '-' (signed only), one or
//   more digits and spaces, in that order, and its value fits; the value is
//   then the one its digits say.
// The shape and the value are worked out here on their own, without the
// dialog code, so that a fault in its reading cannot hide itself.
#include "platform/user/dialogs/dialog_items.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

// The value the text stands for when it has the shape of a number; the
// digits are compared as a string first, so no run of them can overflow.
std::optional<long> expected_value(std::string_view text, bool is_signed)
{
    std::size_t at = text.find_first_not_of(' ');
    if (at == std::string_view::npos)
        return std::nullopt;
    bool negative = false;
    if (is_signed && text[at] == '-') {
        negative = true;
        ++at;
    }
    std::size_t digits_end = at;
    while (digits_end < text.size() && text[digits_end] >= '0' && text[digits_end] <= '9')
        ++digits_end;
    if (digits_end == at)
        return std::nullopt;
    if (text.find_first_not_of(' ', digits_end) != std::string_view::npos)
        return std::nullopt;
    std::string_view digits = text.substr(at, digits_end - at);
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    if (digits.size() > 5)
        return std::nullopt;
    long value = 0;
    for (char digit : digits)
        value = value * 10 + (digit - '0');
    if (negative)
        value = -value;
    const long low = is_signed ? -32768 : 0;
    const long high = is_signed ? 32767 : 65535;
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (bool is_signed : { false, true }) {
        std::optional<int> read = kv::parse_dialog_int(text, is_signed);
        std::optional<long> expected = expected_value(text, is_signed);
        if (read.has_value() != expected.has_value())
            std::abort();
        if (read && *read != *expected)
            std::abort();
    }
    return 0;
}
