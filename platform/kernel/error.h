// Value-or-error results for fallible work inside the platform and helpers.
//
// An Error carries a DOS error number where one applies (2 file not found,
// 3 path not found, 5 access denied, 19 write protected …), so the DOS layer can
// hand the classic code to its callers, and a message for people and logs. The
// documented routines turn these into their documented results at their edge.
// TRY passes an error up to the caller in one line.
#pragma once

#include <cassert>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace kv {

class Error {
public:
    // DOS error numbers used across the platform; 0 means "no DOS meaning".
    enum Dos : int {
        None = 0,
        InvalidFunction = 1,
        FileNotFound = 2,
        PathNotFound = 3,
        TooManyOpenFiles = 4,
        AccessDenied = 5,
        InvalidHandle = 6,
        OutOfMemory = 8,
        InvalidData = 13,
        InvalidDrive = 15,
        CurrentDirectory = 16, // removing the current directory
        NotSameDevice = 17, // renaming across drives
        NoMoreFiles = 18,
        WriteProtect = 19,
        NotReady = 21,
        SeekError = 25,
        SectorNotFound = 27,
        WriteFault = 29,
        ReadFault = 30,
        GeneralFailure = 31,
        SharingViolation = 32,
        DiskFull = 39,
        FileExists = 80,
    };

    Error(int dos_code, std::string message)
        : m_dos_code(dos_code)
        , m_message(std::move(message))
    {
    }

    static Error from_message(std::string message) { return Error(None, std::move(message)); }
    static Error from_dos(int dos_code, std::string message) { return Error(dos_code, std::move(message)); }
    // Builds an error from a host errno value, mapped to the nearest DOS code.
    static Error from_errno(int host_errno, std::string_view context);

    [[nodiscard]] int dos_code() const { return m_dos_code; }
    [[nodiscard]] const std::string& message() const { return m_message; }

private:
    int m_dos_code;
    std::string m_message;
};

template <typename T>
class [[nodiscard]] ErrorOr {
public:
    ErrorOr(T value)
        : m_state(std::move(value))
    {
    }
    ErrorOr(Error error)
        : m_state(std::move(error))
    {
    }

    [[nodiscard]] bool is_error() const { return std::holds_alternative<Error>(m_state); }
    explicit operator bool() const { return !is_error(); }

    T& value()
    {
        assert(!is_error() && "ErrorOr::value() on an error");
        return std::get<T>(m_state);
    }
    const T& value() const
    {
        assert(!is_error() && "ErrorOr::value() on an error");
        return std::get<T>(m_state);
    }
    const Error& error() const
    {
        assert(is_error() && "ErrorOr::error() on a value");
        return std::get<Error>(m_state);
    }
    T release_value() { return std::move(value()); }
    Error release_error() { return std::move(std::get<Error>(m_state)); }

private:
    std::variant<T, Error> m_state;
};

template <>
class [[nodiscard]] ErrorOr<void> {
public:
    ErrorOr() = default;
    ErrorOr(Error error)
        : m_error(std::move(error))
        , m_failed(true)
    {
    }

    [[nodiscard]] bool is_error() const { return m_failed; }
    explicit operator bool() const { return !m_failed; }
    const Error& error() const
    {
        assert(m_failed && "ErrorOr<void>::error() on success");
        return m_error;
    }
    void release_value() { }
    Error release_error() { return std::move(m_error); }

private:
    Error m_error { Error::None, {} };
    bool m_failed = false;
};

} // namespace kv

// Evaluates an ErrorOr expression; on error returns the error from the enclosing
// function, otherwise yields the value. Uses a statement expression, which both
// GCC and Clang accept.
#define TRY(expression)                                  \
    ({                                                   \
        auto _kv_try_result = (expression);              \
        if (_kv_try_result.is_error())                   \
            return _kv_try_result.release_error();       \
        _kv_try_result.release_value();                  \
    })
