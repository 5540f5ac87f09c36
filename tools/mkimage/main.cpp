// mkimage DESCRIPTION OUTPUT.img: writes the FAT image (or partitioned disk)
// that a description file describes. The format is in description.h and
// README.md. Errors go to stderr, with exit code 1.
#include "description.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

int fail(const std::string& message)
{
    std::cerr << "mkimage: " << message << '\n';
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app { "Writes a FAT12/FAT16 image laid out as a description file says." };
    std::string description_path;
    std::string output_path;
    app.add_option("DESCRIPTION", description_path, "The description file")->required();
    app.add_option("OUTPUT", output_path, "The image file to write")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help is a ParseError too; CLI11 gives it exit code 0.
        int code = app.exit(error);
        return code == 0 ? 0 : 1;
    }

    std::ifstream in(description_path, std::ios::binary);
    if (!in)
        return fail(description_path + ": " + std::strerror(errno));
    std::string text { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };

    auto description = kv::mkimage::parse_description(text);
    if (description.is_error())
        return fail(description_path + ": " + description.error().message());
    auto image = description.value().build();
    if (image.is_error())
        return fail(description_path + ": " + image.error().message());

    std::ofstream out(output_path, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(reinterpret_cast<const char*>(image.value().data()), static_cast<std::streamsize>(image.value().size()));
    if (!out)
        return fail(output_path + ": cannot be written");
    return 0;
}
