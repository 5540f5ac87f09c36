// The image description parser; the format is described in description.h.
//
// Each line is split into tokens (description_lexer.cpp), then handed to the
// handler of its keyword, which takes the options it knows and leaves any other
// to be reported. Sizes are checked against ParseLimits before anything is
// allocated for them, so a short malformed text never asks for much memory.
#include "description.h"

#include "description_lexer.h"

#include <algorithm>
#include <set>

namespace kv::mkimage {

using description::parse_attributes;
using description::parse_cluster_list;
using description::parse_date;
using description::parse_hex_bytes;
using description::parse_number;
using description::parse_time;
using description::parse_yes_no;
using description::shown;
using description::Token;

namespace {

// One statement: its keyword, its words and its options, with the options
// taken so far, so that the rest can be reported as unknown.
class Statement {
public:
    // Splits the tokens by whether they carry a key and keeps the order within each group, so
    // words and options may be mixed on a line. Because options() holds keyed tokens only, the
    // handlers can dereference option.key without testing it.
    Statement(int line, std::string keyword, std::vector<Token> tokens)
        : m_line(line)
        , m_keyword(std::move(keyword))
    {
        for (Token& token : tokens) {
            if (token.key)
                m_options.push_back(std::move(token));
            else
                m_words.push_back(std::move(token));
        }
    }

    [[nodiscard]] int line() const { return m_line; }
    [[nodiscard]] const std::string& keyword() const { return m_keyword; }
    [[nodiscard]] std::string origin() const { return "line " + std::to_string(m_line); }
    [[nodiscard]] const std::vector<Token>& options() const { return m_options; }

    [[nodiscard]] Error error(const std::string& message) const { return Error::from_message(origin() + ": " + message); }

    template <typename T> ErrorOr<T> in_option(const std::string& key, ErrorOr<T> result) const
    {
        if (result.is_error())
            return error(result.error().message() + " for '" + key + "'");
        return result;
    }

    // The statement's words: exactly count of them, described by what.
    ErrorOr<void> expect_words(std::size_t count, const std::string& what) const
    {
        if (m_words.size() < count)
            return error("expected " + what + " after '" + m_keyword + "'");
        // The word at index count is the first one too many, and it exists because the size was
        // just found to be larger. With a count of 0 the message names the keyword instead, as
        // callers then pass an empty description.
        if (m_words.size() > count)
            return error(
                "expected options (key=value) after " + (count ? what : "'" + m_keyword + "'") + ", found " + shown(m_words[count].value));
        return {};
    }
    [[nodiscard]] const std::string& word(std::size_t index) const { return m_words[index].value; }

    // The option's value, marking it as taken; nullopt when absent.
    std::optional<std::string> take(const std::string& key)
    {
        // Returns the first option with this key. A repeat is not noticed here; check_options
        // rejects it once the handler is done.
        for (const Token& option : m_options) {
            if (*option.key == key) {
                m_taken.insert(key);
                return option.value;
            }
        }
        return std::nullopt;
    }

    // The two layers mean different things: an error is a value that does not parse or exceeds
    // max, while an empty optional is an option that was not given. Callers therefore test
    // presence, and an explicit 0 counts as given.
    ErrorOr<std::optional<std::uint64_t>> take_number(const std::string& key, std::uint64_t max)
    {
        auto value = take(key);
        if (!value)
            return std::optional<std::uint64_t> {};
        return std::optional<std::uint64_t> { TRY(in_option(key, parse_number(*value, max))) };
    }

    // The marker "*" switches off the unknown-option test for handlers that walk options() and
    // judge every key themselves, as parse_volume and parse_fat do.
    void take_all() { m_taken.insert("*"); }

    // Fails on a repeated option or one that no handler took.
    ErrorOr<void> check_options() const
    {
        // Repeats are looked for before the "*" marker is honoured, so statements that took
        // everything are still checked for them. Keys are compared as text.
        std::set<std::string> seen;
        for (const Token& option : m_options) {
            if (!seen.insert(*option.key).second)
                return error("option '" + *option.key + "' is given twice");
        }
        if (m_taken.count("*"))
            return {};
        for (const Token& option : m_options) {
            if (!m_taken.count(*option.key))
                return error("'" + m_keyword + "' has no option '" + *option.key + "'");
        }
        return {};
    }

private:
    int m_line;
    std::string m_keyword;
    std::vector<Token> m_words;
    std::vector<Token> m_options;
    std::set<std::string> m_taken;
};

// A patch given by sector waits for the volume's bytes per sector.
struct PendingPatch {
    int line = 0;
    // When this is set, finish_volume uses it as it stands and ignores sector and at.
    std::optional<std::uint64_t> offset;
    std::uint64_t sector = 0;
    // Bytes counted from the start of the sector. It may reach beyond that sector: with 512-byte
    // sectors, sector=1 at=600 gives offset 1112, which lies in sector 2.
    std::uint64_t at = 0;
    Bytes bytes;
};

// Turns the text into a Description in one pass. Each handler adds to the last volume in
// m_description; patches are held back until that volume is complete, and sizes are judged after
// the last line, when no geometry can change any more. The first error ends the parse and the
// partly filled description is dropped with the parser. An object serves one run, because its
// counters and description are not reset.
class Parser {
public:
    explicit Parser(const ParseLimits& limits)
        : m_limits(limits)
    {
        // A caller can lower the image limit but not raise it above the builder's 64 MiB. The
        // later checks rely on this bound, including those that run before memory is allocated.
        m_limits.max_image_bytes = std::min(m_limits.max_image_bytes, max_image_bytes);
    }

    ErrorOr<Description> run(std::string_view text)
    {
        int line_number = 0;
        std::size_t at = 0;
        // The comparison includes the end of the text, so empty text is read as one empty line,
        // and text ending in a newline gets a last empty line, which parse_line accepts without
        // effect.
        while (at <= text.size()) {
            std::size_t end = text.find('\n', at);
            std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
            ++line_number;
            TRY(parse_line(line_number, line));
            if (end == std::string_view::npos)
                break;
            at = end + 1;
        }
        // Hands over the patches of the last volume. Those of earlier partitions were handed over
        // when the next 'partition' line arrived.
        TRY(finish_volume());
        // Build needs exactly one volume when there is no disk, so a description without
        // statements stands for a volume with default geometry. A disk without partitions keeps
        // its empty list.
        if (m_description.volumes.empty() && !m_description.disk)
            m_description.volumes.emplace_back();
        // Has to wait for the end of the text, because a 'volume' line may change the sector count
        // or sector size after other statements of that volume.
        TRY(check_sizes());
        // The explicit move is needed because a member, unlike a local variable, is not moved by a
        // plain return; without it all the contents would be copied.
        return std::move(m_description);
    }

private:
    ErrorOr<void> parse_line(int line_number, std::string_view line)
    {
        // split_line sees only the text of the line, so its errors get the line number here.
        auto tokens = description::split_line(line);
        if (tokens.is_error())
            return Error::from_message("line " + std::to_string(line_number) + ": " + tokens.error().message());
        std::vector<Token> list = tokens.release_value();
        if (list.empty())
            return {};
        // A key=value token or a quoted word cannot start a statement: "file" in quotes is refused
        // although the same word without quotes is a keyword.
        if (list.front().key || list.front().quoted)
            return Error::from_message("line " + std::to_string(line_number) + ": expected a statement keyword, found "
                + shown(list.front().key ? *list.front().key + "=" + list.front().value : list.front().value));
        // Copied before the erase, which destroys the token it comes from. Afterwards the list
        // holds only the statement's words and options.
        std::string keyword = list.front().value;
        list.erase(list.begin());
        Statement statement(line_number, keyword, std::move(list));

        if (keyword == "disk")
            TRY(parse_disk(statement));
        else if (keyword == "partition")
            TRY(parse_partition(statement));
        else if (keyword == "volume")
            TRY(parse_volume(statement));
        else if (keyword == "dir")
            TRY(parse_dir(statement));
        else if (keyword == "file")
            TRY(parse_file(statement, EntryState::Live));
        else if (keyword == "deleted")
            TRY(parse_file(statement, EntryState::Deleted));
        else if (keyword == "label")
            TRY(parse_label(statement));
        else if (keyword == "longname")
            TRY(parse_longname(statement));
        else if (keyword == "raw")
            TRY(parse_raw(statement));
        else if (keyword == "fill")
            TRY(parse_fill(statement));
        else if (keyword == "fat")
            TRY(parse_fat(statement));
        else if (keyword == "patch")
            TRY(parse_patch(statement));
        else
            return statement.error("expected a statement (volume, dir, file, deleted, label, longname, raw, fill, fat, patch, disk, "
                                   "partition), found "
                + shown(keyword));
        // Runs after the handler because only then is it known which options were taken. The
        // handler may already have added its entry to the builder, which does no harm: the error
        // ends the parse and the description is not returned.
        return statement.check_options();
    }

    // ------------------------------------------------------------------
    // Volumes and disks
    // ------------------------------------------------------------------

    // The volume that statements of a volume go to; makes the single volume
    // of a description without a disk.
    ErrorOr<DescribedVolume*> volume_for(const Statement& statement)
    {
        // With a disk, volumes come only from 'partition' lines; without one, the first statement
        // that needs a volume creates it. The returned pointer refers to an element of a vector
        // that a later 'partition' can reallocate, so handlers use it within their own statement
        // and do not store it.
        if (m_description.disk && m_description.volumes.empty())
            return statement.error("expected 'partition' before the statements of a volume");
        if (m_description.volumes.empty())
            m_description.volumes.emplace_back();
        return &m_description.volumes.back();
    }

    ErrorOr<void> parse_disk(Statement& statement)
    {
        // The disk must be known first because volume_for and parse_partition decide by it. Any
        // volume statement creates a volume, so a non-empty list shows that 'disk' comes too late.
        if (m_description.disk || !m_description.volumes.empty())
            return statement.error("expected 'disk' only once, before every other statement");
        TRY(statement.expect_words(0, ""));
        DiskGeometry disk;
        if (auto heads = TRY(statement.take_number("heads", 255)))
            disk.heads = static_cast<std::uint16_t>(*heads);
        // 63 is the highest sector number that the six bits of a CHS address can hold.
        if (auto sectors = TRY(statement.take_number("sectors-per-track", 63)))
            disk.sectors_per_track = static_cast<std::uint16_t>(*sectors);
        if (auto total = TRY(statement.take_number("total-sectors", m_limits.max_image_bytes / disk_sector_bytes)))
            disk.total_sectors = static_cast<std::uint32_t>(*total);
        m_description.disk = disk;
        return {};
    }

    ErrorOr<void> parse_partition(Statement& statement)
    {
        if (!m_description.disk)
            return statement.error("expected a 'disk' line before 'partition'");
        // A classic partition table has four entries, one for each volume of the disk.
        if (m_description.volumes.size() == 4)
            return statement.error("expected at most 4 partitions");
        TRY(statement.expect_words(0, ""));
        // Must come before the push_back below: finish_volume gives the waiting patches to the
        // last volume in the list, so afterwards they would land in the new partition. For the
        // first partition the list is empty and nothing happens.
        TRY(finish_volume());
        DescribedVolume volume;
        volume.first_line = statement.line();
        // Left unset when start= is missing; build() then places the partition directly behind the
        // one before it.
        if (auto start = TRY(statement.take_number("start", 0xFFFFFFFF)))
            volume.first_sector = static_cast<std::uint32_t>(*start);
        if (auto type = TRY(statement.take_number("type", 0xFF)))
            volume.type = static_cast<std::uint8_t>(*type);
        if (auto boot = statement.take("boot"))
            volume.boot = TRY(statement.in_option("boot", parse_yes_no(*boot))) ? BootFlag::Active : BootFlag::Inactive;
        if (auto sectors = TRY(statement.take_number("sectors", 0xFFFFFFFF)))
            volume.sector_count = static_cast<std::uint32_t>(*sectors);
        m_description.volumes.push_back(std::move(volume));
        // These two fields describe the current volume only, so the new partition may set the same
        // geometry keys again. The counts of content bytes and listed clusters are kept, because
        // their limits cover the whole description.
        m_volume_keys.clear();
        m_extended_off = false;
        return {};
    }

    ErrorOr<void> parse_volume(Statement& statement)
    {
        DescribedVolume* volume = TRY(volume_for(statement));
        Geometry& geometry = volume->builder.geometry();
        TRY(statement.expect_words(0, ""));
        if (statement.options().empty())
            return statement.error("expected geometry options (key=value) after 'volume'");
        // Every key goes to set_geometry, which reports unknown ones itself, so check_options need
        // not know the list.
        statement.take_all();
        for (const Token& option : statement.options()) {
            const std::string& key = *option.key;
            // The set spans all 'volume' lines of the volume. Geometry may be spread over several
            // lines, but a second total-sectors= is refused even when it stands on a later line.
            if (!m_volume_keys.insert(key).second)
                return statement.error("'" + key + "' is already set for this volume");
            TRY(set_geometry(statement, *volume, geometry, key, option.value));
        }
        // Checked after the loop so that the order of the options does not matter. A serial= after
        // extended=no would have created the record again, and one before it would have been lost;
        // both cases, also across two lines, end here as an error.
        for (const char* key : { "drive-number", "serial", "boot-label" }) {
            if (m_extended_off && m_volume_keys.count(key))
                return statement.error(std::string("'") + key + "' needs extended=yes");
        }
        return {};
    }

    // Checks only that a number fits its field and that words and text lengths are acceptable.
    // Whether the values work together is left to resolve_geometry: sectors-per-cluster=3 passes
    // here and fails there, because it is not a power of two.
    ErrorOr<void> set_geometry(
        const Statement& statement, DescribedVolume& volume, Geometry& geometry, const std::string& key, const std::string& value)
    {
        // The max passed in matches the width of the target field, so the casts below cannot cut
        // off any bits.
        auto number = [&](std::uint64_t max) { return statement.in_option(key, parse_number(value, max)); };
        // Gives the record to write into, creating it with its defaults if extended=no has removed
        // it. parse_volume later refuses that combination.
        auto extended = [&]() -> ExtendedBootRecord& {
            if (!geometry.extended)
                geometry.extended = ExtendedBootRecord {};
            return *geometry.extended;
        };
        if (key == "bytes-per-sector")
            geometry.bytes_per_sector = static_cast<std::uint16_t>(TRY(number(0xFFFF)));
        else if (key == "sectors-per-cluster")
            geometry.sectors_per_cluster = static_cast<std::uint8_t>(TRY(number(0xFF)));
        else if (key == "reserved-sectors")
            geometry.reserved_sectors = static_cast<std::uint16_t>(TRY(number(0xFFFF)));
        else if (key == "fats")
            geometry.fat_count = static_cast<std::uint8_t>(TRY(number(0xFF)));
        else if (key == "root-entries")
            geometry.root_entries = static_cast<std::uint16_t>(TRY(number(0xFFFF)));
        else if (key == "total-sectors")
            geometry.total_sectors = static_cast<std::uint32_t>(TRY(number(0xFFFFFFFF)));
        else if (key == "sectors-per-fat")
            geometry.sectors_per_fat = static_cast<std::uint16_t>(TRY(number(0xFFFF)));
        else if (key == "media")
            geometry.media = static_cast<std::uint8_t>(TRY(number(0xFF)));
        else if (key == "sectors-per-track") {
            geometry.sectors_per_track = static_cast<std::uint16_t>(TRY(number(0xFFFF)));
            // Records that the value came from the text. The number alone could not show this, as
            // an explicit 18 equals the default; without the flag build() would replace it with
            // the disk's value.
            volume.sectors_per_track_given = true;
        } else if (key == "heads") {
            geometry.heads = static_cast<std::uint16_t>(TRY(number(0xFFFF)));
            volume.heads_given = true;
        } else if (key == "hidden-sectors") {
            geometry.hidden_sectors = static_cast<std::uint32_t>(TRY(number(0xFFFFFFFF)));
            volume.hidden_sectors_given = true;
        } else if (key == "oem") {
            // resolve_geometry has the same limit, but checking here lets the message name the
            // line.
            if (value.size() > 8)
                return statement.error("expected an OEM name of up to 8 bytes, found " + shown(value));
            geometry.oem_name = value;
        } else if (key == "fat") {
            if (value == "auto")
                geometry.fat_width = FatWidth::Auto;
            else if (value == "12")
                geometry.fat_width = FatWidth::Fat12;
            else if (value == "16")
                geometry.fat_width = FatWidth::Fat16;
            else
                return statement.error("expected auto, 12 or 16 for 'fat', found " + shown(value));
        } else if (key == "total-field") {
            if (value == "auto")
                geometry.total_field = TotalSectorsField::Auto;
            else if (value == "large")
                geometry.total_field = TotalSectorsField::Large;
            else
                return statement.error("expected auto or large for 'total-field', found " + shown(value));
        } else if (key == "extended") {
            // With extended=yes an existing record is kept, so a serial= given earlier survives.
            // With extended=no the record goes, and the flag stays set for the check at the end of
            // parse_volume.
            m_extended_off = !TRY(statement.in_option(key, parse_yes_no(value)));
            if (m_extended_off)
                geometry.extended.reset();
            else
                extended();
        } else if (key == "drive-number")
            extended().drive_number = static_cast<std::uint8_t>(TRY(number(0xFF)));
        else if (key == "serial")
            extended().serial = static_cast<std::uint32_t>(TRY(number(0xFFFFFFFF)));
        else if (key == "boot-label") {
            if (value.size() > 11)
                return statement.error("expected a boot label of up to 11 bytes, found " + shown(value));
            extended().label = value;
        } else
            return statement.error("'volume' has no option '" + key + "'");
        return {};
    }

    // Resolves the patches that waited for the volume's sector size.
    ErrorOr<void> finish_volume()
    {
        if (m_description.volumes.empty())
            return {};
        ImageBuilder& builder = m_description.volumes.back().builder;
        // Read only now because bytes-per-sector may be set on a line after the patch. From here
        // on it is final: either the text has ended or the next statements belong to another
        // partition.
        std::uint64_t bytes_per_sector = builder.geometry().bytes_per_sector;
        for (PendingPatch& pending : m_pending_patches) {
            // For sector=3 at=10 and 512-byte sectors the offset is 3 * 512 + 10 = 1546. The
            // largest 32-bit sector times a 16-bit sector size stays far below 64 bits, so the
            // product cannot wrap.
            std::uint64_t offset = pending.offset ? *pending.offset : pending.sector * bytes_per_sector + pending.at;
            builder.patch({ .offset = offset, .bytes = std::move(pending.bytes), .origin = "line " + std::to_string(pending.line) });
        }
        // Without this the next volume would receive the moved-from patches of this one.
        m_pending_patches.clear();
        return {};
    }

    // Adds up the volumes' nominal sizes before anything is built. At the full limit of 64 MiB,
    // 131072 sectors of 512 bytes just pass and one more fails. The sum covers all partitions, so
    // several volumes that fit one by one can still be refused together; gaps between partitions
    // are not counted.
    ErrorOr<void> check_sizes() const
    {
        std::uint64_t sum = 0;
        for (const DescribedVolume& volume : m_description.volumes) {
            const Geometry& geometry = volume.builder.geometry();
            std::uint64_t bytes = std::uint64_t { geometry.total_sectors } * geometry.bytes_per_sector;
            sum += bytes;
            if (bytes > m_limits.max_image_bytes || sum > m_limits.max_image_bytes)
                return Error::from_message("line " + std::to_string(volume.first_line) + ": expected images of at most "
                    + std::to_string(m_limits.max_image_bytes) + " bytes, found a volume of " + std::to_string(bytes));
        }
        return {};
    }

    // ------------------------------------------------------------------
    // Entries
    // ------------------------------------------------------------------

    ErrorOr<Stamp> take_stamp(Statement& statement)
    {
        Stamp stamp;
        if (auto date = statement.take("date"))
            stamp.date = TRY(statement.in_option("date", parse_date(*date)));
        if (auto time = statement.take("time"))
            stamp.time = TRY(statement.in_option("time", parse_time(*time)));
        return stamp;
    }

    ErrorOr<std::optional<std::uint32_t>> take_slot(Statement& statement)
    {
        auto slot = TRY(statement.take_number("slot", 0xFFFFFFFF));
        if (!slot)
            return std::optional<std::uint32_t> {};
        return std::optional<std::uint32_t> { static_cast<std::uint32_t>(*slot) };
    }

    // Passes on how many clusters were listed before and adds this list only after it parsed. The
    // limit thus applies to all 'dir', 'file' and 'deleted' lines together, across partitions, and
    // not to each list alone.
    ErrorOr<std::vector<std::uint16_t>> take_clusters(Statement& statement)
    {
        auto list = statement.take("clusters");
        if (!list)
            return std::vector<std::uint16_t> {};
        auto clusters = TRY(statement.in_option("clusters", parse_cluster_list(*list, m_limits.max_listed_clusters, m_listed_clusters)));
        m_listed_clusters += clusters.size();
        return clusters;
    }

    // Charges bytes against two limits: one content may be as large as an image, all contents
    // together twice that. At 64 MiB, two full-size contents pass and any further byte fails. The
    // single limit is tested first, so the addition works on small numbers and cannot wrap. A
    // refused amount is not added.
    ErrorOr<void> spend_content(const Statement& statement, std::uint64_t bytes)
    {
        if (bytes > m_limits.max_image_bytes || m_content_bytes + bytes > 2 * m_limits.max_image_bytes)
            return statement.error("expected contents of at most " + std::to_string(m_limits.max_image_bytes) + " bytes ("
                + std::to_string(2 * m_limits.max_image_bytes) + " in all), found " + std::to_string(bytes));
        m_content_bytes += bytes;
        return {};
    }

    ErrorOr<Bytes> take_content(Statement& statement)
    {
        // All four options are taken before any is judged, so a bad combination gets the message
        // about contents and not one about an unknown option.
        auto text = statement.take("text");
        auto hex = statement.take("hex");
        auto repeat = statement.take("repeat");
        auto length = TRY(statement.take_number("length", m_limits.max_image_bytes));
        // repeat= and length= count as one source because they belong together. text= with length=
        // makes two and fails. What counts is presence, so text="" is a valid, empty content.
        int sources = (text ? 1 : 0) + (hex ? 1 : 0) + (repeat || length ? 1 : 0);
        if (sources > 1)
            return statement.error("expected one content: text=, hex=, length= or repeat= with length=");
        if (repeat && !length)
            return statement.error("expected length= with repeat=");
        // The loop below takes an index modulo the string's size, which would divide by zero for
        // an empty string.
        if (repeat && repeat->empty())
            return statement.error("expected a non-empty string for 'repeat'");
        Bytes content;
        if (text)
            content.assign(text->begin(), text->end());
        else if (hex)
            content = TRY(statement.in_option("hex", parse_hex_bytes(*hex)));
        else if (length) {
            // Charged before the resize, so a huge length= is refused before memory is allocated
            // for it.
            TRY(spend_content(statement, *length));
            // The new bytes are zero, so length= without repeat= gives a content of zeros.
            content.resize(static_cast<std::size_t>(*length));
            if (repeat) {
                // Repeats the string and cuts the last copy short: repeat=abc with length=7 gives
                // abcabca.
                for (std::size_t i = 0; i < content.size(); ++i)
                    content[i] = static_cast<std::uint8_t>((*repeat)[i % repeat->size()]);
            }
            // Returns here because the length is already charged; going on to the common end would
            // charge it twice.
            return content;
        }
        // Text and hex contents are charged after they are made, since their size is bounded by
        // the line they stand on. A statement without content charges 0.
        TRY(spend_content(statement, content.size()));
        return content;
    }

    // Only the form of the options is checked. Whether path, clusters and slot suit the volume
    // cannot be judged yet, because a later line may still change its geometry. The origin is
    // handed along with the declaration so that it stays tied to its line.
    ErrorOr<void> parse_dir(Statement& statement)
    {
        DescribedVolume* volume = TRY(volume_for(statement));
        TRY(statement.expect_words(1, "a path"));
        DirectoryDeclaration declared;
        declared.path = statement.word(0);
        declared.origin = statement.origin();
        declared.clusters = TRY(take_clusters(statement));
        if (auto count = TRY(statement.take_number("min-clusters", 0xFFFF)))
            declared.min_clusters = static_cast<std::uint32_t>(*count);
        if (auto attributes = statement.take("attr"))
            declared.attributes = TRY(statement.in_option("attr", parse_attributes(*attributes)));
        declared.stamp = TRY(take_stamp(statement));
        declared.slot = TRY(take_slot(statement));
        volume->builder.add_directory(std::move(declared));
        return {};
    }

    // Serves both 'file' and 'deleted', which share every option but fat=. The options start= and
    // size= are stored beside the content and clusters without being compared with them.
    ErrorOr<void> parse_file(Statement& statement, EntryState state)
    {
        DescribedVolume* volume = TRY(volume_for(statement));
        TRY(statement.expect_words(1, "a path"));
        FileDeclaration declared;
        declared.path = statement.word(0);
        declared.origin = statement.origin();
        declared.content = TRY(take_content(statement));
        declared.clusters = TRY(take_clusters(statement));
        if (auto attributes = statement.take("attr"))
            declared.attributes = TRY(statement.in_option("attr", parse_attributes(*attributes)));
        declared.stamp = TRY(take_stamp(statement));
        declared.slot = TRY(take_slot(statement));
        if (auto start = TRY(statement.take_number("start", 0xFFFF)))
            declared.start_cluster = static_cast<std::uint16_t>(*start);
        if (auto size = TRY(statement.take_number("size", 0xFFFFFFFF)))
            declared.size = static_cast<std::uint32_t>(*size);
        // Returns before fat= is taken, so on a 'file' line that option is left over and
        // check_options reports it as unknown.
        if (state == EntryState::Live) {
            volume->builder.add_file(std::move(declared));
            return {};
        }
        DeletedClusters fat = DeletedClusters::Free;
        if (auto value = statement.take("fat")) {
            // Only "chained" changes the preset; "free" spells out the default, and any other word
            // is an error.
            if (*value == "chained")
                fat = DeletedClusters::Chained;
            else if (*value != "free")
                return statement.error("expected free or chained for 'fat', found " + shown(*value));
        }
        volume->builder.add_deleted(std::move(declared), fat);
        return {};
    }

    ErrorOr<void> parse_label(Statement& statement)
    {
        DescribedVolume* volume = TRY(volume_for(statement));
        TRY(statement.expect_words(1, "the label's text"));
        LabelDeclaration declared;
        declared.text = statement.word(0);
        declared.origin = statement.origin();
        if (auto directory = statement.take("dir"))
            declared.directory = *directory;
        if (auto deleted = statement.take("deleted"))
            declared.state = TRY(statement.in_option("deleted", parse_yes_no(*deleted))) ? EntryState::Deleted : EntryState::Live;
        if (auto attributes = statement.take("attr"))
            declared.attributes = TRY(statement.in_option("attr", parse_attributes(*attributes)));
        declared.stamp = TRY(take_stamp(statement));
        declared.slot = TRY(take_slot(statement));
        volume->builder.add_label(std::move(declared));
        return {};
    }

    // Builds one 32-byte long-name entry and adds it the same way as parse_raw does. One statement
    // makes one entry, so a name in several parts takes several lines, each with its own sequence
    // number.
    ErrorOr<void> parse_longname(Statement& statement)
    {
        DescribedVolume* volume = TRY(volume_for(statement));
        TRY(statement.expect_words(1, "a directory"));
        auto sequence = TRY(statement.take_number("sequence", 0xFF));
        auto text = statement.take("text");
        auto checksum = TRY(statement.take_number("checksum", 0xFF));
        auto checksum_of = statement.take("checksum-of");
        if (!sequence || !text)
            return statement.error("expected sequence= and text= for 'longname'");
        // Equal presence means both or neither was given, and both are refused.
        if (checksum.has_value() == checksum_of.has_value())
            return statement.error("expected one of checksum= and checksum-of= for 'longname'");
        std::uint8_t sum = 0;
        // checksum= is stored as given, even if it matches no name. checksum-of= encodes the short
        // name first and computes the sum from the encoded form, so an invalid name is reported
        // for that option.
        if (checksum)
            sum = static_cast<std::uint8_t>(*checksum);
        else
            sum = short_name_checksum(TRY(statement.in_option("checksum-of", encode_short_name(*checksum_of))));
        RawEntryDeclaration declared;
        declared.directory = statement.word(0);
        declared.origin = statement.origin();
        declared.bytes = TRY(statement.in_option("text", long_name_entry(static_cast<std::uint8_t>(*sequence), *text, sum)));
        declared.slot = TRY(take_slot(statement));
        volume->builder.add_raw_entry(std::move(declared));
        return {};
    }

    ErrorOr<void> parse_raw(Statement& statement)
    {
        DescribedVolume* volume = TRY(volume_for(statement));
        TRY(statement.expect_words(1, "a directory"));
        auto hex = statement.take("hex");
        if (!hex)
            return statement.error("expected hex= with the entry's 32 bytes");
        Bytes bytes = TRY(statement.in_option("hex", parse_hex_bytes(*hex)));
        // The copy below writes through declared.bytes without growing it, so the length must be
        // exact: more bytes would run past its end, fewer would leave part of the entry unset.
        if (bytes.size() != dir_entry_size)
            return statement.error("expected 32 bytes for 'hex', found " + std::to_string(bytes.size()));
        RawEntryDeclaration declared;
        declared.directory = statement.word(0);
        declared.origin = statement.origin();
        std::copy(bytes.begin(), bytes.end(), declared.bytes.begin());
        declared.slot = TRY(take_slot(statement));
        volume->builder.add_raw_entry(std::move(declared));
        return {};
    }

    ErrorOr<void> parse_fill(Statement& statement)
    {
        DescribedVolume* volume = TRY(volume_for(statement));
        TRY(statement.expect_words(1, "a directory"));
        FillDeclaration declared;
        declared.directory = statement.word(0);
        declared.origin = statement.origin();
        // Without with=, or with with=deleted, the declaration keeps its preset; only "files"
        // changes it.
        if (auto with = statement.take("with")) {
            if (*with == "files")
                declared.with = FillWith::EmptyFiles;
            else if (*with != "deleted")
                return statement.error("expected deleted or files for 'with', found " + shown(*with));
        }
        volume->builder.fill_directory(std::move(declared));
        return {};
    }

    ErrorOr<void> parse_fat(Statement& statement)
    {
        DescribedVolume* volume = TRY(volume_for(statement));
        TRY(statement.expect_words(0, ""));
        std::optional<unsigned> copy;
        // Taken before the loop so that it applies to every pair on the line, wherever it stands:
        // 5=6 copy=1 6=7 sets both entries in copy 1. When it is missing, the empty optional is
        // passed on to the builder.
        if (auto value = TRY(statement.take_number("copy", 0xFF)))
            copy = static_cast<unsigned>(*value);
        // The keys here are cluster numbers, so there is no fixed list of names to take; the loop
        // checks each key instead.
        statement.take_all();
        std::size_t pairs = 0;
        for (const Token& option : statement.options()) {
            if (*option.key == "copy")
                continue;
            auto cluster = parse_number(*option.key, 0xFFFFFFFF);
            // Replaces the number parser's own message, because a key that is no number is more
            // likely a mistyped option, such as copies=1, than a bad cluster.
            if (cluster.is_error())
                return statement.error("expected CLUSTER=VALUE, found " + shown(*option.key + "=" + option.value));
            std::uint64_t value = TRY(statement.in_option(*option.key, parse_number(option.value, 0xFFFF)));
            volume->builder.set_fat({ .cluster = static_cast<std::uint32_t>(cluster.value()),
                .value = static_cast<std::uint16_t>(value),
                .copy = copy,
                .origin = statement.origin() });
            ++pairs;
        }
        // A line holding only copy= would change nothing, so it is refused as well.
        if (pairs == 0)
            return statement.error("expected CLUSTER=VALUE after 'fat'");
        return {};
    }

    ErrorOr<void> parse_patch(Statement& statement)
    {
        // Patches wait in m_pending_patches for the volume that volume_for makes current.
        DescribedVolume* volume = TRY(volume_for(statement));
        (void)volume;
        TRY(statement.expect_words(0, ""));
        PendingPatch pending;
        pending.line = statement.line();
        auto offset = TRY(statement.take_number("offset", m_limits.max_image_bytes));
        auto sector = TRY(statement.take_number("sector", 0xFFFFFFFF));
        auto at = TRY(statement.take_number("at", m_limits.max_image_bytes));
        // Exactly one of the two must be given. As in parse_longname, equal presence covers both
        // wrong cases.
        if (offset.has_value() == sector.has_value())
            return statement.error("expected one of offset= and sector= for 'patch'");
        if (offset && at)
            return statement.error("expected at= only with sector=");
        pending.offset = offset;
        // The zeros only fill the fields. With offset= they are not read, and with sector= a
        // missing at= means the start of the sector.
        pending.sector = sector.value_or(0);
        pending.at = at.value_or(0);
        auto hex = statement.take("hex");
        auto text = statement.take("text");
        if (hex.has_value() == text.has_value())
            return statement.error("expected one of hex= and text= for 'patch'");
        if (hex)
            pending.bytes = TRY(statement.in_option("hex", parse_hex_bytes(*hex)));
        else
            pending.bytes.assign(text->begin(), text->end());
        // Patches are kept in the order of their lines, and finish_volume hands them to the
        // builder in that order.
        m_pending_patches.push_back(std::move(pending));
        return {};
    }

    ParseLimits m_limits;
    Description m_description;
    // Geometry keys set so far for the current volume, over all its 'volume' lines.
    std::set<std::string> m_volume_keys;
    bool m_extended_off = false; // extended=no was given for the current volume
    // Belongs to the last volume in m_description and must be emptied by finish_volume before
    // another volume is added.
    std::vector<PendingPatch> m_pending_patches;
    // Contents charged so far by spend_content, over all volumes.
    std::uint64_t m_content_bytes = 0;
    std::size_t m_listed_clusters = 0;
};

} // namespace

// Without a disk the result is the bare volume; with one, each partition's volume is built in turn
// and the results are wrapped together. The description itself is not changed, so it can be built
// again with the same outcome.
ErrorOr<Bytes> Description::build() const
{
    if (!disk) {
        if (volumes.size() != 1)
            return Error::from_message("a description without a disk holds exactly one volume");
        return volumes.front().builder.build();
    }
    std::vector<Partition> partitions;
    // Leaves sectors 0 to 62, a classic first track, in front of the first partition unless it has
    // a start= of its own. The 64-bit type lets the running sum pass 32 bits, where the check
    // below catches it.
    std::uint64_t next_sector = 63;
    for (const DescribedVolume& described : volumes) {
        // A copy, because the geometry is adjusted to the disk below and the stored builder must
        // stay as described.
        ImageBuilder builder = described.builder;
        Geometry& geometry = builder.geometry();
        std::uint64_t first = described.first_sector ? *described.first_sector : next_sector;
        // An explicit start was already limited to 32 bits, so only a position derived from the
        // previous partition can fail here. The casts of first further down rely on this check.
        if (first > 0xFFFFFFFF)
            return Error::from_message("line " + std::to_string(described.first_line) + ": the partition starts past sector 0xFFFFFFFF");
        // The hidden sectors in a boot sector count what lies before the volume on its disk, which
        // is the partition's start. This and the two settings below must precede builder.build(),
        // because the boot sector records them.
        if (!described.hidden_sectors_given)
            geometry.hidden_sectors = static_cast<std::uint32_t>(first);
        if (!described.heads_given)
            geometry.heads = disk->heads;
        if (!described.sectors_per_track_given)
            geometry.sectors_per_track = disk->sectors_per_track;
        auto volume = builder.build();
        if (volume.is_error())
            return Error::from_message("partition at line " + std::to_string(described.first_line) + ": " + volume.error().message());
        // The built volume is only bytes, so the geometry is resolved once more to learn the FAT
        // width, which the suggested partition type depends on. It uses the adjusted geometry that
        // the volume was built from.
        VolumeGeometry resolved = TRY(resolve_geometry(geometry));
        Partition partition;
        partition.volume = volume.release_value();
        partition.type = described.type.value_or(suggested_partition_type(resolved.fat_bits, geometry.total_sectors));
        partition.boot = described.boot;
        partition.first_sector = static_cast<std::uint32_t>(first);
        partition.sector_count = described.sector_count;
        // A sector_count of 0 means none was given, so sectors=0 acts like leaving it out. The
        // size then follows from the built volume, counted in the disk's sectors and not in the
        // volume's own, which may be larger.
        std::uint64_t count = described.sector_count ? described.sector_count : partition.volume.size() / disk_sector_bytes;
        // The next partition without start= follows this one, wherever it was put: a start of 63
        // and 2880 sectors give 2943.
        next_sector = first + count;
        partitions.push_back(std::move(partition));
    }
    return wrap_in_partition_table(*disk, partitions);
}

ErrorOr<Description> parse_description(std::string_view text, const ParseLimits& limits)
{
    // A new parser for each call, so the limits on contents and listed clusters apply to each text
    // separately.
    Parser parser(limits);
    return parser.run(text);
}

} // namespace kv::mkimage
