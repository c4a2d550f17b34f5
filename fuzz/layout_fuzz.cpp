// Layout files: the input up to its first zero byte is the uidef, the rest
// the menu file "m.mnu" beside it. Both are read once as given and once more
// under a fixed uidef naming the menu, without loading any sprite, font or
// sound; every item found is then looked up by its name.
#include "fuzz/gui_fuzz.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzUiFolder({{"ui/fixed.ui", "uidef { addmenu m.mnu }\n"}, {"ui/english.str", "ID_OK\nOK\n"}});
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t uidefSize = zero != nullptr ? static_cast<size_t>(zero - data) : size;
    FuzzWriteFile("ui/ui.ui", data, uidefSize);
    const size_t rest = zero != nullptr ? size - uidefSize - 1 : 0;
    FuzzWriteFile("ui/m.mnu", zero != nullptr ? zero + 1 : data, rest);
    for (const char* uidef : {"ui/ui.ui", "ui/fixed.ui"}) {
        // The second load finds the first still loaded and frees it.
        GuiLoadUidef(uidef, "english", nullptr);
        for (Menu* menu : gUi.menus) {
            if (menu == nullptr)
                continue;
            for (Dialog* dialog : menu->dialogs) {
                int handle = 0;
                if (dialog == nullptr || GuiFindDialog(dialog->name, nullptr, &handle) != 0)
                    continue;
                for (Control* c : dialog->controls) {
                    int item = 0;
                    if (c != nullptr && GuiFindItem(handle, &item, c->name) == 0 && GuiItemFromHandle(item) == nullptr)
                        __builtin_trap();
                }
            }
        }
    }
    GuiShutdown();
    return 0;
}
