#include "game/shell/game_start.h"

#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/game_main.h"
#include "game/shell/profiles.h"
#include "game/shell/screens.h"
#include "game/shell/settings.h"
#include "game/shell/session_setup.h"
#include "interface/engine_call.h"

namespace {

// A [bike] key of the testing parameters replaces a profile choice when
// present.
void ReadTestingChoice(const char* file, const char* key, char* choice)
{
    char value[PRF_TEXT_SIZE];
    if (EngIniReadString(file, "bike", key, value, sizeof(value)) == 0)
        StrCopy(choice, PRF_TEXT_SIZE, value);
}

} // namespace

// Testing start: the bike and track of the parameters file, and the
// in-program server started with them.
int GamStartTesting()
{
    char file[100] = "";
    if (EngSysGetSetValue("params", file) != 0)
        StrCopy(file, sizeof(file), "testing.ini");

    ProfileSettings& p = gProfileSettings;
    ReadTestingChoice(file, "bike_id", p.bikeId);
    int index;
    if (CatFindBike(&index, p.bikeId) != 0) {
        char line[200];
        std::snprintf(line, sizeof(line), "\"-testing\": \"%s\" is missing or names no installed bike", file);
        EngSysLogWrite(line);
        return 1;
    }
    ReadTestingChoice(file, "paint", p.bikePaint);
    ReadTestingChoice(file, "rider", p.riderModel);
    ReadTestingChoice(file, "helmet", p.helmet);
    ReadTestingChoice(file, "helmet_paint", p.helmetPaint);
    ReadTestingChoice(file, "suit_paint", p.suitPaint);
    ReadTestingChoice(file, "riding_style", p.ridingStyle);
    char resolved[PRF_TEXT_SIZE];
    // Each resolve's answer replaces the choice, whatever it found.
    StrCopy(resolved, sizeof(resolved), p.riderModel);
    CatResolveRiderModel(p.riderModel, resolved);
    StrCopy(p.riderModel, sizeof(p.riderModel), resolved);
    StrCopy(resolved, sizeof(resolved), p.helmet);
    CatResolveHelmet(p.helmet, resolved);
    StrCopy(p.helmet, sizeof(p.helmet), resolved);
    StrCopy(resolved, sizeof(resolved), p.ridingStyle);
    CatResolveAnimation(p.riderModel, p.ridingStyle, resolved);
    StrCopy(p.ridingStyle, sizeof(p.ridingStyle), resolved);

    char trackId[32] = "";
    char layout[32] = "";
    EngIniReadString(file, "track", "track_id", trackId, sizeof(trackId));
    EngIniReadString(file, "track", "track_layout", layout, sizeof(layout));
    if (CatFindTrack(&index, trackId, layout) != 0) {
        char line[200];
        std::snprintf(line, sizeof(line), "\"-testing\": \"%s\" is missing or names no installed track", file);
        EngSysLogWrite(line);
        return 1;
    }

    int damage = 0, realistic = 1, conditions = 0, temperature = 20, windDirection = 0, windSpeed = 0;
    int surfaceDisabled = 0;
    float trackConditions = 0.0f;
    EngIniReadInt(file, "settings", "damage", &damage);
    EngIniReadInt(file, "settings", "weather_realistic", &realistic);
    EngIniReadInt(file, "settings", "weather_conditions", &conditions);
    EngIniReadInt(file, "settings", "temperature", &temperature);
    EngIniReadInt(file, "settings", "wind_direction", &windDirection);
    EngIniReadInt(file, "settings", "wind_speed", &windSpeed);
    EngIniReadFloat(file, "settings", "track_conditions", &trackConditions);
    EngIniReadInt(file, "dynamicsurface", "disable", &surfaceDisabled);
    // The track scene has a sky and light for clear, cloudy and rain only:
    // any other condition leaves track and sky black.
    if (conditions < 0 || conditions > 2) {
        char line[200];
        std::snprintf(line, sizeof(line),
                      "\"-testing\": \"%s\" [settings] \"weather_conditions\" %d is not 0..2; 0 is used", file,
                      conditions);
        EngSysLogWrite(line);
        conditions = 0;
    }

    // The event name before the track and the event kind after the cleared
    // words keep what they hold.
    EventSettings& s = gSessionSetup;
    StrCopy(s.trackId, sizeof(s.trackId), trackId);
    StrCopy(s.layoutId, sizeof(s.layoutId), layout);
    std::memset(s.trackPaint, 0, sizeof(s.trackPaint));
    std::memset(s.categoryList, 0, sizeof(s.categoryList));
    std::memset(s.allowedBikes, 0, sizeof(s.allowedBikes));
    s.damage = damage;
    s.dynamicSurfaceDisabled = surfaceDisabled;
    s.persistentSurface = 0;
    s.realisticWeather = realistic;
    s.fixedCondition = conditions;
    s.fixedTrackConditions = trackConditions;
    s.fixedTemperature = temperature;
    s.fixedWindDirection = windDirection;
    s.fixedWindSpeed = windSpeed;
    s.forceCockpit = s.noAids = s.limitedTyreSets = s.noPollsDuringRaces = 0;
    return GamStartTestingServer();
}

EventSettings gSessionSetup;
BikeChoiceFilter gBikeChoiceFilter;
PasswordPageServer gPasswordPageServer;

int GamStartTestingServer()
{
    // A port held by another program is the one way this fails; the caller
    // stays where it is to say so. Logged here, so that a start from the
    // menus leaves the same line as "-testing" does.
    if (EngNetServerStart("", 0, "", 0, "", 1, 0, 0, 1, "", &gSessionSetup, static_cast<int>(sizeof(gSessionSetup)), 0,
                          "", 0, nullptr, nullptr, nullptr, nullptr, 0) != 0) {
        EngSysLogWrite("Testing: the in-program server did not start; its port may be taken");
        return 1;
    }
    std::memset(gJoinTarget.address, 0, sizeof(gJoinTarget.address));
    GamScreenPushLayer("race", "connection", 0);
    return 0;
}
