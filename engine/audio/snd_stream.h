// The streamed voice: one continuous 16-bit PCM stream pulled from a client's
// callback into seven buffers queued on the device's last hardware source.
// Its play position is the Ogg player's clock.
#pragma once

// Writes up to maxBytes into buffer; the bytes written, 0 or less at the end.
using SndStreamCallback = int (*)(void* buffer, int maxBytes, int user);

constexpr int kSndStreamBufferSize = 32768;
constexpr int kSndStreamBufferCount = 7;

// Status 0 = done, 1 = failed.
int SndStreamOpen(int channels, int rate, SndStreamCallback fill, int user);
int SndStreamPlay();
int SndStreamStop();
int SndStreamSetVolume(float volume);
// 1 while a stream is open and not finished, paused or not.
int SndStreamIsPlaying();
int SndStreamGetPosition(float* seconds);
int SndStreamClose();

// Engine steps: reset at library load, the source given up before a device
// close and taken again after the re-open, the refill at every sound update.
void SndStreamInit();
int SndStreamStartSource();
int SndStreamStopSource();
int SndStreamUpdate();
// Fills library buffer `buffer` from the callback; 1 when it gave nothing.
int SndStreamFillBuffer(unsigned buffer);
