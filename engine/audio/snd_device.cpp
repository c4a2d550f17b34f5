// The sound library and the output device: loading OpenAL Soft and its entry
// points, the sound log, the device list, opening and closing one device with
// its hardware sources, and the release and re-creation around a display
// change.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/audio/snd_reverb.h"
#include "engine/audio/snd_stream.h"
#include "engine/audio/snd_internal.h"
#include "engine/audio/sound.h"
#include "engine/core/handle_table.h"
#include "engine/core/mem.h"
#include "engine/platform/plat_file.h"
#include "engine/platform/plat_library.h"

// Opens the sound library at run time, resolves its entry points into one table, and opens one
// output device with a pool of hardware sources. SndLoad has to succeed before SndOpenDevice,
// which fails while no module is held; SndUnload takes things down in the reverse order. Library
// state sits in sLib and device state in gSndDevice, and both are reset when they end. Around a
// re-open, SndReleaseAll drops the AL objects but leaves the PCM in the buffer records, and
// SndRecreateAll rebuilds the AL buffers from it.
SndAlEntries gSndAl;
const char* gSndLibraryNames[2] = {"soft_oal.dll", "openal32.dll"};
SndDevice gSndDevice;

namespace {

// Size of the fixed device list; names past the tenth are not listed.
constexpr int kMaxDevices = 10;

struct LibraryState {
    void* module;
    FILE* log;
    SoundDeviceEntry devices[kMaxDevices];
    int deviceCount;
};

LibraryState sLib;

// Every name resolved, or 1 with the table cleared: a missing entry would be
// called through a null pointer later.
int ResolveCore(void* module)
{
    // Misses are gathered with |= so the whole list is tried before the result is judged.
    int missing = 0;
// The name picks the table field and, as text, the symbol to look up, so a name added to
// SND_AL_CORE_ENTRIES gets both its field and its lookup.
#define SND_RESOLVE(name)                                                                                              \
    gSndAl.name = reinterpret_cast<decltype(gSndAl.name)>(PlatLibSymbol(module, #name));                               \
    missing |= gSndAl.name == nullptr;
    SND_AL_CORE_ENTRIES(SND_RESOLVE)
#undef SND_RESOLVE
    if (missing)
        gSndAl = SndAlEntries{};
    return missing;
}

// The EFX functions through the library's own lookup; 1 when one is missing.
int ResolveEfx()
{
    int missing = 0;
// Goes through alGetProcAddress from the core table, so ResolveCore must have succeeded first. A
// miss here leaves the table as it is; the caller then turns EFX off instead.
#define SND_RESOLVE_EFX(name, type)                                                                                    \
    gSndAl.name = reinterpret_cast<type>(gSndAl.alGetProcAddress(#name));                                              \
    missing |= gSndAl.name == nullptr;
    SND_AL_EFX_ENTRIES(SND_RESOLVE_EFX)
#undef SND_RESOLVE_EFX
    if (ALvoid* source3i = gSndAl.alGetProcAddress("alSource3i"))
        gSndAl.alSource3i = reinterpret_cast<decltype(gSndAl.alSource3i)>(source3i);
    return missing;
}

// Frees the two arrays and zeroes the record without any AL call, so an open device and context
// must be closed before this drops their pointers.
void ClearDeviceState()
{
    MemFree(gSndDevice.sources);
    MemFree(gSndDevice.candidates);
    gSndDevice = SndDevice{};
}

// The library may answer null, which must not reach a %s in the log.
const char* AlString(ALenum name)
{
    const ALchar* s = gSndAl.alGetString(name);
    return s ? s : "";
}

} // namespace

void* SndLibraryHandle()
{
    return sLib.module;
}

void SndLogf(const char* format, ...)
{
    if (!sLib.log)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(sLib.log, format, args);
    va_end(args);
    std::fflush(sLib.log);
}

int SndEnumerateDevices()
{
    sLib.deviceCount = 0;
    // The entry itself is tested first because the table is all null while no library is loaded.
    if (!gSndAl.alcIsExtensionPresent || !gSndAl.alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT"))
        return 0;
    const ALCchar* list = gSndAl.alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
    if (!list || !*list)
        return 0;
    const ALCchar* def = gSndAl.alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER);
    // The list is a run of strings closed by an empty one. For "A", "BC" and the closing zero,
    // name moves on 2 bytes, then 3, and stops there.
    for (const ALCchar* name = list; *name && sLib.deviceCount < kMaxDevices; name += std::strlen(name) + 1) {
        SoundDeviceEntry& e = sLib.devices[sLib.deviceCount++];
        std::snprintf(e.name, sizeof e.name, "%s", name);
        e.isDefault = def && std::strcmp(name, def) == 0;
    }
    return sLib.deviceCount;
}

int SndDeviceCount()
{
    return sLib.deviceCount;
}

const SoundDeviceEntry* SndDeviceAt(int index)
{
    return index >= 0 && index < sLib.deviceCount ? &sLib.devices[index] : nullptr;
}

// Loading again unloads first. On failure the module is null and the table cleared, but the log
// stays open until the next load or unload.
int SndLoad()
{
    if (sLib.module)
        SndUnload();
    // Locked: a second instance in this folder must not empty this one's
    // (nor this one its own, still open from a load that failed).
    if (sLib.log)
        std::fclose(sLib.log);
    sLib.log = PlatFileOpenOwnLog("sllog.txt");
    sLib.deviceCount = 0;
    // These calls touch only our own records, so they can run before the new entry points are
    // resolved.
    SndForgetSamples();
    SndForgetVoices();
    ClearDeviceState();
    gSndAl = SndAlEntries{};
    // The first name that opens ends the search; a core entry missing from that library fails the
    // load without trying the next name.
    for (const char* name : gSndLibraryNames) {
        sLib.module = PlatLibOpenSystem(name);
        if (sLib.module)
            break;
    }
    if (!sLib.module || ResolveCore(sLib.module) != 0) {
        if (sLib.module)
            PlatLibClose(sLib.module);
        sLib.module = nullptr;
        return 1;
    }
    SndEnumerateDevices();
    for (int i = 0; i < sLib.deviceCount; i++)
        SndLogf("%s\n", sLib.devices[i].name);
    for (int i = 0; i < sLib.deviceCount; i++) {
        if (sLib.devices[i].isDefault) {
            SndLogf("\nDefault: %s\n", sLib.devices[i].name);
            break;
        }
    }
    gSndMasterVolume = 1.0f;
    SndStreamInit();
    return 0;
}

void SndUnload()
{
    // The library's mixing thread must be gone before its code is unmapped.
    if (gSndDevice.device) {
        // Sources, buffers and effects are deleted while their context still exists;
        // SndCloseDevice then destroys it and frees the source array.
        SndReleaseAll();
        SndCloseDevice();
    }
    SndForgetSamples();
    SndForgetVoices();
    ClearDeviceState();
    sLib.deviceCount = 0;
    if (sLib.module)
        PlatLibClose(sLib.module);
    sLib.module = nullptr;
    // Cleared with the module gone, so no entry is left pointing into unmapped code.
    gSndAl = SndAlEntries{};
    if (sLib.log)
        std::fclose(sLib.log);
    sLib.log = nullptr;
}

// The rate and bits arguments are ignored. sourceCount is a request, and the device may end up
// with fewer.
int SndOpenDevice(int device, int /*rate*/, int /*bits*/, int sourceCount, int wantEfx)
{
    if (gSndDevice.device)
        return 1; // the open device stays as it is
    gSndDevice.efx = 0;
    if (!sLib.module)
        return 1;
    // Device numbers start at 1, while the list starts at 0. With three devices, 2 opens
    // devices[1]; 0 or 4 passes null, which asks the library for its default.
    const char* name = device >= 1 && device <= sLib.deviceCount ? sLib.devices[device - 1].name : nullptr;
    ALCdevice* dev = gSndAl.alcOpenDevice(name);
    if (!dev)
        return 1;
    int efx = 0;
    ALCint sends = 0;
    if (wantEfx && gSndAl.alcIsExtensionPresent(dev, "ALC_EXT_EFX")) {
        efx = 1;
        gSndAl.alcGetIntegerv(dev, ALC_MAX_AUXILIARY_SENDS, 1, &sends);
    }
    // Key and value pairs ended by a zero: one auxiliary send per source is requested, enough for
    // the single effect slot.
    const ALCint attributes[] = {ALC_MAX_AUXILIARY_SENDS, 1, 0, 0};
    ALCcontext* context = gSndAl.alcCreateContext(dev, efx ? attributes : nullptr);
    if (!context) {
        gSndAl.alcCloseDevice(dev);
        return 1;
    }
    gSndAl.alcMakeContextCurrent(context);
    gSndDevice.device = dev;
    gSndDevice.context = context;

    SndLogf("\n");
    SndLogf("Version: %s\n", AlString(AL_VERSION));
    SndLogf("Renderer: %s\n", AlString(AL_RENDERER));
    SndLogf("Vendor: %s\n", AlString(AL_VENDOR));
    SndLogf("Extensions: %s\n", AlString(AL_EXTENSIONS));
    ALCint major = 0, minor = 0;
    // Reading the error clears it, so the checks below speak only for the version queries.
    gSndAl.alcGetError(dev);
    gSndAl.alcGetIntegerv(dev, ALC_MAJOR_VERSION, 1, &major);
    const bool majorOk = gSndAl.alcGetError(dev) == ALC_NO_ERROR;
    gSndAl.alcGetIntegerv(dev, ALC_MINOR_VERSION, 1, &minor);
    if (majorOk && gSndAl.alcGetError(dev) == ALC_NO_ERROR)
        SndLogf("\nALC Version %d.%d\n", major, minor);

    if (efx) {
        SndLogf("EFX supported. Max aux sends: %d\n", sends);
        if (ResolveEfx() == 0) {
            // Drops an older error so that the check after the slot is created judges that call
            // alone.
            gSndAl.alGetError();
            gSndAl.alGenAuxiliaryEffectSlots(1, &gSndDevice.effectSlot);
            if (gSndAl.alGetError() != AL_NO_ERROR)
                gSndDevice.effectSlot = 0;
        }
        // EFX counts as available only with a working slot, so missing functions or a failed slot
        // end here as efx 0, the flag the reverb code tests.
        if (gSndDevice.effectSlot == 0)
            efx = 0;
    }
    gSndDevice.efx = efx;

    const int wanted = sourceCount > 0 ? sourceCount : 0;
    // At least one element is asked for, so a count of 0 or less still requests a real block. If
    // the allocation fails, the loop below is skipped and the device opens with no sources.
    gSndDevice.sources = static_cast<HardwareSource*>(MemAllocZero(wanted > 0 ? wanted : 1, sizeof(HardwareSource)));
    int made = 0;
    while (gSndDevice.sources && made < wanted) {
        // OpenAL Soft answers its source limit with AL_OUT_OF_MEMORY and no
        // name, so any error or a 0 name ends the run.
        ALuint source = 0;
        gSndAl.alGetError();
        gSndAl.alGenSources(1, &source);
        if (gSndAl.alGetError() != AL_NO_ERROR || source == 0)
            break;
        gSndDevice.sources[made++].source = source;
    }
    // Holds what was made, not what was wanted: 64 asked and 32 granted gives 32, and entries
    // below this count have a valid source name.
    gSndDevice.sourceCount = made;
    SndLogf("Channels: %d\n", made);
    // One candidate for each source made, so a ranking can hold them all.
    gSndDevice.candidates = static_cast<SourceCandidate*>(MemAllocZero(made > 0 ? made : 1, sizeof(SourceCandidate)));
    return 0;
}

// Closing with no device open is a success; only a missing library gives 1.
int SndCloseDevice()
{
    if (!sLib.module)
        return 1;
    if (!gSndDevice.device)
        return 0;
    // Voices must not point into the source array freed below.
    SndUnlinkAllVoices();
    if (gSndDevice.effectSlot && gSndAl.alDeleteAuxiliaryEffectSlots)
        gSndAl.alDeleteAuxiliaryEffectSlots(1, &gSndDevice.effectSlot);
    // The slot above needs the context current to be deleted. After that the context is detached,
    // destroyed, and only then its device closed.
    gSndAl.alcMakeContextCurrent(nullptr);
    gSndAl.alcDestroyContext(gSndDevice.context);
    gSndAl.alcCloseDevice(gSndDevice.device);
    ClearDeviceState();
    return 0;
}

// Leaves the device and context open; SndCloseDevice still has to follow to end them.
void SndReleaseAll()
{
    if (!gSndDevice.device)
        return;
    SndStreamStopSource();
    SndReverbReleaseEffects();
    SndUnlinkAllVoices();
    for (int s = 0; s < gSndDevice.sourceCount; s++) {
        // Buffer 0 detaches the sample first, because the library refuses to delete a buffer that
        // a source still uses.
        gSndAl.alSourcei(gSndDevice.sources[s].source, AL_BUFFER, 0);
        gSndAl.alDeleteSources(1, &gSndDevice.sources[s].source);
        gSndDevice.sources[s] = HardwareSource{};
    }
    gSndDevice.sourceCount = 0;
    for (int i = 0, n = HndCount(gSndBuffers); i < n; i++) {
        auto* b = static_cast<SampleBuffer*>(HndGetAt(gSndBuffers, i, nullptr));
        if (b->alBuffer)
            gSndAl.alDeleteBuffers(1, &b->alBuffer);
        // Only the AL name goes. The record keeps its format and PCM, which SndRecreateAll uploads
        // again.
        b->alBuffer = 0;
    }
}

// Runs after the device has been opened again, since new names belong to the current context.
// Hardware sources are not made here; SndOpenDevice has done that.
void SndRecreateAll()
{
    if (!gSndDevice.device)
        return;
    for (int i = 0, n = HndCount(gSndBuffers); i < n; i++) {
        auto* b = static_cast<SampleBuffer*>(HndGetAt(gSndBuffers, i, nullptr));
        ALuint buffer = 0;
        gSndAl.alGenBuffers(1, &buffer);
        if (buffer)
            gSndAl.alBufferData(buffer, b->format, b->pcm, b->size, b->rate);
        // Stays 0 when no buffer could be made, the value ReleaseBuffer and SndReleaseAll take as
        // nothing to delete.
        b->alBuffer = buffer;
    }
    SndStreamStartSource();
    SndReverbCreateEffects();
}
