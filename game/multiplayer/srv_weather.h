// Session weather of a hosted event: drawn from the track's weather
// description when realistic weather is on, else fixed by the event
// settings, decided once per event for every session.
#pragma once

#include "game/multiplayer/mp_records.h"

// The first session's weather and the track's initial wetness (0 dry .. 1).
int SrvWeatherFirstSession(int trackIndex, SessionWeather* out, float* wetness);
// A following session of the same condition as previous.
int SrvWeatherNextSession(int trackIndex, SessionWeather* out, const SessionWeather* previous);
// The warm-up after the first session: clear or cloudy, never rain.
int SrvWeatherWarmup(int trackIndex, SessionWeather* out, const SessionWeather* first);
// Builds the event's table and sets the server world's wetness, unless a
// resumed event keeps its saved wetness. 0.
int SrvBuildEventWeather(int trackIndex, int keepSavedWetness);
// The weather of a session number of the running event; null before one.
const SessionWeather* SrvGetSessionWeather(int session);
// The table as clients receive it; null before an event.
const EventWeather* SrvGetEventWeather();
