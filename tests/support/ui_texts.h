// What the interface shows in words: every shown item of every visible
// dialog that reads "?????" (the GUI's text where one is missing).
#pragma once

#include <cstring>
#include <string>

#include "engine/gui/gui_records.h"
#include "engine/gui/gui_state.h"

// "dialog:item" lines, empty when every shown item has its text.
inline std::string UiMissingTexts()
{
    std::string found;
    for (int i = 0; i < gUi.visibleCount; ++i) {
        const Dialog* d = GuiDialogFromHandle(gUi.visible[i].handle);
        if (!d)
            continue;
        for (const Control* c : d->controls) {
            if (!c || c->hidden || !c->state)
                continue;
            const char* text = nullptr;
            if (c->kind == WIDGET_BUTTON)
                text = static_cast<const ButtonItem*>(c->state)->text.text;
            else if (c->kind == WIDGET_TEXT)
                text = static_cast<const TextItem*>(c->state)->text.text;
            else if (c->kind == WIDGET_SPIN)
                text = static_cast<const SpinItem*>(c->state)->text.text;
            else if (c->kind == WIDGET_TAB)
                text = static_cast<const TabItem*>(c->state)->text.text;
            else if (c->kind == WIDGET_CHECKBOX || c->kind == WIDGET_RADIO)
                text = static_cast<const CheckItem*>(c->state)->text.text;
            else if (c->kind == WIDGET_PULL && !static_cast<const PullItem*>(c->state)->noSelection)
                text = static_cast<const PullItem*>(c->state)->text.text;
            if (text && std::strcmp(text, "?????") == 0)
                found += std::string(d->name) + ":" + c->name + "\n";
        }
    }
    return found;
}
