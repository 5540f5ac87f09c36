// How fast KVSearch's text matcher goes through a large file, next to the C
// library's memmem counting the same occurrences in the same bytes.
//
// The file is 32 MB of text in CR LF lines of 20 to 100 characters, made of
// words from a small vocabulary (so first letters repeat as they do in
// prose), with the searched word planted about once every 4 KB. The matcher
// runs through the program's own block loop: 12000-byte blocks copied into a
// buffer with the 140-byte carry between them, so the copy is in its numbers
// and not in memmem's. Its cases: exact case, any case (a-z folded), whole
// words, and every hit line handed on with its number, as a report needs.
// The goal is to stay within 1.2 times memmem's time in the plain cases; it is
// measured here, never asserted.
//
//   cmake -S . -B benchbuild -G Ninja -DKV_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   benchbuild/bench/text_match_bench
#include "search/grep_info.h"
#include "search/text_match.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace kv;
using namespace kv::search;

constexpr std::size_t file_bytes = 32u << 20;
constexpr const char* searched = "quorum";

const std::string& file()
{
    static const std::string text = [] {
        static constexpr const char* words[] = { "the", "quick", "query", "result", "search", "text", "file", "of",
            "and", "directory", "report", "line", "number", "question", "quota", "window", "dialog", "a", "in", "to" };
        std::mt19937 random(1990);
        std::string out;
        out.reserve(file_bytes + 200);
        std::size_t next_plant = 4096;
        while (out.size() < file_bytes) {
            std::size_t line_length = 20 + random() % 81;
            std::size_t line_start = out.size();
            while (out.size() - line_start < line_length) {
                if (out.size() >= next_plant) {
                    out += searched;
                    next_plant += 2048 + random() % 4096;
                } else {
                    out += words[random() % std::size(words)];
                }
                out += ' ';
            }
            out += "\r\n";
        }
        return out;
    }();
    return text;
}

std::size_t memmem_count(const std::string& haystack, const char* needle)
{
    std::size_t needle_length = std::strlen(needle);
    std::size_t count = 0;
    const char* at = haystack.data();
    const char* end = haystack.data() + haystack.size();
    while (const void* found = memmem(at, static_cast<std::size_t>(end - at), needle, needle_length)) {
        ++count;
        at = static_cast<const char*>(found) + 1;
    }
    return count;
}

class CountLines : public TextScanSink {
public:
    void first_hit() override { }
    void hit_line(const TextLine& line) override { m_bytes += line.length; }
    std::size_t m_bytes = 0;
};

DWORD scan(const std::string& text, const char* pattern, WORD flags, WantLines lines)
{
    static std::vector<char> buffer(12000);
    CountLines sink;
    TextScanner scanner(pattern, flags, lines, sink);
    std::size_t read_at = 0;
    auto read = [&](char* destination, std::size_t count) {
        std::size_t got = std::min(count, text.size() - read_at);
        std::memcpy(destination, text.data() + read_at, got);
        read_at += got;
        return got;
    };
    scan_file_blocks(scanner, buffer.data(), buffer.size(), static_cast<DWORD>(text.size()), read, [] { return true; });
    benchmark::DoNotOptimize(sink.m_bytes);
    return scanner.hits();
}

void set_throughput(benchmark::State& state, std::size_t hits)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file().size()));
    state.counters["hits"] = static_cast<double>(hits);
}

void BM_memmem(benchmark::State& state)
{
    std::size_t hits = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(hits = memmem_count(file(), searched));
    set_throughput(state, hits);
}
BENCHMARK(BM_memmem)->Unit(benchmark::kMillisecond);

void BM_matcher(benchmark::State& state, WORD flags, WantLines lines)
{
    DWORD hits = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(hits = scan(file(), searched, flags, lines));
    set_throughput(state, hits);
}
BENCHMARK_CAPTURE(BM_matcher, exact_case, SF_CASE, WantLines::No)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_matcher, any_case, WORD { 0 }, WantLines::No)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_matcher, whole_words, WORD { SF_CASE | SF_WHOLEWORD }, WantLines::No)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_matcher, exact_case_with_lines, SF_CASE, WantLines::Yes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_matcher, any_case_with_lines, WORD { 0 }, WantLines::Yes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
