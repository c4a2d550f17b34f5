// The generators behind soundgen. Noise comes from a small generator seeded
// by the file name, so a sound never changes between builds; loops are made a
// little long and their tail cross-faded into their head.
#include "tools/soundgen/synth.h"

#include "engine/core/maths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// Turns description text into sounds and sounds into WAV bytes. The parser collects names, kinds
// and numbers; synthesis picks a generator by kind, lets it fill a buffer of doubles, then joins
// or tapers the ends and scales to 16 bits. The noise source and the filters carry state from one
// sample to the next, so samples must be made in order and an extra draw changes what follows.
struct Noise {
    uint32_t state;
    explicit Noise(const std::string& seed) : state(2166136261u)
    {
        for (unsigned char c : seed)
            state = (state ^ c) * 16777619u;
        if (state == 0)
            state = 1;
    }
    // Uniform in -1..1.
    double Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state / 2147483648.0 - 1.0;
    }
};

// One-pole filters, enough for the broad colours these sounds need.
struct LowPass {
    double a, y = 0;
    // The share of the gap to the input that is closed per sample: 60 Hz at a rate of 22050 gives
    // about 0.017. Run must therefore be called exactly once a sample.
    LowPass(double hz, int rate) : a(1.0 - std::exp(-2 * MTH_PI_FULL * hz / rate)) {}
    double Run(double x) { return y += a * (x - y); }
};

struct HighPass {
    LowPass low;
    HighPass(double hz, int rate) : low(hz, rate) {}
    double Run(double x) { return x - low.Run(x); }
};

// Band of noise between low and high Hz, two poles on the high side.
struct Band {
    HighPass hp;
    LowPass lp1, lp2;
    Band(double low, double high, int rate) : hp(low, rate), lp1(high, rate), lp2(high, rate) {}
    double Run(double x) { return lp2.Run(lp1.Run(hp.Run(x))); }
};

double Value(const SgnSound& s, const char* key, double fallback)
{
    const auto it = s.values.find(key);
    return it == s.values.end() ? fallback : it->second;
}

// The engine's firing: harmonics of the firing frequency, a half-order for
// the crank, and combustion noise pulsed with the firing.
void Engine(const SgnSound& s, int rate, Noise& noise, double gate(double t, double cut), std::vector<double>* out)
{
    const double rpm = Value(s, "rpm", 6000), load = std::clamp(Value(s, "load", 1), 0.0, 1.0);
    const double cylinders = Value(s, "cylinders", 4), cut = Value(s, "cut_hz", 0);
    // Each cylinder fires every second revolution: 6000 rpm is 100 turns a second, so four
    // cylinders fire 200 times a second.
    const double firing = rpm / 60.0 * cylinders / 2.0;
    // Load flattens the fall of the harmonics: the fourth has amplitude 4^-1.5 = 0.125 at no load
    // and 4^-0.7, about 0.38, at full load.
    const double tilt = 1.5 - 0.8 * load;
    Band combustion(200, 2500 + 3000 * load, rate);
    // Rounds the gate's steps so they do not click. It starts from 0, so even an ungated engine
    // rises over the first milliseconds; in a loop the cross-fade covers that.
    LowPass smooth(60, rate);
    for (size_t i = 0; i < out->size(); i++) {
        const double t = double(i) / rate;
        const double phase = 2 * MTH_PI_FULL * firing * t;
        double v = 0.35 * std::sin(0.5 * phase);
        // Harmonics at or above half the sample rate would fold back as false tones, so the sum
        // stops below it.
        for (int k = 1; k <= 16 && k * firing < rate / 2.0; k++)
            v += std::pow(k, -tilt) * std::sin(k * phase + 0.7 * k);
        const double pulse = std::pow(0.5 + 0.5 * std::cos(phase), 4);
        v += (0.2 + 0.6 * load) * pulse * combustion.Run(noise.Next()) * 4;
        (*out)[i] = v * smooth.Run(gate ? gate(t, cut) : 1.0);
    }
}

double LimiterGate(double t, double cut)
{
    // With a cut of 10 Hz the gate is open for 65 ms and down to 0.15 for 35 ms. A cut of 0 leaves
    // it open throughout.
    return std::fmod(t * cut, 1.0) < 0.65 ? 1.0 : 0.15;
}

void NoiseBand(const SgnSound& s, int rate, Noise& noise, std::vector<double>* out)
{
    Band band(Value(s, "low_hz", 200), Value(s, "high_hz", 2000), rate);
    LowPass wobble(Value(s, "wobble_hz", 3), rate);
    // The tanh bounds the slow noise, so the gain wanders within 0.4..1.0 however far the wobble
    // swings.
    for (double& v : *out)
        v = band.Run(noise.Next()) * (0.7 + 0.3 * std::tanh(8 * wobble.Run(noise.Next())));
}

// Hits decaying from a sharp start: band noise plus an optional ringing tone.
void Bursts(const SgnSound& s, int rate, Noise& noise, std::vector<double>* out)
{
    const double decay = std::max(Value(s, "decay", 0.08), 1e-3);
    const double tone = Value(s, "tone_hz", 0);
    const int hits = std::max(1, static_cast<int>(Value(s, "hits", 1)));
    Band band(Value(s, "low_hz", 300), Value(s, "high_hz", 4000), rate);
    const size_t n = out->size();
    for (int h = 0; h < hits; h++) {
        // The first hit starts at sample 0; later ones start up to half a slot late. With 22050
        // samples and 3 hits, the second starts somewhere in 7350..11025, so a start stays inside
        // its own slot.
        const size_t start = n * h / hits + (h ? static_cast<size_t>((noise.Next() + 1) * n / hits / 4) : 0);
        const double strength = h ? 0.5 + 0.5 * (noise.Next() + 1) / 2 : 1.0;
        for (size_t i = start; i < n; i++) {
            const double t = double(i - start) / rate;
            const double env = std::min(1.0, t / 0.002) * std::exp(-t / decay) * strength;
            // The envelope is 0 at the very start, so the time test keeps the loop from ending
            // before the 2 ms rise. At a decay of 0.08 and full strength the hit stops after about
            // 0.74 s.
            if (env < 1e-4 && t > 0.01)
                break;
            double v = band.Run(noise.Next());
            // The tone is also multiplied by the envelope below, so it falls as exp(-1.5 t /
            // decay), faster than the noise. Hits are added into the buffer because they may
            // overlap.
            if (tone > 0)
                v += 0.6 * std::sin(2 * MTH_PI_FULL * tone * t) * std::exp(-t / (2 * decay));
            (*out)[i] += v * env;
        }
    }
}

void Hooter(const SgnSound& s, int rate, std::vector<double>* out)
{
    const double hz = Value(s, "hz", 440);
    const double length = double(out->size()) / rate;
    for (size_t i = 0; i < out->size(); i++) {
        const double t = double(i) / rate;
        double v = 0;
        // Odd harmonics at 1/k approach a square wave; the second, half as loud note at 1.26 times
        // the pitch is about a major third above.
        for (int k = 1; k <= 9 && k * hz < rate / 2.0; k += 2)
            v += std::sin(2 * MTH_PI_FULL * k * hz * t) / k + 0.5 * std::sin(2 * MTH_PI_FULL * k * hz * 1.26 * t) / k;
        (*out)[i] = v * std::min({1.0, t / 0.02, (length - t) / 0.05});
    }
}

} // namespace

int SgnSynthesise(const SgnSound& s, int rate, std::vector<int16_t>* out, std::string* error)
{
    const double seconds = Value(s, "seconds", 1.0);
    // Written as a negation so that a NaN fails too. At the lowest parsed rate, 8000, this leaves
    // at least 80 samples, so the divisions by n below hold.
    if (!(seconds > 0.01 && seconds <= 30)) {
        *error = "seconds must lie in 0.01..30";
        return 1;
    }
    const bool engine = s.kind == "engine" || s.kind == "limiter";
    const bool loop = Value(s, "loop", engine ? 1 : 0) != 0;
    const size_t n = static_cast<size_t>(seconds * rate);
    // The fade is 50 ms, or a quarter of a short loop. The generator makes that many extra samples
    // past n, which the join uses up.
    const size_t fade = loop ? std::min<size_t>(n / 4, rate / 20) : 0;
    std::vector<double> x(n + fade);
    Noise noise(s.file);
    if (s.kind == "engine")
        Engine(s, rate, noise, nullptr, &x);
    else if (s.kind == "limiter")
        Engine(s, rate, noise, LimiterGate, &x);
    else if (s.kind == "noise")
        NoiseBand(s, rate, noise, &x);
    else if (s.kind == "burst")
        Bursts(s, rate, noise, &x);
    else if (s.kind == "hooter")
        Hooter(s, rate, &x);
    else {
        *error = "unknown kind \"" + s.kind + "\"";
        return 1;
    }
    // The tail fades into the head: the last sample leads into the first.
    for (size_t i = 0; i < fade; i++) {
        // At weight 0 the first sample becomes x[n], the natural successor of x[n - 1], and the
        // weight then returns to the untouched head. At 22050 Hz a one-second loop blends 1102
        // samples.
        const double w = double(i) / fade;
        x[i] = x[i] * w + x[n + i] * (1 - w);
    }
    x.resize(n);
    // A one-shot cut short still ends at rest.
    const size_t tail = loop ? 0 : std::min<size_t>(n / 4, rate / 200);
    for (size_t i = 0; i < tail; i++)
        x[n - 1 - i] *= double(i) / tail;
    const double level = std::clamp(Value(s, "level", 0.8), 0.0, 1.0);
    out->resize(n);
    if (engine) {
        // Engine recordings keep the loudness of their load, as with a
        // microphone at one gain: levelled by their power, so a pulsed,
        // driven engine is not turned down for its peaks, then saturated
        // softly near full scale, which makes the driven one harsher too.
        double power = 0;
        for (double v : x)
            power += v * v;
        const double rms = std::sqrt(power / static_cast<double>(n));
        const double load = std::clamp(Value(s, "load", 1), 0.0, 1.0);
        // The target power level is 0.8 at full load and 0.44 at no load for the default level. A
        // silent buffer gets gain 0 instead of a division by zero.
        const double gain = rms > 0 ? level * (0.55 + 0.45 * load) / rms : 0;
        constexpr double kCeiling = 0.95;
        for (size_t i = 0; i < n; i++)
            (*out)[i] = static_cast<int16_t>(std::lround(32767 * kCeiling * std::tanh(x[i] * gain / kCeiling)));
        return 0;
    }
    double peak = 0;
    for (double v : x)
        peak = std::max(peak, std::fabs(v));
    // Scales the largest sample to the level; silence stays silence. The clamp below keeps
    // rounding from passing the 16-bit range.
    const double scale = peak > 0 ? level * 32767 / peak : 0;
    for (size_t i = 0; i < n; i++)
        (*out)[i] = static_cast<int16_t>(std::lround(std::clamp(x[i] * scale, -32767.0, 32767.0)));
    return 0;
}

int SgnParseDescription(const std::string& text, SgnDescription* out, std::string* error)
{
    *out = SgnDescription{};
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); number++) {
        // Without a '#', find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        SgnSound s;
        if (!(words >> s.file))
            continue;
        auto fail = [&](const std::string& why) {
            *error = "line " + std::to_string(number) + ": " + why;
            return 1;
        };
        // A setting, not a sound. It holds for the whole description wherever it stands, since
        // synthesis starts after parsing, and a later rate replaces an earlier one.
        if (s.file == "rate") {
            if (!(words >> out->rate) || out->rate < 8000 || out->rate > 96000)
                return fail("rate must lie in 8000..96000");
            continue;
        }
        if (!(words >> s.kind))
            return fail("a sound needs a kind");
        if (s.file.find("..") != std::string::npos || s.file.find('/') != std::string::npos)
            return fail("a sound file is a plain name");
        for (std::string pair; words >> pair;) {
            const size_t eq = pair.find('=');
            char* end = nullptr;
            const double v = eq == std::string::npos ? 0 : std::strtod(pair.c_str() + eq + 1, &end);
            // The number must reach the end of the word: "hz=440x" fails because strtod stops at
            // the x. Infinities and NaN are refused as well.
            if (eq == std::string::npos || eq == 0 || !end || *end || !std::isfinite(v))
                return fail("\"" + pair + "\" is no key=number");
            s.values[pair.substr(0, eq)] = v;
        }
        s.line = number;
        out->sounds.push_back(s);
    }
    return 0;
}

std::vector<uint8_t> SgnWavBytes(const std::vector<int16_t>& samples, int rate)
{
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> b;
    b.reserve(44 + data);
    // Appends the low bytes of v, lowest first, as RIFF wants: put(0x1234, 2) writes 34 then 12 in
    // hex.
    auto put = [&b](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; i++)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto tag = [&b](const char* t) {
        for (int i = 0; i < 4; i++)
            b.push_back(static_cast<uint8_t>(t[i]));
    };
    tag("RIFF");
    // The size counts what follows this field, the 44 header bytes less 8, plus the data: 22050
    // samples give 44100 + 36 = 44136.
    put(36 + data, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2); // PCM
    put(1, 2); // mono
    put(rate, 4);
    // Bytes per second, then below it bytes per sample frame and bits per sample; all three must
    // change together if the format does.
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(data, 4);
    for (int16_t s : samples)
        put(static_cast<uint16_t>(s), 2);
    return b;
}
