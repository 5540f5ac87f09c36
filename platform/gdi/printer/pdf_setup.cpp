// The PDF printer's setup dialog; see pdf_setup.h.
#include "pdf_setup.h"

#include "pdf_printer.h"
#include "pdf_settings.h"

#include "platform/user/controls/button.h"
#include "platform/user/dialogs/dialogs.h"
#include "platform/user/message_box.h"
#include "platform/user/messages.h"
#include "platform/user/user_constants.h"

#include <algorithm>
#include <string_view>

namespace kv {

namespace {

// Lets the user choose paper and orientation in a modal dialog and saves the choice to WIN.INI.
// DEVICEMODE() checks the device name and runs the dialog from the static template; the procedure
// sets the radio buttons from the stored settings, and on OK reads them back and writes them. The
// value given to EndDialog() travels back through DialogBoxIndirect() to become DEVICEMODE()'s
// result.
constexpr WORD no_id = 0xFFFF;
constexpr DWORD child = WS_CHILD | WS_VISIBLE;

// WS_GROUP starts a new group and so ends the one before. It belongs on the first radio button of
// each set, so that choosing a paper does not clear the orientation.
constexpr DialogItemTemplate setup_items[] = {
    { "BUTTON", "Paper size", no_id, 6, 4, 92, 38, child | BS_GROUPBOX | WS_GROUP },
    { "BUTTON", "&Letter 8 1/2 x 11 in", id_paper_letter, 12, 15, 82, 10, child | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP },
    { "BUTTON", "&A4 210 x 297 mm", id_paper_a4, 12, 27, 82, 10, child | BS_AUTORADIOBUTTON },
    { "BUTTON", "Orientation", no_id, 6, 46, 92, 38, child | BS_GROUPBOX | WS_GROUP },
    { "BUTTON", "&Portrait", id_portrait, 12, 57, 82, 10, child | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP },
    { "BUTTON", "La&ndscape", id_landscape, 12, 69, 82, 10, child | BS_AUTORADIOBUTTON },
    { "BUTTON", "OK", IDOK, 106, 8, 48, 14, child | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP },
    { "BUTTON", "Cancel", IDCANCEL, 106, 26, 48, 14, child | BS_PUSHBUTTON | WS_TABSTOP },
};

constexpr DialogTemplate setup_dialog { DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 20, 20, 160, 90,
    "PDF Printer Setup", nullptr, nullptr, nullptr, 0, setup_items };

bool is_pdf_device(LPCSTR device)
{
    // Tested before the string_view is made, which cannot be built from a null pointer.
    if (!device || !*device)
        return true;
    std::string_view name(device);
    std::string_view ours(pdf_device_name);
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return name.size() == ours.size() && std::equal(name.begin(), name.end(), ours.begin(), [&](char a, char b) { return lower(a) == lower(b); });
}

// The settings live in WIN.INI, so the procedure keeps nothing of its own:
// it reads them to start and writes them on OK.
BOOL pdf_setup_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        PdfSettings settings = read_pdf_settings(pdf_device_name);
        // CheckRadioButton() clears the whole id range before it checks one, so each group's ids
        // must be consecutive and apart from the other's: 101 to 102 and 111 to 112.
        CheckRadioButton(dialog, id_paper_letter, id_paper_a4, settings.paper == PdfPaper::A4 ? id_paper_a4 : id_paper_letter);
        CheckRadioButton(dialog, id_portrait, id_landscape,
            settings.orientation == PdfOrientation::Landscape ? id_landscape : id_portrait);
        // TRUE lets the dialog manager set the first focus itself.
        return TRUE;
    }
    case WM_COMMAND:
        if (wparam == IDOK) {
            PdfSettings settings;
            // One button of each pair is enough to ask: if A4 is not checked, the choice is
            // Letter.
            settings.paper = IsDlgButtonChecked(dialog, id_paper_a4) ? PdfPaper::A4 : PdfPaper::Letter;
            settings.orientation = IsDlgButtonChecked(dialog, id_landscape) ? PdfOrientation::Landscape : PdfOrientation::Portrait;
            // The dialog closes even if the settings could not be written; the caller learns it
            // from the FALSE.
            EndDialog(dialog, write_pdf_settings(pdf_device_name, settings) ? TRUE : FALSE);
            return TRUE;
        }
        if (wparam == IDCANCEL) {
            EndDialog(dialog, FALSE);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

int DEVICEMODE(HWND window, HMODULE module, LPSTR device, LPSTR)
{
    if (!is_pdf_device(device))
        return FALSE;
    int result = DialogBoxIndirect(module, &setup_dialog, window, pdf_setup_procedure);
    // A dialog that cannot be made gives -1, which a caller testing for nonzero would take for
    // success, so only TRUE itself passes.
    return result == TRUE ? TRUE : FALSE;
}

} // namespace kv
