/*
 * Lets race tests run on a loaded track, with a fake engine that passes the listed config, track
 * and random calls through to real code. RaceDriverStart comes first, then RaceDriverInitEvent for
 * tests of the server, and RaceDriverStop last. Server notices reach RaceDriverHook, which stores
 * them for the tests to read; log lines are gathered likewise. Both stores outlive a test, so each
 * start empties them.
 */
#include "tests/game/race/race_driver.h"

#include "game/race/race_queries.h"

#include <cstring>

#include "engine/physics/phys_track.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"
#include "game/race/race_timing.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"

namespace {

const std::string kFolder = std::string(MORVALE_BINARY_DIR) + "/generated/tracks/morvalepark/";

// Gives the bytes RaceDriverHook copies for a notice code. A size above that of the real record
// would read past its end; an unlisted code gives 0 and a notice without bytes.
size_t RecordSize(int code)
{
    switch (code) {
    case 1:
    case 7:
        return 40;
    case 2:
    case 3:
        return 20;
    case 4:
        return 16;
    case 5:
    case 6:
        return 228;
    case 8:
        return 4;
    default:
        return 0;
    }
}

} // namespace

void RaceDriverStart()
{
    PhyInit(2, nullptr);
    PhyWorldLoadTrack(RACE_DRIVER_WORLD, (kFolder + "morvalepark.trp").c_str(), nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr, 0, 0);
    FakeEngineStart();
    FakeEnginePassThroughFiles();
    for (int op :
         {EC_CFG_OPEN, EC_CFG_READ_STRING, EC_CFG_READ_INT, EC_CFG_READ_FLOAT, EC_CFG_CLOSE, EC_PHY_TRACK_LAYER_QUERY,
          EC_PHY_TRACK_CONTACT_QUERY, EC_PHY_TRACK_GET_CENTRE_LENGTH, EC_MTH_RANDOM_UNIT})
        FakeEnginePassThrough(op);
    FakeEngineSetHandler(EC_SYS_LOG_WRITE, [](const FakeCall* call) {
        RaceDriverLog() += static_cast<const char*>(call->slots[0].p) + std::string("\n");
        return 0;
    });
    RaceDriverLog().clear();
    RaceDriverNotices().clear();
}

// Call it after RaceDriverStart, which registers the same three queries as recorded; they go on
// working but leave no record.
void RaceDriverQuiet()
{
    for (int op : {EC_PHY_TRACK_LAYER_QUERY, EC_PHY_TRACK_CONTACT_QUERY, EC_PHY_TRACK_GET_CENTRE_LENGTH})
        FakeEnginePassThroughUnrecorded(op);
}

void RaceDriverStop()
{
    RaceSrvClear();
    RaceCliClear();
    gRaceNotifyHook = nullptr;
    FakeEngineStop();
    PhyShutdown();
}

std::string RaceDriverTimingPath()
{
    return kFolder + "morvalepark.rdf";
}

float RaceDriverLapLength()
{
    float length = 0;
    PhyTrackGetCentreLength(RACE_DRIVER_WORLD, &length);
    return length;
}

int RaceDriverInitEvent()
{
    return RaceSrvInit(RACE_DRIVER_WORLD, "morvalepark", RaceDriverLapLength(), RaceDriverTimingPath().c_str(),
                       RaceDriverHook);
}

// Sets the front wheel at the distance and the rear one a wheelbase behind it on the same lateral.
// The heading is the track direction under the front wheel. If either query fails the result is 1
// and both outputs are untouched.
int RaceDriverPose(int section, float distance, float lateral, float wheels[6], float heading[3])
{
    SurfaceContact front{}, rear{};
    if (PhyTrackLayerQuery(RACE_DRIVER_WORLD, section, distance, lateral, &front) != 0 ||
        PhyTrackLayerQuery(RACE_DRIVER_WORLD, section, distance - RACE_DRIVER_WHEELBASE, lateral, &rear) != 0)
        return 1;
    const float points[6] = {front.x, front.height, front.z, rear.x, rear.height, rear.z};
    std::memcpy(wheels, points, sizeof(points));
    std::memcpy(heading, front.direction, 3 * sizeof(float));
    return 0;
}

int RaceDriverPlace(int raceNumber, float distance, float lateral, float speed, int section)
{
    float wheels[6], heading[3];
    if (RaceDriverPose(section, distance, lateral, wheels, heading) != 0)
        return 1;
    return RaceSrvSetEntryPosition(raceNumber, 0, wheels, heading, speed, 0);
}

std::string& RaceDriverLog()
{
    static std::string log;
    return log;
}

std::vector<RaceDriverNotice>& RaceDriverNotices()
{
    static std::vector<RaceDriverNotice> notices;
    return notices;
}

int RaceDriverHook(int code, const void* record)
{
    RaceDriverNotice n{code, {}};
    const uint8_t* bytes = static_cast<const uint8_t*>(record);
    n.bytes.assign(bytes, bytes + RecordSize(code));
    // Stored before the conditions are set below, so a notice raised by that call would come after
    // this one.
    RaceDriverNotices().push_back(n);
    if (code == RACE_NOTIFY_SESSION) {
        // As the server's hook: the session opens with the day's conditions.
        RaceSessionInfo info;
        std::memcpy(&info, record, sizeof(info));
        const float t = static_cast<float>(info.session);
        // The values depend on the session type, so tests can tell sessions apart: type 2 gets 3,
        // 20, 27, 4 and 180.
        RaceSrvSetSessionConditions(info.session, info.session + 1, 18 + t, 25 + t, 2 + t, 90 * t);
    }
    return 0;
}

std::string RaceDriverNoticeCodes()
{
    std::string out;
    for (const RaceDriverNotice& n : RaceDriverNotices())
        out += (out.empty() ? "" : " ") + std::to_string(n.code);
    return out;
}
