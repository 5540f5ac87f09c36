// Font objects, stock fonts and the metric calls (see font.h).
#include "font.h"

#include "dc.h"
#include "printer_dc.h"

#include "platform/kernel/desktop.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kv {

namespace {

// Sets the OEM page anew on every call, because the catalog starts at page 437 and learns the
// desktop's page only here. A configured page other than Cp850 is read as 437.
FontCatalog& catalog()
{
    Desktop& desktop = Desktop::current();
    FontCatalog& fonts = desktop.service<FontCatalog>();
    fonts.set_oem_code_page(desktop.config().oem_code_page == OemCodePage::Cp850 ? FontCodePage::Oem850 : FontCodePage::Oem437);
    return fonts;
}

// A desktop without its fonts cannot show a single word; say which package is
// missing and stop, as the kernel does when iconv lacks a code page.
[[noreturn]] void fail_without_fonts(const Error& error)
{
    // The message already names the package: FontCatalog::face appends it to the load error.
    std::fprintf(stderr, "kv: cannot draw text: %s\n", error.message().c_str());
    std::abort();
}

// The default branch serves SYSTEM_FONT and DEVICE_DEFAULT_FONT as well as any id without a case.
// The reference points into the static font table, so a RealizedFont may keep its address.
const FontFileEntry& stock_entry(int stock_id)
{
    const FontFileEntry* entry = nullptr;
    switch (stock_id) {
    case SYSTEM_FIXED_FONT:
        entry = find_font_entry("Fixedsys", FW_BOLD);
        break;
    case ANSI_VAR_FONT:
        entry = find_font_entry("Helv", FW_NORMAL);
        break;
    case ANSI_FIXED_FONT:
        entry = find_font_entry("Courier", FW_NORMAL);
        break;
    case OEM_FIXED_FONT:
        // The weight matters here: "Terminal" has a bold and a regular strike, and FW_BOLD selects
        // 8x13B.
        entry = find_font_entry("Terminal", FW_BOLD);
        break;
    default:
        entry = find_font_entry("System", FW_BOLD);
        break;
    }
    assert(entry && "every stock font names an entry of the font table");
    return *entry;
}

// Cuts the name to LF_FACESIZE - 1 bytes so that the NUL always fits; bytes after the NUL are left
// as they were.
void copy_face_name(char (&destination)[LF_FACESIZE], std::string_view name)
{
    std::size_t length = std::min(name.size(), static_cast<std::size_t>(LF_FACESIZE - 1));
    std::memcpy(destination, name.data(), length);
    destination[length] = '\0';
}

std::shared_ptr<FontData> make_stock_font(int stock_id)
{
    ErrorOr<RealizedFont> realized = catalog().realize_entry(stock_entry(stock_id));
    if (realized.is_error())
        fail_without_fonts(realized.error());
    auto data = std::make_shared<FontData>();
    data->font = realized.release_value();
    const TEXTMETRIC& tm = data->font.metrics;
    // A positive lfHeight means the cell height, so tmHeight can be stored unchanged: asking for a
    // font with this LOGFONT finds the same strike at no height cost.
    data->log.lfHeight = tm.tmHeight;
    data->log.lfWidth = tm.tmAveCharWidth;
    data->log.lfWeight = tm.tmWeight;
    data->log.lfCharSet = tm.tmCharSet;
    // Only the family nibble is taken over. The pitch bits are rebuilt because TMPF_FIXED_PITCH in
    // a TEXTMETRIC marks a variable-pitch font, the reverse of what FIXED_PITCH says in a LOGFONT.
    data->log.lfPitchAndFamily = static_cast<BYTE>((tm.tmPitchAndFamily & 0xF0) | (data->font.entry->fixed_pitch ? FIXED_PITCH : VARIABLE_PITCH));
    copy_face_name(data->log.lfFaceName, data->font.entry->face_name);
    return data;
}

// A null buffer asks for the size needed. Otherwise a short size copies just the front of the
// LOGFONT, and a negative one copies nothing and returns 0.
int get_font_object(const FontData& font, int size, void* buffer)
{
    if (!buffer)
        return static_cast<int>(sizeof(LOGFONT));
    int copied = std::clamp(size, 0, static_cast<int>(sizeof(LOGFONT)));
    std::memcpy(buffer, &font.log, static_cast<std::size_t>(copied));
    return copied;
}

} // namespace

void install_text()
{
    if (font_hooks().make_stock_font != &make_stock_font)
        set_font_hooks(FontHooks { &make_stock_font, &get_font_object });
}

const RealizedFont& stock_font(int stock_id)
{
    // Must come before GetStockObject, which builds the font through these hooks.
    install_text();
    FontObject* object = find_font(GetStockObject(stock_id));
    assert(object && object->data && "GetStockObject makes every stock font through the hooks");
    return object->data->font;
}

const RealizedFont& dc_font(const DeviceContext& dc)
{
    install_text();
    // A printer draws in its own fonts, at its own resolution.
    if (dc_printer(dc))
        return printer_dc_font(dc);
    // A handle that finds no font object, or one without data, falls through to the system font,
    // so callers get a usable font in either case.
    if (FontObject* object = find_font(dc.font); object && object->data)
        return object->data->font;
    return stock_font(SYSTEM_FONT);
}

HFONT CreateFontIndirect(const LOGFONT* font)
{
    // Null is the one failure reported as 0; a font file that cannot be loaded ends the process
    // instead.
    if (!font)
        return 0;
    install_text();
    ErrorOr<RealizedFont> realized = catalog().realize(*font);
    if (realized.is_error())
        fail_without_fonts(realized.error());
    auto data = std::make_shared<FontData>();
    data->log = *font;
    // The caller's name may fill the whole array without a NUL. The stored copy is terminated for
    // GetObject, while the matching above stops at LF_FACESIZE by itself.
    data->log.lfFaceName[LF_FACESIZE - 1] = '\0';
    data->font = realized.release_value();
    return add_gdi_object(GdiObject { FontObject { std::move(data) } });
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
    BYTE strike_out, BYTE char_set, BYTE out_precision, BYTE clip_precision, BYTE quality, BYTE pitch_and_family,
    LPCSTR face_name)
{
    LOGFONT font;
    font.lfHeight = height;
    font.lfWidth = width;
    font.lfEscapement = escapement;
    font.lfOrientation = orientation;
    font.lfWeight = weight;
    font.lfItalic = italic;
    font.lfUnderline = underline;
    font.lfStrikeOut = strike_out;
    font.lfCharSet = char_set;
    font.lfOutPrecision = out_precision;
    font.lfClipPrecision = clip_precision;
    font.lfQuality = quality;
    font.lfPitchAndFamily = pitch_and_family;
    // strnlen stops the read at LF_FACESIZE - 1 bytes, so a longer or unterminated name is not
    // followed further.
    if (face_name)
        copy_face_name(font.lfFaceName, std::string_view(face_name, strnlen(face_name, LF_FACESIZE - 1)));
    return CreateFontIndirect(&font);
}

BOOL GetTextMetrics(HDC dc, LPTEXTMETRIC metrics)
{
    DeviceContext* context = find_dc(dc);
    if (!context || !metrics)
        return FALSE;
    *metrics = dc_font(*context).metrics;
    return TRUE;
}

int GetTextFace(HDC dc, int count, LPSTR face_name)
{
    DeviceContext* context = find_dc(dc);
    if (!context || !face_name || count <= 0)
        return 0;
    std::string_view name = dc_font(*context).entry->face_name;
    // count includes the NUL: "System" with a count of 4 gives "Sys" and returns 3, and a count of
    // 1 gives an empty string and returns 0.
    std::size_t length = std::min(name.size(), static_cast<std::size_t>(count - 1));
    std::memcpy(face_name, name.data(), length);
    face_name[length] = '\0';
    return static_cast<int>(length);
}

LONG GetDialogBaseUnits()
{
    const TEXTMETRIC& tm = stock_font(SYSTEM_FONT).metrics;
    // An average width of 7 and a height of 16, for example, would pack to 0x00100007.
    return static_cast<LONG>(MAKELONG(static_cast<WORD>(tm.tmAveCharWidth), static_cast<WORD>(tm.tmHeight)));
}

} // namespace kv
