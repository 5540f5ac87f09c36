// How fast a host-folder drive lists a directory of 20 000 entries, next to
// the host's own tools on the same directory.
//
// The directory is built once: names that fit 8.3 in upper and in lower case,
// long names that all share one alias stem (so every one of them needs the
// next free ~N), long names with several dots, names with characters of the
// OEM page, and a directory every hundredth entry. The drive reads the
// directory and stats every entry on each listing, as it must to show what
// the host changed; the peers are find -maxdepth 1 (names only, no stat) and
// std::filesystem::directory_iterator with a stat of each entry. The first
// listing of a freshly mounted drive also gives every name its DOS name; the
// mount_and_first_listing benchmark measures that.
#include "platform/dos/host_drive.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int entry_count = 20'000;

fs::path s_scratch_directory;
fs::path s_listed_directory;

std::string host_name(int index)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05d", index);
    switch (index % 5) {
    case 0:
        return std::string("A") + digits + ".TXT";
    case 1:
        return std::string("b") + digits + ".dat";
    case 2:
        return std::string("long file name ") + digits + ".text";
    case 3:
        return std::string("Report-") + digits + ".final.docx";
    default:
        return std::string("café_") + digits + ".txt";
    }
}

void build_listed_directory()
{
    s_listed_directory = s_scratch_directory / "listed";
    fs::create_directory(s_listed_directory);
    for (int index = 0; index < entry_count; ++index) {
        fs::path path = s_listed_directory / host_name(index);
        if (index % 100 == 0) {
            fs::create_directory(path);
            continue;
        }
        std::ofstream out(path, std::ios::binary);
        out << index;
    }
}

std::unique_ptr<kv::dos::Drive> mount_listed_directory()
{
    auto drive = kv::dos::mount_host_folder(s_listed_directory, {});
    if (drive.is_error())
        throw std::runtime_error(drive.error().message());
    return drive.release_value();
}

void HostDrive_list_directory(benchmark::State& state)
{
    std::unique_ptr<kv::dos::Drive> drive = mount_listed_directory();
    // The first listing gives the names; the loop measures listings after it.
    if (drive->list_directory("\\").is_error())
        throw std::runtime_error("listing failed");
    for (auto _ : state) {
        auto entries = drive->list_directory("\\");
        if (entries.is_error() || entries.value().size() != entry_count + 2)
            state.SkipWithError("listing failed");
        benchmark::DoNotOptimize(entries);
    }
    state.SetItemsProcessed(state.iterations() * entry_count);
    state.SetLabel("readdir + stat of each entry");
}
BENCHMARK(HostDrive_list_directory)->Unit(benchmark::kMillisecond);

void HostDrive_mount_and_first_listing(benchmark::State& state)
{
    for (auto _ : state) {
        std::unique_ptr<kv::dos::Drive> drive = mount_listed_directory();
        auto entries = drive->list_directory("\\");
        if (entries.is_error() || entries.value().size() != entry_count + 2)
            state.SkipWithError("listing failed");
        benchmark::DoNotOptimize(entries);
    }
    state.SetItemsProcessed(state.iterations() * entry_count);
    state.SetLabel("code page tables + every DOS name given");
}
BENCHMARK(HostDrive_mount_and_first_listing)->Unit(benchmark::kMillisecond);

void find_maxdepth_1(benchmark::State& state)
{
    const std::string command = "find '" + s_listed_directory.string() + "' -maxdepth 1";
    for (auto _ : state) {
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) {
            state.SkipWithError("popen failed");
            break;
        }
        long lines = 0;
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe))
            ++lines;
        ::pclose(pipe);
        // find names the directory itself too.
        if (lines != entry_count + 1)
            state.SkipWithError("find listed another count");
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations() * entry_count);
    state.SetLabel("names only, a process per listing");
}
BENCHMARK(find_maxdepth_1)->Unit(benchmark::kMillisecond);

void directory_iterator_with_status(benchmark::State& state)
{
    for (auto _ : state) {
        long entries = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(s_listed_directory)) {
            // One stat, as the drive makes per entry; the type comes with readdir.
            benchmark::DoNotOptimize(entry.last_write_time());
            ++entries;
        }
        if (entries != entry_count)
            state.SkipWithError("directory_iterator listed another count");
    }
    state.SetItemsProcessed(state.iterations() * entry_count);
    state.SetLabel("readdir + stat of each entry");
}
BENCHMARK(directory_iterator_with_status)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    std::string pattern = (fs::temp_directory_path() / "kvbench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder");
    s_scratch_directory = pattern;
    build_listed_directory();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::error_code ignored;
    fs::remove_all(s_scratch_directory, ignored);
    return 0;
}
