// The testing set-up screen: the road to riding alone. The user picks a
// track (optionally narrowed to a track category), damage and the weather,
// may open the bike choice, and starts the in-program server for one rider.
// Every choice lives in the profile's "ui" section and is offered again next
// time. The conditions panel's controls, ranges and formatters are shared
// with the race set-up screen.
#pragma once

#include <cstddef>

struct EventSettings;
struct TrackInfo;

int RsuTestingSetupScreenEnter(int arg);
int RsuTestingSetupScreenUpdate();
int RsuTestingSetupScreenLeave();
// "idd_testing_setup": track and category pull-downs, bike choice, start, back.
int RsuTestingSetupProc(int dialog, int message, int arg, const char* item);
// "idd_testing_set": damage, realistic weather and the fixed conditions.
int RsuConditionsProc(int dialog, int message, int arg, const char* item);

// The temperature in the profile's units into the dialog's "ID_TEMPERATURE".
void RsuFormatTemperature(int dialog, int celsius);
// The wind speed in the profile's units into the dialog's "ID_WINDSPEED".
void RsuFormatWindSpeed(int dialog, int metresPerSecond);
// Greys the five fixed-condition controls while realistic is 1.
void RsuEnableConditions(int dialog, int realistic);

// The conditions panel's values; each set-up screen keeps its own copy.
enum { RSU_DAMAGE, RSU_CONDITIONS, RSU_TEMPERATURE, RSU_WIND_DIRECTION, RSU_WIND_SPEED, RSU_SPIN_COUNT };
struct RsuConditions {
    int spin[RSU_SPIN_COUNT]; // damage 0 on 1 off, conditions 0..2, C, 0..7, m/s
    int realistic;
    float wetness; // 0 dry .. 1 wet
};
// The values a fresh profile starts from.
void RsuDefaultConditions(RsuConditions* c);
// Holds values read from a file or a peer to the spins' ranges, the wetness
// to 0..1 and realistic to a flag.
void RsuHoldConditions(RsuConditions* c);
// The conditions controls' share of a dialog handler over c: open, their
// spins, the slider and the realistic box; 1 when the message was theirs.
int RsuConditionsMessage(RsuConditions* c, int dialog, int message, int arg, const char* item);

// Fills the dialog's "ID_CHANGETRACK" with the display names of the catalogue
// entries (or of the count entries listed in tracks, in that order) that lie
// in category ("" for all), and selects entry chosen's name.
void RsuFillTrackList(int dialog, const char* category, const int* tracks, int count, int chosen);
// Fills the dialog's "ID_CATEGORY" with "--------" and the track groups (or
// the count listed in groups) and selects category, or "--------" for "".
void RsuFillCategoryList(int dialog, const char* category, const int* groups, int count);

// The first catalogue entry whose display name the dialog's "ID_CHANGETRACK"
// shows; -1 when none.
int RsuPulledTrack(int dialog);
// Reads the dialog's "ID_CATEGORY" into category ("" for "--------") and
// returns the track that choice leads to: chosen when it lies in the
// category (or the category is all), else the first of the count entries
// listed in tracks (null: the catalogue) that does, else chosen.
int RsuPulledCategory(int dialog, char* category, int size, int chosen, const int* tracks, int count);
// Clears a fixed-size record field and copies text into it, terminated.
void RsuCopyField(char* field, size_t size, const char* text);
// The fields both set-up screens fill alike: the track t (none: empty ids)
// with paint, the bike lists and the conditions c; the surface flags 0.
void RsuFillEventBase(EventSettings* s, const TrackInfo* t, const char* paint, const char* categoryList,
                      const char* allowedBikes, const RsuConditions* c);
