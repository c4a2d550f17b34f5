// The smallest kart family the loaders take, written as flat key lines that
// a test changes one key at a time, and the demo kart's folder.
#pragma once

#include "engine/core/maths_inline.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/kart/kart_data.h"
#include "engine/vehicles/kart/kart_ops.h"
#include "engine/vehicles/kart/local_kart.h"
#include "tests/engine/vehicles/tyre_fixture.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

inline const std::string kDemoKart = std::string(MORVALE_SOURCE_DIR "/data/karts/demo125/");

// Sends the kart off on the demo circuit's start straight, running, with
// automatic shifting and clutch at half throttle; its forward axis.
inline Vec3 KartRideOff(int id)
{
    EXPECT_EQ(KartRespawn(id, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    KartSetAutoShift(id, 1);
    KartSetAutoClutch(id, 1);
    KartSetThrottle(id, 0.5f);
    return Mat4Column(PhyWorldFindKartLocal(id)->bodyPoses[1], 2);
}

using KartLines = std::vector<std::string>;

// lines with key's line replaced by "key = value" (appended when absent;
// key compared as written).
inline KartLines KartSet(KartLines lines, const std::string& key, const std::string& value)
{
    for (std::string& line : lines) {
        if (line.compare(0, key.size() + 2, key + " =") == 0) {
            line = key + " = " + value;
            return lines;
        }
    }
    lines.push_back(key + " = " + value);
    return lines;
}

// lines without key's line.
inline KartLines KartDrop(KartLines lines, const std::string& key)
{
    std::erase_if(lines, [&](const std::string& l) { return l.compare(0, key.size() + 2, key + " =") == 0; });
    return lines;
}

class KartFileTest : public TyreFileTest {
protected:
    void SetUp() override
    {
        TyreFileTest::SetUp();
        kart_ = std::make_unique<LocalKart>();
        files_ = {
            {"def.cfg",
             {"type = kart", "id = k", "chassis/id = c", "engine/id = e", "tyresettype0/id = dry",
              "tyresettype0/name = Dry", "tyresettype0/numsets = 1", "tyres/id = t", "bodywork/type = b",
              "driver/id = d"}},
            {"chassis.cfg", {"id = c", "geom = geom.cfg"}},
            {"geom.cfg", {"type = kart", "id = c"}},
            {"engine.cfg",
             {"engine/id = e", "engine/curves = curves.cfg", "engine/Ratio = 2", "engine/RefCarburation = 1"}},
            {"curves.cfg", {"id = e"}},
            {"tyres.cfg",
             {"id = t", "tyresettype0/id = dry", "tyresettype0/tyre0/id = a", "tyresettype0/tyre0/params = a.cfg"}},
            {"a.cfg", TyreLines("a")},
            {"bodywork.cfg", {"type = b"}},
            {"driver.cfg", {"id = d"}},
        };
    }
    void TearDown() override
    {
        KartReleaseData(kart_.get());
        TyreFileTest::TearDown();
    }

    // Writes every file of the family as it now stands.
    void WriteFamily()
    {
        for (const auto& [name, lines] : files_)
            WriteCfg(name, lines);
    }

    // A fresh record: what an earlier load allocated is freed.
    void ResetKart()
    {
        KartReleaseData(kart_.get());
        kart_ = std::make_unique<LocalKart>();
    }

    std::unique_ptr<LocalKart> kart_;
    std::map<std::string, KartLines> files_;
};
