// QUORVEL's export table; see exports.h.
#include "library/exports.h"

#include "library/core/dv_edit.h"
#include "library/core/quorvel_module.h"
#include "library/core/zelk_bitmap.h"
#include "library/core/zelk_dialog_class.h"
#include "library/disk/drive_info.h"
#include "library/disk/find_files.h"
#include "library/disk/unerase.h"

namespace kv::quorvel {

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

const char* export_name(WORD ordinal)
{
    if (ordinal < 1 || ordinal > export_count)
        return nullptr;
    return export_names[ordinal - 1].name;
}

namespace {

template <typename Function>
FARPROC entry(Function* function)
{
    return reinterpret_cast<FARPROC>(function);
}

ModuleExport present(WORD ordinal, FARPROC address)
{
    return ModuleExport { ordinal, export_name(ordinal), address };
}

} // namespace

std::span<const ModuleExport> present_exports()
{
    // Made at the first call, as function pointers cannot be cast in a
    // constant expression; the table lives to the end of the program.
    static const ModuleExport table[] = {
        present(1, entry(WEP)),
        present(41, entry(ZELKDLGPROC)),
        present(48, entry(ZELKBITMAPPROC)),
        present(49, entry(ZELKDLLVERSION)),
        present(52, entry(FINDFILES)),
        present(53, entry(UNERASEFILES)),
        present(77, entry(ZELKEDITPROC)),
        present(79, entry(ISFATREADABLE)),
    };
    return table;
}

} // namespace kv::quorvel
