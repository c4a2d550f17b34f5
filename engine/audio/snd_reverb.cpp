// Reverb through the standard EFX reverb effect, one per environment, built
// once at load; the per-frame choice is a linear walk over the spaces.
#include "engine/audio/snd_reverb.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/audio/snd_internal.h"
#include "engine/core/cfg_file.h"
#include "engine/core/maths.h"
#include "engine/core/mem.h"
#include "engine/core/rotation.h"

namespace {

// Reads environments and spaces from a config file, builds an EFX effect for each environment, and
// attaches the one that fits the listener's position to the device's effect slot. Environments are
// read before spaces, because a space turns its environment's name into an index into
// sEnvironments. The records outlive the effects: SndReverbReleaseEffects drops only the AL names,
// and SndReverbCreateEffects builds them again from the same records. A new load frees the former
// set first, so a load refused for its path or counts leaves no reverb.
ReverbEnvironment* sEnvironments = nullptr;
int sEnvironmentCount = 0;
SoundSpace* sSpaces = nullptr;
int sSpaceCount = 0;

// A present, finite value clamped to its range; else the default.
float ReadParam(int cfg, int i, const char* name, float fallback, float low, float high)
{
    float v = 0.0f;
    if (CfgReadFloat(cfg, &v, "environment%d/%s", i, name) != 0 || !std::isfinite(v))
        return fallback;
    // The limits passed in are those of the standard EFX reverb, which rejects values outside
    // them. A DecayTime of 25 becomes 20 here instead of failing later.
    return v < low ? low : v > high ? high : v;
}

void ReadVec(int cfg, float* out, const char* format, int j)
{
    // The read's result is not checked: v starts at zero, so a read that writes nothing gives the
    // zero vector.
    float v[3] = {};
    CfgReadFloats(cfg, v, 3, format, j);
    for (int k = 0; k < 3; k++)
        out[k] = std::isfinite(v[k]) ? v[k] : 0.0f;
}

// Expects a zeroed record, so a skipped name leaves ID empty.
void ReadEnvironment(int cfg, int i, ReverbEnvironment* e)
{
    char id[CFG_LINE_SIZE];
    CfgReadString(cfg, id, sizeof id, "environment%d/ID", i);
    // A name too long for the record is skipped, never cut: cut names could
    // match a space meant for another environment.
    if (std::strlen(id) < sizeof e->ID)
        std::memcpy(e->ID, id, std::strlen(id) + 1);
    // The three numbers are the default, the lowest and the highest value.
    e->Density = ReadParam(cfg, i, "Density", 1.0f, 0.0f, 1.0f);
    e->Diffusion = ReadParam(cfg, i, "Diffusion", 1.0f, 0.0f, 1.0f);
    e->Gain = ReadParam(cfg, i, "Gain", 0.32f, 0.0f, 1.0f);
    e->GainHF = ReadParam(cfg, i, "GainHF", 0.89f, 0.0f, 1.0f);
    e->DecayTime = ReadParam(cfg, i, "DecayTime", 1.49f, 0.1f, 20.0f);
    e->DecayHFRatio = ReadParam(cfg, i, "DecayHFRatio", 0.83f, 0.1f, 2.0f);
    e->ReflectionsGain = ReadParam(cfg, i, "ReflectionsGain", 0.05f, 0.0f, 3.16f);
    e->ReflectionsDelay = ReadParam(cfg, i, "ReflectionsDelay", 0.007f, 0.0f, 0.3f);
    e->LateReverbGain = ReadParam(cfg, i, "LateReverbGain", 1.26f, 0.0f, 10.0f);
    e->LateReverbDelay = ReadParam(cfg, i, "LateReverbDelay", 0.011f, 0.0f, 0.1f);
    e->AirAbsorptionGainHF = ReadParam(cfg, i, "AirAbsorptionGainHF", 0.994f, 0.892f, 1.0f);
    e->RoomRolloffFactor = ReadParam(cfg, i, "RoomRolloffFactor", 0.0f, 0.0f, 10.0f);
    int limit = 1;
    if (CfgReadInt(cfg, &limit, "environment%d/DecayHFLimit", i) != 0)
        limit = 1;
    // The effect takes this as a switch, so 5 becomes 1 and -2 becomes 0; a missing key gives 1.
    e->DecayHFLimit = limit < 0 ? 0 : limit > 1 ? 1 : limit;
}

void ReadSpace(int cfg, int j, SoundSpace* s)
{
    // Stays -1 when the name is missing or unknown. SndSetEnvironment then attaches no effect, so
    // such a space is silent of reverb but still hides later ones that overlap it.
    s->environment = -1;
    char name[CFG_LINE_SIZE];
    if (CfgReadString(cfg, name, sizeof name, "space%d/environment", j) == 0) {
        for (int i = 0; i < sEnvironmentCount; i++) {
            // Case is ignored and the first match wins, so of two environments with the same name
            // the later one is never picked.
            if (strcasecmp(sEnvironments[i].ID, name) == 0) {
                s->environment = i;
                break;
            }
        }
    }
    ReadVec(cfg, s->centre, "space%d/pos", j);
    float size[3] = {};
    // A space is given either as a size with a rotation, or, without a size, as three half-axes
    // taken as they stand.
    if (CfgReadFloats(cfg, size, 3, "space%d/size", j) == 0) {
        float rot[3];
        ReadVec(cfg, rot, "space%d/rot", j);
        Mat4 m;
        Mat4FromEuler(&m, rot[0], rot[1], rot[2]);
        for (int k = 0; k < 3; k++) {
            const float h = std::isfinite(size[k]) ? size[k] * 0.5f : 0.0f;
            // Builds the half-axis along k before turning it. A size of 10, 4, 6 gives (5,0,0),
            // (0,2,0) and (0,0,6/2), each then rotated into place. A non-finite size gives a zero
            // axis, which makes the space hold nothing.
            const Vec3 half{k == 0 ? h : 0.0f, k == 1 ? h : 0.0f, k == 2 ? h : 0.0f};
            Vec3 turned{};
            Mat4RotateVec(&turned, &m, &half);
            s->axis[k][0] = turned.x;
            s->axis[k][1] = turned.y;
            s->axis[k][2] = turned.z;
        }
    } else {
        ReadVec(cfg, s->axis[0], "space%d/x_axis", j);
        ReadVec(cfg, s->axis[1], "space%d/y_axis", j);
        ReadVec(cfg, s->axis[2], "space%d/z_axis", j);
    }
}

// The count under key: 0 when missing, -1 when negative or over the limit.
int ReadCount(int cfg, const char* key)
{
    int n = 0;
    if (CfgReadInt(cfg, &n, "%s", key) != 0)
        return 0;
    // The limit bounds the allocations and loops that follow. -1 stays apart from 0 because an
    // absent count is a valid empty list, while a bad one refuses the file.
    return n < 0 || n > kSndReverbMaxCount ? -1 : n;
}

} // namespace

int SndReverbCreateEffects()
{
    if (!gSndDevice.efx || !gSndAl.alGenEffects)
        return 1;
    for (int i = 0; i < sEnvironmentCount; i++) {
        ReverbEnvironment& e = sEnvironments[i];
        // Clears an older error, which would otherwise make a good effect look failed.
        gSndAl.alGetError();
        gSndAl.alGenEffects(1, &e.effect);
        if (gSndAl.alGetError() != AL_NO_ERROR || !gSndAl.alIsEffect(e.effect)) {
            // One failed effect does not stop the rest. Its name 0 is also AL_EFFECT_NULL, so
            // choosing this environment later simply turns reverb off.
            e.effect = 0;
            continue;
        }
        const ALuint fx = e.effect;
        // The type comes first: a new effect has none, and the reverb parameters are refused until
        // it is set.
        gSndAl.alEffecti(fx, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
        // Paired by position with params below, twelve of each; a change in one list needs the
        // same change in the other.
        const float values[] = {e.Density,         e.Diffusion,           e.Gain,
                                e.GainHF,          e.DecayTime,           e.DecayHFRatio,
                                e.ReflectionsGain, e.ReflectionsDelay,    e.LateReverbGain,
                                e.LateReverbDelay, e.AirAbsorptionGainHF, e.RoomRolloffFactor};
        const ALenum params[] = {AL_REVERB_DENSITY,
                                 AL_REVERB_DIFFUSION,
                                 AL_REVERB_GAIN,
                                 AL_REVERB_GAINHF,
                                 AL_REVERB_DECAY_TIME,
                                 AL_REVERB_DECAY_HFRATIO,
                                 AL_REVERB_REFLECTIONS_GAIN,
                                 AL_REVERB_REFLECTIONS_DELAY,
                                 AL_REVERB_LATE_REVERB_GAIN,
                                 AL_REVERB_LATE_REVERB_DELAY,
                                 AL_REVERB_AIR_ABSORPTION_GAINHF,
                                 AL_REVERB_ROOM_ROLLOFF_FACTOR};
        for (int k = 0; k < 12; k++)
            gSndAl.alEffectf(fx, params[k], values[k]);
        // Set apart from the loop because this parameter is an integer.
        gSndAl.alEffecti(fx, AL_REVERB_DECAY_HFLIMIT, e.DecayHFLimit);
    }
    return 0;
}

void SndReverbReleaseEffects()
{
    for (int i = 0; i < sEnvironmentCount; i++) {
        if (sEnvironments[i].effect && gSndDevice.efx && gSndAl.alDeleteEffects)
            gSndAl.alDeleteEffects(1, &sEnvironments[i].effect);
        // Cleared even when nothing could be deleted, so a name from a closed context is not used
        // again and a second release does nothing.
        sEnvironments[i].effect = 0;
    }
}

// The effect names live in the records, so they are released before the arrays are freed.
int SndFreeEnvironments()
{
    SndReverbReleaseEffects();
    MemFree(sEnvironments);
    MemFree(sSpaces);
    sEnvironments = nullptr;
    sSpaces = nullptr;
    sEnvironmentCount = sSpaceCount = 0;
    return 0;
}

int SndLoadEnvironments(const char* path)
{
    SndFreeEnvironments();
    int cfg = 0;
    if (!path || CfgOpen(&cfg, path) != 0)
        return 1;
    const int environments = ReadCount(cfg, "numenvironments");
    // Skips the second count when the first is bad, as the file is refused either way.
    const int spaces = environments < 0 ? -1 : ReadCount(cfg, "numspaces");
    if (environments < 0 || spaces < 0) {
        SndLogf("%s: a count is negative or over %d; no reverb loaded\n", path, kSndReverbMaxCount);
        CfgClose(cfg);
        return 1;
    }
    // One spare record keeps the request above zero bytes when the count is 0, so null can be read
    // as a failed allocation.
    sEnvironments = static_cast<ReverbEnvironment*>(MemAllocZero(environments + 1, sizeof(ReverbEnvironment)));
    sSpaces = static_cast<SoundSpace*>(MemAllocZero(spaces + 1, sizeof(SoundSpace)));
    if (!sEnvironments || !sSpaces) {
        CfgClose(cfg);
        SndFreeEnvironments();
        return 1;
    }
    for (int i = 0; i < environments; i++)
        ReadEnvironment(cfg, i, &sEnvironments[i]);
    // Set before the spaces are read, because ReadSpace searches only this many environments.
    sEnvironmentCount = environments;
    for (int j = 0; j < spaces; j++)
        ReadSpace(cfg, j, &sSpaces[j]);
    sSpaceCount = spaces;
    CfgClose(cfg);
    // Without EFX this gives 1 although the records stay loaded and SndEnvironmentCount reports
    // them.
    return SndReverbCreateEffects();
}

int SndSpaceContains(const float* point, const SoundSpace* space)
{
    float d[3];
    for (int k = 0; k < 3; k++)
        d[k] = point[k] - space->centre[k];
    for (const float* a : space->axis) {
        // Each pass tests one axis. With the half-axis (5,0,0), aa is 25: an offset of 4 along x
        // gives da 20 and is inside, 5 gives 25 and is on the boundary, 6 gives 30 and is outside.
        // Doubles keep the squares of large floats from overflowing, and the negated tests also
        // send NaN to the outside.
        const double aa = double(a[0]) * a[0] + double(a[1]) * a[1] + double(a[2]) * a[2];
        const double da = double(d[0]) * a[0] + double(d[1]) * a[1] + double(d[2]) * a[2];
        // |d.a| / |a| <= |a|, multiplied out; a zero-length or non-finite
        // axis holds nothing (the product form would leave it unbounded).
        if (!(aa > 0.0) || !std::isfinite(aa) || !(std::fabs(da) <= aa))
            return 1;
    }
    return 0;
}

int SndSetEnvironment(int index)
{
    if (!gSndDevice.efx || !gSndDevice.effectSlot || !gSndAl.alAuxiliaryEffectSloti)
        return 1;
    // An index out of range, such as the -1 used for no space, picks the null effect and so turns
    // reverb off.
    const ALuint effect = index >= 0 && index < sEnvironmentCount ? sEnvironments[index].effect : AL_EFFECT_NULL;
    gSndAl.alAuxiliaryEffectSloti(gSndDevice.effectSlot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(effect));
    return 0;
}

int SndUpdateEnvironment(const float* listenerPosition)
{
    // The first space in file order wins, so a small room inside a larger hall must be listed
    // before the hall to be heard.
    for (int j = 0; j < sSpaceCount; j++) {
        if (SndSpaceContains(listenerPosition, &sSpaces[j]) == 0)
            return SndSetEnvironment(sSpaces[j].environment);
    }
    return SndSetEnvironment(-1);
}

int SndEnvironmentCount()
{
    return sEnvironmentCount;
}

const ReverbEnvironment* SndEnvironmentAt(int index)
{
    return index >= 0 && index < sEnvironmentCount ? &sEnvironments[index] : nullptr;
}

int SndSpaceCount()
{
    return sSpaceCount;
}

const SoundSpace* SndSpaceAt(int index)
{
    return index >= 0 && index < sSpaceCount ? &sSpaces[index] : nullptr;
}
