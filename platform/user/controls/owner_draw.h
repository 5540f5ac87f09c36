// The records and codes of owner-drawn controls: what a list box, combo box,
// button or menu hands its owner with WM_MEASUREITEM, WM_DRAWITEM,
// WM_DELETEITEM and WM_COMPAREITEM (lParam points at the record, which lives
// only for the message).
//
// The fields keep the classic order. Item data is as wide as LPARAM rather
// than 32 bits: a program may keep a native pointer in it, as its 16-bit
// original kept a far pointer, and LB_SETITEMDATA carries it in an LPARAM.
#pragma once

#include "platform/user/user_types.h"

namespace kv {

// CtlType: which kind of control asks.
inline constexpr UINT ODT_MENU = 1;
inline constexpr UINT ODT_LISTBOX = 2;
inline constexpr UINT ODT_COMBOBOX = 3;
inline constexpr UINT ODT_BUTTON = 4;

// itemAction: why WM_DRAWITEM comes (bits; one at a time from our controls).
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODA_FOCUS = 0x0004;

// itemState: how the item is to look after the action.
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_GRAYED = 0x0002;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_CHECKED = 0x0008;
inline constexpr UINT ODS_FOCUS = 0x0010;

// WM_MEASUREITEM: the owner fills in itemHeight (and itemWidth for menus).
struct MEASUREITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemWidth = 0;
    UINT itemHeight = 0;
    LPARAM itemData = 0;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

// WM_DRAWITEM: draw item itemID into hDC within rcItem (the control's client
// coordinates). itemID is (UINT)-1 when an empty list draws only its focus.
struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = 0;
    UINT itemState = 0;
    HWND hwndItem = 0;
    HDC hDC = 0;
    RECT rcItem {};
    LPARAM itemData = 0;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

// WM_DELETEITEM: an item (with its data) leaves the control.
struct DELETEITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    HWND hwndItem = 0;
    LPARAM itemData = 0;
};
using LPDELETEITEMSTRUCT = DELETEITEMSTRUCT*;

// WM_COMPAREITEM: the owner answers -1, 0 or 1 as item 1 sorts before, with
// or after item 2. itemID1 is (UINT)-1 for the item being placed.
struct COMPAREITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    HWND hwndItem = 0;
    UINT itemID1 = 0;
    LPARAM itemData1 = 0;
    UINT itemID2 = 0;
    LPARAM itemData2 = 0;
};
using LPCOMPAREITEMSTRUCT = COMPAREITEMSTRUCT*;

} // namespace kv
