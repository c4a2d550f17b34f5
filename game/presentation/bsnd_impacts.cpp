// Impact and scrape sounds and the sparks of sliding contacts, from the
// physics world's collision events. Which sound set a contact plays and
// whether it throws sparks depend on the pair of contact classes: only a
// vehicle's body (class 10) against something makes either.
#include "game/presentation/pfx.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/maths.h"
#include "game/presentation/bsnd_cfg.h"
#include "interface/engine_call.h"

// Indexed by the result of BsndImpactSetOf. Entry 0 stands for "no sound" and is not loaded.
ImpactSet gImpactSets[IMPACT_SETS];
// A fixed pool shared by all contacts. A voice in use is tied to a contact by key, the event's
// serial; a contact that finds no free voice stays silent for that update.
ImpactVoice gImpactVoices[IMPACT_VOICES];
// While this is 0, BsndUpdateImpacts returns 1 at once. Loading leaves it 0, so BsndEnableImpacts
// has to follow.
int gImpactsEnabled;
ContactEmitter gContactEmitters[CONTACT_EMITTERS];

namespace {

constexpr int kBody = 10;
// The normal speed at which an impact reaches the top of its range; faster hits sound the same.
constexpr float kFullImpactSpeed = 25.0f;
constexpr float kSparkSpawnRadius = 0.05f;
constexpr int kPathSize = 260;

// Block names in impacts.cfg, in the order of the set numbers that kSetOnClass yields.
const char* const kSetNames[IMPACT_SETS] = {"",      "concrete",  "grass",     "sand",
                                            "armco", "tyreswall", "wirefence", "vehicle"};
// The set a body hits on each other class; 0 none.
constexpr int kSetOnClass[CONTACT_CLASSES] = {0, 1, 2, 2, 3, 4, 5, 6, 2, 4, 7, 0};

bool ValidClass(int c)
{
    return c >= 0 && c < CONTACT_CLASSES;
}

float Length(const Vec3& v)
{
    float l = 0.0f;
    Vec3Length(&l, &v);
    return l;
}

// Compares serials alone, so a contact counts as present whatever its continuing value or classes
// have become.
bool KeyInEvents(int key, int count, const CollisionEvent* events)
{
    for (int i = 0; i < count; i++)
        if (events[i].serial == key)
            return true;
    return false;
}

// Gives up the claim but keeps the engine voice, which the next contact to claim this slot will
// use.
void FreeVoice(ImpactVoice& v)
{
    v.inUse = 0;
    v.key = 0;
    v.oneShot = 0;
}

void StopVoice(ImpactVoice& v)
{
    EngSndVoiceStop(v.voice);
    FreeVoice(v);
}

// Leaves 0 in the slot when the path does not fit or the engine makes no sample. BsndUpdateImpacts
// takes a scrape sample of 0 as "no recording".
void LoadSample(int* slot, const char* wav)
{
    *slot = 0;
    char path[kPathSize];
    // A name too long for the path is no sample of ours: none is loaded.
    if (std::snprintf(path, sizeof path, "effects\\sounds\\%s", wav) >= static_cast<int>(sizeof path))
        return;
    if (EngSndCreateSamples(1, slot) != 0)
        *slot = 0;
    if (*slot != 0)
        EngSndLoadWav(path, *slot, 0);
}

void PauseEmitter(ContactEmitter& e)
{
    EngFxPartSetEmitterPos(gBikeParticles[PFX_SPARKS].system, e.emitter, nullptr, nullptr, 0.0f);
    // The emitter handle stays, so PfxFindContactEmitter can give the slot to another contact.
    e.inUse = 0;
    e.key = 0;
}

} // namespace

// The order of the classes does not matter: (10, 1) and (1, 10) both give set 1, "concrete". Two
// bodies give set 7, "vehicle"; a pair without a body gives 0.
int BsndImpactSetOf(int classA, int classB)
{
    if (!ValidClass(classA) || !ValidClass(classB))
        return 0;
    if (classA == kBody)
        return kSetOnClass[classB];
    if (classB == kBody)
        return kSetOnClass[classA];
    return 0;
}

int PfxSparksOf(int classA, int classB)
{
    if (!ValidClass(classA) || !ValidClass(classB))
        return 0;
    // The class the body touches, or -1 when neither side is a body. Classes 5 and 10 leave 5,
    // which sparks; classes 1 and 5 leave -1, which does not.
    const int other = classA == kBody ? classB : classB == kBody ? classA : -1;
    return other == 1 || other == 5 || other == kBody ? 1 : 0;
}

int BsndLoadImpactSet(ImpactSet* set, int cfg, const char* name)
{
    std::memset(set, 0, sizeof *set);
    char wav[kPathSize];
    for (int n = 0; n < 4; n++) {
        // The recordings must be numbered without a gap: with impact0, impact1 and impact3 in the
        // file, reading stops at 2 and impactCount is 2.
        if (BsndReadText(cfg, wav, sizeof wav, "%s/impact%d/wav", name, n) != 0)
            break;
        LoadSample(&set->impactSamples[n], wav);
        set->impactCount = n + 1;
        // One distance serves the whole set; the value of the last recording read stays.
        set->impactMinDistance = BsndReadFloat(cfg, 0.0f, "%s/impact%d/min_distance", name, n);
    }
    set->impactVolumeFactor = BsndReadFloat(cfg, 0.0f, "%s/impact_volumefactor", name);
    set->impactVolumeMax = BsndReadFloat(cfg, 0.0f, "%s/impact_volumemax", name);
    // A set without a scrape is still valid: its scrape fields keep the zeros from the memset and
    // its impacts play.
    if (BsndReadText(cfg, wav, sizeof wav, "%s/scrape/wav", name) != 0)
        return 0;
    LoadSample(&set->scrapeSample, wav);
    set->scrapeMinDistance = BsndReadFloat(cfg, 0.0f, "%s/scrape/min_distance", name);
    set->scrapeVolumeFactor = BsndReadFloat(cfg, 0.0f, "%s/scrape/volumefactor", name);
    set->scrapePitchRefSpeed = BsndReadFloat(cfg, 0.0f, "%s/scrape/pitchrefspeed", name);
    set->scrapePitchFactor = BsndReadFloat(cfg, 0.0f, "%s/scrape/pitchfactor", name);
    return 0;
}

int BsndFreeImpactSet(ImpactSet* set)
{
    if (set->impactCount > 0)
        EngSndDeleteSamples(set->impactCount, set->impactSamples);
    if (set->scrapeSample != 0)
        EngSndDeleteSamples(1, &set->scrapeSample);
    std::memset(set, 0, sizeof *set);
    return 0;
}

// In record-only mode the sets and voices are not made, but the spark emitters are. The sparks
// particle system must exist by now, since the emitters are added to it.
int BsndLoadImpacts()
{
    if (!gParticlesRecordOnly) {
        int cfg = 0;
        EngCfgOpen(&cfg, "effects\\sounds\\sets\\impacts.cfg");
        for (int i = 1; i < IMPACT_SETS; i++)
            BsndLoadImpactSet(&gImpactSets[i], cfg, kSetNames[i]);
        if (cfg != 0)
            EngCfgClose(cfg);
        for (ImpactVoice& v : gImpactVoices) {
            std::memset(&v, 0, sizeof v);
            // Kept at 0 on failure, so BsndFreeImpacts does not try to delete it.
            if (EngSndCreateVoices(1, &v.voice) != 0)
                v.voice = 0;
        }
        gImpactsEnabled = 0;
    }
    for (ContactEmitter& e : gContactEmitters) {
        std::memset(&e, 0, sizeof e);
        EngFxPartAddEmitter(gBikeParticles[PFX_SPARKS].system, &e.emitter);
    }
    return 0;
}

// Mirrors BsndLoadImpacts, so gParticlesRecordOnly must have the same value in both calls. The
// emitters go in either mode, and have to go while the sparks system still exists. The voices are
// deleted before the sets whose samples they may be playing.
int BsndFreeImpacts()
{
    for (ContactEmitter& e : gContactEmitters) {
        if (e.emitter != 0)
            EngFxPartRemoveEmitter(gBikeParticles[PFX_SPARKS].system, e.emitter);
        std::memset(&e, 0, sizeof e);
    }
    if (gParticlesRecordOnly)
        return 0;
    gImpactsEnabled = 0;
    for (ImpactVoice& v : gImpactVoices) {
        if (v.voice != 0)
            EngSndDeleteVoices(1, &v.voice);
        std::memset(&v, 0, sizeof v);
    }
    for (ImpactSet& s : gImpactSets)
        BsndFreeImpactSet(&s);
    return 0;
}

int BsndEnableImpacts()
{
    gImpactsEnabled = 1;
    return 0;
}

// Ends the running sounds too, since BsndUpdateImpacts no longer reaches its clean-up once the
// flag is 0.
int BsndDisableImpacts()
{
    gImpactsEnabled = 0;
    for (ImpactVoice& v : gImpactVoices)
        if (v.inUse)
            StopVoice(v);
    return 0;
}

// Returns the voice already scraping for this contact, or else claims the first free one. It
// returns null when the contact's impact still sounds and another is asked for, or when the pool
// is full. One contact may hold two voices: with key 7 scraping, an impact of key 7 skips that
// voice and claims a second.
ImpactVoice* BsndFindImpactVoice(int key, int continuing)
{
    for (ImpactVoice& v : gImpactVoices) {
        if (!v.inUse || v.key != key)
            continue;
        if (v.oneShot) {
            // An impact of this contact still sounds: it is not restarted.
            if (continuing == 0)
                return nullptr;
        } else if (continuing == 1) {
            return &v;
        }
    }
    for (ImpactVoice& v : gImpactVoices) {
        if (!v.inUse) {
            v.key = key;
            // Decides how the voice is released: a one-shot when it has finished playing, a scrape
            // when its contact ends.
            v.oneShot = continuing == 0 ? 1 : 0;
            v.inUse = 1;
            return &v;
        }
    }
    return nullptr;
}

int BsndUpdateImpacts(int count, const CollisionEvent* events)
{
    if (!gImpactsEnabled)
        return 1;
    // A bad list counts as an empty one, so the scrapes held from earlier updates are stopped
    // instead of sounding on.
    if (count < 0 || !events)
        count = 0;
    for (ImpactVoice& v : gImpactVoices)
        v.touched = 0;
    // Done before the events are handled, so that voices released here can be claimed by this
    // update's contacts.
    for (ImpactVoice& v : gImpactVoices) {
        if (v.inUse && v.oneShot && EngSndVoiceIsPlaying(v.voice) == 0)
            FreeVoice(v);
        else if (v.inUse && !v.oneShot && !KeyInEvents(v.key, count, events))
            StopVoice(v);
    }
    for (int i = 0; i < count; i++) {
        const CollisionEvent& e = events[i];
        const int setIndex = BsndImpactSetOf(e.material1, e.material2);
        if (setIndex == 0 || (e.continuing != 0 && e.continuing != 1))
            continue;
        const ImpactSet& set = gImpactSets[setIndex];
        // A set without the recording plays nothing and claims no voice.
        if (e.continuing == 1 ? set.scrapeSample == 0 : set.impactCount <= 0)
            continue;
        ImpactVoice* v = BsndFindImpactVoice(e.serial, e.continuing);
        if (!v)
            continue;
        float gain = 0.0f, pitch = 1.0f, distance = 0.0f;
        int sample = 0, loop = 0;
        if (e.continuing == 1) {
            const float s = Length(e.tangential);
            // The arctangent squeezes any sliding speed into a gain below 1. Speed 10 with factor
            // 0.1 gives atan(1), half of the limit, so 0.5.
            gain = static_cast<float>(std::atan(s * set.scrapeVolumeFactor) / MTH_HALF_PI);
            // A reference speed of 0 has no pitch curve: pitch 1.
            const float ref = set.scrapePitchRefSpeed;
            // The pitch doubles for each step of ref / scrapePitchFactor in speed. With ref 10 and
            // factor 1, speed 10 plays at 1, speed 20 at 2 and speed 5 at about 0.71.
            if (ref != 0.0f)
                pitch = static_cast<float>(std::pow(2.0, set.scrapePitchFactor * (s - ref) / ref));
            sample = set.scrapeSample;
            loop = 1;
            distance = set.scrapeMinDistance;
        } else {
            float u = std::fabs(e.normalSpeed) / kFullImpactSpeed;
            // Caps hard hits, and sends a NaN speed to 1 as well, so the conversion to an index
            // stays in range.
            if (!(u < 1.0f))
                u = 1.0f;
            const int n = set.impactCount;
            // Harder hits pick later recordings. With four of them, speed 10 gives u = 0.4 and
            // index 1; speed 25 gives index 4, which the next test brings back to 3.
            int index = static_cast<int>(u * static_cast<float>(n));
            if (index >= n)
                index = n - 1;
            // Here the volume factor is an exponent, unlike the scrape's multiplier: u = 0.4 with
            // factor 2 and maximum 1 gives 0.16.
            gain = set.impactVolumeMax * static_cast<float>(std::pow(u, set.impactVolumeFactor));
            sample = set.impactSamples[index];
            distance = set.impactMinDistance;
        }
        // A speed of 0 with a negative exponent makes pow infinite; such an impact is silenced.
        if (!std::isfinite(gain))
            gain = 0.0f;
        if (!std::isfinite(pitch))
            pitch = 1.0f;
        EngSndVoiceSetSample(v->voice, sample);
        EngSndVoiceSetLoop(v->voice, loop);
        EngSndVoiceSetMinDistance(v->voice, distance);
        EngSndVoiceSetPos(v->voice, e.position.x, e.position.y, e.position.z);
        EngSndVoiceSetGain(v->voice, gain);
        EngSndVoiceSetPitch(v->voice, pitch);
        EngSndVoicePlay(v->voice);
        v->touched = 1;
    }
    // Catches the scrapes that the first pass kept because their serial is still listed, but whose
    // contact played no scrape this time, such as one whose continuing value is no longer 1.
    for (ImpactVoice& v : gImpactVoices)
        if (v.inUse && !v.oneShot && !v.touched)
            StopVoice(v);
    return 0;
}

// A contact keeps the same emitter from update to update through its key. A new one takes the
// first idle slot, and null means that all are taken.
ContactEmitter* PfxFindContactEmitter(int key)
{
    for (ContactEmitter& e : gContactEmitters)
        if (e.inUse && e.key == key)
            return &e;
    for (ContactEmitter& e : gContactEmitters) {
        if (!e.inUse) {
            e.inUse = 1;
            e.key = key;
            return &e;
        }
    }
    return nullptr;
}

// Pauses the emitters of ended contacts, sets up one for each sliding contact that sparks, then
// pauses those left without a spark. Unlike the sounds, it does not depend on gImpactsEnabled.
int PfxUpdateContacts(int count, const CollisionEvent* events)
{
    if (count < 0 || !events)
        count = 0;
    const ParticleSystem& ps = gBikeParticles[PFX_SPARKS];
    for (ContactEmitter& e : gContactEmitters) {
        e.emitting = 0;
        if (e.inUse && !KeyInEvents(e.key, count, events))
            PauseEmitter(e);
    }
    const double angle = ps.exitAngle * MTH_DEG_TO_RAD;
    // Splits the exit speed into a share along the slide and a share along the contact normal. An
    // angle of 30 degrees and a scale of 0.5 give about 0.433 and 0.25.
    const float along = ps.exitSpeedScale * static_cast<float>(std::cos(angle));
    const float up = ps.exitSpeedScale * static_cast<float>(std::sin(angle));
    for (int i = 0; i < count; i++) {
        const CollisionEvent& ev = events[i];
        if (ev.continuing != 1 || !PfxSparksOf(ev.material1, ev.material2))
            continue;
        ContactEmitter* e = PfxFindContactEmitter(ev.serial);
        if (!e)
            continue;
        const float s = Length(ev.tangential);
        // Too slow a slide, or a NaN speed, leaves emitting at 0, so the last loop pauses the
        // emitter that was just found or claimed.
        if (!(s > ps.minSpeed))
            continue;
        const Vec3& t = ev.tangential;
        const Vec3& n = ev.normal;
        // The tangential vector already carries the speed, while the normal has to be multiplied
        // by s. With a unit normal, s = 8 and the shares 0.433 and 0.25, the sparks leave at about
        // 3.46 along the slide and 2 away from the surface.
        const Vec3 velocity = {t.x * along + n.x * s * up, t.y * along + n.y * s * up, t.z * along + n.z * s * up};
        EngFxPartSetEmitterPos(ps.system, e->emitter, &ev.position.x, &ev.normal.x, kSparkSpawnRadius);
        EngFxPartSetEmitterVel(ps.system, e->emitter, &velocity.x, ps.exitVariance);
        EngFxPartSetEmitterRate(ps.system, e->emitter, ps.frequency, 1.0f);
        e->emitting = 1;
    }
    for (ContactEmitter& e : gContactEmitters)
        if (e.inUse && !e.emitting)
            PauseEmitter(e);
    return 0;
}
