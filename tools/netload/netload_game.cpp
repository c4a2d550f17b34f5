// The bots' synthetic game: the rider-state schema, one rider per bot on a
// loop, and the entering blob the stand-in server expects.
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "engine/core/state_codec.h"
#include "engine/net/net_client.h"
#include "engine/net/net_client_services.h"
#include "tools/netload/netload.h"

namespace {

// The stand-in's world: a 500 m box round the loop.
const float kBoundsMin[3] = {-250, -10, -250};
// The loop stays well inside this box: its radius is about 63.7 m and its height a constant 0.5 m.
const float kBoundsMax[3] = {250, 40, 250};
// One check item, "netload", as the stand-in stores it for every peer.
const uint8_t kEntering[] = {1, 7, 'n', 'e', 't', 'l', 'o', 'a', 'd'};

// The length counts the terminating zero, so bot 12 sends "bot12" as 6 bytes. The longest int
// still fits the 32 bytes, so snprintf never cuts the name and n is what was really written.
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
    const float radius = 400.0f / (2 * MTH_PI_F);
    const float speed = 30.0f + static_cast<float>(bot % 20);
    // Worked out from the step alone, so no state is kept between calls and a skipped step does no
    // harm. A step is 0.03 s: bot 0 at step 100 has ridden 30 * 100 * 0.03 = 90 m, which over the
    // radius is about 1.41 rad.
    const float angle = static_cast<float>(bot) * 0.37f + speed * static_cast<float>(step) * 0.03f / radius;
    float s[NETLOAD_STATE_BYTES / 4] = {};
    s[0] = radius * std::cos(angle);
    s[1] = 0.5f;
    s[2] = radius * std::sin(angle);
    // The velocity is the derivative of the position above, so the two agree as the bot moves.
    s[3] = -speed * std::sin(angle);
    s[5] = speed * std::cos(angle);
    s[7] = std::fmod(MthRadToDegF(-angle) + 720.0f, 360.0f) - 180.0f; // heading
    s[10] = speed / radius;
    s[12] = 0.1f; // steering
    s[13] = 0.4f; // suspension
    s[14] = 0.45f;
    s[19] = 250.0f; // engine speed
    s[22] = 1.0f;   // throttle
    memcpy(outState, s, sizeof(s));
    return 1;
}

// The last three hooks are ones the struct allows to be null.
const NetloadBotGame kSynthetic = {JoinData, BuildWorld, OwnState, "morvale", 1, 1, nullptr, nullptr, nullptr};

} // namespace

const NetloadBotGame* NetloadSyntheticGame()
{
    return &kSynthetic;
}

// Appends the fields in order. They come to exactly 52 words and 177 parameters, and nothing
// checks the arrays' ends, so a field added here needs both constants raised.
void NetloadRiderSchema(const float lo[3], const float hi[3], int words[NETLOAD_SCHEMA_FIELDS],
                        float params[NETLOAD_SCHEMA_PARAMS])
{
    int w = 0, p = 0;
    auto field = [&](int kind, int flags, std::initializer_list<float> values) {
        // The kind sits in the low 16 bits and the flags above them. No parameter count is stored:
        // here a plain float has 3, an int 2, and the marker flag adds 2.
        words[w++] = kind | flags << 16;
        for (float v : values)
            params[p++] = v;
    };
    const int F = SCH_FLOAT, I = SCH_INT, M = SCHF_MARKER;
    field(SCH_POS_VEL, 0, {0.001f, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2], 0.05f, 104, 0.0016f});
    field(SCH_ANGLES3_VALUES, 0, {0.05f, -10, 10, 0.001f});
    field(F, 0, {-1, 1, 0.01f});
    field(F, 0, {0, 1, 0.004f});
    field(F, 0, {0, 1, 0.004f});
    field(SCH_ANGLE_VALUE, 0, {0.1f, -100, 360, 1});
    field(SCH_ANGLE_VALUE, 0, {0.1f, -100, 360, 1});
    field(F, 0, {0, 380, 0.75f});
    field(SCH_BIT, 0, {});
    field(F, M, {0, 1, 0.01f, 0, 0});
    field(F, M, {0, 1, 0.01f, 1, 0});
    field(F, M, {0, 1, 0.01f, 1, 0});
    field(F, M, {0, 1, 0.01f, 0, 0});
    field(F, M, {0, 1, 0.01f, 0, 0});
    field(I, 0, {-1, 1});
    field(I, 0, {0, 6});
    field(F, M, {0, 1, 0.01f, 0, 0});
    field(F, M, {0, 1, 0.01f, 0, 0});
    for (int wheel = 0; wheel < 2; ++wheel) {
        field(F, SCHF_SNAP, {-10, 10, 0.1f});
        field(F, SCHF_SNAP, {-10, 10, 0.1f});
        field(F, SCHF_SNAP, {0, 2, 0.01f});
    }
    field(F, 0, {-90, 90, 1});
    field(F, 0, {-1, 1, 0.01f});
    field(F, 0, {-1, 2, 0.01f});
    field(F, M, {0, 1, 0.01f, 0, 0});
    field(F, SCHF_PERIODIC | M, {-1, 1, 0.01f, -1, 0});
    field(F, M, {-1, 1, 0.01f, 0, 0});
    const float animation[4][2] = {{0, 15}, {0, 1}, {0, 2}, {-1, 1}};
    // Each round adds 4 fields and 4 + 3 + 2 + 3 = 12 parameters.
    for (int a = 0; a < 4; ++a) {
        field(I, M, {animation[a][0], animation[a][1], 0, 3});
        field(F, 0, {0, a == 3 ? 2.0f : 1.0f, 0.01f});
        field(I, 0, {0, 2});
        field(F, 0, {0, 1, 0.01f});
    }
    field(SCH_BIT, 0, {});
    field(I, M, {0, 1, 0, 4});
    // The box enters the schema here as well as in the first field, so different bounds make a
    // different schema.
    for (int axis = 0; axis < 3; ++axis)
        field(F, 0, {lo[axis], hi[axis], 0.001f});
    field(SCH_ANGLES3, 0, {0.1f});
}
