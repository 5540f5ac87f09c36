// Fuzzes what a program hands a printer DC: escapes with any code, count and
// argument bytes (job names without a NUL, short QUERYESCSUPPORT arguments),
// an abort procedure that stops at any moment, text, shapes, mapping modes,
// clips and fonts of any size, on the recording printer; and the spool file
// name made from any job name.
//
// What must hold for every input, besides running clean under the sanitizers:
// - every escape answers 1, 0 or one of the SP_* errors, QUERYESCSUPPORT 0 or 1;
// - no escape reads past the in_count bytes it was given;
// - a spool file name is 1 to 8 upper-case letters or digits, ".PDF".
#include "platform/gdi/gdi.h"
#include "platform/gdi/printer/recording_printer.h"
#include "platform/gdi/printer/spool.h"
#include "platform/gdi/printer_driver.h"
#include "platform/kernel/desktop.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using kv::BOOL;
using kv::FALSE;
using kv::HDC;
using kv::RECT;
using kv::TRUE;
using kv::UINT;

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "printer_escape_fuzz: %s\n", what);
        std::abort();
    }
}

// One desktop for the whole run; it is never destroyed, so it stays reachable.
kv::Desktop& fuzz_desktop()
{
    static kv::Desktop* desktop = [] {
        kv::DesktopConfig config;
        config.windows_directory = "/nonexistent-windows-directory";
        auto* made = new kv::Desktop(config);
        kv::register_printer_driver(kv::recorder_driver_name, std::make_shared<kv::RecordingPrinterDriver>());
        return made;
    }();
    return *desktop;
}

bool g_abort_answer = TRUE;
BOOL fuzz_abort_proc(HDC, int) { return g_abort_answer; }

void check_spool_name(const std::string& job, unsigned number)
{
    std::string name = kv::spool_file_name(job, number, "PDF");
    std::size_t dot = name.find('.');
    check(dot >= 1 && dot <= 8, "a spool name has 1 to 8 characters before its dot");
    check(name.substr(dot) == ".PDF", "a spool name ends in .PDF");
    for (std::size_t i = 0; i < dot; ++i)
        check((name[i] >= 'A' && name[i] <= 'Z') || (name[i] >= '0' && name[i] <= '9'), "a spool name holds letters and digits only");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kv::Desktop& desktop = fuzz_desktop();
    (void)desktop;
    FuzzedDataProvider input(data, size);
    HDC dc = input.ConsumeBool() ? kv::CreateIC("RECORDER", "Recorder", "LPT1:", nullptr)
                                 : kv::CreateDC("RECORDER", "Recorder", "LPT1:", nullptr);
    check(dc != 0, "the recording printer makes a DC");
    std::vector<kv::HFONT> fonts;

    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange<int>(0, 9)) {
        case 0: {
            // An escape whose argument is exactly in_count bytes on the heap,
            // so that reading one more is an error the sanitizer sees.
            int code = input.ConsumeBool() ? input.ConsumeIntegralInRange<int>(0, 16) : input.ConsumeIntegral<int>();
            int count = input.ConsumeIntegralInRange<int>(-2, 40);
            std::string bytes = input.ConsumeBytesAsString(static_cast<std::size_t>(count > 0 ? count : 0));
            if (count > 0)
                count = static_cast<int>(bytes.size());
            // A count of 0 or less means a NUL-terminated argument.
            const bool terminated = count <= 0;
            std::unique_ptr<char[]> argument(new char[bytes.size() + (terminated ? 1 : 0)]);
            std::memcpy(argument.get(), bytes.data(), bytes.size());
            if (terminated)
                argument[bytes.size()] = '\0';
            if (code == kv::SETABORTPROC)
                break;
            alignas(8) unsigned char out[64] {};
            int result = kv::Escape(dc, code, count, argument.get(), input.ConsumeBool() ? out : nullptr);
            check(result >= kv::SP_OUTOFMEMORY && result <= 1, "an escape answers 1, 0 or an SP_* error");
            if (code == kv::QUERYESCSUPPORT)
                check(result == 0 || result == 1, "QUERYESCSUPPORT answers 0 or 1");
            break;
        }
        case 1:
            g_abort_answer = input.ConsumeBool() ? TRUE : FALSE;
            kv::SetAbortProc(dc, input.ConsumeBool() ? &fuzz_abort_proc : nullptr);
            break;
        case 2: {
            std::string text = input.ConsumeRandomLengthString(64);
            kv::TextOut(dc, input.ConsumeIntegral<std::int16_t>(), input.ConsumeIntegral<std::int16_t>(), text.data(),
                static_cast<int>(text.size()));
            break;
        }
        case 3: {
            std::string text = input.ConsumeRandomLengthString(64);
            RECT rect { input.ConsumeIntegral<std::int16_t>(), input.ConsumeIntegral<std::int16_t>(),
                input.ConsumeIntegral<std::int16_t>(), input.ConsumeIntegral<std::int16_t>() };
            kv::DrawText(dc, text.data(), static_cast<int>(text.size()), &rect, input.ConsumeIntegral<std::uint16_t>());
            kv::ExtTextOut(dc, rect.left, rect.top, input.ConsumeIntegral<std::uint8_t>(), &rect, text.data(),
                static_cast<UINT>(text.size()), nullptr);
            break;
        }
        case 4:
            kv::MoveTo(dc, input.ConsumeIntegral<std::int16_t>(), input.ConsumeIntegral<std::int16_t>());
            kv::LineTo(dc, input.ConsumeIntegral<std::int16_t>(), input.ConsumeIntegral<std::int16_t>());
            break;
        case 5:
            kv::Rectangle(dc, input.ConsumeIntegral<std::int16_t>(), input.ConsumeIntegral<std::int16_t>(),
                input.ConsumeIntegral<std::int16_t>(), input.ConsumeIntegral<std::int16_t>());
            break;
        case 6:
            kv::SetMapMode(dc, input.ConsumeIntegralInRange<int>(0, 9));
            break;
        case 7:
            kv::IntersectClipRect(dc, input.ConsumeIntegral<std::int16_t>(), input.ConsumeIntegral<std::int16_t>(),
                input.ConsumeIntegral<std::int16_t>(), input.ConsumeIntegral<std::int16_t>());
            break;
        case 8: {
            kv::LOGFONT request {};
            // 16-bit heights, as the classic LOGFONT held them (the screen's
            // font mapper is not what is fuzzed here).
            request.lfHeight = input.ConsumeIntegral<std::int16_t>();
            request.lfWidth = input.ConsumeIntegral<std::int16_t>();
            request.lfUnderline = input.ConsumeIntegral<std::uint8_t>();
            request.lfStrikeOut = input.ConsumeIntegral<std::uint8_t>();
            kv::HFONT font = kv::CreateFontIndirect(&request);
            fonts.push_back(font);
            kv::SelectObject(dc, font);
            kv::TEXTMETRIC tm;
            check(kv::GetTextMetrics(dc, &tm) == TRUE, "a printer DC has text metrics");
            break;
        }
        default:
            check_spool_name(input.ConsumeRandomLengthString(40), input.ConsumeIntegralInRange<unsigned>(1, 9999999));
            break;
        }
    }
    kv::DeleteDC(dc);
    for (kv::HFONT font : fonts)
        kv::DeleteObject(font);
    if (kv::RecordingPrinterDriver* recorder = kv::find_recording_printer())
        recorder->clear();
    return 0;
}
