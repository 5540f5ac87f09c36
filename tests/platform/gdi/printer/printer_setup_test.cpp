// The printer modules' setup entries, reached as a printer-setup program
// reaches them: LoadLibrary("DRIVER.DRV"), GetProcAddress of "DEVICEMODE" (or
// its ordinal), called from a task. The PDF printer's dialog shows WIN.INI's
// settings and saves the user's choice on OK only.
#include "printer_fixture.h"

#include "platform/gdi/desktop_painter.h"
#include "platform/gdi/printer/pdf_printer.h"
#include "platform/gdi/printer/pdf_setup.h"
#include "platform/kernel/loader.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/resources.h"
#include "platform/user/controls/button.h"
#include "platform/user/dialogs/dialogs.h"
#include "platform/user/user.h"

namespace kv::printer_test {
namespace {

using DeviceModeEntry = int (*)(HWND, HMODULE, LPSTR, LPSTR);

// Runs a driver's setup entry in a task of its own, so a test can work the dialog from outside
// while the entry is still waiting in it. call_device_mode() fills m_dialog; m_returned and
// m_result are set by the task once the entry comes back.
class PrinterSetup : public PrinterTest {
protected:
    PrinterSetup()
        : PrinterTest(640, 480)
    {
        install_desktop_painter();
    }

    // Starts a task that loads the driver's module and calls its setup entry
    // (by name, or by ordinal when by_ordinal); runs until the task waits.
    void call_device_mode(const char* file, const char* device, const char* port, bool by_ordinal = false)
    {
        // The task can still be waiting in the dialog after this function has returned. The lambda
        // therefore copies its arguments, and the strings they point to must live on, as literals
        // do.
        harness.start_task("SETUP", [this, file, device, port, by_ordinal](Task&) {
            HINSTANCE module = LoadLibrary(file);
            // LoadLibrary reports failure as a value below 32, not only as 0. Leaving here keeps
            // m_returned false, so a test's check of it fails.
            if (module < 32)
                return 1;
            FARPROC entry = GetProcAddress(module, by_ordinal ? MAKEINTRESOURCE(devicemode_ordinal) : "DEVICEMODE");
            if (!entry)
                return 2;
            // The entry takes writable LPSTR arguments, so it gets copies that stay alive on the
            // task's stack until it returns.
            std::string device_text(device);
            std::string port_text(port);
            m_result = reinterpret_cast<DeviceModeEntry>(entry)(0, module, device_text.data(), port_text.data());
            // Set only after the entry has come back, which tells a finished setup from one still
            // waiting for the user.
            m_returned = true;
            FreeLibrary(module);
            return 0;
        });
        harness.run_until_idle();
        // Stays 0 when no such dialog is open by the time the task goes idle.
        m_dialog = harness.find_window(dialog_class_name, "PDF Printer Setup");
    }

    bool checked(int id) const { return SendMessage(harness.find_child(m_dialog, id), BM_GETCHECK, 0, 0) == 1; }
    void click(int id) { harness.click(harness.find_child(m_dialog, id)); }

    static std::string win_ini(const char* key)
    {
        // The default is empty, so a key missing from WIN.INI reads as "".
        char value[32] {};
        GetProfileString(pdf_device_name, key, "", value, sizeof value);
        return value;
    }

    HWND m_dialog = 0;
    // -1 is neither TRUE nor FALSE, so a result never written can't pass for an answer.
    int m_result = -1;
    bool m_returned = false;
};

TEST_F(PrinterSetup, OkSavesTheChosenPaperAndOrientation)
{
    call_device_mode("PDFPRINT.DRV", pdf_device_name, pdf_port_name);
    ASSERT_NE(m_dialog, 0);
    // The dialog is modal: the entry stays inside it until a button closes it.
    EXPECT_FALSE(m_returned);
    EXPECT_TRUE(checked(id_paper_letter)) << "nothing in WIN.INI: Letter";
    EXPECT_TRUE(checked(id_portrait));
    EXPECT_FALSE(checked(id_paper_a4));

    click(id_paper_a4);
    click(id_landscape);
    EXPECT_TRUE(checked(id_paper_a4));
    // Choosing A4 must clear Letter, as the two belong to one radio group.
    EXPECT_FALSE(checked(id_paper_letter));
    click(IDOK);
    ASSERT_TRUE(m_returned);
    EXPECT_EQ(m_result, TRUE);
    EXPECT_FALSE(harness.exists(m_dialog));
    EXPECT_EQ(win_ini("Paper"), "A4");
    EXPECT_EQ(win_ini("Orientation"), "Landscape");

    HDC dc = CreateDC(pdf_driver_name, pdf_device_name, pdf_port_name, nullptr);
    ASSERT_NE(dc, 0);
    // A4 is 297 by 210 mm. Turned to landscape at 300 dots an inch, that rounds to 3508 by 2480,
    // so a new DC has picked up both saved settings.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 3508) << "A4 landscape from now on";
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 2480);
    DeleteDC(dc);
}

TEST_F(PrinterSetup, CancelLeavesWinIniAsItWas)
{
    // Only Paper is set beforehand. Orientation must still read empty at the end, which shows that
    // Cancel wrote no defaults either.
    ASSERT_TRUE(WriteProfileString(pdf_device_name, "Paper", "A4"));
    call_device_mode("pdfprint.drv", "pdf printer", "FILE:");
    ASSERT_NE(m_dialog, 0);
    EXPECT_TRUE(checked(id_paper_a4)) << "shows what WIN.INI says";
    // Changes the choice first, since cancelling an untouched dialog would prove nothing.
    click(id_paper_letter);
    click(IDCANCEL);
    ASSERT_TRUE(m_returned);
    EXPECT_EQ(m_result, FALSE);
    EXPECT_EQ(win_ini("Paper"), "A4");
    EXPECT_EQ(win_ini("Orientation"), "");
}

TEST_F(PrinterSetup, ADeviceThePdfDriverLacksGetsNoDialog)
{
    call_device_mode("PDFPRINT.DRV", "Laser 5", "LPT1:");
    EXPECT_EQ(m_dialog, 0);
    ASSERT_TRUE(m_returned);
    // An unknown device gives the same FALSE as Cancel, but the task runs to its end without
    // waiting.
    EXPECT_EQ(m_result, FALSE);
}

TEST_F(PrinterSetup, TheRecordersEntryByOrdinalOnlyRecords)
{
    install_printer_drivers();
    call_device_mode("RECORDER.DRV", "Recorder", "LPT1:", true);
    ASSERT_TRUE(m_returned) << "no dialog to wait for";
    EXPECT_EQ(m_result, TRUE);
    // The entry is logged alone, without an Open line: setup creates no DC.
    EXPECT_EQ(take_calls(), (std::vector<std::string> { "DEVICEMODE(\"Recorder\", \"LPT1:\")" }));
}

} // namespace
} // namespace kv::printer_test
