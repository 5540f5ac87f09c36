// kv_rc SCRIPT.rc -o OUT.cpp --symbol NAME --module MODULE [-I DIR]... [--depfile OUT.d]
//
// Compiles a resource script into C++ tables (see README.md). An error is one
// line on stderr, "file:line: …", with exit code 1, and leaves no output file
// behind: the C++ is written to a temporary file that is renamed into place
// only when it is complete, and a stale output of an earlier run is removed,
// so a build never goes on with tables that no longer match their script.
// --depfile writes the files the script read (itself, its includes, FILE
// data) as a make-style dependency file for the build.
#include "emitter.h"
#include "parser.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

int fail(const std::string& message)
{
    std::cerr << "kv_rc: " << message << '\n';
    return 1;
}

// Writes text to path through a temporary file beside it; false on failure,
// with neither the temporary nor a partial file left.
bool write_whole(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::path temporary = path;
    temporary += ".kv_rc-partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

// A path in a make-style rule: blanks, '#' and '$' escaped.
std::string rule_path(const std::string& path)
{
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#' || c == '\\')
            out += '\\';
        if (c == '$')
            out += '$';
        out += c;
    }
    return out;
}

std::string depfile_text(const std::filesystem::path& output, const std::vector<std::string>& files)
{
    std::string text = rule_path(std::filesystem::absolute(output).lexically_normal().string()) + ":";
    std::set<std::string> listed;
    for (const std::string& file : files) {
        std::string absolute = std::filesystem::absolute(file).lexically_normal().string();
        if (listed.insert(absolute).second)
            text += " \\\n  " + rule_path(absolute);
    }
    return text + "\n";
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app { "Compiles a resource script into C++ tables of kv::ModuleResources." };
    std::string script_path;
    std::string output_path;
    std::string depfile_path;
    kv::rc::EmitOptions emit;
    kv::rc::ParseOptions parse;
    app.add_option("SCRIPT", script_path, "The resource script")->required();
    app.add_option("-o,--output", output_path, "The C++ file to write")->required();
    app.add_option("--symbol", emit.symbol, "The kv::ModuleResources variable to define (may be qualified)")->required();
    app.add_option("--module", emit.module_name, "The module's name")->required();
    app.add_option("-I,--include-dir", parse.include_dirs, "A folder to search for #include files");
    app.add_option("--depfile", depfile_path, "A make-style dependency file to write");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        int code = app.exit(error);
        return code == 0 ? 0 : 1;
    }

    std::error_code ignored;
    auto remove_outputs = [&] {
        std::filesystem::remove(output_path, ignored);
        if (!depfile_path.empty())
            std::filesystem::remove(depfile_path, ignored);
    };

    kv::rc::HostSourceReader reader;
    auto script = kv::rc::parse_script(script_path, reader, parse);
    if (script.is_error()) {
        remove_outputs();
        // As it is, so that editors and build logs can jump to file:line.
        std::cerr << script.error().message() << '\n';
        return 1;
    }
    emit.source_name = std::filesystem::path(script_path).filename().string();
    auto cpp = kv::rc::emit_cpp(script.value(), emit);
    if (cpp.is_error()) {
        remove_outputs();
        return fail(cpp.error().message());
    }
    if (!depfile_path.empty() && !write_whole(depfile_path, depfile_text(output_path, script.value().files_read))) {
        remove_outputs();
        return fail(depfile_path + ": cannot be written");
    }
    if (!write_whole(output_path, cpp.value())) {
        remove_outputs();
        return fail(output_path + ": cannot be written");
    }
    return 0;
}
