// Tyre marks, particles and contacts of the bikes: the skid-mark ring and the
// water wakes laid from the wheels' contacts, the six particle systems (tyre
// smoke, dust, sand, water spray, sparks, exhaust smoke) with each rider's
// wheel and exhaust emitters, and the impact and scrape sounds with the
// sparks of sliding contacts. Driven once per network tick by the client
// and by a server that records replays; everything is also written into the
// replay. Two module flags: record-only (a server that only records: no
// draw systems, trails or sounds) and frozen (a replay is viewed over the
// live session: new marks are kept but not shown until unfrozen).
#pragma once

#include <cstddef>
#include <cstdint>

#include "interface/bike_records.h"
#include "interface/fx_records.h"

using TrailSegment = TrailPoint;
using DrawParticle = SpriteParticle;

constexpr int SKID_RING = 4000;
constexpr int WAKE_SEGMENTS = 400;
constexpr int PFX_MAX_PARTICLES = 1000;
constexpr int RDR_MAX_PIPES = 4;
constexpr int IMPACT_VOICES = 20;
constexpr int CONTACT_EMITTERS = 10;
constexpr int IMPACT_SETS = 8; // index 0 unused
constexpr int CONTACT_CLASSES = 12;

// One particle in the replay's particle channels (36 bytes).
//   0 position (3 floats)   12 size x 1000, truncated (u16); 14-15 unused
//  16 colour                20 velocity (3 floats)
//  32 seed (u8); 33-35 unused
struct ReplayParticle {
    float position[3];
    uint16_t size;
    uint8_t unused1[2];
    uint32_t colour;
    float velocity[3];
    uint8_t seed;
    uint8_t unused2[3];
};
static_assert(sizeof(ReplayParticle) == 36, "replay particle record");
static_assert(offsetof(ReplayParticle, colour) == 16 && offsetof(ReplayParticle, seed) == 32, "replay particle layout");

// ---- Skid marks and wakes ----

enum SkidState {
    SKID_IDLE = 0,
    SKID_MARKING = 1,
    SKID_FIRST_POINT = 2, // the first point taken, no mark yet
};

struct SkidWheel {
    int state; // SkidState
    float lastPoint[3];
    float firstNormal[3];
    uint32_t startColour;
    int lastSegment; // ring index
};

struct WakeWheel {
    int state; // 0 idle, 2 first point taken, 1 waking
    float lastPoint[3];
    float firstNormal[3];
    float timeSincePoint;
    TrailSegment lastSegment; // copy of the wheel's last wake segment
};

struct WakeSegment {
    int inUse;
    float startAge; // s since the start edge was laid
    float endAge;   // s since the segment was made
    int continues;
    float previous[3];
    float start[3], end[3];
    float startNormal[3], endNormal[3];
    float width;
    float distance;
    float length;
};

// The ring of skid segments (null while no world is loaded).
extern TrailSegment* gSkidMarks;

int SkidCreateMarks(const float* trackMin, const float* trackMax);
int SkidFreeMarks();
int SkidCreateWake(const float* trackMin, const float* trackMax);
int SkidFreeWake();
int SkidStartMark(int* outIndex, const float* start, const float* end, const float* startNormal, const float* endNormal,
                  uint32_t startColour, uint32_t endColour, float width);
int SkidExtendMark(int* outIndex, int previous, const float* end, const float* endNormal, uint32_t endColour);
// Both wheels of one bike.
int SkidUpdateMarks(SkidWheel wheels[2], const BikeTelemetry* tel);
// 1 when all wake segments are in use.
int SkidStartWake(TrailSegment* last, const float* start, const float* end, const float* startNormal,
                  const float* endNormal, float width, float startAge);
int SkidExtendWake(TrailSegment* last, const float* end, const float* endNormal, float startAge);
int SkidUpdateWake(WakeWheel wheels[2], const BikeTelemetry* tel, float dt);
// Ages the wakes and hands their draw list to the engine and the replay.
int SkidDraw(float dt);
// Ring slots written (at most SKID_RING) and the next slot to write.
int SkidMarkCount();
int SkidWriteIndex();
// The wake draw list of the last SkidDraw and its count.
const TrailSegment* SkidWakeDrawList(int* count);
// Hands the ring and the wake draw list to the engine (unfreezing).
int SkidShowAll();

// ---- Particle systems ----

enum PfxSystemIndex {
    PFX_SMOKE,
    PFX_DUST,
    PFX_SAND,
    PFX_WATER,
    PFX_SPARKS,
    PFX_EXHAUST,
    PFX_SYSTEMS,
};

enum PfxEmitterKind {
    PFX_KIND_SPRAY,   // speed-driven: dust, sand, water
    PFX_KIND_SMOKE,   // slip-driven tyre smoke
    PFX_KIND_SPARKS,  // sliding contacts
    PFX_KIND_EXHAUST, // exhaust pipes
};

struct ParticleSystem {
    int system;     // engine simulation system
    int drawSystem; // engine draw system, 0 in record-only mode
    int particleCount;
    DrawParticle particles[PFX_MAX_PARTICLES];
    int emitterKind;
    float minSpeed, minSlip, exitSpeedScale;
    float exitAngle; // degrees
    float exitVariance;
    float frequency, sizeSpeedScale, sizeSlipScale;
};

// Each rider's wheel and exhaust effects.
struct RiderEffects {
    int dust[2], sand[2], smoke[2], water[2]; // emitters: front, rear wheel
    SkidWheel skid[2];
    WakeWheel wake[2];
    int pipeCount; // 0..4
    int exhaust[RDR_MAX_PIPES];
    float pipePos[RDR_MAX_PIPES][3]; // chassis coordinates
    float pipeDir[RDR_MAX_PIPES][3];
    float smokeTopRps, smokeMaxRps;
};

extern ParticleSystem gBikeParticles[PFX_SYSTEMS];
extern int gParticlesFrozen;
extern int gParticlesRecordOnly;

// Track box corners (3 floats each); recordOnly 1 on a server that records.
int PfxLoadAll(const float* trackMin, const float* trackMax, int recordOnly);
// 1 when the file does not open (the system then has no engine handles).
int PfxLoadDefinition(ParticleSystem* ps, const char* path, int kind);
int PfxFreeAll();
int PfxFreeSystem(ParticleSystem* ps);
int PfxUpdateSlot(RiderEffects* fx, const BikeTelemetry* tel, float dt);
int PfxEmitWheel(ParticleSystem* ps, int emitter, const BikeTelemetry* tel, int wheel);
int PfxUpdateAll(float dt);
int PfxRecord();
int PfxToReplay(int count, const DrawParticle* in, ReplayParticle* out);
int PfxFromReplay(int count, const ReplayParticle* in, DrawParticle* out);
int PfxRestoreFromReplay();
int PfxFreeze();
int PfxUnfreeze();
int PfxIsFrozen();

// ---- Impacts, scrapes and contact sparks ----

struct ImpactSet {
    int impactCount; // 0..4
    int impactSamples[4];
    float impactMinDistance;
    float impactVolumeFactor; // exponent of the strength curve
    float impactVolumeMax;
    int scrapeSample; // 0: no scrape sound
    float scrapeMinDistance;
    float scrapeVolumeFactor;
    float scrapePitchRefSpeed; // m/s of pitch 1
    float scrapePitchFactor;   // octaves per reference speed
};

struct ImpactVoice {
    int voice;
    int touched;
    int inUse;
    int key;
    int oneShot; // 1 impact, 0 looping scrape
};

struct ContactEmitter {
    int emitter;
    int emitting;
    int inUse;
    int key;
};

extern ImpactSet gImpactSets[IMPACT_SETS];
extern ImpactVoice gImpactVoices[IMPACT_VOICES];
extern int gImpactsEnabled;
extern ContactEmitter gContactEmitters[CONTACT_EMITTERS];

int BsndLoadImpacts();
int BsndLoadImpactSet(ImpactSet* set, int cfg, const char* name);
int BsndFreeImpactSet(ImpactSet* set);
int BsndFreeImpacts();
int BsndEnableImpacts();
int BsndDisableImpacts();
// 1 while disabled (nothing done).
int BsndUpdateImpacts(int count, const CollisionEvent* events);
// The pool entry for an event of contact key, a first contact (continuing
// 0) or a continuing one (1); null for none.
ImpactVoice* BsndFindImpactVoice(int key, int continuing);
// The impact set of a class pair, 0 for none (also outside the classes).
int BsndImpactSetOf(int classA, int classB);
// 1 when the class pair throws sparks.
int PfxSparksOf(int classA, int classB);
int PfxUpdateContacts(int count, const CollisionEvent* events);
// The emitter following key, claiming a free one; null when all are taken.
ContactEmitter* PfxFindContactEmitter(int key);

// ---- Wheel and exhaust emitters ----

// The wheel emitters and the exhaust read from "<folder>\gfx.cfg".
int RdrLoadExhaust(RiderEffects* fx, const char* bikeFolder);
// 1 when the bike's exhaust description is not loaded yet.
int RdrInitEmitters(RiderEffects* fx, int bikeIndex);
// Reads the bike's exhaust description into its catalogue entry, once.
int RdrPreloadExhaust(int bikeIndex);
int RdrRemoveEmitters(RiderEffects* fx);
