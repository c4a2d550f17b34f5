/*
 * Synthesises a short stereo tune from two note tables and encodes 16-bit PCM as an Ogg Vorbis
 * stream held in memory. The two public functions share no state: the tune comes out as
 * interleaved samples, which the encoder accepts along with the matching channel count and rate.
 * Encoding moves the samples through analysis blocks, packets and pages, and each finished page is
 * appended to the returned bytes.
 */
#include "tools/soundgen/music.h"

#include "engine/core/maths.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <cmath>

namespace {

// Twelve semitones double the frequency: 0 gives 440 Hz, and -24 gives 440 / 4 = 110 Hz.
double NoteHz(int semitonesFromA4)
{
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

// The page only points into the stream's buffers, so its bytes are copied before the next libogg
// call can reuse them.
void AppendPage(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

std::vector<int16_t> SgnTune(int rate)
{
    // Semitones from A4, one per eighth note at 132 beats a minute; 99 rests.
    static const int melody[] = {0, 3, 7, 10, 7, 3,  5,  7, 99, 7, 8, 10, 12, 10, 7, 5,
                                 3, 5, 7, 3,  0, 99, -2, 0, 3,  2, 0, -2, 0,  99, 0, 99};
    // One note per four eighths, so eight notes span the 32 melody steps.
    static const int bass[] = {-24, -24, -19, -19, -21, -21, -17, -17};
    const double eighth = 60.0 / 132.0 / 2.0;
    const int count = static_cast<int>(sizeof(melody) / sizeof(melody[0]));
    // The extra half second is silent, since step has reached count by then. At 44100 Hz this
    // makes 320727 + 22050 = 342777 frames.
    const int frames = static_cast<int>(count * eighth * rate) + rate / 2;
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    for (int f = 0; f < frames; f++) {
        const double t = static_cast<double>(f) / rate;
        const int step = static_cast<int>(t / eighth);
        const double inNote = t - step * eighth;
        double lead = 0.0, low = 0.0;
        // The bound is tested first, because in the silent tail step is past the end of melody.
        if (step < count && melody[step] != 99) {
            const double hz = NoteHz(melody[step]);
            // The second factor ramps up from zero over 5 ms, so that a note does not start with a
            // jump; the first decays it from there.
            const double env = std::exp(-inNote * 5.0) * std::fmin(1.0, inNote * 200.0);
            lead = env * (0.6 * std::sin(2 * MTH_PI_FULL * hz * t) + 0.2 * std::sin(4 * MTH_PI_FULL * hz * t));
        }
        const int bar = static_cast<int>(t / (eighth * 4));
        if (step < count) {
            const double hz = NoteHz(bass[bar % 8]);
            // Time since the last even step: the bass is struck anew every two eighths, twice for
            // each table entry.
            const double inBeat = t - static_cast<int>(t / (eighth * 2)) * eighth * 2;
            low = 0.5 * std::exp(-inBeat * 3.0) * std::sin(2 * MTH_PI_FULL * hz * t);
        }
        // The lead a little left, the bass a little right.
        const double left = 0.45 * (0.7 * lead + 0.4 * low);
        const double right = 0.45 * (0.4 * lead + 0.7 * low);
        // Clamping to -1..1 before scaling keeps the rounded value within int16_t.
        out[2 * f] = static_cast<int16_t>(std::lround(32767 * std::fmax(-1.0, std::fmin(1.0, left))));
        out[2 * f + 1] = static_cast<int16_t>(std::lround(32767 * std::fmax(-1.0, std::fmin(1.0, right))));
    }
    return out;
}

// Returns an empty vector when channels is below 1 or the encoder refuses the settings. Trailing
// samples that do not fill a whole frame are dropped by the division that gives frames.
std::vector<uint8_t> SgnVorbisBytes(const std::vector<int16_t>& pcm, int channels, int rate)
{
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (channels < 1 || vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "TITLE", "Morvale");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A fixed serial number keeps the file the same from build to build.
    ogg_stream_init(&stream, 0x4d6f7276);
    ogg_packet header[3];
    vorbis_analysis_headerout(&dsp, &comment, &header[0], &header[1], &header[2]);
    ogg_page page;
    // Ogg Vorbis wants the identification header alone on the first page, hence the flush before
    // the other two are queued. The second flush makes the audio start on a fresh page.
    ogg_stream_packetin(&stream, &header[0]);
    while (ogg_stream_flush(&stream, &page) > 0)
        AppendPage(out, page);
    ogg_stream_packetin(&stream, &header[1]);
    ogg_stream_packetin(&stream, &header[2]);
    while (ogg_stream_flush(&stream, &page) > 0)
        AppendPage(out, page);
    const size_t frames = pcm.size() / static_cast<size_t>(channels);
    ogg_packet packet;
    for (size_t at = 0;;) {
        // 2500 frames are fed as 1024, 1024, 452 and then 0.
        const int n = static_cast<int>(frames - at < 1024 ? frames - at : 1024);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, n);
            for (int f = 0; f < n; f++)
                for (int c = 0; c < channels; c++)
                    buffer[c][f] = pcm[(at + f) * channels + c] / 32768.0f;
        }
        // A count of 0 tells the encoder that the input has ended, so this call must also run on
        // the last pass.
        vorbis_analysis_wrote(&dsp, n);
        at += n;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet))
                ogg_stream_packetin(&stream, &packet);
        }
        // Takes out only pages that libogg considers full; what remains is forced out by the flush
        // after the loop.
        while (ogg_stream_pageout(&stream, &page) > 0)
            AppendPage(out, page);
        // Leaving only here lets the blocks released by the end mark be encoded first.
        if (n == 0)
            break;
    }
    while (ogg_stream_flush(&stream, &page) > 0)
        AppendPage(out, page);
    // Torn down in reverse order of set-up, with info last because dsp refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
