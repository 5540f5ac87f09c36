// Atom tables and the classic atom calls; see atoms.h.
#include "atoms.h"

#include "desktop.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

namespace kv {

namespace {

constexpr std::size_t string_atom_capacity = 0x10000u - first_string_atom;

// The key a name is found under: its ANSI upper case, from the running
// desktop's code pages (the tables belong to a desktop and are used only while
// it lives). Two names share a key exactly when compare_ansi_case_insensitive
// calls them equal, so "caf\xE9" finds "CAF\xC9" while '[' and '{' stay apart.
std::string folded_name(std::string_view name)
{
    return Desktop::current().code_pages().ansi_upper(name);
}

// What a "#123" name stands for: nullopt when the name is not '#' followed by
// decimal digits only (then it is an ordinary string name, "#" and "#12a"
// included); an error when the digits name 0 or a number beyond 0xBFFF.
std::optional<ErrorOr<ATOM>> integer_atom_from_name(std::string_view name)
{
    if (name.size() < 2 || name.front() != '#')
        return std::nullopt;
    std::string_view digits = name.substr(1);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        value = value * 10u + static_cast<std::uint32_t>(c - '0');
        // Stop before a long run of digits can overflow; it is out of range anyway.
        if (value > max_integer_atom)
            return ErrorOr<ATOM>(Error::from_message("integer atom " + std::string(name) + " is beyond #49151"));
    }
    if (value == 0)
        return ErrorOr<ATOM>(Error::from_message("#0 is not an atom"));
    return ErrorOr<ATOM>(static_cast<ATOM>(value));
}

bool is_integer_atom(ATOM atom)
{
    return atom != 0 && atom <= max_integer_atom;
}

} // namespace

// ---------------------------------------------------------------------------
// AtomTable
// ---------------------------------------------------------------------------

AtomTable::AtomTable(Scope scope)
    : m_scope(scope)
{
}

AtomTable::~AtomTable() = default;

AtomTable::Entry* AtomTable::entry_of(ATOM atom)
{
    return const_cast<Entry*>(std::as_const(*this).entry_of(atom));
}

const AtomTable::Entry* AtomTable::entry_of(ATOM atom) const
{
    if (atom < first_string_atom)
        return nullptr;
    std::size_t slot = atom - first_string_atom;
    if (slot >= m_entries.size() || !m_entries[slot].in_use)
        return nullptr;
    return &m_entries[slot];
}

ErrorOr<ATOM> AtomTable::take_free_value()
{
    if (!m_free_values.empty()) {
        std::pop_heap(m_free_values.begin(), m_free_values.end(), std::greater<> {});
        ATOM atom = m_free_values.back();
        m_free_values.pop_back();
        return atom;
    }
    if (m_entries.size() >= string_atom_capacity)
        return Error::from_dos(Error::OutOfMemory, "the atom table is full");
    m_entries.emplace_back();
    return static_cast<ATOM>(first_string_atom + m_entries.size() - 1);
}

ErrorOr<ATOM> AtomTable::add(std::string_view name)
{
    if (auto integer = integer_atom_from_name(name))
        return *integer;
    if (name.empty())
        return Error::from_message("an atom name is at least one character long");
    if (name.size() > max_atom_name_chars)
        return Error::from_message("an atom name is at most 255 characters long");

    std::string key = folded_name(name);
    if (auto it = m_by_name.find(key); it != m_by_name.end()) {
        ++entry_of(it->second)->reference_count;
        return it->second;
    }
    ATOM atom = TRY(take_free_value());
    Entry& entry = m_entries[atom - first_string_atom];
    entry.name = std::string(name);
    entry.reference_count = 1;
    entry.in_use = true;
    m_by_name.emplace(std::move(key), atom);
    return atom;
}

std::optional<ATOM> AtomTable::find(std::string_view name) const
{
    if (auto integer = integer_atom_from_name(name)) {
        if (integer->is_error())
            return std::nullopt;
        return integer->value();
    }
    if (name.empty() || name.size() > max_atom_name_chars)
        return std::nullopt;
    auto it = m_by_name.find(folded_name(name));
    if (it == m_by_name.end())
        return std::nullopt;
    return it->second;
}

ErrorOr<void> AtomTable::remove(ATOM atom)
{
    if (is_integer_atom(atom))
        return {};
    Entry* entry = entry_of(atom);
    if (!entry)
        return Error::from_message("no atom " + std::to_string(atom) + " to delete");
    if (--entry->reference_count > 0)
        return {};
    m_by_name.erase(folded_name(entry->name));
    *entry = Entry {};
    m_free_values.push_back(atom);
    std::push_heap(m_free_values.begin(), m_free_values.end(), std::greater<> {});
    return {};
}

std::optional<std::string> AtomTable::name_of(ATOM atom) const
{
    if (is_integer_atom(atom))
        return "#" + std::to_string(atom);
    const Entry* entry = entry_of(atom);
    if (!entry)
        return std::nullopt;
    return entry->name;
}

unsigned AtomTable::reference_count(ATOM atom) const
{
    const Entry* entry = entry_of(atom);
    return entry ? entry->reference_count : 0;
}

void AtomTable::set_bucket_count(std::size_t bucket_count)
{
    m_by_name.rehash(bucket_count);
}

// ---------------------------------------------------------------------------
// The classic calls
// ---------------------------------------------------------------------------

namespace {

// The number a MAKEINTATOM pointer carries, 0 when it carries none that is an
// atom (null, or 0xC000 and above, which only string atoms may be).
ATOM integer_atom_from_pointer(LPCSTR name)
{
    auto number = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
    return is_integer_atom(number) ? number : 0;
}

// A name argument as text. Reads no further than one character past the longest
// name, so an over-long one is recognised without walking the whole string.
std::string_view name_text(LPCSTR name)
{
    return std::string_view(name, ::strnlen(name, max_atom_name_chars + 1));
}

ATOM add_atom(AtomTable& table, LPCSTR name)
{
    if (is_int_atom_pointer(name))
        return integer_atom_from_pointer(name);
    ErrorOr<ATOM> atom = table.add(name_text(name));
    return atom.is_error() ? 0 : atom.value();
}

ATOM find_atom(const AtomTable& table, LPCSTR name)
{
    if (is_int_atom_pointer(name))
        return integer_atom_from_pointer(name);
    return table.find(name_text(name)).value_or(0);
}

ATOM delete_atom(AtomTable& table, ATOM atom)
{
    return table.remove(atom).is_error() ? atom : 0;
}

UINT get_atom_name(const AtomTable& table, ATOM atom, LPSTR buffer, int size)
{
    if (!buffer || size < 1)
        return 0;
    std::optional<std::string> name = table.name_of(atom);
    if (!name)
        return 0;
    std::size_t length = std::min(name->size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, name->data(), length);
    buffer[length] = '\0';
    return static_cast<UINT>(length);
}

} // namespace

ATOM GlobalAddAtom(LPCSTR name)
{
    return add_atom(Desktop::current().global_atoms(), name);
}

ATOM GlobalFindAtom(LPCSTR name)
{
    return find_atom(Desktop::current().global_atoms(), name);
}

ATOM GlobalDeleteAtom(ATOM atom)
{
    return delete_atom(Desktop::current().global_atoms(), atom);
}

UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, int size)
{
    return get_atom_name(Desktop::current().global_atoms(), atom, buffer, size);
}

BOOL InitAtomTable(int size)
{
    if (size < 1)
        return FALSE;
    Desktop::current().current_local_atoms().set_bucket_count(static_cast<std::size_t>(size));
    return TRUE;
}

ATOM AddAtom(LPCSTR name)
{
    return add_atom(Desktop::current().current_local_atoms(), name);
}

ATOM FindAtom(LPCSTR name)
{
    return find_atom(Desktop::current().current_local_atoms(), name);
}

ATOM DeleteAtom(ATOM atom)
{
    return delete_atom(Desktop::current().current_local_atoms(), atom);
}

UINT GetAtomName(ATOM atom, LPSTR buffer, int size)
{
    return get_atom_name(Desktop::current().current_local_atoms(), atom, buffer, size);
}

} // namespace kv
