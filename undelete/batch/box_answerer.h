// The person at the screen for the batch commands and the fuzz targets: every
// message box is answered at once with its default button, except that a
// box offering Retry and Cancel (the read-failure and low-memory prompts) is
// answered Cancel, so that nothing waits and no retry loop runs for ever.
// Each box can be written to a stream as one line:
//
//   Quorvel DLL: Unable to undelete 'a:\docs\report.txt'. -> OK
//
// Box texts are printed as OEM text converted to UTF-8: the engine's texts
// carry the disk's names in OEM.
//
// Constructing an answerer installs it as the desktop's interaction observer
// (platform/user/message_box.h); destroying it takes it away. One at a time.
#pragma once

#include "platform/user/message_box.h"
#include "undelete/batch/oem_text.h"

#include <ostream>
#include <string>

namespace kv::undelete {

class BoxAnswerer final : public InteractionObserver {
public:
    // out: where each box is written (null: nowhere); text: converts the box
    // texts for out (null: written as they are).
    BoxAnswerer(std::ostream* out, const OemText* text);
    ~BoxAnswerer() override;
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    // Boxes answered so far.
    [[nodiscard]] unsigned box_count() const { return m_box_count; }

    // The button a box gets: Cancel when it has Retry and Cancel, else its
    // default button.
    [[nodiscard]] static int answer_for(HWND box);

    void box_shown(const MessageBoxInfo& info) override;
    void box_ended(HWND box, int result) override;
    void beep_heard(HTASK task, UINT type) override;

private:
    std::ostream* m_out;
    const OemText* m_text;
    unsigned m_box_count = 0;
};

// The button's name as a box shows it ("OK", "Cancel", "Retry" …).
[[nodiscard]] const char* button_name(int id);

} // namespace kv::undelete
