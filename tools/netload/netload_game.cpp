// The bots' synthetic game: the rider-state schema, one rider per bot on a
// loop, and the entering blob the stand-in server expects.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/state_codec.h"
#include "engine/net/net_client.h"
#include "engine/net/net_client_services.h"
#include "tools/netload/netload.h"

#include "game/multiplayer/sync_rider.h"

namespace {

constexpr float kPi = 3.14159265f;
// The stand-in's world: a 500 m box round the loop.
const float kBoundsMin[3] = {-250, -10, -250};
const float kBoundsMax[3] = {250, 40, 250};
// One check item, "netload", as the stand-in stores it for every peer.
const uint8_t kEntering[] = {1, 7, 'n', 'e', 't', 'l', 'o', 'a', 'd'};

int JoinData(int bot, uint8_t* out)
{
    const int n = snprintf(reinterpret_cast<char*>(out), 32, "bot%d", bot);
    return n + 1;
}

void BuildWorld(int, NetClient* c)
{
    int words[NETLOAD_SCHEMA_FIELDS];
    float params[NETLOAD_SCHEMA_PARAMS];
    NetloadRiderSchema(kBoundsMin, kBoundsMax, words, params);
    NetClientSetStateSchemaOn(c, words, params, NETLOAD_SCHEMA_FIELDS);
    NetClientSetWorldDataOn(c, 0, nullptr, 256, 256, 1, 32, 32, nullptr, 0, 0);
    NetClientSetEnteringDataOn(c, kEntering, sizeof(kEntering));
}

// Bots ride at 30 to 50 m/s round a 400 m loop, spread along it.
int OwnState(int bot, NetClient* c, int step, int* outKey, uint8_t* outFlag, void* outState)
{
    *outKey = NetloadServerEntityKey(c->clientId);
    *outFlag = 0;
    if (*outKey == 0)
        return 0;
    const float radius = 400.0f / (2 * kPi);
    const float speed = 30.0f + static_cast<float>(bot % 20);
    const float angle = static_cast<float>(bot) * 0.37f + speed * static_cast<float>(step) * 0.03f / radius;
    float s[NETLOAD_STATE_BYTES / 4] = {};
    s[0] = radius * std::cos(angle);
    s[1] = 0.5f;
    s[2] = radius * std::sin(angle);
    s[3] = -speed * std::sin(angle);
    s[5] = speed * std::cos(angle);
    s[7] = std::fmod(-angle * 180.0f / kPi + 720.0f, 360.0f) - 180.0f; // heading
    s[10] = speed / radius;
    s[12] = 0.1f; // steering
    s[13] = 0.4f; // suspension
    s[14] = 0.45f;
    s[19] = 250.0f; // engine speed
    s[22] = 1.0f;   // throttle
    memcpy(outState, s, sizeof(s));
    return 1;
}

const NetloadBotGame kSynthetic = {JoinData, BuildWorld, OwnState};

} // namespace

const NetloadBotGame* NetloadSyntheticGame()
{
    return &kSynthetic;
}

void NetloadRiderSchema(const float lo[3], const float hi[3], int words[NETLOAD_SCHEMA_FIELDS],
                        float params[NETLOAD_SCHEMA_PARAMS])
{
    // The race game's own schema: the load is measured on what riders send.
    int fields = 0;
    SyncInitRiderSchema(&fields, words, params, lo, hi);
}
