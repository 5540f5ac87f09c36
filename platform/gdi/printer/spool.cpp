// The spool folder and the names of its files; see spool.h.
#include "spool.h"

#include "platform/kernel/desktop.h"
#include "platform/kernel/file_access.h"

#include <cassert>

namespace kv {

namespace {

// Bounds the search in write_spool_file. At four digits a name still keeps 8 - 4 = 4 letters of
// the job, so "Monthly report" ends at MONT9999.PDF.
constexpr unsigned most_numbers = 9999;

bool is_device_name(std::string_view base)
{
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '1' && base[3] <= '9';
}

std::string joined(std::string_view directory, std::string_view name)
{
    std::string path(directory);
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    path += name;
    return path;
}

} // namespace

std::string spool_directory()
{
    return joined(Desktop::current().files().windows_directory(), "SPOOL");
}

std::string spool_file_name(std::string_view job_name, unsigned number, std::string_view extension)
{
    assert(number >= 1 && number <= 9999999 && "a spool number leaves at least one letter of the name");
    assert(extension.size() <= 3 && "a DOS extension has at most three characters");
    std::string digits = std::to_string(number);
    std::string letters;
    for (char c : job_name) {
        if (c >= 'a' && c <= 'z')
            letters.push_back(static_cast<char>(c - 'a' + 'A'));
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            letters.push_back(c);
    }
    if (letters.empty())
        letters = "JOB";
    // The number is kept whole and the letters give way: MONTHLYREPORT with number 12 is cut to 8
    // - 2 = 6 letters, giving MONTHL12.
    letters.resize(std::min(letters.size(), 8 - digits.size()));
    std::string name = letters + digits;
    name += '.';
    name += extension;
    return name;
}

ErrorOr<std::string> write_spool_file(std::string_view job_name, std::string_view extension, std::string_view bytes)
{
    FileAccess& files = Desktop::current().files();
    const std::string directory = spool_directory();
    bool made_directory = false;
    for (unsigned number = 1; number <= most_numbers; ++number) {
        std::string name = spool_file_name(job_name, number, extension);
        // DOS takes LPT1.PDF for the device LPT1 whatever the extension, so the part before the
        // dot is what counts.
        if (is_device_name(std::string_view(name).substr(0, name.find('.'))))
            continue;
        std::string path = joined(directory, name);
        // Reading zero bytes just asks whether the name exists; success means it is taken.
        ErrorOr<std::string> existing = files.read_file_prefix(path, 0);
        if (!existing.is_error())
            continue;
        int code = existing.error().dos_code();
        if (code == Error::PathNotFound && !made_directory) {
            // The first document since the folder went: make it, and look at
            // this name again.
            TRY(files.make_directory(directory));
            made_directory = true;
            // Cancels the loop's increment, so number 1 goes to 0 and back to 1. made_directory
            // allows this once: a second PathNotFound is returned as an error instead of looping
            // for ever.
            --number;
            continue;
        }
        // A name that is there but cannot be read (a directory, a file
        // someone holds) is as taken as any other.
        if (code == Error::AccessDenied || code == Error::SharingViolation)
            continue;
        if (code != Error::FileNotFound)
            return existing.release_error();
        TRY(files.replace_whole_file(path, bytes));
        return path;
    }
    return Error::from_dos(Error::AccessDenied, "no free name for job \"" + std::string(job_name) + "\" in " + directory);
}

} // namespace kv
