// Atom tables: short names turned into 16-bit numbers that programs can pass
// around in a WPARAM or a message field, and the classic calls on them.
//
// The desktop owns one global table, shared by every task (a DDE conversation
// and a refresh broadcast hand global atoms from one program to another), and
// every task owns a local table of its own; the driver thread has one too. The
// Global* calls work on the global table, AddAtom and its family on the local
// table of whoever runs now (Desktop::current_local_atoms()).
//
// Values, as the programs expect them:
//   - 0 is never an atom; every call that fails answers 0 (DeleteAtom answers
//     the atom it could not delete).
//   - 1..0xBFFF are integer atoms. They have no entry: "#123" and
//     MAKEINTATOM(123) both are atom 123, adding or deleting one always
//     succeeds and changes nothing, and its name is "#123".
//   - 0xC000..0xFFFF are string atoms. Names hold 1 to 255 characters and
//     are compared without regard to letter case, after the ANSI upper-casing
//     of the desktop's code pages (accented letters too, as AnsiUpper does).
//     Adding a name that is there already raises its reference count and
//     answers the same atom; deleting lowers the count and removes the entry
//     when it reaches zero. A value freed that way is handed out again by a
//     later add, as on the old system, so a program that keeps a deleted atom
//     may find someone else's name under it.
//
// Only the baton holder runs, so the tables need no lock of their own. They
// are used only while their desktop lives, whose code pages fold the names.
#pragma once

#include "error.h"
#include "types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kv {

inline constexpr ATOM max_integer_atom = 0xBFFF;
inline constexpr ATOM first_string_atom = 0xC000;
inline constexpr std::size_t max_atom_name_chars = 255;

// MAKEINTATOM: the classic macro made a far pointer whose segment was zero and
// whose offset was the number. With native pointers we keep the idea: the
// number travels as a pointer value below 0x10000, and every atom call checks
// for such a value (is_int_atom_pointer) before it reads a name through the
// pointer. The host never places our strings that low (the first pages of an
// address space stay unmapped and allocators live far above), so the check
// cannot mistake a real name for a number. MAKEINTATOM(0) is the null pointer,
// which every call refuses.
inline LPCSTR MAKEINTATOM(WORD number)
{
    return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(number));
}

// True when a name argument is really a number made by MAKEINTATOM (or null).
inline bool is_int_atom_pointer(LPCSTR name)
{
    return reinterpret_cast<std::uintptr_t>(name) < 0x10000u;
}

class AtomTable {
public:
    enum class Scope { Global, Local };
    explicit AtomTable(Scope scope);
    ~AtomTable();
    AtomTable(const AtomTable&) = delete;
    AtomTable& operator=(const AtomTable&) = delete;

    [[nodiscard]] Scope scope() const { return m_scope; }

    // Adds a reference to a name ("#123" names give their integer atom and add
    // nothing). Fails on an empty or over-long name, a bad "#" number, or a
    // table whose 0x4000 string atom values are all taken.
    [[nodiscard]] ErrorOr<ATOM> add(std::string_view name);
    // The atom of a name, or nullopt when no such name is in the table. An
    // integer atom name is always found.
    [[nodiscard]] std::optional<ATOM> find(std::string_view name) const;
    // Drops one reference; the entry goes when the last one does. Integer atoms
    // always succeed. Fails for 0 and for a string atom that is not there.
    [[nodiscard]] ErrorOr<void> remove(ATOM atom);
    // The name as it was first added ("#123" for an integer atom), or nullopt
    // for 0 and for a string atom that is not there.
    [[nodiscard]] std::optional<std::string> name_of(ATOM atom) const;

    // References held on a string atom; 0 when it is not there and for
    // integer atoms, which are not counted.
    [[nodiscard]] unsigned reference_count(ATOM atom) const;
    [[nodiscard]] std::size_t string_atom_count() const { return m_by_name.size(); }

    // InitAtomTable's hint: how many hash buckets the name index keeps. It
    // tunes lookups only; the table still holds every atom it can number.
    void set_bucket_count(std::size_t bucket_count);

private:
    struct Entry {
        std::string name;
        unsigned reference_count = 0;
        bool in_use = false;
    };

    Entry* entry_of(ATOM atom);
    const Entry* entry_of(ATOM atom) const;
    [[nodiscard]] ErrorOr<ATOM> take_free_value();

    Scope m_scope;
    // Slot i holds atom first_string_atom + i. Freed slots are reused lowest
    // first (m_free_values is a min-heap), so values stay small and a freed
    // one comes back soon.
    std::vector<Entry> m_entries;
    std::vector<ATOM> m_free_values;
    // Case-folded name to atom.
    std::unordered_map<std::string, ATOM> m_by_name;
};

// The classic calls. Names may be strings or MAKEINTATOM numbers; a null name
// or buffer is refused like an unknown atom.
ATOM GlobalAddAtom(LPCSTR name);
ATOM GlobalFindAtom(LPCSTR name);
// Answers 0 on success and the atom itself when there was nothing to delete.
ATOM GlobalDeleteAtom(ATOM atom);
// Copies at most size - 1 characters of the name and a NUL; answers how many
// characters it copied, 0 for an unknown atom or a size below 1.
UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, int size);

// Sizes the calling task's local atom index (the old default was 37 buckets);
// answers FALSE for a size below 1.
BOOL InitAtomTable(int size);
ATOM AddAtom(LPCSTR name);
ATOM FindAtom(LPCSTR name);
ATOM DeleteAtom(ATOM atom);
UINT GetAtomName(ATOM atom, LPSTR buffer, int size);

} // namespace kv
