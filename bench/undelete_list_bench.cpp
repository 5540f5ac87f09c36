// How fast `kvundel --list 'A:\*.*' --recursive` lists every deleted file of
// a FAT16 volume, next to Sleuth Kit's `fls -r -d -p` on the same image
// (both print every deleted entry with its path).
//
// The image is built once per run: a sparse 400 MB file formatted with
// mkfs.fat -F 16, filled with mcopy -s from a host tree of 60 directories of
// 100 files each (every sixth with a subdirectory of 50 more), 100 bytes to
// 40 KB each, and every file whose number ends in 3 or 7 deleted with mdel:
// 6 500 files, 1 300 of them deleted. KV_BENCH_KEEP=1 keeps the scratch
// folder. Both programs run as processes with their output read through a
// pipe and counted, so each pays its own start-up; the ratio of their mean
// times is printed at the end (the goal is below 1: faster than fls). No
// timing is asserted.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int directory_count = 60;
constexpr int files_per_directory = 100;
constexpr int files_per_subdirectory = 50;

fs::path s_scratch;
fs::path s_image;

struct Timing {
    double seconds = 0;
    long runs = 0;
    long entries = 0;
    [[nodiscard]] double mean() const { return runs > 0 ? seconds / double(runs) : 0; }
};
Timing s_kvundel;
Timing s_fls;

void run_or_throw(const std::string& command)
{
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

void write_file(const fs::path& path, std::size_t bytes, std::mt19937& random)
{
    std::string content;
    while (content.size() < bytes)
        content += "line " + std::to_string(random() % 100000) + " of a file\r\n";
    content.resize(bytes);
    std::ofstream(path, std::ios::binary) << content;
}

void build_image()
{
    std::string pattern = (fs::temp_directory_path() / "kvundel-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder");
    s_scratch = pattern;
    fs::path tree = s_scratch / "tree";
    std::mt19937 random(1994);
    std::uniform_int_distribution<std::size_t> size(100, 40'000);
    int number = 0;
    for (int d = 0; d < directory_count; ++d) {
        char name[16];
        std::snprintf(name, sizeof name, "DIR%02d", d);
        fs::path directory = tree / name;
        fs::create_directories(directory);
        for (int f = 0; f < files_per_directory; ++f, ++number) {
            std::snprintf(name, sizeof name, "F%05d.TXT", number);
            write_file(directory / name, size(random), random);
        }
        if (d % 6 == 0) {
            fs::create_directory(directory / "SUB");
            for (int f = 0; f < files_per_subdirectory; ++f, ++number) {
                std::snprintf(name, sizeof name, "S%05d.DAT", number);
                write_file(directory / "SUB" / name, size(random), random);
            }
        }
    }
    s_image = s_scratch / "volume.img";
    std::ofstream(s_image, std::ios::binary).close();
    fs::resize_file(s_image, 400u * 1024u * 1024u);
    const std::string env = "MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1 MTOOLSRC=/dev/null ";
    const std::string image = "'" + s_image.string() + "'";
    run_or_throw("mkfs.fat -F 16 " + image + " >/dev/null");
    run_or_throw(env + "mcopy -s -i " + image + " '" + tree.string() + "'/* ::");
    for (int d = 0; d < directory_count; ++d) {
        char dir[16];
        std::snprintf(dir, sizeof dir, "DIR%02d", d);
        std::string targets = "'::" + std::string(dir) + "/F*3.TXT' '::" + dir + "/F*7.TXT'";
        if (d % 6 == 0)
            targets += " '::" + std::string(dir) + "/SUB/S*3.DAT' '::" + dir + "/SUB/S*7.DAT'";
        run_or_throw(env + "mdel -i " + image + " " + targets);
    }
    fs::remove_all(tree);
}

// Runs a command, reads its whole output and returns the number of lines.
long count_output_lines(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run: " + command);
    long lines = 0;
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        for (std::size_t i = 0; i < got; ++i)
            lines += buffer[i] == '\n';
    }
    pclose(pipe);
    return lines;
}

void measure(benchmark::State& state, const std::string& command, Timing& timing)
{
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        timing.entries = count_output_lines(command);
        timing.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++timing.runs;
    }
    state.counters["deleted_entries_printed"] = double(timing.entries);
}

void kvundel_list_recursive(benchmark::State& state)
{
    measure(state, std::string(KV_KVUNDEL_PATH) + " --drive 'A=" + s_image.string() + ",ro' --list 'A:\\*.*' --recursive", s_kvundel);
}
BENCHMARK(kvundel_list_recursive)->Unit(benchmark::kMillisecond)->UseRealTime();

void fls_recursive_deleted(benchmark::State& state)
{
    measure(state, "fls -r -d -p '" + s_image.string() + "'", s_fls);
}
BENCHMARK(fls_recursive_deleted)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    build_image();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (s_kvundel.runs > 0 && s_fls.runs > 0) {
        std::printf("\nkvundel --list --recursive: %.1f ms, %ld deleted files; fls -r -d -p: %.1f ms, %ld deleted entries\n", s_kvundel.mean() * 1000,
            s_kvundel.entries, s_fls.mean() * 1000, s_fls.entries);
        std::printf("time ratio kvundel / fls: %.2f (goal: below 1)\n", s_kvundel.mean() / s_fls.mean());
    }
    const char* keep = std::getenv("KV_BENCH_KEEP");
    if (!(keep && std::string(keep) == "1"))
        fs::remove_all(s_scratch);
    else
        std::printf("scratch folder kept: %s\n", s_scratch.c_str());
    return 0;
}
