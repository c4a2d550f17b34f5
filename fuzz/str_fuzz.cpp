// Language files: the input is "english.str" of a UI folder, loaded with the
// UI definition, then looked up, collected by prefix and loaded again as a
// language change.
#include "fuzz/gui_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzUiFolder({{"ui/ui.ui", "ratio 16:9\n"}});
    FuzzWriteFile("ui/english.str", data, size);
    GuiLoadUidef("ui/ui.ui", "english", nullptr);
    static char text[GUI_LOOKUP_TEXT_SIZE];
    for (const char* key : {"ID_OK", "id_back", "", "?????"})
        GuiTextLookup(text, key);
    int count = 0;
    GuiCollectStrings("ID_", &count);
    for (int i = -1; i <= count; i++)
        GuiCollectedString(i, text);
    GuiSetLanguage("english");
    GuiCollectedString(0, text);
    GuiShutdown();
    return 0;
}
