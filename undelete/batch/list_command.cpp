// kvundel --list; see list_command.h.
#include "undelete/batch/list_command.h"

#include "library/disk/find_files.h"
#include "platform/kernel/memory.h"
#include "undelete/batch/listed_directory.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

namespace kv::undelete {

namespace {

using disk::FoundFile;
using disk::FoundFileList;

const char* status_word(BYTE status)
{
    switch (status) {
    case disk::status_likely:
        return "likely";
    case disk::status_unlikely:
        return "unlikely";
    case disk::status_impossible:
        return "impossible";
    default:
        break;
    }
    // Deleted entries are always judged on a drive read sector by sector.
    return "unjudged";
}

// Whether one field of a pattern (at most width characters) matches every
// field: after its first '*' nothing counts, before it only '?'.
bool field_matches_all(std::string_view field, std::size_t width)
{
    // Without a star, find gives npos and the substr below takes the whole field, so one path
    // serves both cases.
    std::size_t star = field.find('*');
    std::string_view before = field.substr(0, star);
    if (before.find_first_not_of('?') != std::string_view::npos)
        return false;
    return star != std::string_view::npos || before.size() >= width;
}

// A FINDFILES list, locked for reading and freed at the end of the scope.
class FoundList {
public:
    // Takes ownership of the handle. A zero handle and a failed lock both leave m_list null, which
    // valid() reports; count() and record() dereference the list and need valid() to hold first.
    explicit FoundList(HGLOBAL handle)
        : m_handle(handle)
        , m_list(handle != 0 ? static_cast<const FoundFileList*>(GlobalLock(handle)) : nullptr)
    {
    }
    ~FoundList()
    {
        // Unlocking comes before freeing, and each is guarded on its own so that a handle whose
        // lock failed is still freed.
        if (m_list != nullptr)
            GlobalUnlock(m_handle);
        if (m_handle != 0)
            GlobalFree(m_handle);
    }
    // A copy would unlock and free the same handle a second time.
    FoundList(const FoundList&) = delete;
    FoundList& operator=(const FoundList&) = delete;

    [[nodiscard]] bool valid() const { return m_list != nullptr; }
    [[nodiscard]] WORD count() const { return m_list->count; }
    [[nodiscard]] FoundFile record(WORD index) const
    {
        // The byte copy makes no demand on the record's alignment, and the result stays usable
        // after the list is freed. The index is not checked; callers keep it below count().
        FoundFile record;
        std::memcpy(&record, disk::found_file_records(m_list) + index, sizeof record);
        return record;
    }

private:
    HGLOBAL m_handle;
    const FoundFileList* m_list;
};

// What the walk keeps of a subdirectory record, copied out so that the list it came from can be
// freed before the descent.
struct Child {
    std::string name; // OEM
    WORD start_cluster = 0;
};

bool is_walkable_directory(const FoundFile& record)
{
    WORD attributes = record.attributes;
    // The dot test keeps out the '.' and '..' entries, which would lead the walk back into the
    // same directory or its parent. Deleted directories are left out too, so only live ones are
    // entered.
    return (attributes & disk::attribute_directory) != 0 && (attributes & disk::attribute_deleted) == 0 && record.name[0] != '.';
}

bool is_listed_file(const FoundFile& record)
{
    WORD attributes = record.attributes;
    return (attributes & disk::attribute_deleted) != 0 && (attributes & disk::attribute_directory) == 0;
}

class Walk {
public:
    Walk(const ListRequest& request, const OemText& text, std::ostream& out, std::ostream& err)
        : m_request(request)
        , m_text(text)
        , m_out(out)
        , m_err(err)
    {
    }

    // Lists one directory and then, when asked, walks its subdirectories.
    // directory is null for the search specification as given (its rebuilt form is
    // asked of the engine), else the directory the search specification names.
    void list(const std::string& oem_spec, std::optional<std::string> directory)
    {
        // Stays locked until this call returns, so a deep walk holds one list for each level it is
        // in.
        FoundList found(FINDFILES(oem_spec.c_str(), disk::find_deleted_and_directories));
        // Asked only after a successful listing: a specification the engine has just refused is
        // not parsed a second time, which could show another box.
        if (!directory && found.valid())
            directory = listed_directory(oem_spec);
        if (!found.valid() || !directory) {
            report("cannot list '" + m_text.to_utf8(oem_spec) + "'");
            // Ends this directory only. The caller's loop goes on with the next sibling, and the
            // failure is remembered for the exit status.
            return;
        }
        if (m_visited.empty() && directory->size() == 3)
            m_visited.insert(0); // the root, should a damaged entry point back to it
        for (WORD index = 0; index < found.count(); ++index) {
            FoundFile record = found.record(index);
            if (is_listed_file(record))
                m_out << list_line(*directory, record, m_text) << '\n';
        }
        if (!m_request.recursive)
            return;

        std::vector<Child> children;
        // The listing above was asked for directories as well, so with a pattern such as "*.*" it
        // already holds each subdirectory and a second search is saved.
        if (matches_every_name(m_pattern)) {
            collect_children(found, children);
        } else {
            // A pattern such as "*.TXT" hides a subdirectory named SUB, so the subdirectories are
            // searched for again under "*.*".
            FoundList subdirectories(FINDFILES((*directory + "*.*").c_str(), disk::find_subdirectories));
            if (!subdirectories.valid()) {
                report("cannot list the subdirectories of '" + m_text.to_utf8(*directory) + "'");
                return;
            }
            collect_children(subdirectories, children);
        }
        for (const Child& child : children) {
            std::string child_directory = *directory + child.name + "\\";
            // Only a cluster that holds a directory can have been walked;
            // drives listed through the DOS search give every entry 0.
            if (child.start_cluster >= 2 && !m_visited.insert(child.start_cluster).second) {
                // The insert in the condition both tests and marks: a cluster is recorded before
                // its directory is entered, so an entry deeper down that points to it is caught
                // here. Without this a damaged disk could keep the recursion going until the stack
                // ran out.
                report("'" + m_text.to_utf8(child_directory) + "' leads back to a directory already listed; passed over");
                continue;
            }
            // For "A:\DOCS\" with the child SUB and the pattern "*.TXT" this lists
            // "A:\DOCS\SUB\*.TXT". Passing the directory along spares the engine from parsing the
            // path again.
            list(child_directory + m_pattern, child_directory);
        }
    }

    // Must be called before list(), which tests the pattern and appends it to each child
    // directory.
    void set_pattern(std::string pattern) { m_pattern = std::move(pattern); }
    [[nodiscard]] bool failed() const { return m_failed; }

private:
    void report(const std::string& what)
    {
        m_err << "kvundel: " << what << "\n";
        m_err.flush();
        // Set by each report and never cleared, so one unlisted or passed over directory anywhere
        // makes the whole run return 1.
        m_failed = true;
    }

    static void collect_children(const FoundList& found, std::vector<Child>& children)
    {
        for (WORD index = 0; index < found.count(); ++index) {
            FoundFile record = found.record(index);
            if (is_walkable_directory(record))
                children.push_back({ listed_name(record), record.start_cluster });
        }
    }

    // The references are not owned; request, text and both streams must outlive the walk.
    const ListRequest& m_request;
    const OemText& m_text;
    std::ostream& m_out;
    std::ostream& m_err;
    std::string m_pattern;
    // Start clusters of the subdirectories entered so far, shared by all levels of the recursion.
    std::set<WORD> m_visited;
    bool m_failed = false;
};

} // namespace

std::string listed_name(const FoundFile& record)
{
    // strnlen stops at the field's size, so a name that fills its field needs no terminating zero.
    // The restore compares this same form with the listed half of --as, so a change here changes
    // what --as accepts.
    std::string name(record.name, strnlen(record.name, sizeof record.name));
    std::size_t extension_length = strnlen(record.extension, sizeof record.extension);
    if (extension_length > 0)
        name += "." + std::string(record.extension, extension_length);
    return name;
}

bool matches_every_name(std::string_view pattern)
{
    std::size_t dot = pattern.find('.');
    // "*" alone therefore returns false, and the walk makes its separate search for
    // subdirectories.
    if (dot == std::string_view::npos)
        return false; // no extension part: only names without an extension
    return field_matches_all(pattern.substr(0, dot), 8) && field_matches_all(pattern.substr(dot + 1), 3);
}

std::string list_line(std::string_view oem_directory, const FoundFile& record, const OemText& text)
{
    WORD attributes = record.attributes;
    // Fixed positions in the order r, a, s, h: a file with only the archive attribute gives
    // ".a..". The zero at the end lets the array be appended as a C string.
    char letters[5] = {
        (attributes & disk::attribute_read_only) ? 'r' : '.',
        (attributes & disk::attribute_archive) ? 'a' : '.',
        (attributes & disk::attribute_system) ? 's' : '.',
        (attributes & disk::attribute_hidden) ? 'h' : '.',
        '\0',
    };
    WORD year = record.year;
    DWORD size = record.size;
    WORD start = record.start_cluster;
    char stamp[32];
    // A stamp such as "1994-03-15 10:02:14" takes 19 characters and a zero; snprintf cuts off
    // whatever damaged field values would write past the buffer.
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u", unsigned { year }, unsigned { record.month }, unsigned { record.day },
        unsigned { record.hours }, unsigned { record.minutes }, unsigned { record.seconds });
    std::string line = text.to_utf8(oem_directory);
    line += '\t';
    line += text.to_utf8(listed_name(record));
    line += '\t';
    line += status_word(record.status);
    line += '\t';
    line += std::to_string(size);
    line += '\t';
    line += std::to_string(start);
    line += '\t';
    line += letters;
    line += '\t';
    line += stamp;
    return line;
}

int run_list(const ListRequest& request, const OemText& text, std::ostream& out, std::ostream& err)
{
    std::optional<std::string> spec = text.to_oem(request.spec);
    if (!spec) {
        err << "kvundel: '" << request.spec << "' holds characters the disk's code page lacks\n";
        // Nothing has been searched yet at this point; the specification is refused before the
        // engine sees it.
        return 1;
    }
    Walk walk(request, text, out, err);
    // The pattern comes from the specification as typed, not from the engine's rebuilt path, and
    // is reused unchanged in each subdirectory.
    walk.set_pattern(std::string(pattern_of(*spec)));
    // nullopt marks the top call, the one whose directory has to be asked of the engine.
    walk.list(*spec, std::nullopt);
    out.flush();
    return walk.failed() ? 1 : 0;
}

} // namespace kv::undelete
