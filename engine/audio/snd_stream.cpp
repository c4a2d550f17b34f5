// The streamed voice. The buffers are created once when the source is taken,
// so the per-frame refill never allocates.
#include "engine/audio/snd_stream.h"

#include <cstdint>

#include "engine/audio/snd_internal.h"

namespace {

// Keeps one global stream running by cycling a fixed ring of OpenAL buffers through a reserved
// hardware source. SndStreamOpen records the format and callback, and SndStreamStartSource fills
// the buffers and takes the source. SndStreamUpdate must then run regularly to unqueue played
// buffers, advance the position and refill them. The end comes in two steps: exhausted when the
// callback gives nothing more, finished when the queue has drained as well. The play wish and
// position live outside the source, so they survive losing it.
struct StreamState {
    int open;
    int format;
    int rate;
    SndStreamCallback fill;
    int user;
    float position;
    int playWish;
    int exhausted;
    int finished;
    float volume;
    HardwareSource* source;
    ALuint buffers[kSndStreamBufferCount];
    int bytes[kSndStreamBufferCount]; // what each buffer holds
};

StreamState sStream;
// Scratch space shared by all fills; alBufferData copies it, so it can be overwritten straight
// away.
uint8_t sFillBytes[kSndStreamBufferSize];

// Returns null for a buffer that is not one of the stream's, and callers then skip the
// bookkeeping.
int* BytesOf(ALuint buffer)
{
    for (int i = 0; i < kSndStreamBufferCount; i++)
        if (sStream.buffers[i] == buffer)
            return &sStream.bytes[i];
    return nullptr;
}

int FrameBytes()
{
    return sStream.format == AL_FORMAT_STEREO16 ? 4 : 2;
}

float SecOffset()
{
    ALfloat offset = 0.0f;
    gSndAl.alGetSourcef(sStream.source->source, AL_SEC_OFFSET, &offset);
    return offset;
}

void SetGain()
{
    gSndAl.alSourcef(sStream.source->source, AL_GAIN, gSndMasterVolume * sStream.volume);
}

} // namespace

void SndStreamInit()
{
    sStream = StreamState{};
    // A zeroed state would be silent, so the volume has to be raised to full explicitly.
    sStream.volume = 1.0f;
}

int SndStreamFillBuffer(unsigned buffer)
{
    int filled = 0;
    // The callback may deliver in pieces, for example 20000 bytes and then 12768, so it is asked
    // again until the buffer is full or it returns 0 or less.
    while (filled < kSndStreamBufferSize) {
        const int n = sStream.fill(sFillBytes + filled, kSndStreamBufferSize - filled, sStream.user);
        if (n <= 0)
            break;
        // A callback claiming more than it was offered is held to the offer.
        filled += n < kSndStreamBufferSize - filled ? n : kSndStreamBufferSize - filled;
    }
    if (filled == 0)
        return 1;
    // Whole frames only: the library refuses a size that is not a multiple
    // of the frame.
    filled -= filled % FrameBytes();
    // A stereo tail of 3 bytes rounds down to 0 and counts as the end; one of 10 bytes keeps 8.
    if (filled == 0)
        return 1;
    gSndAl.alBufferData(buffer, sStream.format, sFillBytes, filled, sStream.rate);
    if (int* bytes = BytesOf(buffer))
        *bytes = filled;
    return 0;
}

int SndStreamStartSource()
{
    if (gSndDevice.sourceCount <= 0 || !sStream.open || sStream.finished || sStream.exhausted || sStream.source)
        return 1;
    gSndAl.alGenBuffers(kSndStreamBufferCount, sStream.buffers);
    int filled = 0;
    while (filled < kSndStreamBufferCount) {
        if (SndStreamFillBuffer(sStream.buffers[filled]) != 0) {
            // Running out here is not a failure: the buffers filled so far are still queued. With
            // none filled, the next update finds an empty queue and marks the stream finished.
            sStream.exhausted = 1;
            break;
        }
        filled++;
    }
    HardwareSource* h = &gSndDevice.sources[gSndDevice.sourceCount - 1];
    // Unbinding leaves the voice's playing flag set, so SndUpdate can give it another source.
    if (h->voice)
        SndVoiceUnbind(h->voice);
    sStream.source = h;
    const ALuint s = h->source;
    gSndAl.alSourceStop(s);
    // OpenAL refuses to queue buffers on a source that still has a static buffer attached.
    gSndAl.alSourcei(s, AL_BUFFER, 0);
    if (filled > 0)
        gSndAl.alSourceQueueBuffers(s, filled, sStream.buffers);
    // The source may have been left looping by a voice, and a looping queue reports no processed
    // buffers, which would stop the refill.
    gSndAl.alSourcei(s, AL_LOOPING, 0);
    gSndAl.alSourcei(s, AL_SOURCE_RELATIVE, 1);
    if (gSndDevice.efx)
        gSndAl.alSource3i(s, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
    SetGain();
    gSndAl.alSourcef(s, AL_PITCH, 1.0f);
    gSndAl.alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
    gSndAl.alSource3f(s, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    gSndAl.alSourcef(s, AL_REFERENCE_DISTANCE, 1.0f);
    // Keeps SndUpdate and SndVoicePlay from handing this source to a voice.
    h->reserved = 1;
    // Resumes a stream that was playing when its source was given up.
    if (sStream.playWish)
        gSndAl.alSourcePlay(s);
    return 0;
}

int SndStreamStopSource()
{
    if (!sStream.open)
        return 1;
    if (!sStream.source)
        return 0;
    const ALuint s = sStream.source->source;
    // Stopping marks every queued buffer as processed, and only processed buffers can be unqueued.
    gSndAl.alSourceStop(s);
    // Unqueue what is still queued, so the buffers can be deleted.
    ALint queued = 0;
    gSndAl.alGetSourcei(s, AL_BUFFERS_QUEUED, &queued);
    for (int i = 0; i < queued && i < kSndStreamBufferCount; i++) {
        ALuint b = 0;
        gSndAl.alSourceUnqueueBuffers(s, 1, &b);
    }
    gSndAl.alSourcei(s, AL_BUFFER, 0);
    gSndAl.alDeleteBuffers(kSndStreamBufferCount, sStream.buffers);
    for (ALuint& b : sStream.buffers)
        b = 0;
    sStream.source->reserved = 0;
    sStream.source = nullptr;
    return 0;
}

int SndStreamOpen(int channels, int rate, SndStreamCallback fill, int user)
{
    if (gSndDevice.sourceCount <= 0 || sStream.open || (channels != 1 && channels != 2) || !fill || rate <= 0)
        return 1;
    sStream.format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    sStream.rate = rate;
    sStream.fill = fill;
    sStream.user = user;
    sStream.open = 1;
    sStream.position = 0.0f;
    sStream.exhausted = 0;
    sStream.finished = 0;
    // The stream opens silent and waits for SndStreamPlay. The volume is not reset, so one set
    // earlier applies.
    sStream.playWish = 0;
    sStream.source = nullptr;
    return SndStreamStartSource();
}

int SndStreamPlay()
{
    if (!sStream.open)
        return 1;
    sStream.playWish = 1;
    if (sStream.source)
        gSndAl.alSourcePlay(sStream.source->source);
    return 0;
}

int SndStreamStop()
{
    if (!sStream.open)
        return 1;
    sStream.playWish = 0;
    // Pausing keeps the offset and the queue; a stop would mark the whole queue as processed and
    // the next update would skip past it.
    if (sStream.source)
        gSndAl.alSourcePause(sStream.source->source);
    return 0;
}

int SndStreamSetVolume(float volume)
{
    // Written as a negated test so that NaN becomes 0 as well.
    if (!(volume >= 0.0f))
        volume = 0.0f;
    sStream.volume = volume > 1.0f ? 1.0f : volume;
    // The volume is already stored at this point, so setting it with no stream open returns 1 but
    // still applies to the next one.
    if (!sStream.open)
        return 1;
    if (sStream.source)
        SetGain();
    return 0;
}

int SndStreamIsPlaying()
{
    return sStream.open && !sStream.finished ? 1 : 0;
}

int SndStreamGetPosition(float* seconds)
{
    if (seconds)
        *seconds = 0.0f;
    if (!sStream.open)
        return 1;
    // The offset counts from the start of the queue, including played buffers not yet unqueued, so
    // the sum stays continuous when an update moves a buffer's length into position.
    if (seconds)
        *seconds = sStream.position + (sStream.source ? SecOffset() : 0.0f);
    return 0;
}

int SndStreamClose()
{
    if (!sStream.open)
        return 1;
    // Must come before the reset, which would lose the source and the buffer names.
    SndStreamStopSource();
    const float volume = sStream.volume;
    sStream = StreamState{};
    sStream.volume = volume;
    return 0;
}

int SndStreamUpdate()
{
    if (!sStream.open)
        return 1;
    if (sStream.finished)
        return 0;
    if (!sStream.source) {
        // Exhausted before a device re-open could give it a source: nothing
        // more will come, so the stream is over.
        if (sStream.exhausted)
            sStream.finished = 1;
        return 0;
    }
    const ALuint s = sStream.source->source;
    ALint processed = 0;
    gSndAl.alGetSourcei(s, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; processed--) {
        // The position advances by the length of the buffer played: a
        // source that ran dry reports offset 0 before and after the unqueue.
        ALuint b = 0;
        gSndAl.alSourceUnqueueBuffers(s, 1, &b);
        // A full stereo buffer at 44100 Hz adds 32768 / (4 * 44100), about 0.186 seconds. The size
        // has to be read before the refill below overwrites it.
        if (const int* bytes = BytesOf(b))
            sStream.position += static_cast<float>(*bytes) / static_cast<float>(FrameBytes() * sStream.rate);
        // Later buffers are still unqueued, so the position reaches the end and the queue can
        // empty.
        if (sStream.exhausted)
            continue;
        if (SndStreamFillBuffer(b) != 0)
            sStream.exhausted = 1;
        else
            gSndAl.alSourceQueueBuffers(s, 1, &b);
    }
    ALint queued = 0;
    gSndAl.alGetSourcei(s, AL_BUFFERS_QUEUED, &queued);
    if (sStream.exhausted && queued == 0)
        sStream.finished = 1;
    // Repeated on every update so that a changed master volume reaches the stream.
    SetGain();
    if (!sStream.finished && sStream.playWish) {
        ALint state = 0;
        gSndAl.alGetSourcei(s, AL_SOURCE_STATE, &state);
        // A source that ran dry has stopped by itself and stays stopped after new buffers are
        // queued, so it is started again.
        if (state != AL_PLAYING)
            gSndAl.alSourcePlay(s);
    }
    return 0;
}
