// The classic formatter; see wsprintf.h for the conversions it knows.
#include "wsprintf.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace kv {

namespace {

constexpr std::size_t max_output_chars = wsprintf_buffer_bytes - 1;
// Widths and precisions beyond the buffer change nothing that can be seen, so
// parsing stops growing them there and a long run of digits cannot overflow.
constexpr std::size_t max_field_chars = wsprintf_buffer_bytes;

// The caller's buffer, filled up to the limit and silently cut beyond it.
class Output {
public:
    explicit Output(char* buffer)
        : m_buffer(buffer)
    {
    }

    void put(char c)
    {
        if (m_length < max_output_chars)
            m_buffer[m_length++] = c;
    }
    void put(std::string_view text)
    {
        std::size_t count = std::min(text.size(), max_output_chars - m_length);
        // An empty view may carry a null pointer, which memcpy must not see.
        if (count == 0)
            return;
        std::memcpy(m_buffer + m_length, text.data(), count);
        m_length += count;
    }
    void repeat(char c, std::size_t count)
    {
        count = std::min(count, max_output_chars - m_length);
        std::memset(m_buffer + m_length, c, count);
        m_length += count;
    }
    int finish()
    {
        m_buffer[m_length] = '\0';
        return static_cast<int>(m_length);
    }

private:
    char* m_buffer;
    std::size_t m_length = 0;
};

struct Field {
    bool left_align = false;
    bool zero_pad = false;
    bool alternate = false;
    std::size_t width = 0;
    std::optional<std::size_t> precision;
    bool is_long = false;
};

// Reads decimal digits at p, moving p past them.
std::size_t read_count(const char*& p)
{
    std::size_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = std::min(value * 10 + static_cast<std::size_t>(*p - '0'), max_field_chars);
        ++p;
    }
    return value;
}

// Text (a string or a character) padded with spaces to the field's width.
void put_text_field(Output& out, const Field& field, std::string_view text)
{
    std::size_t padding = field.width > text.size() ? field.width - text.size() : 0;
    if (!field.left_align)
        out.repeat(' ', padding);
    out.put(text);
    if (field.left_align)
        out.repeat(' ', padding);
}

// A number: the sign or 0x prefix, zeros up to the precision, the digits, and
// padding up to the width (zeros between prefix and digits for '0').
void put_number_field(Output& out, const Field& field, bool negative, std::uint32_t magnitude, unsigned base, bool upper_case)
{
    const char* digit_chars = upper_case ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[16];
    std::size_t digit_count = 0;
    do {
        digits[digit_count++] = digit_chars[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    std::reverse(digits, digits + digit_count);

    std::string_view prefix;
    if (negative)
        prefix = "-";
    else if (field.alternate && base == 16 && !(digit_count == 1 && digits[0] == '0'))
        prefix = upper_case ? "0X" : "0x";

    std::size_t precision_zeros = field.precision && *field.precision > digit_count ? *field.precision - digit_count : 0;
    std::size_t length = prefix.size() + precision_zeros + digit_count;
    std::size_t padding = field.width > length ? field.width - length : 0;

    bool pad_with_zeros = field.zero_pad && !field.left_align && !field.precision;
    if (!field.left_align && !pad_with_zeros)
        out.repeat(' ', padding);
    out.put(prefix);
    if (pad_with_zeros)
        out.repeat('0', padding);
    out.repeat('0', precision_zeros);
    out.put(std::string_view(digits, digit_count));
    if (field.left_align)
        out.repeat(' ', padding);
}

int format_into(char* buffer, const char* format, va_list& args)
{
    Output out(buffer);
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            out.put(*p++);
            continue;
        }
        ++p;
        Field field;
        for (;; ++p) {
            if (*p == '-')
                field.left_align = true;
            else if (*p == '0')
                field.zero_pad = true;
            else if (*p == '#')
                field.alternate = true;
            else
                break;
        }
        field.width = read_count(p);
        if (*p == '.') {
            ++p;
            field.precision = read_count(p);
        }
        if (*p == 'l') {
            field.is_long = true;
            ++p;
        }
        char conversion = *p;
        if (conversion == '\0')
            break;
        ++p;

        switch (conversion) {
        case 's': {
            const char* text = va_arg(args, const char*);
            if (!text)
                text = "(null)";
            std::size_t length = field.precision ? ::strnlen(text, *field.precision) : std::strlen(text);
            put_text_field(out, field, std::string_view(text, length));
            break;
        }
        case 'c': {
            char c = static_cast<char>(va_arg(args, int) & 0xFF);
            put_text_field(out, field, std::string_view(&c, 1));
            break;
        }
        case 'd':
        case 'i': {
            int argument = va_arg(args, int);
            std::int32_t value = field.is_long ? static_cast<std::int32_t>(argument)
                                               : static_cast<std::int16_t>(static_cast<std::uint16_t>(argument));
            // Negating in unsigned arithmetic keeps INT32_MIN well-defined.
            std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
            put_number_field(out, field, value < 0, magnitude, 10, false);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            unsigned argument = va_arg(args, unsigned);
            std::uint32_t value = field.is_long ? static_cast<std::uint32_t>(argument) : static_cast<std::uint16_t>(argument);
            put_number_field(out, field, false, value, conversion == 'u' ? 10 : 16, conversion == 'X');
            break;
        }
        default:
            // Not a conversion ('%' among them): the character itself, as the
            // old formatter did.
            out.put(conversion);
            break;
        }
    }
    return out.finish();
}

} // namespace

int wvsprintf(LPSTR out, LPCSTR format, va_list args)
{
    assert(out && format && "wvsprintf needs a buffer and a format");
    va_list own_args;
    va_copy(own_args, args);
    int length = format_into(out, format, own_args);
    va_end(own_args);
    return length;
}

int wsprintf(LPSTR out, LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    int length = wvsprintf(out, format, args);
    va_end(args);
    return length;
}

std::string wsprintf_string(LPCSTR format, ...)
{
    char buffer[wsprintf_buffer_bytes];
    va_list args;
    va_start(args, format);
    int length = wvsprintf(buffer, format, args);
    va_end(args);
    return std::string(buffer, static_cast<std::size_t>(length));
}

} // namespace kv
