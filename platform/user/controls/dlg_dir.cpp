// DlgDirList and DlgDirSelect (see dlg_dir.h), and the list box's side of
// directory listings: LB_DIR and the listing DDL_POSTMSGS queues.
#include "dlg_dir.h"

#include "list_box_internal.h"

#include "platform/dos/drive_table.h"
#include "platform/user/message_queue.h"
#include "platform/user/window.h"

#include <cctype>
#include <cstring>
#include <string>

namespace kv {

namespace {

// The longest pattern DlgDirList writes back: an 8.3 name.
constexpr std::size_t max_pattern_length = 12;

// Replaces whatever the list holds with entries. With posted set, a list that list_box_of
// recognises keeps them until its private message arrives; a window it does not recognise has
// nowhere to keep them and is filled at once.
void fill_list(HWND list, std::vector<std::string> entries, bool posted)
{
    if (posted) {
        if (ListBox* box = list_box_of(list)) {
            box->queue_listing(std::move(entries));
            return;
        }
    }
    // Through the messages, so that a subclassed list sees every item go in.
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& entry : entries) {
        // Running out of room ends the filling early; the entries already added stay in the list.
        if (SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str())) == LB_ERRSPACE)
            return;
    }
}

// Matches exactly five characters such as "[-a-]", leaving the drive letter at text[2]. The
// directory test below accepts this text too, so callers must ask this one first.
bool is_drive_entry(const std::string& text)
{
    return text.size() == 5 && text.compare(0, 2, "[-") == 0 && text.compare(3, 2, "-]") == 0;
}

// "[DOCS]" and "[..]" pass; "[]" is too short, so a match has at least one character between the
// brackets.
bool is_directory_entry(const std::string& text)
{
    return text.size() >= 3 && text.front() == '[' && text.back() == ']';
}

} // namespace

// ---- The list box side -------------------------------------------------------------

LRESULT ListBox::list_directory(UINT attributes, LPCSTR spec)
{
    if (!has_strings())
        return LB_ERR;
    // The listing makes its directory current; LB_DIR must leave the
    // caller where it was, so the DOS state is put back.
    dos::DosCaller caller = dos::DosCaller::current();
    int saved_drive = caller.current_drive();
    auto saved_directories = caller.current_directory();
    auto listing = dos::list_directory_entries(spec && *spec ? spec : "*.*", attributes & ~DDL_POSTMSGS);
    // Restored before the error test, so a listing that fails halfway also leaves the caller's
    // drive and directories as they were.
    caller.current_drive() = saved_drive;
    caller.current_directory() = saved_directories;
    if (listing.is_error())
        return LB_ERR;
    // Stays LB_ERR when the listing succeeds but holds no entries; otherwise the answer is what
    // add_item gave for the last entry.
    LRESULT last = LB_ERR;
    for (const std::string& entry : listing.value().entries) {
        last = add_item(m_items.count(), reinterpret_cast<LPARAM>(entry.c_str()), sorted());
        if (last == LB_ERRSPACE)
            return LB_ERRSPACE;
    }
    return last;
}

void ListBox::queue_listing(std::vector<std::string> entries)
{
    // The message carries no data, so the entries must be in the queue before it is posted. Each
    // message takes one listing from the front, which keeps several requests in order.
    m_pending_listings.push_back(std::move(entries));
    PostMessage(m_window, list_box_private_message(), list_box_take_listing, 0);
}

void ListBox::fill_from_pending()
{
    if (m_pending_listings.empty())
        return;
    // Taken out of the queue before the list is touched, so anything the refill sets off finds
    // this listing already gone.
    std::vector<std::string> entries = std::move(m_pending_listings.front());
    m_pending_listings.pop_front();
    reset_content();
    for (const std::string& entry : entries) {
        if (add_item(m_items.count(), reinterpret_cast<LPARAM>(entry.c_str()), sorted()) == LB_ERRSPACE)
            return;
    }
}

// ---- The dialog calls ---------------------------------------------------------------

int DlgDirList(HWND dialog, LPSTR path_spec, int list_id, int static_path_id, UINT attributes)
{
    // Looked up before the listing is made, because the listing changes the current directory and
    // a missing list must leave that alone. A missing static is merely skipped.
    HWND list = 0;
    if (list_id != 0) {
        list = GetDlgItem(dialog, list_id);
        if (!list)
            return FALSE;
    }
    HWND path_static = static_path_id != 0 ? GetDlgItem(dialog, static_path_id) : 0;
    std::string spec = path_spec && *path_spec ? path_spec : "*.*";
    auto listing = dos::list_directory_entries(spec, attributes & ~DDL_POSTMSGS);
    if (listing.is_error())
        return FALSE;
    dos::DirListing& found = listing.value();
    if (path_spec) {
        // "C:\DOCS\*.TXT" comes back as "*.TXT". The cut at 12 characters bounds the write to 13
        // bytes with its NUL.
        std::string pattern = found.pattern.substr(0, max_pattern_length);
        std::memcpy(path_spec, pattern.c_str(), pattern.size() + 1);
    }
    if (path_static)
        SetWindowText(path_static, found.current_path.c_str());
    if (list)
        fill_list(list, std::move(found.entries), (attributes & DDL_POSTMSGS) != 0);
    return TRUE;
}

BOOL DlgDirSelect(HWND dialog, LPSTR result, int list_id)
{
    HWND list = GetDlgItem(dialog, list_id);
    if (!list || !result)
        return FALSE;
    LRESULT index = SendMessage(list, LB_GETCURSEL, 0, 0);
    if (index < 0)
        return FALSE;
    LRESULT length = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0)
        return FALSE;
    // One byte more than the length, for the NUL that LB_GETTEXT writes; the resize below then
    // drops it from the string.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::strlen(text.c_str()));

    std::string picked = text;
    BOOL is_directory = FALSE;
    // "[-c-]" becomes "C:", "[DOCS]" becomes "DOCS\" and "[..]" becomes "..\". Anything else is a
    // file name and goes out unchanged with FALSE.
    if (is_drive_entry(text)) {
        picked = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(text[2])))) + ":";
        is_directory = TRUE;
    } else if (is_directory_entry(text)) {
        picked = text.substr(1, text.size() - 2) + "\\";
        is_directory = TRUE;
    }
    std::memcpy(result, picked.c_str(), picked.size() + 1);
    return is_directory;
}

} // namespace kv
