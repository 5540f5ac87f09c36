// Writing a Script as C++ tables; see emitter.h.
//
// Everything but the ModuleResources variable sits in an unnamed namespace
// and is constexpr, so the tables are constant data that need no start-up
// code, and two modules' tables never meet at link time.
#include "emitter.h"

#include "platform/kernel/resources.h"

#include <cstdio>
#include <sstream>
#include <string_view>
#include <vector>

namespace kv::rc {

namespace {

// A C++ string literal holding exactly these bytes. Bytes outside printable
// ASCII are three-digit octal escapes, which never run into a following digit.
std::string literal(std::string_view bytes)
{
    std::string out = "\"";
    for (char c : bytes) {
        // Where char is signed, bytes from 0x80 up are negative; without the cast %03o would print
        // a sign-extended value of many digits.
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            // Room for the backslash, three digits and the closing null; the largest byte, 0xFF,
            // gives \377.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", byte);
            out += escape;
        }
    }
    out += '"';
    return out;
}

// An absent text becomes the word nullptr, while a present but empty one becomes "", so the tables
// keep the two apart.
std::string optional_literal(bool present, std::string_view bytes)
{
    return present ? literal(bytes) : "nullptr";
}

std::string hex(DWORD value)
{
    char text[16];
    // Always eight digits and an unsigned literal: 0x50 comes out as 0x00000050u, eleven
    // characters and the null.
    std::snprintf(text, sizeof text, "0x%08Xu", static_cast<unsigned>(value));
    return text;
}

// The initialiser of an identifier that is either a number or a text; the other half is 0 or
// nullptr. Number 5 gives { 5, nullptr }, the text ABC gives { 0, "ABC" }.
std::string id_of(const Name& name)
{
    return name.is_number ? "{ " + std::to_string(name.number) + ", nullptr }" : "{ 0, " + literal(name.text) + " }";
}

// emit_cpp asks this of each part between "::", so the refusal of an empty text also rejects a
// leading "::" and a doubled one, as in "a::::b".
bool is_identifier(std::string_view text)
{
    if (text.empty() || (text[0] >= '0' && text[0] <= '9'))
        return false;
    for (char c : text) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

// Writes the resources in script order and gathers one line per resource for the entries array,
// which comes last because it points at the tables before it. The script is held by reference and
// must outlive the emitter.
class Emitter {
public:
    explicit Emitter(const Script& script)
        : m_script(script)
    {
    }

    // The tables and the entries array; returns the entries' count.
    std::size_t emit_tables(std::ostringstream& out)
    {
        std::vector<std::string> entries;
        int index = 0;
        for (const Resource& resource : m_script.resources) {
            // Counts each resource, even one that gets no table, so the names rc_1, rc_2 and so on
            // stay unique and match the position in the script.
            ++index;
            std::string base = "rc_" + std::to_string(index);
            std::string data;
            // Of the resources in this loop only raw data gives a size; the typed templates leave
            // it at 0.
            std::string size = "0";
            if (const auto* dialog = std::get_if<Dialog>(&resource.body)) {
                emit_dialog(out, base, *dialog);
                data = "&" + base;
            } else if (const auto* menu = std::get_if<Menu>(&resource.body)) {
                std::string items = emit_menu_items(out, base + "_items", menu->items);
                out << "constexpr ::kv::MenuTemplate " << base << " { " << items << " };\n\n";
                data = "&" + base;
            } else if (const auto* table = std::get_if<Accelerators>(&resource.body)) {
                emit_accelerators(out, base, *table);
                data = "&" + base;
            } else if (const auto* grid = std::get_if<PixelGrid>(&resource.body)) {
                out << "constexpr const char* const " << base << "_rows[] = {\n";
                for (const std::string& row : grid->rows)
                    out << "    " << literal(row) << ",\n";
                out << "};\n";
                out << "constexpr ::kv::PixelGridResource " << base << " { " << base << "_rows, " << grid->hot_spot_x << ", "
                    << grid->hot_spot_y << " };\n\n";
                data = "&" + base;
            } else if (const auto* raw = std::get_if<RawData>(&resource.body)) {
                if (raw->bytes.empty()) {
                    // C++ has no arrays of length zero, so empty data gets no table and its entry
                    // holds a null pointer with size 0.
                    data = "nullptr";
                } else {
                    emit_bytes(out, base, raw->bytes);
                    // An array name converts to a pointer to its first byte by itself; the
                    // template objects above are single records and need the '&'.
                    data = base;
                    size = std::to_string(raw->bytes.size());
                }
            }
            entries.push_back("{ " + id_of(resource.type) + ", " + id_of(resource.name) + ", " + data + ", " + size + " },");
        }
        // All strings of the script share one table and one entry, with 0 as its name. The size
        // field counts strings here, not bytes: three strings give 3.
        if (!m_script.strings.empty()) {
            out << "constexpr ::kv::StringTableEntry rc_strings[] = {\n";
            for (const auto& [id, text] : m_script.strings)
                out << "    { " << id << ", " << literal(text) << " },\n";
            out << "};\n\n";
            entries.push_back("{ { ::kv::RT_STRING, nullptr }, { 0, nullptr }, rc_strings, " + std::to_string(m_script.strings.size()) + " },");
        }
        // With no entries the array is left out, and emit_cpp writes {} where it would have named
        // rc_entries.
        if (!entries.empty()) {
            out << "constexpr ::kv::ResourceEntry rc_entries[] = {\n";
            for (const std::string& entry : entries)
                out << "    " << entry << '\n';
            out << "};\n\n";
        }
        // The string table counts as one entry, so two dialogs and any number of strings give 3.
        return entries.size();
    }

private:
    // The controls' array is written before the record that names it; a dialog without controls
    // gets {} instead. Values are matched by position, so their order must follow the fields of
    // DialogItemTemplate and DialogTemplate.
    void emit_dialog(std::ostringstream& out, const std::string& base, const Dialog& dialog)
    {
        std::string items = "{}";
        if (!dialog.items.empty()) {
            items = base + "_items";
            out << "constexpr ::kv::DialogItemTemplate " << items << "[] = {\n";
            for (const ControlItem& item : dialog.items) {
                out << "    { " << literal(item.class_name) << ", " << literal(item.text) << ", " << item.id << ", " << item.x_du << ", "
                    << item.y_du << ", " << item.cx_du << ", " << item.cy_du << ", " << hex(item.style) << " },\n";
            }
            out << "};\n";
        }
        // The caption has a flag of its own, so an empty caption is kept as "". For the menu,
        // class and font an empty name means there is none and gives nullptr.
        out << "constexpr ::kv::DialogTemplate " << base << " {\n"
            << "    " << hex(dialog.style) << ", " << dialog.x_du << ", " << dialog.y_du << ", " << dialog.cx_du << ", " << dialog.cy_du
            << ",\n"
            << "    " << optional_literal(dialog.has_caption, dialog.caption) << ",\n"
            << "    " << optional_literal(!dialog.menu_name.empty(), dialog.menu_name) << ",\n"
            << "    " << optional_literal(!dialog.class_name.empty(), dialog.class_name) << ",\n"
            << "    " << optional_literal(!dialog.font_name.empty(), dialog.font_name) << ", " << dialog.point_size << ",\n"
            << "    " << items << ",\n"
            << "};\n\n";
    }

    // The popups first, deepest first, so that every array is defined before
    // the one that points at it. Returns what the span is initialised with.
    std::string emit_menu_items(std::ostringstream& out, const std::string& name, const std::vector<MenuItem>& items)
    {
        if (items.empty())
            return "{}";
        // Holds one initialiser per item at the item's own index: {} without a popup, otherwise
        // the name of the array that the recursive call has just written. The index is added to
        // the name at each level, so a popup at index 2 of rc_1_items is rc_1_items_2, and one at
        // index 0 inside that is rc_1_items_2_0.
        std::vector<std::string> popups;
        for (std::size_t at = 0; at < items.size(); ++at)
            popups.push_back(items[at].popup.empty() ? "{}" : emit_menu_items(out, name + "_" + std::to_string(at), items[at].popup));
        out << "constexpr ::kv::MenuItemTemplate " << name << "[] = {\n";
        for (std::size_t at = 0; at < items.size(); ++at) {
            const MenuItem& item = items[at];
            out << "    { " << hex(item.flags) << ", " << item.id << ", " << optional_literal(!item.text.empty(), item.text) << ", " << popups[at]
                << " },\n";
        }
        out << "};\n";
        return name;
    }

    // As with dialogs, the array comes first and the template that names it second, with {} for an
    // empty table.
    void emit_accelerators(std::ostringstream& out, const std::string& base, const Accelerators& table)
    {
        std::string entries = "{}";
        if (!table.entries.empty()) {
            entries = base + "_entries";
            out << "constexpr ::kv::AcceleratorEntry " << entries << "[] = {\n";
            // The cast makes the stream print the flags as a number even if their type is as small
            // as a character.
            for (const Accelerator& entry : table.entries)
                out << "    { " << static_cast<unsigned>(entry.flags) << ", " << entry.key << ", " << entry.command << " },\n";
            out << "};\n";
        }
        out << "constexpr ::kv::AcceleratorTemplate " << base << " { " << entries << " };\n\n";
    }

    // Needs at least one byte, since an array with an empty list has no valid size; emit_tables
    // handles empty data before it calls this.
    void emit_bytes(std::ostringstream& out, const std::string& base, std::string_view bytes)
    {
        out << "constexpr unsigned char " << base << "[] = {";
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            // Sixteen bytes to a line: a line break goes before bytes 0, 16, 32 and so on, a blank
            // before the others.
            out << (at % 16 == 0 ? "\n    " : " ");
            char text[8];
            // The inner cast drops the sign first; a signed char holding 0xFF would otherwise
            // widen to 0xFFFFFFFF and overrun the two digits planned for.
            std::snprintf(text, sizeof text, "0x%02X,", static_cast<unsigned>(static_cast<unsigned char>(bytes[at])));
            out << text;
        }
        out << "\n};\n\n";
    }

    const Script& m_script;
};

} // namespace

// Checks the options before it builds anything, then composes the source in memory, so a failure
// returns an error and no partial text. The symbol is split at each "::": the last part names the
// variable, the parts before it the namespace.
ErrorOr<std::string> emit_cpp(const Script& script, const EmitOptions& options)
{
    std::vector<std::string> parts;
    std::string_view rest = options.symbol;
    for (;;) {
        std::size_t colons = rest.find("::");
        // Without a further "::" colons is npos, and substr then takes the whole remainder.
        // "kv::kvfind::resources" gives kv, kvfind and resources.
        parts.emplace_back(rest.substr(0, colons));
        if (!is_identifier(parts.back()))
            return Error::from_message("symbol " + options.symbol + " is not a C++ name");
        if (colons == std::string_view::npos)
            break;
        rest.remove_prefix(colons + 2);
    }
    if (options.module_name.empty())
        return Error::from_message("the module name is empty");
    std::string variable = parts.back();
    parts.pop_back();

    // The names go into a comment line; nothing in them may end it.
    std::string source_name = options.source_name;
    // Copies, because the definition further down still needs the module name with its bytes
    // unchanged.
    std::string module_name = options.module_name;
    for (std::string* text : { &source_name, &module_name }) {
        for (char& c : *text) {
            if (static_cast<unsigned char>(c) < 0x20)
                c = '?';
        }
    }
    std::ostringstream out;
    out << "// Generated by kv_rc from " << source_name << ": the resources of module " << module_name << ".\n"
        << "// Edit the script, not this file.\n"
        << "#include \"platform/kernel/resources.h\"\n"
        << "#include \"platform/user/resource_templates.h\"\n\n";
    // The tables go to a stream of their own, so that the unnamed namespace around them can be
    // left out when there are none.
    std::ostringstream tables;
    std::size_t entry_count = Emitter(script).emit_tables(tables);
    if (!tables.str().empty())
        out << "namespace {\n\n" << tables.str() << "} // namespace\n\n";

    std::string namespace_name;
    for (const std::string& part : parts)
        namespace_name += (namespace_name.empty() ? "" : "::") + part;
    if (!namespace_name.empty())
        out << "namespace " << namespace_name << " {\n\n";
    // A const variable at namespace scope has internal linkage unless it was declared extern
    // before, so without this first declaration other sources could not link to it.
    out << "extern const ::kv::ModuleResources " << variable << ";\n"
        << "const ::kv::ModuleResources " << variable << " { " << literal(options.module_name) << ", "
        << (entry_count == 0 ? "{}" : "rc_entries") << " };\n";
    if (!namespace_name.empty())
        out << "\n} // namespace " << namespace_name << "\n";
    return out.str();
}

} // namespace kv::rc
