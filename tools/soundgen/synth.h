// soundgen's synthesis: the demo sounds made from a few numbers each, with
// no recording behind them. Every sound is mono 16-bit PCM and the same
// description always gives the same bytes; a looping sound ends where it
// began, so the loop joins without a click.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One line of the description: the file to write, how it is made and its
// numbers ("key=value"; a key not given takes the kind's default).
struct SgnSound {
    std::string file;
    std::string kind;
    std::map<std::string, double> values;
    int line = 0;
};

struct SgnDescription {
    int rate = 22050;
    std::vector<SgnSound> sounds;
};

// Kinds: "engine" (rpm, load 0..1, cylinders, seconds; looping harmonics and
// combustion noise), "limiter" (rpm, cut_hz, seconds; the engine chopped by
// the rev limiter, looping), "noise" (low_hz, high_hz, seconds, loop 0/1;
// band-passed noise for brakes, tyres and wind), "burst" (seconds, decay,
// low_hz, high_hz, tone_hz, hits; decaying bursts for shifts, knee sliders
// and impacts), "hooter" (hz, seconds; the start horn). Every kind takes
// "level" (0..1, default 0.8): the peak for most, while the two engine kinds
// are levelled by loudness, more with load, so a driven engine is louder.

// Parses the description text; 0, or 1 with *error naming the line.
int SgnParseDescription(const std::string& text, SgnDescription* out, std::string* error);

// The sound's samples; 1 with *error for an unknown kind or bad numbers.
int SgnSynthesise(const SgnSound& sound, int rate, std::vector<int16_t>* out, std::string* error);

// A RIFF WAV file of 16-bit mono PCM at rate.
std::vector<uint8_t> SgnWavBytes(const std::vector<int16_t>& samples, int rate);
