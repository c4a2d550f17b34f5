// What the GUI takes from the UI folder: sprites and fonts by name, and the
// registry of UI samples that items share by name, each with one voice, so
// that a new UI sound cuts off the one before it.
#include "engine/audio/sound.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/gui/fnt_font.h"
#include "engine/gui/gui.h"
#include "engine/gui/spr_sprite.h"

#include <cstring>

namespace {

// The sound module's sample flags for UI sounds.
constexpr int GUI_SAMPLE_FLAGS = 3;

int NoSpriteLoad(const char*, int* handle)
{
    *handle = 0;
    return 0;
}
int NoRelease(int)
{
    return 0;
}
int NoFontLoad(int* handle, const char*)
{
    *handle = 0;
    return 0;
}
int NoCreate(int n, int* ids)
{
    for (int i = 0; i < n; i++)
        ids[i] = 0;
    return 0;
}
int NoDelete(int, const int*)
{
    return 0;
}
int NoLoadWav(const char*, int, int)
{
    return 0;
}
int NoVoiceSample(int, int)
{
    return 0;
}
int NoGain(int, float)
{
    return 0;
}

constexpr GuiResourceHooks kEngine = {
    SprLoad,         SprRelease,      FntLoad,           FntRelease,   SndCreateSamples, SndDeleteSamples, SndLoadWav,
    SndCreateVoices, SndDeleteVoices, SndVoiceSetSample, SndVoiceStop, SndVoiceSetGain,  SndVoicePlay};

constexpr GuiResourceHooks kNone = {NoSpriteLoad, NoRelease, NoFontLoad,    NoRelease, NoCreate, NoDelete, NoLoadWav,
                                    NoCreate,     NoDelete,  NoVoiceSample, NoRelease, NoGain,   NoRelease};

struct {
    GuiResourceHooks hooks = kEngine;
} s;

// "%s%s" of the UI folder and the name; 1 when it does not fit.
int UiPath(char* path, int size, const char* name)
{
    return StrPrintfC(path, size, "%s%s", gUi.folder, name) >= size ? 1 : 0;
}

void Acquire(int* handle, const char* name)
{
    *handle = 0;
    if (name[0] != '\0')
        GuiSampleAcquire(handle, name);
}

void Release(int* handle)
{
    if (*handle != 0)
        GuiSampleRelease(*handle);
    *handle = 0;
}

// Calls visit(handle, name) for every UI sample an item of its kind uses:
// faces' entering and click sounds, tabs', checkboxes' and radios' own,
// sliders' buttons and drag sound, a pull-down's opening sound and its scroll
// bar's. Edit boxes, lists, texts, bitmaps and darkboxes have none, and
// neither do the scroll bars of edit boxes and lists or a pull-down's spin.
template <class F> void ForEachSample(Control* c, F&& visit)
{
    auto face = [&](ButtonFace* f) {
        visit(&f->sample1Handle, f->sample1);
        visit(&f->sample2Handle, f->sample2);
    };
    auto slider = [&](SliderState* s) {
        face(&s->button0);
        face(&s->button1);
        visit(&s->sampleHandle, s->sample);
    };
    switch (c->kind) {
    case WIDGET_BUTTON:
        face(&static_cast<ButtonItem*>(c->state)->face);
        break;
    case WIDGET_TAB: {
        TabItem* t = static_cast<TabItem*>(c->state);
        visit(&t->sample1Handle, t->sample1);
        visit(&t->sample2Handle, t->sample2);
        break;
    }
    case WIDGET_CHECKBOX:
    case WIDGET_RADIO: {
        CheckItem* t = static_cast<CheckItem*>(c->state);
        visit(&t->sample1Handle, t->sample1);
        visit(&t->sample2Handle, t->sample2);
        break;
    }
    case WIDGET_SPIN:
        face(&static_cast<SpinItem*>(c->state)->spin.button1);
        face(&static_cast<SpinItem*>(c->state)->spin.button2);
        break;
    case WIDGET_SLIDER:
        slider(&static_cast<SliderItem*>(c->state)->slider);
        break;
    case WIDGET_PULL: {
        PullItem* t = static_cast<PullItem*>(c->state);
        visit(&t->sampleHandle, t->sample);
        if (t->hasSlider)
            slider(&t->slider);
        break;
    }
    default:
        break;
    }
}

} // namespace

void GuiSetResourceHooks(const GuiResourceHooks* hooks)
{
    s.hooks = hooks != nullptr ? *hooks : kEngine;
}

const GuiResourceHooks* GuiNoResources()
{
    return &kNone;
}

const GuiResourceHooks& GuiResources()
{
    return s.hooks;
}

int GuiLoadSprite(const char* name, int* handle)
{
    *handle = 0;
    char path[GUI_FOLDER_SIZE + GUI_MENU_FILE_SIZE];
    if (UiPath(path, sizeof(path), name))
        return 1;
    return s.hooks.spriteLoad(path, handle);
}

int GuiLoadFont(int* handle, const char* name)
{
    *handle = 0;
    char path[GUI_FOLDER_SIZE + GUI_MENU_FILE_SIZE];
    if (UiPath(path, sizeof(path), name))
        return 1;
    return s.hooks.fontLoad(handle, path);
}

int GuiFreeFont(int handle)
{
    return s.hooks.fontRelease(handle);
}

int GuiFreeSprite(int handle)
{
    return s.hooks.spriteRelease(handle);
}

int GuiSampleAcquire(int* id, const char* name)
{
    *id = 0;
    int free = -1;
    for (int i = 0; i < GUI_MAX_SAMPLES; i++) {
        const UiSample* sample = gUi.samples[i];
        if (sample == nullptr) {
            free = i;
            break;
        }
        if (StrICmp1252(sample->name, name) == 0) {
            gUi.samples[i]->refCount++;
            *id = i + 1;
            return 0;
        }
    }
    if (free < 0)
        return 1;
    UiSample* sample = static_cast<UiSample*>(GuiAllocZeroed(sizeof(UiSample)));
    if (sample == nullptr)
        return 1;
    s.hooks.createSamples(1, &sample->sampleId);
    char path[GUI_FOLDER_SIZE + GUI_MENU_FILE_SIZE];
    // A file that does not load leaves the slot in use, silent.
    if (UiPath(path, sizeof(path), name) == 0)
        s.hooks.loadWav(path, sample->sampleId, GUI_SAMPLE_FLAGS);
    s.hooks.createVoices(1, &sample->voiceId);
    s.hooks.voiceSetSample(sample->voiceId, sample->sampleId);
    StrCopy(sample->name, sizeof(sample->name), name);
    sample->refCount = 1;
    gUi.samples[free] = sample;
    *id = free + 1;
    return 0;
}

int GuiSampleRelease(int id)
{
    if (id < 1 || id > GUI_MAX_SAMPLES || gUi.samples[id - 1] == nullptr)
        return 1;
    UiSample* sample = gUi.samples[id - 1];
    if (--sample->refCount > 0)
        return 0;
    s.hooks.deleteVoices(1, &sample->voiceId);
    s.hooks.deleteSamples(1, &sample->sampleId);
    MemFree(sample);
    gUi.samples[id - 1] = nullptr;
    return 0;
}

int GuiSamplePlay(int id)
{
    if (id < 1 || id > GUI_MAX_SAMPLES || gUi.samples[id - 1] == nullptr)
        return 0;
    for (const UiSample* sample : gUi.samples)
        if (sample != nullptr)
            s.hooks.voiceStop(sample->voiceId);
    const UiSample* sample = gUi.samples[id - 1];
    s.hooks.voiceSetGain(sample->voiceId, (1.0f - gUi.volumeAttenuation) * gUi.soundVolume);
    s.hooks.voicePlay(sample->voiceId);
    return 0;
}

int GuiSetSoundVolume(float volume)
{
    // A NaN from the game module counts as silence.
    gUi.soundVolume = volume > 1.0f ? 1.0f : volume >= 0.0f ? volume : 0.0f;
    return 0;
}

void GuiLoadControlSamples(Control* c)
{
    if (c->state != nullptr)
        ForEachSample(c, [](int* handle, const char* name) { Acquire(handle, name); });
}

void GuiReleaseControlSamples(Control* c)
{
    if (c->state != nullptr)
        ForEachSample(c, [](int* handle, const char*) { Release(handle); });
}
