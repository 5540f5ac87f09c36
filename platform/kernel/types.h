// The classic scalar types, handle types and packing macros of the windowing
// system, as the suite's programs are written against them.
//
// Handles are 16-bit values because the programs keep them in 16-bit fields.
// WPARAM carries 16 bits; LPARAM is wide enough for a native pointer and also
// carries 32-bit pairs built with MAKELPARAM. LONG is exactly 32 bits, so code
// that packs and unpacks records keeps its documented widths on a 64-bit host.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kv {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = std::uint16_t;
using BOOL = std::int16_t;
using WPARAM = std::uint16_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;

using HANDLE = std::uint16_t;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using HINSTANCE = HANDLE;
using HMODULE = HANDLE;
using HTASK = HANDLE;
using ATOM = std::uint16_t;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// The packing helpers take any integer (a DWORD, an LPARAM, a literal) and look
// only at its low 32 bits, as the 16-bit originals did.
template <typename T>
constexpr WORD LOWORD(T value) { return static_cast<WORD>(static_cast<std::uint64_t>(value) & 0xFFFFu); }
template <typename T>
constexpr WORD HIWORD(T value) { return static_cast<WORD>((static_cast<std::uint64_t>(value) >> 16) & 0xFFFFu); }
template <typename T>
constexpr BYTE LOBYTE(T value) { return static_cast<BYTE>(static_cast<std::uint64_t>(value) & 0xFFu); }
template <typename T>
constexpr BYTE HIBYTE(T value) { return static_cast<BYTE>((static_cast<std::uint64_t>(value) >> 8) & 0xFFu); }
constexpr WORD MAKEWORD(BYTE low, BYTE high) { return static_cast<WORD>(low | (high << 8)); }
constexpr DWORD MAKELONG(WORD low, WORD high) { return static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16); }

// An LPARAM made of two 16-bit halves, kept as an unsigned 32-bit value so that
// LOWORD/HIWORD of the LPARAM give back exactly what went in.
constexpr LPARAM MAKELPARAM(WORD low, WORD high) { return static_cast<LPARAM>(MAKELONG(low, high)); }

} // namespace kv
