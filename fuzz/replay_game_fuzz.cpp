// A replay file as the game opens and plays it: the header summary, the
// channel layout check, then, for a file that opens, every channel read back
// through the game's own getters into buffers of exactly the size they are
// made for, at clocks across the recording, forward and back; the track
// layers read as a track of the seeds' layer size would read them.
//
// A replay the game opens is never small: its key image alone is some
// 650 KB. The input is therefore a list of edits to one of three replays
// the game saved (fuzz/data/replay_game), which lie in the working folder
// once; an input writes only the bytes it changes and puts them back after
// its run, so that mutating, hashing and copying the input and writing the
// file cost little, and the mutations fall on the bytes that matter.
//   byte 0: the replay edited (modulo 3): bare, cut short, whole
//   then edits, each a kind byte, a 4-byte offset (modulo the file's
//   length + 1), a length byte and that many bytes: kind modulo 3 is 0 to
//   write them over the file (past its end they lengthen it), 1 to insert
//   them, 2 to cut the file at the offset
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/record/rec_stream.h"
#include "fuzz/game_fuzz.h"
#include "game/replay/rpl_stream.h"
#include "interface/bike_records.h"

namespace {

// The layer size of the track the seeds were recorded on.
constexpr int kLayerW = 16, kLayerH = 8, kBand = 2;

// The recording services, from the real recorder.
int Service(int opcode, va_list args)
{
    switch (opcode) {
    case EC_REC_LOAD: {
        int* handle = va_arg(args, int*);
        const char* path = va_arg(args, const char*);
        const char* name = va_arg(args, const char*);
        const int version = va_arg(args, int);
        void* blob = va_arg(args, void*);
        return RecLoad(handle, path, name, version, blob, va_arg(args, int));
    }
    case EC_REC_READ_HEADER: {
        const char* path = va_arg(args, const char*);
        const char* name = va_arg(args, const char*);
        const int version = va_arg(args, int);
        void* blob = va_arg(args, void*);
        const int length = va_arg(args, int);
        int* recorded = va_arg(args, int*);
        return RecReadHeader(path, name, version, blob, length, recorded, va_arg(args, int*));
    }
    case EC_REC_DESTROY:
        return RecDestroy(va_arg(args, int));
    case EC_REC_SEEK: {
        const int h = va_arg(args, int);
        return RecSeek(h, va_arg(args, int));
    }
    case EC_REC_GET_CLOCK: {
        const int h = va_arg(args, int);
        int* oldest = va_arg(args, int*);
        return RecGetClock(h, oldest, va_arg(args, int*));
    }
    case EC_REC_GET_ARRAY: {
        const int h = va_arg(args, int);
        const int key = va_arg(args, int);
        int* count = va_arg(args, int*);
        return RecGetArray(h, key, count, va_arg(args, void*));
    }
    case EC_REC_GET_SPARSE: {
        const int h = va_arg(args, int);
        const int key = va_arg(args, int);
        const int slot = va_arg(args, int);
        return RecGetSparse(h, key, slot, va_arg(args, void*));
    }
    case EC_REC_COUNT_SPARSE: {
        const int h = va_arg(args, int);
        const int key = va_arg(args, int);
        return RecCountSparse(h, key, va_arg(args, int*));
    }
    case EC_REC_GET_NTH_SPARSE: {
        const int h = va_arg(args, int);
        const int key = va_arg(args, int);
        const int n = va_arg(args, int);
        int* slot = va_arg(args, int*);
        return RecGetNthSparse(h, key, n, slot, va_arg(args, void*));
    }
    case EC_REC_GET_GRID: {
        const int h = va_arg(args, int);
        const int key = va_arg(args, int);
        const int layer = va_arg(args, int);
        uint8_t** cells = va_arg(args, uint8_t**);
        return RecGetGrid(h, key, layer, cells, va_arg(args, uint8_t**));
    }
    case EC_REC_GET_STATE: {
        const int h = va_arg(args, int);
        const int key = va_arg(args, int);
        const int slot = va_arg(args, int);
        int* present = va_arg(args, int*);
        return RecGetState(h, key, slot, present, va_arg(args, void*));
    }
    case EC_REC_GET_STATE_INFO: {
        const int h = va_arg(args, int);
        const int key = va_arg(args, int);
        const int slot = va_arg(args, int);
        int* seen = va_arg(args, int*);
        return RecGetStateInfo(h, key, slot, seen, va_arg(args, int*));
    }
    case EC_REC_GET_MARK: {
        const int h = va_arg(args, int);
        const int id = va_arg(args, int);
        int* out[5];
        for (int*& p : out)
            p = va_arg(args, int*);
        return RecGetMark(h, id, out[0], out[1], out[2], out[3], out[4]);
    }
    case EC_REC_COUNT_MARKS: {
        const int h = va_arg(args, int);
        int* count = va_arg(args, int*);
        int keys[4];
        for (int& k : keys)
            k = va_arg(args, int);
        return RecCountMarks(h, count, keys[0], keys[1], keys[2], keys[3]);
    }
    case EC_REC_FIND_MARK: {
        const int h = va_arg(args, int);
        int* id = va_arg(args, int*);
        int keys[5];
        for (int& k : keys)
            k = va_arg(args, int);
        return RecFindMark(h, id, keys[0], keys[1], keys[2], keys[3], keys[4]);
    }
    case EC_SYS_LOG_WRITE:
    case EC_FX_TRAIL_SET_POINTS:
    case EC_FX_TRAIL_ADD_POINT:
        return 0;
    default:
        return -1;
    }
}

template <class T> std::vector<T> Exactly(size_t n)
{
    return std::vector<T>(n);
}

// Touches every byte a reader of the track's maps would.
uint8_t ReadLayer(const uint8_t* cells, const uint8_t* flags)
{
    uint8_t sum = 0;
    if (cells)
        for (int i = 0; i < kLayerW * kLayerH; ++i)
            sum ^= cells[i];
    if (flags)
        for (int t = 0; t < kLayerH / kBand; ++t)
            sum ^= flags[t];
    return sum;
}

void ReadFrame(bool layersFit)
{
    int a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0;
    float x = 0, y = 0, z = 0, w = 0;
    RplGetWeather(&a, &x, &y);
    uint8_t *cells = nullptr, *flags = nullptr;
    if (layersFit) {
        RplGetWetness(&x, &cells, &flags);
        ReadLayer(cells, flags);
        RplGetGroove(&cells, &flags);
        ReadLayer(cells, flags);
        RplGetMarbles(&cells, &flags);
        ReadLayer(cells, flags);
    }
    RplGetEventKind(&a);
    RplGetSession(&a, &b, &c, &d, &e, &f);
    auto numbers = Exactly<int32_t>(10);
    RplGetSessionData(&a, &b, numbers.data());
    RplGetValue7(&a);
    auto setup = Exactly<uint8_t>(716);
    BikeTelemetry telemetry;
    for (int row = 0; row < RPL_MAX_RIDERS; ++row) {
        RplGetRiderTiming(row, &x, &a, &y, &b, &c, &z, &w, &d, &e, &f, &g);
        RplGetRiderExtra(row, setup.data());
        RplGetRiderStatus(row, &a);
        RplGetRiderValue(row, &a);
        RplDecodeRider(row, &telemetry, 0, nullptr);
        RplRiderEnded(row, 0);
        RplRiderEnded(row, 1);
        RplRiderTimingEnded(row);
    }
    auto particles = Exactly<uint8_t>(RPL_PARTICLES_MAX * RPL_PARTICLE_BYTES);
    for (auto get : {RplGetParticles14, RplGetParticles15, RplGetParticles16, RplGetParticles17, RplGetParticles19,
                     RplGetParticles20})
        get(particles.data(), &a);
    auto contacts = Exactly<uint8_t>(RPL_COLLISIONS_MAX * RPL_COLLISION_BYTES);
    RplGetArray21(contacts.data(), &a);
    RplRestoreSkidMarksPresent();
    RplRestoreWake();
}

void ReadMarks()
{
    int count = 0, a = 0, b = 0, c = 0;
    RplCountSessionMarks(&count);
    for (int n = 0; n < count && n < 64; ++n)
        RplGetSessionMark(n, &a, &b);
    for (int row = 0; row < 4; ++row) {
        RplCountLapMarks(&count, 1, row);
        for (int n = 0; n < count && n < 64; ++n)
            RplGetLapMark(n, 1, row, &a, &b, &c);
    }
    RplCountSpanMarks(&count, 1);
    for (int n = 0; n < count && n < 64; ++n)
        RplGetSpanMark(n, 1, &a, &b, &c);
}

constexpr char kFile[] = "fuzz.rpy";

// The game's reading of the file as it stands.
void Play()
{
    ReplaySummary summary;
    RplReadHeader(kFile, &summary);
    if (RplOpen(kFile) != 0)
        return;
    char track[RPL_NAME_SIZE], layout[RPL_NAME_SIZE], paint[RPL_NAME_SIZE];
    int check1 = 0, check2 = 0, count = 0, row = 0, number = 0;
    RplGetNames(track, layout, &check1, &check2, paint);
    auto pairs = Exactly<float>(RPL_MAX_RIDERS * 2);
    auto triples = Exactly<float>(RPL_MAX_RIDERS * 3);
    RplGetStartGrid(&count, pairs.data());
    RplGetPitStalls(&count, triples.data());
    char names[8][RPL_NAME_SIZE];
    for (int n = 0; RplGetNthRider(n, &row) == 0; ++n)
        RplGetRiderNames(row, &number, names);
    // The scene reads the layers only once they fit the track's maps.
    const bool layersFit = RplCheckTrackLayers(kLayerW, kLayerH, kLayerW, kBand) == 0;
    RplSetSkidTrail(1);
    RplSetWakeTrail(2);
    int oldest = 0, newest = 0;
    RplGetClock(&oldest, &newest);
    // Bounded: a long recording is sought in at most 16 steps each way.
    const int step = newest > oldest ? ((newest - oldest) / 16 / 30 + 1) * 30 : 30;
    for (int c = oldest; c <= newest + 30; c += step) {
        RplSeek(c + (c & 7));
        ReadFrame(layersFit);
    }
    for (int c = newest; c >= oldest; c -= step) {
        RplSeek(c);
        ReadFrame(layersFit);
        RplRestoreSkidMarks();
    }
    ReadMarks();
    RplSetSkidTrail(0);
    RplSetWakeTrail(0);
    RplReset();
}

const char* const kReplays[] = {"bare.rpy", "cut.rpy", "whole.rpy"};

struct Replays {
    std::string bytes[3];
    int onDisk = -1;             // the replay the file holds between runs
    std::vector<uint8_t> edited; // the input's file, reused
};

Replays& Loaded()
{
    static Replays r;
    if (r.bytes[0].empty())
        for (int i = 0; i < 3; ++i)
            r.bytes[i] = FuzzReadSource(std::string("fuzz/data/replay_game/") + kReplays[i]);
    return r;
}

void WriteAt(int fd, const void* bytes, size_t size, size_t at)
{
    if (size > 0 && pwrite(fd, bytes, size, static_cast<off_t>(at)) != static_cast<ssize_t>(size))
        std::abort();
}

// The bytes of the file an input changes: from first to end, the whole
// rest once a byte has moved.
struct Span {
    size_t first, end;
};

// The replay with the input's edits, into out (reused, so no input pays
// for a fresh buffer).
Span Edit(const std::string& replay, const uint8_t* data, size_t size, std::vector<uint8_t>* out)
{
    out->assign(replay.begin(), replay.end());
    Span span{out->size(), 0};
    bool moved = false;
    while (size >= 6) {
        const int kind = data[0] % 3;
        uint32_t at = 0;
        std::memcpy(&at, data + 1, 4);
        const size_t length = std::min<size_t>(data[5], size - 6);
        const uint8_t* bytes = data + 6;
        data += 6 + length;
        size -= 6 + length;
        const size_t offset = at % (out->size() + 1);
        span.first = std::min(span.first, offset);
        if (kind == 0) {
            if (offset + length > out->size())
                out->resize(offset + length);
            std::memcpy(out->data() + offset, bytes, length);
            span.end = std::max(span.end, offset + length);
        } else if (kind == 1) {
            out->insert(out->begin() + static_cast<std::ptrdiff_t>(offset), bytes, bytes + length);
            moved = true;
        } else {
            out->resize(offset);
            moved = true;
        }
    }
    if (moved || out->size() != replay.size())
        span.end = out->size();
    span.end = std::min(span.end, out->size());
    span.first = std::min(span.first, span.end);
    return span;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameFuzzStart(Service);
    Replays& r = Loaded();
    const int pick = FuzzTakeByte(&data, &size) % 3;
    const std::string& replay = r.bytes[pick];
    if (r.onDisk != pick) {
        GameFuzzWriteFile(kFile, replay.data(), replay.size());
        r.onDisk = pick;
    }
    const Span span = Edit(replay, data, size, &r.edited);
    const bool resized = r.edited.size() != replay.size();
    const int fd = open(kFile, O_WRONLY);
    if (fd < 0)
        std::abort();
    WriteAt(fd, r.edited.data() + span.first, span.end - span.first, span.first);
    if (resized && ftruncate(fd, static_cast<off_t>(r.edited.size())) != 0)
        std::abort();
    VfsCacheForget(kFile);
    Play();
    // The replay as it was, for the next input.
    const size_t restored = resized ? replay.size() : span.end;
    if (restored > span.first)
        WriteAt(fd, replay.data() + span.first, restored - span.first, span.first);
    if (resized && ftruncate(fd, static_cast<off_t>(replay.size())) != 0)
        std::abort();
    close(fd);
    VfsCacheForget(kFile);
    return 0;
}
