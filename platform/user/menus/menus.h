// Everything of the menus, for code that wants all of it: menu objects and
// their calls, the bar, popups and TrackPopupMenu, the system menu,
// accelerators, and install_menus().
#pragma once

#include "accelerator.h"
#include "menu.h"
#include "menu_tracking.h"
#include "system_menu.h"
