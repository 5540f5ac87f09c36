// The drawing parts of USER in one call; see user_interface.h.
#include "user_interface.h"

#include "platform/user/dialogs/dialog.h"
#include "platform/user/menus/menu.h"

namespace kv {

void install_user_interface()
{
    // The dialog class brings every standard control class with it.
    register_dialog_class();
    install_menus();
}

} // namespace kv
