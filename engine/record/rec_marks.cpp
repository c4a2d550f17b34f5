// Time marks of a recording stream: kept in creation order, which is clock
// order; the oldest go with the frames they were made in.
#include <climits>
#include <cstdlib>

#include "engine/record/rec_internal.h"
#include "engine/core/debug_assert.h"
#include "engine/core/mem.h"

// Appends marks to a per-stream array and looks them up again. A mark starts open, stamped with
// the stream's recordClock, and stays out of RecGetMark, RecCountMarks and RecFindMark until
// RecCloseMark has given it its four values. Ids come from a counter raised before use, so a fresh
// stream starts at 1 and 0 can mean no mark. RecCloseMark and RecFindMark return 1 when nothing
// fits, while RecGetMark still returns 0.
int RecAddMark(int handle, int* outId, int kind, int key1, int key2, int key3)
{
    RecStream* s = RecFind(handle);
    if (outId)
        *outId = 0;
    if (!s)
        return 1;
    if (s->markCount == s->markCapacity) {
        const int room = s->markCapacity ? s->markCapacity * 2 : 10;
        // Room goes 10, 20, 40 and so on; the limit on the byte size also keeps the next doubling
        // within an int.
        if (room <= s->markCapacity || room > INT_MAX / static_cast<int>(sizeof(RecMark)))
            return 1;
        RecMark* grown = static_cast<RecMark*>(MemReallocArray(s->marks, room, sizeof(RecMark)));
        if (!grown)
            return 1;
        s->marks = grown;
        s->markCapacity = room;
    }
    MRV_ASSERT(s->marks != nullptr && s->markCount >= 0 && s->markCount < s->markCapacity);
    RecMark* m = &s->marks[s->markCount++];
    std::memset(m, 0, sizeof(*m));
    m->id = ++s->lastMarkId;
    m->kind = kind;
    m->clock = s->recordClock;
    m->key1 = key1;
    m->key2 = key2;
    m->key3 = key3;
    if (outId)
        *outId = m->id;
    return 0;
}

int RecCloseMark(int handle, int id, int v0, int v1, int v2, int v3)
{
    RecStream* s = RecFind(handle);
    if (!s)
        return 1;
    for (int i = s->markCount - 1; i >= 0; --i) {
        RecMark* m = &s->marks[i];
        if (m->id != id)
            continue;
        m->value[0] = v0;
        m->value[1] = v1;
        m->value[2] = v2;
        m->value[3] = v3;
        m->closed = 1;
        return 0;
    }
    return 1;
}

int RecGetMark(int handle, int id, int* clock, int* v0, int* v1, int* v2, int* v3)
{
    RecStream* s = RecFind(handle);
    if (!s)
        return 1;
    for (int i = s->markCount - 1; i >= 0; --i) {
        const RecMark* m = &s->marks[i];
        // An open mark is passed over like a wrong id. The outputs then keep what the caller put
        // there, so a 0 result does not prove they were written.
        if (m->id != id || !m->closed)
            continue;
        if (clock)
            *clock = m->clock;
        int* outs[4] = {v0, v1, v2, v3};
        for (int k = 0; k < 4; ++k) {
            if (outs[k])
                *outs[k] = m->value[k];
        }
        break;
    }
    return 0;
}

static int MarkMatches(const RecMark* m, int kind, int key1, int key2, int key3)
{
    return m->closed && m->kind == kind && m->key1 == key1 && m->key2 == key2 && m->key3 == key3;
}

int RecCountMarks(int handle, int* count, int kind, int key1, int key2, int key3)
{
    RecStream* s = RecFind(handle);
    if (!s || !count)
        return 1;
    int n = 0;
    for (int i = 0; i < s->markCount; ++i)
        n += MarkMatches(&s->marks[i], kind, key1, key2, key3);
    *count = n;
    return 0;
}

int RecFindMark(int handle, int* outId, int n, int kind, int key1, int key2, int key3)
{
    RecStream* s = RecFind(handle);
    if (outId)
        *outId = 0;
    if (!s || !outId)
        return 1;
    for (int i = 0; i < s->markCount; ++i) {
        // n drops only on a match, because the right side of || is skipped otherwise. With matches
        // at indices 2, 5 and 6, n = 1 passes over 2 and yields the id at 5.
        if (!MarkMatches(&s->marks[i], kind, key1, key2, key3) || n-- > 0)
            continue;
        *outId = s->marks[i].id;
        return 0;
    }
    return 1;
}
