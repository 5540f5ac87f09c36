// Everything of the dialog manager a program uses: dialogs from templates,
// DefDlgProc and EndDialog (dialog.h), the calls on controls by id
// (dialog_items.h) and the keyboard interface (dialog_keyboard.h).
#pragma once

#include "dialog.h"
#include "dialog_items.h"
#include "dialog_keyboard.h"
