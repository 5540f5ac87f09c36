// How fast the profiles look up and write a key in a 2000-line profile, next
// to minIni's ini_gets and ini_puts on the same file.
//
// Each call of either library reads the file afresh, so the file benchmarks
// compare like with like. The writes differ in one way: ours replaces the file
// atomically and flushes it to the disk first (fsync), minIni rewrites it
// without a flush; the label says so. The profile_text benchmarks show the
// cost of the INI rules alone, on the text in memory.
#include "platform/kernel/desktop.h"
#include "platform/kernel/profile.h"

#include <benchmark/benchmark.h>

#if KV_HAVE_MININI
#include <minIni.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

// 100 sections of a header, 18 keys and a blank line: 2000 lines.
std::string two_thousand_line_profile()
{
    std::string text;
    for (int section = 0; section < 100; ++section) {
        text += "[Section" + std::to_string(section) + "]\n";
        for (int key = 0; key < 18; ++key)
            text += "Key" + std::to_string(key) + "=value " + std::to_string(key) + " of section " + std::to_string(section) + "\n";
        text += "\n";
    }
    return text;
}

// The key looked up is the last of the last section, so a lookup walks the
// whole file; the key written sits in the middle.
constexpr const char* lookup_section = "Section99";
constexpr const char* lookup_key = "Key17";
constexpr const char* write_section = "Section50";
constexpr const char* write_key = "Key9";

fs::path s_scratch_directory;

fs::path fresh_profile(const char* name)
{
    fs::path path = s_scratch_directory / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << two_thousand_line_profile();
    return path;
}

kv::DesktopConfig scratch_desktop()
{
    kv::DesktopConfig config;
    config.windows_directory = s_scratch_directory;
    return config;
}

void GetPrivateProfileString_lookup(benchmark::State& state)
{
    fresh_profile("KV.INI");
    kv::Desktop desktop(scratch_desktop());
    char buffer[128];
    for (auto _ : state) {
        int copied = kv::GetPrivateProfileString(lookup_section, lookup_key, "", buffer, sizeof buffer, "KV.INI");
        benchmark::DoNotOptimize(copied);
    }
}
BENCHMARK(GetPrivateProfileString_lookup);

void WritePrivateProfileString_write(benchmark::State& state)
{
    fresh_profile("KV.INI");
    kv::Desktop desktop(scratch_desktop());
    bool flip = false;
    for (auto _ : state) {
        // Two values in turn, so that every write really changes the file.
        flip = !flip;
        kv::BOOL written = kv::WritePrivateProfileString(write_section, write_key, flip ? "one" : "two", "KV.INI");
        benchmark::DoNotOptimize(written);
    }
    state.SetLabel("atomic replace with fsync");
}
BENCHMARK(WritePrivateProfileString_write);

void profile_text_find_value(benchmark::State& state)
{
    const std::string text = two_thousand_line_profile();
    for (auto _ : state)
        benchmark::DoNotOptimize(kv::profile_text::find_value(text, lookup_section, lookup_key));
}
BENCHMARK(profile_text_find_value);

void profile_text_set_value(benchmark::State& state)
{
    const std::string text = two_thousand_line_profile();
    for (auto _ : state) {
        auto rewritten = kv::profile_text::set_value(text, write_section, write_key, "one");
        benchmark::DoNotOptimize(rewritten);
    }
}
BENCHMARK(profile_text_set_value);

#if KV_HAVE_MININI
void minIni_ini_gets_lookup(benchmark::State& state)
{
    const std::string path = fresh_profile("MININI.INI").string();
    char buffer[128];
    for (auto _ : state) {
        int copied = ini_gets(lookup_section, lookup_key, "", buffer, sizeof buffer, path.c_str());
        benchmark::DoNotOptimize(copied);
    }
}
BENCHMARK(minIni_ini_gets_lookup);

void minIni_ini_puts_write(benchmark::State& state)
{
    const std::string path = fresh_profile("MININI.INI").string();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        int written = ini_puts(write_section, write_key, flip ? "one" : "two", path.c_str());
        benchmark::DoNotOptimize(written);
    }
    state.SetLabel("rewrite without fsync");
}
BENCHMARK(minIni_ini_puts_write);
#endif

} // namespace

int main(int argc, char** argv)
{
    std::string pattern = (fs::temp_directory_path() / "kvbench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder");
    s_scratch_directory = pattern;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::error_code ignored;
    fs::remove_all(s_scratch_directory, ignored);
    return 0;
}
