// Qualifying DOS names and matching them; see dos_names.h for the rules.
#include "dos_names.h"

#include "drive_table.h"
#include "host_names.h"

#include "platform/kernel/desktop.h"

#include <cassert>
#include <vector>

namespace kv::dos {

namespace {

// Splits on backslashes, keeping empty pieces ("\A\" is "", "A", "").
std::vector<std::string_view> split_components(std::string_view text)
{
    // The pieces are views into the text, which must outlive them. Even an empty text yields one
    // empty piece, so callers test for empty first.
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = text.find('\\', start);
        // On the last piece slash is npos and the count becomes huge; substr cuts it at the end of
        // the text.
        pieces.push_back(text.substr(start, slash - start));
        if (slash == std::string_view::npos)
            return pieces;
        start = slash + 1;
    }
}

// One component, upper-cased and cut to 8.3; the error code tells whether the
// component names a directory on the way (3) or the last thing (2).
ErrorOr<std::string> normal_component(std::string_view component, bool is_last, const CodePages& pages)
{
    int code = is_last ? Error::FileNotFound : Error::PathNotFound;
    auto refuse = [&](std::string_view why) {
        return Error::from_dos(code, "invalid name \"" + std::string(component) + "\": " + std::string(why));
    };
    std::size_t dot = component.find('.');
    std::string_view base = component.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view() : component.substr(dot + 1);
    // Refuses ".TXT". The entries "." and ".." never get here, because qualify_name handles them
    // itself.
    if (base.empty())
        return refuse("no name before the dot");
    if (extension.find('.') != std::string_view::npos)
        return refuse("more than one dot");
    // Checks the whole component before it is cut, so a bad character past the eighth place still
    // refuses the name.
    for (std::string_view part : { base, extension }) {
        for (char c : part) {
            if (is_short_name_char(static_cast<BYTE>(c)))
                continue;
            if (is_wildcard(c) && is_last)
                continue;
            return refuse(is_wildcard(c) ? "wildcard in a directory" : "character DOS refuses in names");
        }
    }
    // DOS drops what does not fit rather than refusing the name.
    std::string result = pages.oem_upper(base.substr(0, 8));
    // "longfilename.text" becomes "LONGFILE.TEX", and "NAME." loses its dot.
    if (!extension.empty())
        result += "." + pages.oem_upper(extension.substr(0, 3));
    return result;
}

} // namespace

std::string QualifiedName::full() const
{
    std::string text(1, drive_letter(drive));
    return text + ":" + path;
}

std::string QualifiedName::directory() const
{
    // The path always starts with a backslash, so the search succeeds. For "\A" it is found at 0
    // and the root is returned, since cutting there would leave an empty string.
    std::size_t slash = path.rfind('\\');
    return slash == 0 ? std::string("\\") : path.substr(0, slash);
}

std::string QualifiedName::name() const
{
    // Empty for the root, which find_first relies on to refuse it.
    return path.substr(path.rfind('\\') + 1);
}

// Works in three steps: pick the drive, start from its current directory or from the root, then
// apply the pieces of the name one by one to a component stack. Nothing is looked up on the drive,
// so a result need not exist.
ErrorOr<QualifiedName> qualify_name(std::string_view oem_name, const NameContext& context)
{
    assert(context.current_directory && context.code_pages);
    if (oem_name.empty())
        return Error::from_dos(Error::FileNotFound, "empty file name");
    // The pieces below are views into this copy, so it must not change after the slashes are
    // converted.
    std::string text(oem_name);
    for (char& c : text) {
        if (c == '/')
            c = '\\';
    }

    QualifiedName result;
    result.drive = context.current_drive;
    std::string_view rest = text;
    // A letter without a backslash is relative to that drive's own current directory: "D:X" with
    // "A\B" current on D gives "\A\B\X".
    if (rest.size() >= 2 && rest[1] == ':') {
        char letter = rest[0];
        if (letter >= 'a' && letter <= 'z')
            letter = static_cast<char>(letter - 'a' + 'A');
        if (letter < 'A' || letter > 'Z')
            return Error::from_dos(Error::PathNotFound, "invalid drive in \"" + text + "\"");
        result.drive = letter - 'A';
        rest.remove_prefix(2);
    }
    assert(result.drive >= 0 && result.drive < drive_count);

    std::vector<std::string> components;
    bool absolute = !rest.empty() && rest.front() == '\\';
    if (absolute) {
        rest.remove_prefix(1);
    } else {
        // The current directory was qualified when it was set.
        const std::string& current = (*context.current_directory)[static_cast<std::size_t>(result.drive)];
        // Empty stands for the root; splitting it would push one empty component. For the same
        // reason the stored directory must have no leading or trailing backslash.
        if (!current.empty()) {
            for (std::string_view piece : split_components(current))
                components.emplace_back(piece);
        }
    }

    std::vector<std::string_view> pieces = rest.empty() ? std::vector<std::string_view>() : split_components(rest);
    // One trailing backslash names the directory itself.
    if (!pieces.empty() && pieces.back().empty())
        pieces.pop_back();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::string_view piece = pieces[i];
        // Judged after the trailing backslash is gone, so in "A\B\" B is the last piece and an
        // invalid B gives error 2 rather than 3.
        bool is_last = i + 1 == pieces.size();
        if (piece.empty())
            return Error::from_dos(Error::PathNotFound, "empty component in \"" + text + "\"");
        if (piece == ".")
            continue;
        if (piece == "..") {
            // At the root ".." has no effect. With "A\B" current, "..\C" gives "\A\C".
            if (!components.empty())
                components.pop_back();
            continue;
        }
        components.push_back(TRY(normal_component(piece, is_last, *context.code_pages)));
    }

    result.path = "\\";
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0)
            result.path += '\\';
        result.path += components[i];
    }
    // The 2 counts the drive letter and colon, which path leaves out.
    if (result.path.size() + 2 > max_path_chars)
        return Error::from_dos(Error::PathNotFound, "path too long: \"" + text + "\"");
    if (!components.empty()) {
        const std::string& last = components.back();
        // Looking at the last component is enough, as normal_component refuses wildcards in any
        // earlier piece.
        result.has_wildcards = last.find_first_of("*?") != std::string::npos;
    }
    return result;
}

ErrorOr<QualifiedName> qualify_name(std::string_view oem_name)
{
    // The context only points at the directories and code pages, so this local is kept until the
    // call below returns.
    DosCaller caller = DosCaller::current();
    NameContext context;
    context.current_drive = caller.current_drive();
    context.current_directory = &caller.current_directory();
    context.code_pages = &Desktop::current().code_pages();
    return qualify_name(oem_name, context);
}

// Pads name and extension with blanks to 8 and 3 places: "A.B" has A in place 0 and B in place 8.
// Case is left alone, so both sides of a match must already be upper-cased.
NameFields name_fields(std::string_view name)
{
    NameFields fields;
    fields.fill(' ');
    // Splitting at the first dot would leave these two without a base name, so their dots go
    // straight into the name field.
    if (name == "." || name == "..") {
        for (std::size_t i = 0; i < name.size(); ++i)
            fields[i] = '.';
        return fields;
    }
    std::size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    auto fill = [&](std::string_view part, std::size_t first, std::size_t width) {
        for (std::size_t i = 0; i < part.size() && i < width; ++i) {
            if (part[i] == '*') {
                for (std::size_t j = i; j < width; ++j)
                    fields[first + j] = '?';
                return;
            }
            fields[first + i] = part[i];
        }
    };
    fill(base, 0, 8);
    fill(extension, 8, 3);
    return fields;
}

bool fields_match(const NameFields& pattern, const NameFields& name)
{
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A question mark also matches a padding blank, so "A?.TXT" finds "A.TXT". It is special
        // only in the pattern, so the arguments cannot be swapped.
        if (pattern[i] != '?' && pattern[i] != name[i])
            return false;
    }
    return true;
}

bool wildcard_match(std::string_view pattern, std::string_view name)
{
    return fields_match(name_fields(pattern), name_fields(name));
}

} // namespace kv::dos
