// A dialog from a resource script: find_dialog.rc, compiled into this test by
// kv_add_resources, gives the same template as the sample built in code and
// the same dialog on the screen, found by name in the instance's resources.
#include "dialog_fixture.h"

#include "platform/kernel/codepage.h"
#include "platform/kernel/resources.h"
#include "tests/support/golden.h"

namespace kv::dialog_test {

// Declared outside the unnamed namespace on purpose: inside it the name would have internal
// linkage and would not refer to the object defined by the compiled script.
extern const ModuleResources find_dialog_resources;

namespace {

class DialogScript : public DialogTest {
protected:
    // Lookups go by instance, so the resources are attached before any test body asks
    // test_instance for a dialog.
    DialogScript() { attach_resources(test_instance, find_dialog_resources); }
};

TEST_F(DialogScript, TheCompiledTemplateIsTheSampleBuiltInCode)
{
    const ResourceEntry* entry = find_resource_entry(test_instance, ResourceId { RT_DIALOG, nullptr }, "FINDDLG");
    ASSERT_NE(entry, nullptr);
    // The entry's data is untyped; the cast holds because the entry was looked up as RT_DIALOG.
    const auto& compiled = *static_cast<const DialogTemplate*>(entry->data);
    const DialogTemplate& sample = sample_template();
    EXPECT_EQ(compiled.style, sample.style);
    EXPECT_EQ((RECT { compiled.x_du, compiled.y_du, compiled.cx_du, compiled.cy_du }), (RECT { sample.x_du, sample.y_du, sample.cx_du, sample.cy_du }));
    EXPECT_STREQ(compiled.caption, sample.caption);
    EXPECT_STREQ(compiled.font_name, sample.font_name);
    EXPECT_EQ(compiled.point_size, sample.point_size);
    // Fatal, because the loop below indexes both lists by the sample's size.
    ASSERT_EQ(compiled.items.size(), sample.items.size());
    for (std::size_t i = 0; i < sample.items.size(); ++i) {
        const DialogItemTemplate& got = compiled.items[i];
        const DialogItemTemplate& want = sample.items[i];
        SCOPED_TRACE(want.id);
        EXPECT_EQ(got.id, want.id);
        // Window class names match without regard to case, so the script may spell them
        // differently; the texts must be equal exactly.
        EXPECT_EQ(compare_ansi_case_insensitive(got.class_name, want.class_name), 0) << got.class_name;
        EXPECT_STREQ(got.text, want.text);
        EXPECT_EQ((RECT { got.x_du, got.y_du, got.cx_du, got.cy_du }), (RECT { want.x_du, want.y_du, want.cx_du, want.cy_du }));
        EXPECT_EQ(got.style, want.style);
    }
}

TEST_F(DialogScript, ShowsAsTheSampleDoes)
{
    // open_modeless takes a template, so the dialog is made by name here. m_dialog has to be set
    // by hand, since item() searches in it.
    start_with_main_window([this](HWND main) { m_dialog = CreateDialog(test_instance, "FindDlg", main, recording_dialog_procedure); });
    ASSERT_NE(m_dialog, 0);
    EXPECT_EQ(focused_id(), id_name);
    // The same golden image as for the dialog built in code, so both must give identical pixels.
    test::expect_matches_golden(screen().surface(), harness.rect(m_dialog), golden("dialog_opened"));
}

} // namespace
} // namespace kv::dialog_test
