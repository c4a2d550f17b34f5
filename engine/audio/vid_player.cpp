// The Ogg stream player: one libogg pass over the VFS file feeds the Vorbis
// and Theora decoders. Only the streams that begin the file are taken, so a
// chained file plays its first link only.
#include "engine/audio/vid_player.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstdio>

#include "engine/audio/snd_stream.h"
#include "engine/core/handle_table.h"
#include "engine/core/vfs.h"
#include "engine/platform/plat_log.h"

namespace {

constexpr int kReadSize = 4096;

// A player lives in a handle table entry and VidOpen sets no field but file before parsing, so the
// entry has to start zeroed. vorbisHeaders and theoraHeaders do two jobs: 0 says the file has no
// such stream, anything else counts the header packets taken so far.
struct StreamPlayer {
    int file;
    ogg_sync_state sync;
    ogg_stream_state vorbisStream;
    vorbis_info vorbisInfo;
    vorbis_comment vorbisComment;
    vorbis_dsp_state vorbisDsp;
    vorbis_block vorbisBlock;
    int vorbisHeaders;
    // Headers the codec took, while vorbisHeaders also counts refused ones. Three taken but two
    // accepted makes VidParseHeaders fail.
    int vorbisAccepted;
    int vorbisReady; // DSP state and block initialised
    int hasAudio;    // holds the streamed voice
    ogg_stream_state theoraStream;
    th_info theoraInfo;
    th_comment theoraComment;
    th_setup_info* theoraSetup;
    th_dec_ctx* theoraDecoder;
    int theoraHeaders;
    int theoraAccepted;
    // Play time in seconds: the streamed voice's position when there is audio, otherwise the sum
    // of the elapsed times given to VidUpdateAll.
    float clock;
    double frameTime;
    // Set by the first decoded packet and left set, so that one packet is decoded even while the
    // clock is still 0.
    int frameReady;
    int finished;
};

HandleTable* gStreamPlayers = nullptr;

StreamPlayer* Find(int handle)
{
    return static_cast<StreamPlayer*>(HndFind(gStreamPlayers, handle));
}

// ---- Demultiplexing -------------------------------------------------------------

// Reads up to 4096 bytes into the sync state; the count, 0 at the end.
int VidReadData(StreamPlayer* p)
{
    // The buffer belongs to the sync state, and ogg_sync_wrote has to report how much of it was
    // filled before pages can be taken out.
    char* buffer = ogg_sync_buffer(&p->sync, kReadSize);
    if (!buffer)
        return 0;
    const int n = VfsRead(p->file, kReadSize, buffer);
    ogg_sync_wrote(&p->sync, n);
    return n;
}

// A page may be offered to both streams because libogg refuses one whose serial number differs
// from the stream's. The header counts guard stream states that were not set up.
void VidQueuePage(StreamPlayer* p, ogg_page* page)
{
    if (p->theoraHeaders)
        ogg_stream_pagein(&p->theoraStream, page);
    if (p->vorbisHeaders)
        ogg_stream_pagein(&p->vorbisStream, page);
}

// Takes header packets of one stream while it yields them, up to 3.
template <class Accept>
void TakeHeaders(ogg_stream_state* stream, int* headers, int* accepted, const char* what, bool refusalToStdout,
                 Accept accept)
{
    ogg_packet packet;
    // A refused or damaged packet counts as a header too, so the loop ends after three packets at
    // the latest. The caller learns of a refusal from accepted staying below headers.
    while (*headers < 3) {
        const int r = ogg_stream_packetout(stream, &packet);
        // 0 means the stream needs another page; the counts are kept and the caller comes back
        // after queueing one.
        if (r == 0)
            return;
        if (r > 0 && accept(&packet)) {
            ++*accepted;
        } else if (r < 0 || !refusalToStdout) {
            PlatLogError("Error parsing %s stream headers; corrupt stream?", what);
        } else {
            std::fprintf(stdout, "Error parsing %s stream headers; corrupt stream?\n", what);
        }
        ++*headers;
    }
}

// Finds the Theora and Vorbis streams that begin the file and reads their
// headers. 1 when a stream found lacks three accepted headers, or when the
// file has neither.
int VidParseHeaders(StreamPlayer* p)
{
    // All library states are set up before the first return, so VidCloseDecoders can clear them
    // whichever step fails.
    ogg_sync_init(&p->sync);
    vorbis_info_init(&p->vorbisInfo);
    vorbis_comment_init(&p->vorbisComment);
    th_info_init(&p->theoraInfo);
    th_comment_init(&p->theoraComment);
    ogg_page page;
    ogg_packet packet;
    for (int done = 0; !done;) {
        if (VidReadData(p) == 0)
            break;
        while (ogg_sync_pageout(&p->sync, &page) > 0) {
            // In Ogg the first pages of all streams in a link come before any other page, so a
            // page without that flag ends the search. It is queued, not dropped, because it may
            // carry the next header packets.
            if (!ogg_page_bos(&page)) {
                VidQueuePage(p, &page);
                done = 1;
                break;
            }
            // A trial stream takes the first packet out so that the codecs can be asked whether it
            // is theirs. The one that accepts has thereby read its first header, which is why its
            // counts start at 1.
            ogg_stream_state trial;
            ogg_stream_init(&trial, ogg_page_serialno(&page));
            ogg_stream_pagein(&trial, &page);
            if (ogg_stream_packetout(&trial, &packet) <= 0) {
                ogg_stream_clear(&trial);
            } else if (!p->theoraHeaders &&
                       th_decode_headerin(&p->theoraInfo, &p->theoraComment, &p->theoraSetup, &packet) > 0) {
                // The struct copy hands the trial's buffers to the player, so this branch must not
                // clear the trial; the branches that keep nothing do.
                p->theoraStream = trial;
                p->theoraHeaders = p->theoraAccepted = 1;
            } else if (!p->vorbisHeaders &&
                       vorbis_synthesis_headerin(&p->vorbisInfo, &p->vorbisComment, &packet) == 0) {
                p->vorbisStream = trial;
                p->vorbisHeaders = p->vorbisAccepted = 1;
            } else {
                // Unknown codecs and a second stream of a kind already found end here. Their later
                // pages match no kept serial number and are ignored.
                ogg_stream_clear(&trial);
            }
        }
    }
    while ((p->theoraHeaders && p->theoraHeaders < 3) || (p->vorbisHeaders && p->vorbisHeaders < 3)) {
        if (p->theoraHeaders)
            TakeHeaders(&p->theoraStream, &p->theoraHeaders, &p->theoraAccepted, "Theora", true, [p](ogg_packet* op) {
                // Theora returns 0 for a video data packet, so the test above 0 also refuses data
                // that arrives before the three headers are in.
                return th_decode_headerin(&p->theoraInfo, &p->theoraComment, &p->theoraSetup, op) > 0;
            });
        if (p->vorbisHeaders)
            TakeHeaders(&p->vorbisStream, &p->vorbisHeaders, &p->vorbisAccepted, "Vorbis", false, [p](ogg_packet* op) {
                return vorbis_synthesis_headerin(&p->vorbisInfo, &p->vorbisComment, op) == 0;
            });
        // Tested before another page is pulled, so complete headers ask for no more data and a
        // file that ends right after them is no error here.
        if ((!p->theoraHeaders || p->theoraHeaders >= 3) && (!p->vorbisHeaders || p->vorbisHeaders >= 3))
            break;
        if (ogg_sync_pageout(&p->sync, &page) > 0) {
            VidQueuePage(p, &page);
        } else if (VidReadData(p) == 0) {
            // The search ends with the data: the stream is incomplete.
            PlatLogError("End of file while searching for codec headers.");
            return 1;
        }
    }
    if (!p->theoraHeaders && !p->vorbisHeaders)
        return 1;
    if ((p->theoraHeaders && p->theoraAccepted < 3) || (p->vorbisHeaders && p->vorbisAccepted < 3))
        return 1;
    if (p->theoraHeaders) {
        // The decoder needs what all three headers filled in, hence the check of the accepted
        // counts before it.
        p->theoraDecoder = th_decode_alloc(&p->theoraInfo, p->theoraSetup);
        if (!p->theoraDecoder)
            return 1;
    }
    if (p->vorbisHeaders) {
        if (vorbis_synthesis_init(&p->vorbisDsp, &p->vorbisInfo) != 0)
            return 1;
        vorbis_block_init(&p->vorbisDsp, &p->vorbisBlock);
        p->vorbisReady = 1;
    }
    return 0;
}

// The streamed voice goes first because its callback draws on the decoders. The Vorbis block goes
// before the DSP state and the DSP state before the info it points to. Flags and pointers are
// reset as their objects are released.
void VidCloseDecoders(StreamPlayer* p)
{
    if (p->hasAudio)
        SndStreamClose();
    p->hasAudio = 0;
    if (p->vorbisReady) {
        vorbis_block_clear(&p->vorbisBlock);
        vorbis_dsp_clear(&p->vorbisDsp);
    }
    p->vorbisReady = 0;
    if (p->vorbisHeaders)
        ogg_stream_clear(&p->vorbisStream);
    p->vorbisHeaders = 0;
    vorbis_comment_clear(&p->vorbisComment);
    vorbis_info_clear(&p->vorbisInfo);
    if (p->theoraHeaders)
        ogg_stream_clear(&p->theoraStream);
    p->theoraHeaders = 0;
    if (p->theoraDecoder)
        th_decode_free(p->theoraDecoder);
    p->theoraDecoder = nullptr;
    if (p->theoraSetup)
        th_setup_free(p->theoraSetup);
    p->theoraSetup = nullptr;
    th_comment_clear(&p->theoraComment);
    th_info_clear(&p->theoraInfo);
    ogg_sync_clear(&p->sync);
}

// decoders is false when the file did not open, since the library states are not yet set up then.
// The entry is removed last because p points into it.
void RemovePlayer(int handle, bool decoders)
{
    StreamPlayer* p = Find(handle);
    if (!p)
        return;
    if (decoders)
        VidCloseDecoders(p);
    VfsClose(p->file);
    HndRemove(gStreamPlayers, handle);
}

} // namespace

int16_t VidSampleToPcm(float x)
{
    // Rounds to the nearest step: 0.5 gives 16383.5 + 0.5 = 16384, and -1.0 gives floor(-32766.5)
    // = -32767.
    const double v = std::floor(static_cast<double>(x) * 32767.0 + 0.5);
    // The negated test also catches NaN, which becomes silence. Clamping comes before the cast
    // because converting a value outside the range of int16_t is undefined.
    if (!(v > -32768.0))
        return v != v ? 0 : -32768;
    return v >= 32767.0 ? 32767 : static_cast<int16_t>(v);
}

int VidAudioCallback(void* buffer, int bytes, int handle)
{
    // The voice carries the handle, not a pointer, so a player that is gone is noticed here.
    StreamPlayer* p = Find(handle);
    if (!p)
        return -1;
    if (!p->vorbisReady || bytes <= 0)
        return 0;
    const int channels = p->vorbisInfo.channels;
    float** pcm = nullptr;
    int ready;
    ogg_packet packet;
    ogg_page page;
    // Works back from the output to the source: decoded samples, then queued packets, then
    // buffered pages, then the file. It goes round again when a packet yields no samples, as the
    // first audio packet does, or after a gap in the stream.
    while ((ready = vorbis_synthesis_pcmout(&p->vorbisDsp, &pcm)) <= 0) {
        const int r = ogg_stream_packetout(&p->vorbisStream, &packet);
        if (r > 0) {
            if (vorbis_synthesis(&p->vorbisBlock, &packet) == 0)
                vorbis_synthesis_blockin(&p->vorbisDsp, &p->vorbisBlock);
        } else if (r == 0) {
            // Pages already in the sync state come before more data.
            if (ogg_sync_pageout(&p->sync, &page) > 0)
                VidQueuePage(p, &page);
            else if (VidReadData(p) == 0)
                return 0;
        }
    }
    // A frame is one sample per channel. 4000 bytes of stereo hold 1000 frames; with 1024 ready,
    // 24 stay in the decoder for the next call.
    const int frames = std::min(ready, bytes / 2 / channels);
    auto* out = static_cast<int16_t*>(buffer);
    for (int f = 0; f < frames; f++)
        for (int c = 0; c < channels; c++)
            out[f * channels + c] = VidSampleToPcm(pcm[c][f]);
    // Marks just the copied frames as used; without it the next call would return the same samples
    // again.
    vorbis_synthesis_read(&p->vorbisDsp, frames);
    return frames * 2 * channels;
}

int VidOpen(int* handle, const char* path, int)
{
    if (!handle)
        return 1;
    *handle = 0;
    if (!path)
        return 1;
    int id = 0;
    auto* p = static_cast<StreamPlayer*>(HndAdd(gStreamPlayers, &id, sizeof(StreamPlayer)));
    if (!p)
        return 1;
    if (VfsOpen(&p->file, path) != 0) {
        RemovePlayer(id, false);
        return 1;
    }
    int failed = VidParseHeaders(p);
    if (!failed && p->vorbisReady) {
        const int channels = p->vorbisInfo.channels;
        const long rate = p->vorbisInfo.rate;
        // A refused stream leaves the one already playing alone.
        failed = channels < 1 || channels > 2 || rate <= 0 || rate > INT32_MAX ||
                 SndStreamOpen(channels, static_cast<int>(rate), VidAudioCallback, id) != 0;
        // Set only once the voice has taken this stream, so that removing a refused player does
        // not close a voice another player is using.
        p->hasAudio = !failed;
    }
    if (failed) {
        RemovePlayer(id, true);
        return 1;
    }
    *handle = id;
    return 0;
}

int VidPlay(int handle)
{
    StreamPlayer* p = Find(handle);
    if (!p)
        return 1;
    // The stream calls take no handle and act on the one streamed voice, so hasAudio keeps a
    // silent player from controlling another's sound.
    return p->hasAudio ? SndStreamPlay() : 0;
}

int VidStop(int handle)
{
    StreamPlayer* p = Find(handle);
    if (!p)
        return 1;
    return p->hasAudio ? SndStreamStop() : 0;
}

int VidSetVolume(int handle, float volume)
{
    StreamPlayer* p = Find(handle);
    if (!p)
        return 1;
    return p->hasAudio ? SndStreamSetVolume(volume) : 0;
}

int VidIsPlaying(int handle)
{
    StreamPlayer* p = Find(handle);
    if (!p)
        return 0;
    if (p->hasAudio)
        return SndStreamIsPlaying();
    // Without audio the end is known from VidUpdateAll, which sets finished when the file gives no
    // more video data.
    return p->finished ? 0 : 1;
}

int VidClose(int handle)
{
    if (!Find(handle))
        return 1;
    RemovePlayer(handle, true);
    return 0;
}

void VidInit()
{
    VidShutdown();
}

void VidShutdown()
{
    int handle = 0;
    // Index 0 is asked for again each time because the removal takes that entry out of the table.
    while (HndGetAt(gStreamPlayers, 0, &handle))
        RemovePlayer(handle, true);
}

void VidUpdateAll(int elapsedMs)
{
    int handle = 0;
    for (int i = 0; HndGetAt(gStreamPlayers, i, &handle); i++) {
        StreamPlayer* p = Find(handle);
        // Following the voice's position keeps the video in step with the sound.
        if (p->hasAudio)
            SndStreamGetPosition(&p->clock);
        else
            p->clock += static_cast<float>(elapsedMs) / 1000.0f;
        if (!p->theoraDecoder || p->finished)
            continue;
        ogg_packet packet;
        ogg_page page;
        // Decodes until the frame time reaches the clock: with the clock at 0.10 and frame times
        // 0.04, 0.08 and 0.12, it stops after the third.
        while (!p->frameReady || p->clock > p->frameTime) {
            const int r = ogg_stream_packetout(&p->theoraStream, &packet);
            if (r > 0) {
                ogg_int64_t granule = 0;
                // Pictures are not shown: decoding keeps the decoder's state
                // and its clock in step.
                th_decode_packetin(p->theoraDecoder, &packet, &granule);
                p->frameReady = 1;
                p->frameTime = th_granule_time(p->theoraDecoder, granule);
                continue;
            }
            if (r < 0)
                continue;
            // Pages the header search left in the sync state come first.
            if (ogg_sync_pageout(&p->sync, &page) > 0) {
                // The video loop and the audio callback share one sync state, so either may pull
                // the other's page. Queueing it for both streams keeps it for its owner.
                VidQueuePage(p, &page);
                continue;
            }
            if (VidReadData(p) == 0) {
                p->finished = 1;
                break;
            }
        }
    }
}
