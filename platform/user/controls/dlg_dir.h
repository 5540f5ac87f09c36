// DlgDirList and DlgDirSelect: a dialog's list of files, directories and
// drives, and reading back what the user picked in it.
//
// DlgDirList hands the path text to the DOS listing (platform/dos/dir_list.h),
// which makes the drive and directory it names the calling task's current
// ones and lists what matches the pattern. The list box (list_id, 0 for none)
// then holds exactly those entries ("README.TXT", "[DOCS]", "[..]", "[-a-]"),
// sorted if the list sorts; the static (static_path_id, 0 for none) shows the
// current path ("C:\DOCS"); path_spec is left holding the pattern alone
// ("*.TXT"). With DDL_POSTMSGS the list is filled when its task next reads
// its queue, not before DlgDirList returns. When the path cannot be listed
// (a directory that is not there, a bad pattern, no such list box) nothing
// changes and the answer is FALSE.
//
// path_spec must have room for the pattern written back: an 8.3 pattern is
// at most 12 characters, so 13 bytes, or the text's own length plus one if
// that is more, as the classic call required.
//
// DlgDirSelect copies the selected entry of the list into result: a
// directory as "DOCS\" (the parent as "..\"), a drive as "A:", and answers
// TRUE for those; a file name as it stands, answering FALSE. With nothing
// selected (or no such list) result is left alone and the answer is FALSE.
// result must hold the entry: 14 bytes for any entry DlgDirList made.
#pragma once

#include "list_box.h"

namespace kv {

int DlgDirList(HWND dialog, LPSTR path_spec, int list_id, int static_path_id, UINT attributes);
BOOL DlgDirSelect(HWND dialog, LPSTR result, int list_id);

} // namespace kv
