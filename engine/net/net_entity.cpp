#include "engine/net/net_entity.h"

#include <algorithm>
#include <cstring>

#include "engine/core/bin_buffer.h"
#include "engine/core/prefetch.h"
#include "engine/core/state_rate.h"

namespace {

constexpr int MEAN_SPAN = 5;

// Times come from peers as int milliseconds: differences are taken in 64
// bits so that no pair of them can overflow.
int64_t TimeDiff(int32_t later, int32_t earlier)
{
    return static_cast<int64_t>(later) - static_cast<int64_t>(earlier);
}

float Seconds(int64_t ms)
{
    return static_cast<float>(ms) / 1000.0f;
}

// The time of row k, from the slots' times.
int32_t RowTime(const EntityHistory* h, int k)
{
    MRV_ASSERT(k >= 0 && k < h->rowCount);
    return h->slotTimes[h->order[k]];
}

// The rates of row k from row k - 1, or none when their flags differ.
void DeriveRow(EntityHistory* h, const StateSchema* schema, int k)
{
    EntityRow* row = NetEntityRow(h, k);
    row->hasRate = 0;
    row->hasRateChange = 0;
    if (k == 0)
        return;
    const EntityRow* prev = NetEntityRow(h, k - 1);
    if (prev->flag != row->flag)
        return;
    const float dt = Seconds(TimeDiff(row->time, prev->time));
    SchComputeRates(schema, row->rate, prev->state, row->state, dt);
    row->hasRate = 1;
    if (prev->hasRate) {
        SchComputeRateChange(schema, row->rateChange, prev->rate, row->rate, dt);
        row->hasRateChange = 1;
    }
}

// Mean of the vectors of row k and of the rows directly before it that have
// one too, at most 5.
void MeanOf(EntityHistory* h, const StateSchema* schema, int k, bool changes)
{
    EntityRow* at = NetEntityRow(h, k);
    const void* vectors[MEAN_SPAN];
    int count = 0;
    for (int j = k; j >= 0 && count < MEAN_SPAN; --j) {
        const EntityRow* row = NetEntityRow(h, j);
        if (!(changes ? row->hasRateChange : row->hasRate))
            break;
        vectors[count++] = changes ? row->rateChange : row->rate;
    }
    SchMeanRates(schema, changes ? at->meanRateChange : at->meanRate, vectors, count);
}

void ReadVec3(BinBuffer* b, Vec3* v)
{
    BufGetFloat(b, &v->x);
    BufGetFloat(b, &v->y);
    BufGetFloat(b, &v->z);
}

// Position, velocity and orientation at the start of a state.
void ReadMotion(const uint8_t* state, Vec3* position, Vec3* velocity, Mat4* orientation)
{
    BinBuffer b;
    BufInit(&b, const_cast<uint8_t*>(state), NET_ENTITY_STATE_ROOM);
    ReadVec3(&b, position);
    ReadVec3(&b, velocity);
    BufGetRotation(&b, orientation);
}

// A row's storage that no kept row uses.
uint8_t FreeSlot(const EntityHistory* h)
{
    MRV_ASSERT(h->rowCount >= 0 && h->rowCount < NET_ENTITY_ROWS); // else no slot is free
    bool used[NET_ENTITY_ROWS] = {};
    for (int k = 0; k < h->rowCount; ++k)
        used[h->order[k]] = true;
    uint8_t slot = 0;
    while (used[slot])
        ++slot;
    return slot;
}

void Store(EntityHistory* h, const StateSchema* schema, uint8_t flag, const void* state, int length, int32_t time)
{
    // The caller has checked the length against the row.
    MRV_ASSERT(h->rowCount >= 0 && h->rowCount <= NET_ENTITY_ROWS && length >= 0 && length <= NET_ENTITY_MAX_STATE);
    if (time <= h->lastConsumed)
        return;
    int i = 0;
    for (int k = 0; k < h->rowCount; ++k) {
        const int32_t at = RowTime(h, k);
        if (at == time)
            return;
        if (at < time)
            i = k + 1;
    }
    uint8_t slot;
    if (h->rowCount < NET_ENTITY_ROWS) {
        slot = FreeSlot(h);
        memmove(&h->order[i + 1], &h->order[i], static_cast<size_t>(h->rowCount - i));
        h->rowCount += 1;
    } else {
        if (i == 0)
            return; // older than everything kept
        // The oldest row goes; its storage takes the new state.
        slot = h->order[0];
        memmove(&h->order[0], &h->order[1], static_cast<size_t>(i - 1));
        i -= 1;
    }
    h->order[i] = slot;
    EntityRow* row = &h->rows[slot];
    row->flag = flag;
    row->time = time;
    h->slotTimes[slot] = time;
    memcpy(row->state, state, static_cast<size_t>(length));
    // The rest of the row stays zero: only what a longer state left there is
    // cleared, not some 1.7 KB of cold lines a store.
    if (row->stateLength > length)
        memset(row->state + length, 0, static_cast<size_t>(row->stateLength - length));
    row->stateLength = length;
    ReadMotion(row->state, &row->position, &row->velocity, &row->orientation);
    NetEntityDeriveRates(h, schema, i);
}

void Drop(EntityHistory* h, int32_t time)
{
    if (time <= h->lastConsumed)
        return;
    h->lastConsumed = time;
    int kept = 0;
    while (kept < h->rowCount && RowTime(h, kept) <= time)
        ++kept;
    memmove(&h->order[0], &h->order[kept], static_cast<size_t>(h->rowCount - kept));
    h->rowCount -= kept;
}

} // namespace

int NetEntityStoreState(EntityHistory* history, const StateSchema* schema, int mode, uint8_t flag, const void* state,
                        int length, int timeMs)
{
    if (!history || !schema)
        return 1;
    if (mode == 0) {
        Drop(history, timeMs);
        return 0;
    }
    if (mode != 1 || !state || length < 0 || length > NET_ENTITY_MAX_STATE ||
        schema->unpackedSize > NET_ENTITY_MAX_STATE) {
        return 1;
    }
    Store(history, schema, flag, state, length, timeMs);
    return 0;
}

int NetEntityDeriveRates(EntityHistory* history, const StateSchema* schema, int row)
{
    if (!history || !schema || row < 0 || row >= history->rowCount)
        return 1;
    EntityHistory* h = history;
    // The rows before it were stored up to four network steps ago and are
    // cold: their flags, the previous state and the vectors the rates and
    // means read are all asked for before the first is waited for.
    const int bytes = std::min(schema->unpackedSize, NET_ENTITY_STATE_ROOM);
    for (int k = std::max(row - (MEAN_SPAN - 1), 0); k < row; ++k) {
        const EntityRow* before = NetEntityRow(h, k);
        __builtin_prefetch(&before->flag);
        MemPrefetch(before->rate, bytes);
        MemPrefetch(before->rateChange, bytes);
        if (k == row - 1)
            MemPrefetch(before->state, bytes);
    }
    // Row i's rates, then those of the two rows after it: the next one's rate
    // starts at row i now, and the one after that changes from it.
    const int last = row + 2 < h->rowCount - 1 ? row + 2 : h->rowCount - 1;
    for (int k = row; k <= last; ++k)
        DeriveRow(h, schema, k);
    for (int k = row; k < h->rowCount; ++k) {
        if (NetEntityRow(h, k)->hasRate)
            MeanOf(h, schema, k, false);
        if (NetEntityRow(h, k)->hasRateChange)
            MeanOf(h, schema, k, true);
    }
    return 0;
}

int NetEntitySample(EntityHistory* history, const StateSchema* schema, int timeMs)
{
    if (!history || !schema)
        return 1;
    EntityHistory* h = history;
    h->sampleValid = 0;
    if (h->rowCount < 2)
        return 1;
    int c = h->rowCount - 1;
    for (int k = 0; k < h->rowCount; ++k) {
        if (RowTime(h, k) > timeMs) {
            c = k;
            break;
        }
    }
    if (c == 0)
        c = 1;
    const EntityRow* older = NetEntityRow(h, c - 1);
    const EntityRow* newer = NetEntityRow(h, c);
    const int64_t gap = TimeDiff(newer->time, older->time);
    const float dt = Seconds(gap);
    // 0.3 in single precision lies slightly above 0.3: a gap of exactly
    // 300 ms is not blended.
    if (static_cast<double>(dt) > 0.3)
        return 1;
    const int64_t past = TimeDiff(timeMs, older->time);
    const int64_t beyond = TimeDiff(timeMs, newer->time);
    const float t = static_cast<float>(past) / static_cast<float>(gap);
    if (t > 1 && beyond > NET_ENTITY_MAX_REACH_MS)
        return 1;
    if (t < 0 && past < -NET_ENTITY_MAX_REACH_MS)
        return 1;

    if (older->flag == newer->flag) {
        h->sampledFlag = newer->flag;
        SchInterpolate(schema, h->sampledState, older->state, newer->state, dt, t,
                       newer->hasRate ? newer->meanRate : nullptr,
                       newer->hasRateChange ? newer->meanRateChange : nullptr);
    } else {
        const EntityRow* nearer = t < 0.5f ? older : newer;
        h->sampledFlag = nearer->flag;
        memcpy(h->sampledState, nearer->state, sizeof(h->sampledState));
    }

    BinBuffer b;
    BufInit(&b, h->sampledState, NET_ENTITY_STATE_ROOM);
    ReadVec3(&b, &h->sampledPosition);
    ReadVec3(&b, &h->sampledVelocity);
    Mat4 orientation;
    BufGetRotation(&b, &orientation);
    Vec3 bodyAngular;
    ReadVec3(&b, &bodyAngular);
    Mat4RotateVec(&h->sampledAngularVelocity, &orientation, &bodyAngular);
    Vec3Set(&h->estimatedAcceleration, 0, 0, 0);

    if (t > 1) {
        NetEntityExtrapolate(h, Seconds(beyond));
        BinBuffer w;
        BufInit(&w, h->sampledState, NET_ENTITY_STATE_ROOM);
        BufPutFloat(&w, h->sampledPosition.x);
        BufPutFloat(&w, h->sampledPosition.y);
        BufPutFloat(&w, h->sampledPosition.z);
        BufPutFloat(&w, h->sampledVelocity.x);
        BufPutFloat(&w, h->sampledVelocity.y);
        BufPutFloat(&w, h->sampledVelocity.z);
    }
    h->sampleValid = 1;
    return 0;
}

int NetEntityExtrapolate(EntityHistory* history, float seconds)
{
    if (!history || history->rowCount < 2)
        return 1;
    EntityHistory* h = history;
    // Every row's motion is read, each in its own 10 KB row stored up to 8
    // network steps ago: all asked for before the first is waited for.
    for (int i = 0; i < h->rowCount; ++i) {
        const EntityRow* row = NetEntityRow(h, i);
        __builtin_prefetch(&row->position);
        __builtin_prefetch(reinterpret_cast<const uint8_t*>(&row->orientation + 1) - 1);
    }
    Vec3 sum;
    Vec3Set(&sum, 0, 0, 0);
    float span = 0;
    for (int i = 1; i < h->rowCount; ++i) {
        const EntityRow* row = NetEntityRow(h, i);
        const Vec3& prevVelocity = NetEntityRow(h, i - 1)->velocity;
        const float dt = Seconds(TimeDiff(RowTime(h, i), RowTime(h, i - 1)));
        // Body-frame acceleration a(i) = (R^T v(i) - R^T v(i-1)) / dt,
        // weighted by dt in the mean.
        Vec3 now, before, accel;
        Mat4RotateVecInv(&now, &row->orientation, &row->velocity);
        Mat4RotateVecInv(&before, &row->orientation, &prevVelocity);
        Vec3Sub(&accel, &now, &before);
        Vec3Scale(&accel, &accel, 1.0f / dt);
        Vec3MulAdd(&sum, &sum, &accel, dt);
        span += dt;
    }
    const EntityRow* newest = NetEntityRow(h, h->rowCount - 1);
    const Vec3& position = newest->position;
    const Vec3& velocity = newest->velocity;
    const Mat4& orientation = newest->orientation;
    Vec3 mean, world;
    Vec3Scale(&mean, &sum, 1.0f / span);
    Mat4RotateVec(&world, &orientation, &mean);
    const double x = seconds;
    h->sampledPosition.x = static_cast<float>(position.x + velocity.x * x + 0.5 * world.x * x * x);
    h->sampledPosition.y = static_cast<float>(position.y + velocity.y * x + 0.5 * world.y * x * x);
    h->sampledPosition.z = static_cast<float>(position.z + velocity.z * x + 0.5 * world.z * x * x);
    Vec3MulAdd(&h->sampledVelocity, &velocity, &world, seconds);
    h->estimatedAcceleration = mean;
    return 0;
}
