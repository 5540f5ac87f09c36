// QUORVEL's export table; see exports.h.
#include "library/exports.h"

#include "library/core/about.h"
#include "library/core/aux_output.h"
#include "library/core/clipboard_exchange.h"
#include "library/core/dialog_utils.h"
#include "library/core/dv_edit.h"
#include "library/core/launch.h"
#include "library/core/path_utils.h"
#include "library/core/quorvel_module.h"
#include "library/core/recorder.h"
#include "library/core/search_file.h"
#include "library/core/string_utils.h"
#include "library/core/tick_clock.h"
#include "library/core/wildcard/wildcard.h"
#include "library/core/zelk_bitmap.h"
#include "library/core/zelk_dialog_class.h"
#include "library/dialogs/search_path_list.h"
#include "library/disk/drive_info.h"
#include "library/disk/find_files.h"
#include "library/disk/unerase.h"

namespace kv::quorvel {

// Maps export ordinals to names and pairs those names with the addresses of the functions that are
// present. The name table is the one place where names are spelled: export_name reads it by
// position, and present_exports passes each ordinal through present, which fetches the name the
// same way. Position therefore carries the meaning, entry n - 1 holding ordinal n, so a row
// inserted, dropped or moved shifts the names of the rows after it, whatever number is written in
// them. An ordinal can have a name here and still be absent from present_exports, as 11 and 18
// are.
const std::array<ExportName, export_count> export_names = { {
    { 1, "WEP" },
    { 2, "ABOUTWNDPROC" },
    { 3, "CHRREPL" },
    { 4, "DIALOGCENTER" },
    { 5, "DIALOGYIELD" },
    { 6, "ENABLECHILDWINDOWS" },
    { 7, "EXTENDEDWINEXEC" },
    { 8, "FILEKVGETDEFPIPEAPP" },
    { 9, "FILEKVGETDEFRUNAPP" },
    { 10, "FILEKVGETDEFVIEWERAPP" },
    { 11, "FILEOPENDLGPROC" },
    { 12, "FINDEXTENSION" },
    { 13, "GETASSOCAPP" },
    { 14, "GETCLOCK" },
    { 15, "GETELAPSEDSECONDS" },
    { 16, "GETELAPSEDTICKS" },
    { 17, "GETLASTACTIVITY" },
    { 18, "GETLISTBOXFILENAME" },
    { 19, "GETUSERFILENAME" },
    { 20, "INITMENU" },
    { 21, "ISWILD" },
    { 22, "LMEMSTR" },
    { 23, "LSTRNCPY" },
    { 24, "MESSAGESTRING" },
    { 25, "PARSEFILE" },
    { 26, "PRINTERDEVICEWNDPROC" },
    { 27, "PRINTERSETUP" },
    { 28, "PROCESSCLIPBOARD" },
    { 29, "PROCESSCLIPBOARDMESSAGE" },
    { 30, "RECORD" },
    { 31, "SAVEASDLGPROC" },
    { 32, "SAVEUSERFILENAME" },
    { 33, "SEARCHFILE" },
    { 34, "SELDRIVEDLGPROC" },
    { 35, "SELDRIVELIST" },
    { 36, "SETDLGITEMFILENAME" },
    { 37, "SETDLGITEMSTRING" },
    { 38, "STARTELAPSEDTIME" },
    { 39, "STARTRECORD" },
    { 40, "STOPRECORD" },
    { 41, "ZELKDLGPROC" },
    { 42, "WAITCURSOR" },
    { 43, "WILDCARD" },
    { 44, "_ERROR" },
    { 45, "ABOUT" },
    { 46, "LGETCWD" },
    { 47, "LCHDIR" },
    { 48, "ZELKBITMAPPROC" },
    { 49, "ZELKDLLVERSION" },
    { 50, "GETAPPTORUN" },
    { 51, "RUNAPPDLGPROC" },
    { 52, "FINDFILES" },
    { 53, "UNERASEFILES" },
    { 54, "QUORVELDLGPROC" },
    { 55, "PRINTDLGPROC" },
    { 56, "ABORTPROC" },
    { 57, "PRINTTEXTFILE" },
    { 58, "_AUXMSG" },
    { 59, "_AUXLINE" },
    { 60, "AUXOUT" },
    { 61, "AUXRESET" },
    { 62, "KVGETCLIPFORMAT1" },
    { 63, "LPFULLPATH" },
    { 64, "LPWLOADSELECTLIST" },
    { 65, "NFILEDETAILLINE" },
    { 66, "DRAWBMP" },
    { 67, "GETCHILDRECT" },
    { 68, "GETASSOCIATEDAPP" },
    { 69, "LOCATEFILENAME" },
    { 70, "SELDRVPARSEEDIT" },
    { 71, "PREPENDSTARTUP" },
    { 72, "QUALIFYFILE" },
    { 73, "SELDRVBUILDEDITLIST" },
    { 74, "GETDLGITEMTEXTBUFFER" },
    { 75, "LEFTJUSTIFY" },
    { 76, "PROCESSCOMMANDLINE" },
    { 77, "ZELKEDITPROC" },
    { 78, "INVOKECONTEXTHELP" },
    { 79, "ISFATREADABLE" },
} };

// Turns an ordinal into its name by direct indexing, without searching or comparing the ordinal
// stored in the row. For example, 53 reads index 52 and gives "UNERASEFILES". The pointer refers
// to the table's own text, so the caller must not free it.
const char* export_name(WORD ordinal)
{
    // Ordinals start at 1, so 0 has to be refused here: 0 - 1 would index far outside the array,
    // whose operator[] is not required to check.
    if (ordinal < 1 || ordinal > export_count)
        return nullptr;
    return export_names[ordinal - 1].name;
}

namespace {

// Lets functions of differing signatures share one table column. Function is deduced from the
// argument, so no signature is spelled out at the call.
template <typename Function>
FARPROC entry(Function* function)
{
    // The cast drops the parameter and return types. Whoever calls through the address must first
    // cast it back to the function's real type, since calling through a different one is
    // undefined.
    return reinterpret_cast<FARPROC>(function);
}

// Builds one row from an ordinal and an address. Nothing checks that the two belong together: a
// wrong but valid number compiles and gives the function another export's name.
ModuleExport present(WORD ordinal, FARPROC address)
{
    // An ordinal outside the name table's range yields a row with a null name, not an error.
    return ModuleExport { ordinal, export_name(ordinal), address };
}

} // namespace

// Lists the ordinals that have a function behind them, in ascending order with gaps: 10 is
// followed by 12, and 54 by 58. A row's index is thus not its ordinal less one, as it is in
// export_names; ordinal 12 sits at index 10. Find a row by its ordinal field.
std::span<const ModuleExport> present_exports()
{
    // Made at the first call, as function pointers cannot be cast in a
    // constant expression; the table lives to the end of the program.
    static const ModuleExport table[] = {
        present(1, entry(WEP)),
        present(2, entry(ABOUTWNDPROC)),
        present(3, entry(CHRREPL)),
        present(4, entry(DIALOGCENTER)),
        present(5, entry(DIALOGYIELD)),
        present(6, entry(ENABLECHILDWINDOWS)),
        present(7, entry(EXTENDEDWINEXEC)),
        present(8, entry(FILEKVGETDEFPIPEAPP)),
        present(9, entry(FILEKVGETDEFRUNAPP)),
        present(10, entry(FILEKVGETDEFVIEWERAPP)),
        present(12, entry(FINDEXTENSION)),
        present(13, entry(GETASSOCAPP)),
        present(14, entry(GETCLOCK)),
        present(15, entry(GETELAPSEDSECONDS)),
        present(16, entry(GETELAPSEDTICKS)),
        present(17, entry(GETLASTACTIVITY)),
        present(20, entry(INITMENU)),
        present(21, entry(ISWILD)),
        present(22, entry(LMEMSTR)),
        present(23, entry(LSTRNCPY)),
        present(24, entry(MESSAGESTRING)),
        present(25, entry(PARSEFILE)),
        present(28, entry(PROCESSCLIPBOARD)),
        present(29, entry(PROCESSCLIPBOARDMESSAGE)),
        present(30, entry(RECORD)),
        present(33, entry(SEARCHFILE)),
        present(36, entry(SETDLGITEMFILENAME)),
        present(37, entry(SETDLGITEMSTRING)),
        present(38, entry(STARTELAPSEDTIME)),
        present(39, entry(STARTRECORD)),
        present(40, entry(STOPRECORD)),
        present(41, entry(ZELKDLGPROC)),
        present(42, entry(WAITCURSOR)),
        present(43, entry(WILDCARD)),
        present(44, entry(_ERROR)),
        present(45, entry(ABOUT)),
        present(46, entry(LGETCWD)),
        present(47, entry(LCHDIR)),
        present(48, entry(ZELKBITMAPPROC)),
        present(49, entry(ZELKDLLVERSION)),
        present(52, entry(FINDFILES)),
        present(53, entry(UNERASEFILES)),
        present(54, entry(QUORVELDLGPROC)),
        present(58, entry(_AUXMSG)),
        present(59, entry(_AUXLINE)),
        present(60, entry(AUXOUT)),
        present(61, entry(AUXRESET)),
        present(62, entry(KVGETCLIPFORMAT1)),
        present(63, entry(LPFULLPATH)),
        present(64, entry(LPWLOADSELECTLIST)),
        present(65, entry(NFILEDETAILLINE)),
        present(66, entry(DRAWBMP)),
        present(67, entry(GETCHILDRECT)),
        present(68, entry(GETASSOCIATEDAPP)),
        present(69, entry(LOCATEFILENAME)),
        present(70, entry(SELDRVPARSEEDIT)),
        present(71, entry(PREPENDSTARTUP)),
        present(72, entry(QUALIFYFILE)),
        present(73, entry(SELDRVBUILDEDITLIST)),
        present(74, entry(GETDLGITEMTEXTBUFFER)),
        present(75, entry(LEFTJUSTIFY)),
        present(76, entry(PROCESSCOMMANDLINE)),
        present(77, entry(ZELKEDITPROC)),
        present(78, entry(INVOKECONTEXTHELP)),
        present(79, entry(ISFATREADABLE)),
    };
    // The span takes its length from the array, so an added row needs no count changed here. It
    // only views the rows, which stay valid after the return because the table is static.
    return table;
}

} // namespace kv::quorvel
