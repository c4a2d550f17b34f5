// Tests of the bikes' marks, particles and contacts run in a fresh folder
// against the recording stand-in for the engine: files are the real
// engine's, the replay's recording streams are the real ones, and the effect
// services are answered here, keeping what each emitter and trail was last
// told (the call log's pointers die with the call).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/presentation/pfx.h"
#include "game/replay/rpl_stream.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

// Puts a recording fake engine under the particle code: SetUp registers static handlers that hand
// out rising numbers as handles and keep copies of what the code passes in, and tests then read
// those copies. Emitter state is filed under its system and emitter numbers. Particles travel both
// ways: a test fills live_, GetParticles serves it to the code, and what the code sends on to draw
// lands in drawn_. The maps are static and outlive a test, so Reset has to clear them before the
// next one loads anything.
struct FakeEmitter {
    int paused = 1; // as the engine adds it
    std::array<float, 3> pos{}, axis{}, vel{};
    float radius = 0, spread = 0, rate = -1, strength = -1;
};

class PfxTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        for (int op = EC_REC_CREATE; op <= EC_REC_READ_HEADER; ++op)
            FakeEnginePassThroughUnrecorded(op);
        Reset();
        gParticlesRecordOnly = 0;
        gParticlesFrozen = 0;
        for (int op : {EC_FX_PART_CREATE, EC_FX_SPRITE_CREATE, EC_FX_TRAIL_CREATE})
            FakeEngineSetHandler(op, NumberOut0);
        FakeEngineSetHandler(EC_FX_PART_ADD_EMITTER, AddEmitter);
        FakeEngineSetHandler(EC_SND_CREATE_VOICES, NumberOut1);
        FakeEngineSetHandler(EC_SND_CREATE_SAMPLES, NumberOut1);
        FakeEngineSetHandler(EC_FX_PART_SET_EMITTER_POS, SetPos);
        FakeEngineSetHandler(EC_FX_PART_SET_EMITTER_VEL, SetVel);
        FakeEngineSetHandler(EC_FX_PART_SET_EMITTER_RATE, SetRate);
        FakeEngineSetHandler(EC_FX_PART_REMOVE_EMITTER, RemoveEmitter);
        FakeEngineSetHandler(EC_FX_TRAIL_ADD_POINT, AddPoint);
        FakeEngineSetHandler(EC_FX_TRAIL_SET_POINTS, SetPoints);
        // The loop above gave this opcode NumberOut0; CreateSystem has to be the one that answers,
        // since tests look up params_ by the system number.
        FakeEngineSetHandler(EC_FX_PART_CREATE, CreateSystem);
        FakeEngineSetHandler(EC_FX_PART_GET_PARTICLES, GetParticles);
        FakeEngineSetHandler(EC_FX_SPRITE_SET_PARTICLES, SetParticles);
        FakeEngineSetHandler(EC_SND_VOICE_IS_PLAYING, IsPlaying);
        FakeEngineSetHandler(EC_SND_LOAD_WAV, KeepWav);
    }
    void TearDown() override
    {
        // Freed while the fake engine still runs; gBikeParticles and the replay state are globals
        // that the next test would otherwise inherit.
        PfxFreeAll();
        RplReset();
        FakeEngineStop();
        TempFolderTest::TearDown();
    }

    static void Reset()
    {
        // Handlers increment before they write, so the first handle is 1 and 0 stays free to mean
        // no handle.
        next_ = 0;
        emitters_.clear();
        removed_.clear();
        added_.clear();
        setPoints_.clear();
        params_.clear();
        live_.clear();
        drawn_.clear();
        playing_ = 1;
        wavs_.clear();
    }

    static void Put(const std::string& path, const std::string& text)
    {
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        // A bare file name has an empty parent path, so there is no folder to make.
        if (!folder.empty())
            std::filesystem::create_directories(folder);
        Write(path, text);
    }

    // ---- Scripted engine ----
    static int* Out(const FakeCall* c, int slot) { return static_cast<int*>(const_cast<void*>(c->slots[slot].p)); }
    static int NumberOut0(const FakeCall* c)
    {
        *Out(c, 0) = ++next_;
        return 0;
    }
    static int NumberOut1(const FakeCall* c)
    {
        // Slot 0 holds how many numbers are wanted and slot 1 the array: with next_ at 4 and a
        // count of 3 it receives 5, 6 and 7.
        for (int i = 0; i < c->slots[0].i; i++)
            Out(c, 1)[i] = ++next_;
        return 0;
    }
    static int CreateSystem(const FakeCall* c)
    {
        *Out(c, 0) = ++next_;
        params_[next_] = *static_cast<const ParticleParams*>(c->slots[1].p);
        return 0;
    }
    static int AddEmitter(const FakeCall* c)
    {
        *Out(c, 1) = ++next_;
        // Starts afresh with rate and strength at -1, so a test can tell an emitter never given a
        // rate from one set to 0.
        emitters_[{c->slots[0].i, next_}] = FakeEmitter{};
        return 0;
    }
    static int RemoveEmitter(const FakeCall* c)
    {
        // The entry in emitters_ stays, so a test can still read the last state of a removed
        // emitter.
        removed_.push_back({c->slots[0].i, c->slots[1].i});
        return 0;
    }
    static std::array<float, 3> V3(const void* p)
    {
        std::array<float, 3> v{};
        if (p)
            std::memcpy(v.data(), p, sizeof v);
        return v;
    }
    static int SetPos(const FakeCall* c)
    {
        FakeEmitter& e = emitters_[{c->slots[0].i, c->slots[1].i}];
        // A null position means pause; position, axis and radius then keep the values of the last
        // call that had one.
        e.paused = c->slots[2].p == nullptr;
        if (!e.paused) {
            e.pos = V3(c->slots[2].p);
            e.axis = V3(c->slots[3].p);
            e.radius = c->slots[4].f;
        }
        return 0;
    }
    static int SetVel(const FakeCall* c)
    {
        FakeEmitter& e = emitters_[{c->slots[0].i, c->slots[1].i}];
        e.vel = V3(c->slots[2].p);
        e.spread = c->slots[3].f;
        return 0;
    }
    static int SetRate(const FakeCall* c)
    {
        FakeEmitter& e = emitters_[{c->slots[0].i, c->slots[1].i}];
        e.rate = c->slots[2].f;
        e.strength = c->slots[3].f;
        return 0;
    }
    static int AddPoint(const FakeCall* c)
    {
        added_.push_back({c->slots[0].i, c->slots[1].i, *static_cast<const TrailSegment*>(c->slots[2].p)});
        return 0;
    }
    static int SetPoints(const FakeCall* c)
    {
        const auto* p = static_cast<const TrailSegment*>(c->slots[2].p);
        setPoints_.push_back({c->slots[0].i, std::vector<TrailSegment>(p, p + c->slots[1].i)});
        return 0;
    }
    static int GetParticles(const FakeCall* c)
    {
        const std::vector<DrawParticle>& live = live_[c->slots[0].i];
        // Clamped to the caller's capacity: 1200 live particles against room for 1000 copy 1000,
        // and the count written to slot 1 is the clamped one.
        const int n = std::min<int>(static_cast<int>(live.size()), c->slots[3].i);
        if (n > 0)
            std::memcpy(const_cast<void*>(c->slots[2].p), live.data(), n * sizeof(DrawParticle));
        *Out(c, 1) = n;
        return 0;
    }
    static int SetParticles(const FakeCall* c)
    {
        const auto* p = static_cast<const DrawParticle*>(c->slots[1].p);
        drawn_[c->slots[0].i] = std::vector<DrawParticle>(p, p + c->slots[2].i);
        return 0;
    }
    static int IsPlaying(const FakeCall*) { return playing_; }
    static int KeepWav(const FakeCall* c)
    {
        // A second load into the same slot replaces the path.
        wavs_[c->slots[1].i] = static_cast<const char*>(c->slots[0].p);
        return 0;
    }

    // Indexing the map adds a default emitter for a pair it has not seen, so an unknown number
    // reads as paused with rate -1.
    static FakeEmitter& Emitter(int system, int emitter) { return emitters_[{system, emitter}]; }
    static FakeEmitter& Of(int systemIndex, int emitter)
    {
        return Emitter(gBikeParticles[systemIndex].system, emitter);
    }
    // Calls of opcode since call index from.
    static int CountSince(int opcode, int from)
    {
        int n = 0;
        // The start index is a call count taken earlier, which is also the index of the next call
        // to be logged.
        for (int i = from; i < FakeEngineCallCount(); i++)
            n += FakeEngineGetCall(i)->opcode == opcode;
        return n;
    }

    // A bike riding freely with an identity pose; both wheels on dry asphalt
    // at rest.
    static BikeTelemetry Riding()
    {
        BikeTelemetry t;
        std::memset(&t, 0, sizeof t);
        t.free = 1;
        // Steps of 5 hit 0, 5, 10 and 15, the diagonal of the 4 x 4 matrix.
        for (int i = 0; i < 4; i++)
            t.chassisPose[i * 5] = 1;
        for (BikeTelemetryWheel& w : t.wheels) {
            w.inContact = 1;
            w.contactNormal[1] = 1;
            w.loadRatio = 1;
            w.loadedRadius = 0.3f;
            w.torusRadius = 0.1f;
        }
        return t;
    }

    struct Added {
        int trail, slot;
        TrailSegment seg;
    };
    struct SetCall {
        int trail;
        std::vector<TrailSegment> segs;
    };
    static int next_;
    static std::map<std::pair<int, int>, FakeEmitter> emitters_;
    static std::vector<std::pair<int, int>> removed_;
    static std::vector<Added> added_;
    static std::vector<SetCall> setPoints_;
    static std::map<int, ParticleParams> params_;
    static std::map<int, std::vector<DrawParticle>> live_;  // per simulation system
    static std::map<int, std::vector<DrawParticle>> drawn_; // per draw system
    static int playing_;
    static std::map<int, std::string> wavs_; // per sample slot
};

// Inline, so that several test sources can include this header without defining the members twice.
inline int PfxTest::next_;
inline std::map<std::pair<int, int>, FakeEmitter> PfxTest::emitters_;
inline std::vector<std::pair<int, int>> PfxTest::removed_;
inline std::vector<PfxTest::Added> PfxTest::added_;
inline std::vector<PfxTest::SetCall> PfxTest::setPoints_;
inline std::map<int, ParticleParams> PfxTest::params_;
inline std::map<int, std::vector<DrawParticle>> PfxTest::live_;
inline std::map<int, std::vector<DrawParticle>> PfxTest::drawn_;
inline int PfxTest::playing_;
inline std::map<int, std::string> PfxTest::wavs_;
