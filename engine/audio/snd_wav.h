// Reading PCM WAV files through the virtual file system: a first walk over the
// chunks finds the format and the data, the second read copies the PCM.
#pragma once

struct WavReader {
    int dataSize;
    int channels;
    int bits;
    int rate;
    int file;       // VFS handle
    int dataOffset; // where the last "data" chunk's bytes start
};

// Opens path and walks its chunks; 0, or 1 with the file closed when it is
// missing or no readable PCM WAV.
int SndWavOpen(WavReader* reader, const char* path);

// Walks the chunks of an open file: "RIFF"/"WAVE" header, a "fmt " of at
// least 16 bytes with format tag 1 and a rate above 0, and a "data" chunk,
// none running past the end. The last "fmt " and "data" win; data is cut to
// whole frames when the format is one we play. 0 or 1.
int SndWavReadChunks(WavReader* reader);

// Copies the data chunk's dataSize bytes into dst; 0, or 1 when the file gave
// fewer.
int SndWavReadData(WavReader* reader, void* dst);

void SndWavClose(WavReader* reader);
