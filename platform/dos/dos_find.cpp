// Find first / find next; see dos_find.h.
#include "dos_find.h"

#include "dos_files.h"
#include "dos_names.h"
#include "drive_table.h"

#include <algorithm>
#include <cstring>

namespace kv::dos {

namespace {

// Runs wildcard searches over a directory that is read once. find_first qualifies the pattern,
// filters the listing and parks the matches in a slot of the calling task's SearchTable, while the
// caller's record gets the slot number, its serial and the index of the next match. find_next
// trusts nothing but those three values, so the same record must come back with its reserved bytes
// unchanged. The constants below are offsets into those bytes.
constexpr std::size_t state_drive = 0;
constexpr std::size_t state_pattern = 1;
constexpr std::size_t state_attribute = 12;
constexpr std::size_t state_next_index = 13;
constexpr std::size_t state_slot = 17;
constexpr std::size_t state_serial = 18;
constexpr std::uint32_t serial_mask = 0xFFFFFF;

void put_dword(BYTE* at, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<BYTE>(value >> (8 * i));
}

// Widens each byte before shifting: a BYTE would promote to int, and a top byte of 0x80 or more
// would shift into the sign bit.
DWORD get_dword(const BYTE* at)
{
    return static_cast<DWORD>(at[0]) | (static_cast<DWORD>(at[1]) << 8) | (static_cast<DWORD>(at[2]) << 16)
        | (static_cast<DWORD>(at[3]) << 24);
}

void put_serial(BYTE* at, std::uint32_t serial)
{
    for (int i = 0; i < 3; ++i)
        at[i] = static_cast<BYTE>(serial >> (8 * i));
}

std::uint32_t get_serial(const BYTE* at)
{
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) | (static_cast<std::uint32_t>(at[2]) << 16);
}

void fill_found(FindData& data, const DirEntryInfo& entry)
{
    data.attribute = entry.attributes;
    data.time = entry.timestamp.time;
    data.date = entry.timestamp.date;
    data.size = entry.size;
    std::memset(data.name, 0, sizeof data.name);
    // Copies at most 12 characters, so the zero fill above always leaves a closing NUL.
    std::memcpy(data.name, entry.name.data(), std::min(entry.name.size(), sizeof data.name - 1));
}

} // namespace

// ---- SearchTable ----

std::size_t SearchTable::allocate()
{
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        // The first free slot ends the scan; otherwise the smallest last_used wins. With stamps 7,
        // 3, 9 in a full table, the slot stamped 3 is taken over.
        if (m_slots[i].serial == 0) {
            chosen = i;
            break;
        }
        if (m_slots[i].last_used < m_slots[chosen].last_used)
            chosen = i;
    }
    Slot& slot = m_slots[chosen];
    // A new serial makes any record that still names this slot stale.
    slot.serial = m_next_serial;
    m_next_serial = (m_next_serial + 1) & serial_mask;
    // Serials wrap from 0xFFFFFF to 1, skipping 0 because 0 marks a free slot.
    if (m_next_serial == 0)
        m_next_serial = 1;
    slot.last_used = ++m_clock;
    slot.matches.clear();
    return chosen;
}

SearchTable::Slot* SearchTable::find(std::size_t index, std::uint32_t serial)
{
    // The index comes from the caller's record and can be as high as 255, so it is checked before
    // the array is touched.
    if (index >= m_slots.size() || serial == 0 || m_slots[index].serial != serial)
        return nullptr;
    m_slots[index].last_used = ++m_clock;
    return &m_slots[index];
}

void SearchTable::release(std::size_t index)
{
    m_slots[index].serial = 0;
    m_slots[index].matches = {};
}

void SearchTable::clear()
{
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        release(i);
}

// ---- The search ----

bool search_admits(BYTE entry, BYTE search)
{
    // Tested first because long-name fragments carry the volume bit too, and a label search would
    // otherwise return them.
    if (entry == attr_long_name)
        return false;
    if (search & attr_volume_label)
        return entry & attr_volume_label;
    if (entry & attr_volume_label)
        return false;
    BYTE extra_bits = entry & (attr_hidden | attr_system | attr_directory);
    // Every special bit of the entry must be asked for: a hidden directory (0x12) searched with
    // 0x10 leaves 0x02 and is refused.
    return (extra_bits & ~search) == 0;
}

ErrorOr<void> find_first(std::string_view oem_pattern, BYTE search_attributes, FindData& data)
{
    auto qualified = qualify_name(oem_pattern);
    if (qualified.is_error()) {
        // Find first knows only "path not found" and "file not found".
        int code = qualified.error().dos_code() == Error::FileNotFound ? Error::FileNotFound : Error::PathNotFound;
        return Error::from_dos(code, qualified.error().message());
    }
    QualifiedName name = qualified.release_value();
    Drive* drive = TRY(drive_of(name));
    std::string pattern = name.name();
    // qualify_name drops a trailing backslash, so "C:\A\" would look like a search for A; only the
    // raw pattern still shows it.
    if (pattern.empty() || (!oem_pattern.empty() && (oem_pattern.back() == '\\' || oem_pattern.back() == '/')))
        return Error::from_dos(Error::PathNotFound, "no file name to search for in \"" + std::string(oem_pattern) + "\"");

    std::vector<DirEntryInfo> entries = TRY(drive->list_directory(name.directory()));
    NameFields pattern_fields = name_fields(pattern);
    std::vector<DirEntryInfo> matches;
    for (DirEntryInfo& entry : entries) {
        if (search_admits(entry.attributes, search_attributes) && fields_match(pattern_fields, name_fields(entry.name)))
            matches.push_back(std::move(entry));
    }
    if (matches.empty())
        return Error::from_dos(Error::FileNotFound, "no file matches " + name.full());

    SearchTable& table = *DosCaller::current().state().searches;
    // Taken only once there are matches, so a failing search neither evicts another one nor
    // changes the caller's record.
    std::size_t index = table.allocate();
    SearchTable::Slot& slot = table.slot(index);
    slot.matches = std::move(matches);

    std::memset(data.reserved, 0, sizeof data.reserved);
    data.reserved[state_drive] = static_cast<BYTE>(drive_letter(name.drive));
    std::memcpy(data.reserved + state_pattern, pattern_fields.data(), pattern_fields.size());
    data.reserved[state_attribute] = search_attributes;
    // Match 0 is returned by this call, so find_next starts at 1.
    put_dword(data.reserved + state_next_index, 1);
    data.reserved[state_slot] = static_cast<BYTE>(index);
    put_serial(data.reserved + state_serial, slot.serial);
    fill_found(data, slot.matches.front());
    return {};
}

ErrorOr<void> find_next(FindData& data)
{
    SearchTable& table = *DosCaller::current().state().searches;
    std::size_t index = data.reserved[state_slot];
    SearchTable::Slot* slot = table.find(index, get_serial(data.reserved + state_serial));
    if (!slot)
        return Error::from_dos(Error::NoMoreFiles, "no more files");
    DWORD next = get_dword(data.reserved + state_next_index);
    if (next >= slot->matches.size()) {
        // Ends the search for every copy of the record, since copies share the slot though each
        // has its own index.
        table.release(index);
        return Error::from_dos(Error::NoMoreFiles, "no more files");
    }
    fill_found(data, slot->matches[next]);
    put_dword(data.reserved + state_next_index, next + 1);
    return {};
}

} // namespace kv::dos
