// EngineCall: every value of the opcode table read with its slot kinds in
// order through its stub, the values without a service answering 0 without
// reading, the services that exist reached, and the cases that do more than
// forward checked against recording services.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/runtime/engine_dispatch.h"
#include "engine/runtime/engine_call_cases.h"
#include "engine/runtime/engine_call_handlers.h"
#include "engine/physics/phys_world.h"
#include "engine/vehicles/car/car_create.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/core/random.h"
#include "engine/core/vfs.h"
#include "engine/net/net.h"
#include "interface/engine_call.h"
#include "tests/support/temp_folder.h"

namespace {

// ---- The walk with recording handlers -------------------------------------

struct SeenSlot {
    // One of the letters i, p, f or c. It takes part in the comparison, so an int 0 and a null
    // pointer do not count as the same slot.
    char kind;
    // The argument's bit pattern, zero-extended to 64 bits, so that one field can hold an int, a
    // pointer, a float or a char.
    uint64_t bits;
    bool operator==(const SeenSlot&) const = default;
};

struct Seen {
    // No opcode has the value -1, so it marks a record that no handler has filled yet.
    int opcode = -1;
    std::vector<SeenSlot> slots;
};

// Written by RecordSlots inside the dispatcher and read by the walk test after the call returns;
// it is the only way back for the arguments, as the call itself returns just an int.
Seen gSeen;
int gValue; // the opcode whose arguments the Arg* functions make

SeenSlot SlotOf(EcInt s)
{
    // Going through uint32_t stops a negative int from being sign-extended: -2 is kept as
    // 0xFFFFFFFE. Expected makes the same conversion, and the two must stay alike.
    return {'i', static_cast<uint32_t>(s.value)};
}
// This overload is needed only when Record is instantiated with an EcUntyped slot; the attribute
// keeps the compiler quiet if the table has none.
[[maybe_unused]] SeenSlot SlotOf(EcUntyped s)
{
    return {'p', reinterpret_cast<uintptr_t>(s.value)};
}
template <class T> SeenSlot SlotOf(T* s)
{
    // Only the address is taken. The test pointers lead to no object, so nothing here may read
    // through them.
    return {'p', reinterpret_cast<uintptr_t>(s)};
}
SeenSlot SlotOf(EcFloat s)
{
    uint32_t bits;
    // Copies the pattern instead of converting the number, so the comparison is exact to the bit:
    // -0.0 and 0.0 would differ.
    memcpy(&bits, &s.value, sizeof(bits));
    return {'f', bits};
}
SeenSlot SlotOf(EcChar s)
{
    return {'c', s.value};
}

// Distinct arguments for every slot of every value: ints of both signs,
// pointers that are never followed, floats of both signs with fractions,
// chars above 127.
int ArgI(int n)
{
    // Odd positions are positive and even ones negative: for opcode 12 the first two ints are 1201
    // and -1202. The factor 100 exceeds the longest list of 20 slots, so two opcodes never share
    // an int, and a swapped or skipped slot shows up.
    return (n % 2 ? 1 : -1) * (gValue * 100 + n);
}
const void* ArgP(int n)
{
    // The step of 64 per opcode leaves room for the 20 slots of the longest list. Opcode 1, slot 2
    // gives 0x10000 + 64 + 2 = 0x10042.
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(0x10000 + gValue * 64 + n));
}
// The same address as whatever pointer type a stub's slot takes.
struct AnyPointer {
    const void* value;
    // T is deduced from the parameter being filled, including a const one. The const_cast comes
    // first because static_cast alone may not drop const when the target is a writable pointer.
    template <class T> operator T*() const { return static_cast<T*>(const_cast<void*>(value)); }
};
AnyPointer ArgAnyP(int n)
{
    return {ArgP(n)};
}
float ArgF(int n)
{
    // Signs run opposite to those of ArgI. Opcode 12 gives -12.25 for slot 1 and 12.5 for slot 2;
    // quarters of this size are exact in a float, so the trip through double loses nothing.
    return (n % 2 ? -1.0f : 1.0f) * (static_cast<float>(gValue) + static_cast<float>(n) * 0.25f);
}
uint8_t ArgC(int n)
{
    // Slot 1 gives 0x81. With the top bit set, a sign-extending step on the way would turn the
    // value negative and be noticed.
    return static_cast<uint8_t>(0x80 + n);
}

// Arguments as a caller without a stub puts them: promoted as varargs are.
#define RAW(n, kind) , Raw_##kind(n)
#define Raw_i(n) ArgI(n)
#define Raw_f(n) static_cast<double>(ArgF(n))
// ArgC returns an unsigned byte, so the int is zero-extended, the same form in which the stubs
// pass a char.
#define Raw_c(n) static_cast<int>(ArgC(n))
#define RawPointer(n) const_cast<void*>(ArgP(n))
// The comma leads because EC_EACH puts the pieces side by side without a separator. CALL_STUB
// starts the list with a 0 and drops it again with EC_DROP_FIRST, so a stub without parameters
// still gets an empty list.
#define STUB_ARG(n, kind) , Stub_##kind(n)
#define Stub_i(n) ArgI(n)
#define Stub_f(n) ArgF(n)
#define Stub_c(n) ArgC(n)
#define StubPointer(n) ArgAnyP(n)
// Every pointer kind: typed for a stub, a void* for a caller without one.
#define Raw_s RawPointer
#define Raw_t RawPointer
#define Raw_pi RawPointer
#define Raw_ci RawPointer
#define Raw_pf RawPointer
#define Raw_cf RawPointer
#define Raw_v RawPointer
#define Raw_cv RawPointer
#define Raw_p RawPointer
// A kind that carries a type expands in two steps: Raw_P(T)(n) first becomes RawPointer and then
// takes the (n) that follows. The type is of no use here, because a variadic call passes just the
// address.
#define Raw_P(T) RawPointer
#define Raw_C(T) RawPointer
#define Stub_s StubPointer
#define Stub_t StubPointer
#define Stub_pi StubPointer
#define Stub_ci StubPointer
#define Stub_pf StubPointer
#define Stub_cf StubPointer
#define Stub_v StubPointer
#define Stub_cv StubPointer
#define Stub_p(n) ArgP(n)
#define Stub_P(T) StubPointer
#define Stub_C(T) StubPointer

// Builds the slot that position n should show, from the same Arg functions that made the argument.
// Those read gValue, so it must already hold the opcode under test. Positions count from 1, and a
// letter other than i, p or f is treated as a char.
SeenSlot Expected(char kind, int n)
{
    switch (kind) {
    case 'i':
        return {'i', static_cast<uint32_t>(ArgI(n))};
    case 'p':
        return {'p', reinterpret_cast<uintptr_t>(ArgP(n))};
    case 'f':
        return SlotOf(EcFloat{ArgF(n)});
    default:
        return {'c', ArgC(n)};
    }
}

// Stores the call in gSeen and returns the opcode plus 1000. That result is at least 1000, so it
// cannot be mistaken for the 0 of an opcode without service or the -1 of one without a case, and
// it shows that the return value comes back through the stub.
int RecordSlots(int value, const SeenSlot* slots, int count)
{
    gSeen.opcode = value;
    gSeen.slots.assign(slots, slots + count);
    return value + 1000;
}

// Kept out of line: 916 of them inlined into one switch would take the
// compiler minutes.
template <int V, class... S> __attribute__((noinline)) int Record(S... slots)
{
    // The extra element keeps the array from having size zero when a handler has no slots. It is
    // not counted: sizeof...(S) gives the real number.
    const SeenSlot seen[sizeof...(S) + 1] = {SlotOf(slots)...};
    return RecordSlots(V, seen, static_cast<int>(sizeof...(S)));
}

// Yields the type in which the handler receives the slot, for Record's parameter pack.
// EC_SLOT_TYPE, used beside it, names the slot for EcRunCase; both walk the same kinds list and so
// stay in step.
#define SLOT_TYPE(n, kind) , EcSlot<EC_TYPE_##kind>::Type
// One switch case per table row. Record is instantiated with the row's value and slot types, then
// EcRunCase takes the arguments from the list and calls it. CASE_OF further down uses the same
// reader, so the walk exercises the real argument reading with only the handler replaced.
#define RECORD_CASE(value, NAME, Name, stub, kinds, handler)                                                           \
    case value:                                                                                                        \
        return EcRunCase<Record<value EC_EACH(SLOT_TYPE, kinds)> EC_EACH(EC_SLOT_TYPE, kinds)>(args);

// Takes the list by pointer, so the reads made in a case advance the caller's list and not a copy.
// An opcode without a row ends in -1 and leaves gSeen alone.
int RecordingDispatch(int opcode, va_list* args)
{
    switch (opcode) {
        ENGINE_OPCODES(RECORD_CASE)
    default:
        return -1;
    }
}

// The function that the walk installs in place of EngineCall. va_start and va_end must be in the
// same function, which is why the switch sits in a helper and its result is held until the list is
// closed.
int RecordingEngine(int opcode, ...)
{
    va_list args;
    va_start(args, opcode);
    const int result = RecordingDispatch(opcode, &args);
    va_end(args);
    return result;
}

// One small function per value that calls it through its stub, or as a
// caller without a stub would.
#define CALL_STUB(NAME, Name, kinds) Eng##Name(EC_DROP_FIRST(0 EC_EACH(STUB_ARG, kinds)))
// Calls through the engine pointer with the EC_ constant, so promotion is left to the RAW macros
// instead of to a stub's parameter types.
#define CALL_RAW(NAME, Name, kinds) gEngineCall(EC_##NAME EC_EACH(RAW, kinds))
// These two names are never written out elsewhere. CALL_FUNCTION pastes the table's stub column
// onto CALL_STUB_, so STUB selects the typed stub and NOSTUB the raw call.
#define CALL_STUB_STUB CALL_STUB
#define CALL_STUB_NOSTUB CALL_RAW
// Each generated function sets gValue before its arguments are built, since the Arg functions
// derive their values from it. Swapping the two statements would send the previous opcode's
// arguments.
#define CALL_FUNCTION(value, NAME, Name, stub, kinds, handler)                                                         \
    int Call##Name()                                                                                                   \
    {                                                                                                                  \
        gValue = value;                                                                                                \
        return EC_CAT(CALL_STUB_, stub)(NAME, Name, kinds);                                                            \
    }
ENGINE_OPCODES(CALL_FUNCTION)

struct WalkRow {
    int value;
    char kinds[21]; // behind a leading 0, since a list may be empty
    int (*call)();
};
// Rows keep the order of ENGINE_OPCODES, on which the gap test relies. EC_KIND reduces a kind to
// its letter, so the different pointer kinds are compared as p.
#define WALK_ROW(value, NAME, Name, stub, kinds, handler) {value, {0 EC_EACH(EC_KIND, kinds)}, Call##Name},
const WalkRow kWalk[] = {ENGINE_OPCODES(WALK_ROW)};

TEST(EngineCallWalk, EveryValueReadsItsSlotsInOrder)
{
    ModStoreEngineCall(RecordingEngine);
    int twenty = 0, none = 0, chars = 0, floats = 0;
    for (const WalkRow& row : kWalk) {
        const char* kinds = row.kinds + 1;
        std::vector<SeenSlot> expected;
        // Expected needs the opcode before the call is made; row.call() then sets the same value
        // again.
        gValue = row.value;
        for (int n = 1; kinds[n - 1]; n++)
            expected.push_back(Expected(kinds[n - 1], n));
        // Without this reset, a call that reached no handler would be compared with the record of
        // the row before it. After it, the opcode stays -1 and the check fails.
        gSeen = {};
        EXPECT_EQ(row.call(), row.value + 1000) << row.value;
        EXPECT_EQ(gSeen.opcode, row.value);
        EXPECT_EQ(gSeen.slots, expected) << "value " << row.value << " kinds " << kinds;
        // The comparison adds 1 when true. This and the sums below count the special shapes met on
        // the way.
        twenty += expected.size() == 20;
        none += expected.empty();
        for (const SeenSlot& slot : expected) {
            chars += slot.kind == 'c';
            floats += slot.kind == 'f';
        }
    }
    ModStoreEngineCall(nullptr);
    // The shapes that need care are all in the walk.
    EXPECT_EQ(std::size(kWalk), 916u);
    // Exact counts, so a new row with 20 slots or with a char has to be entered here as well; the
    // two checks after them are lower bounds and leave room for growth.
    EXPECT_EQ(twenty, 2);
    EXPECT_EQ(chars, 3);
    EXPECT_GT(none, 30);
    EXPECT_GT(floats, 100);
}

TEST(EngineCallWalk, TableCountsAndGaps)
{
    std::vector<int> gaps;
    // i advances only when the next row carries exactly the value v. A repeated or misplaced row
    // would hold it back: later values would then be listed as gaps and i would end short of the
    // table size.
    size_t i = 0;
    for (int v = 0; v < ENGINE_OPCODE_COUNT; v++) {
        if (i < std::size(kWalk) && kWalk[i].value == v)
            i++;
        else
            gaps.push_back(v);
    }
    EXPECT_EQ(i, std::size(kWalk)); // in order, none twice
    // The 18 gaps listed and the 916 rows together make up the 934 opcodes.
    EXPECT_EQ(gaps, (std::vector<int>{7, 10, 402, 403, 404, 405, 406, 407, 408, 548, 752, 756, 860, 861, 865, 866, 867,
                                      924}));
    int stubs = 0;
// Expands to one addition per row, with IS_STUB or IS_NOSTUB picked by pasting the stub column. Of
// the 916 rows 705 have a stub, which leaves 211 reached only through the engine pointer.
#define STUBS(value, NAME, Name, stub, ...) stubs += EC_CAT(IS_, stub);
#define IS_STUB 1
#define IS_NOSTUB 0
    ENGINE_OPCODES(STUBS)
    EXPECT_EQ(stubs, 705);
}

// Chars travel zero-extended, floats as doubles: what the stub puts in the
// argument list, read raw.
int gRawChar;
double gRawFloat;
// Reads the list by hand with va_arg and no table, so an error shared by the slot macros and
// EcRunCase could not hide here. It knows two opcodes; for others it takes no argument and answers
// 0.
int RawEngine(int opcode, ...)
{
    va_list args;
    va_start(args, opcode);
    if (opcode == EC_NET_SERVER_SET_ENTITY_STATE) {
        // The two ints ahead of the char must be taken first, because a variadic list can only be
        // read in order. The char is read as int, the type it is promoted to; naming char in
        // va_arg would be undefined.
        va_arg(args, int);
        va_arg(args, int);
        gRawChar = va_arg(args, int);
    } else if (opcode == EC_INI_WRITE_FLOAT) {
        va_arg(args, void*);
        va_arg(args, void*);
        va_arg(args, void*);
        gRawFloat = va_arg(args, double);
    }
    va_end(args);
    return 0;
}

TEST(EngineCallWalk, StubsWidenCharsAndFloats)
{
    ModStoreEngineCall(RawEngine);
    EngNetServerSetEntityState(1, 2, 0xFF, nullptr);
    // A sign-extended 0xFF would arrive as -1.
    EXPECT_EQ(gRawChar, 255);
    EngIniWriteFloat("a.ini", "s", "k", 0.1f);
    // The expected value is 0.1f widened, not the double 0.1. The two differ, because the rounding
    // to float has already happened before the call.
    EXPECT_EQ(gRawFloat, static_cast<double>(0.1f));
    ModStoreEngineCall(nullptr);
}

// ---- The real dispatcher --------------------------------------------------

template <auto Handler> constexpr bool IsServed()
{
    // A row without a service carries a null pointer as its handler, so the type alone tells, at
    // compile time and without calling anything.
    return !std::is_null_pointer_v<decltype(Handler)>;
}

struct ServedRow {
    int value;
    bool served;
};
// Gives the marker in the handler column a value that IsServed can recognise. It is defined just
// for the expansion below and removed right after, so it does not leak into the rest of the file.
#define NO_SERVICE nullptr
#define SERVED_ROW(value, NAME, Name, stub, kinds, handler) {value, IsServed<handler>()},
constexpr ServedRow kServed[] = {ENGINE_OPCODES(SERVED_ROW)};
#undef NO_SERVICE

TEST(EngineCall, ValuesWithoutServiceReturnZero)
{
    // Starts out false, so the 18 values without a row count as unserved too and are called in the
    // loop below.
    std::vector<bool> served(ENGINE_OPCODE_COUNT, false);
    for (const ServedRow& row : kServed)
        served[static_cast<size_t>(row.value)] = row.served;
    for (int v = 0; v < ENGINE_OPCODE_COUNT; v++) {
        // No argument given: a case that read one would take garbage.
        if (!served[static_cast<size_t>(v)]) {
            EXPECT_EQ(EngineCall(v), 0) << v;
        }
    }
    for (int v : {-1, 934, 100000, -100000, INT32_MIN, INT32_MAX})
        EXPECT_EQ(EngineCall(v), 0) << v;
}

// The values are fixed at 0..933: nothing above has a row, and a value
// outside them answers 0 without taking an argument, so out-parameters
// handed along stay as they were.
TEST(EngineCall, ValuesOutsideTheTableReadNoArgument)
{
    static_assert(ENGINE_OPCODE_COUNT == 934);
    // The last row sits at the count minus one, so the table has nothing above 933 as long as it
    // stays in ascending order.
    EXPECT_EQ(std::end(kServed)[-1].value, 933);
    for (int v : {-1, 934, 100000}) {
        // One array stands behind the pointers passed below, so a write through one of them would
        // disturb the pattern. Filling with the byte 0x5a makes each int 0x5a5a5a5a.
        int canary[64];
        std::memset(canary, 0x5a, sizeof canary);
        int* p = canary;
        EXPECT_EQ(EngineCall(v, p, p, p, p, p, p, p, p, 1, 2, 3, p, p, p, p, p, p, p, p, p), 0) << v;
        for (int c : canary)
            ASSERT_EQ(c, 0x5a5a5a5a) << v;
    }
}

// Runs a test against the real dispatcher inside a fresh temporary folder, which the file services
// then see as their working place. EngineCallCases below is the counterpart that installs its own
// engine for each case.
class EngineCallServices : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ModStoreEngineCall(EngineCall);
    }
    void TearDown() override
    {
        ModStoreEngineCall(nullptr);
        TempFolderTest::TearDown();
    }
};

// 757 hands the network a host record only with its flag; 763 and 804 reach
// the upstream services without game-side stubs.
TEST_F(EngineCallServices, ServerStartPassesAHostRecordOnlyWithItsFlag)
{
    NetInit(NET_BASE_PORT, 0);
    NetServerClear(0);
    const char* junk = "not an address";
    // The flag is the 0 just ahead of the four junk strings. With it clear they are not parsed, so
    // the start succeeds and the state is the same as for a server without an upstream.
    EXPECT_EQ(EngNetServerStart("s", 0, "", 0, "", 4, 0, 0, 0, "", nullptr, 0, 0, "", 0, junk, junk, junk, junk, -5),
              0);
    int state = -1, reason = -1, value = -1, detail = -1;
    EngineCall(EC_NET_GET_STATE, &state, &reason, &value, &detail);
    EXPECT_EQ(state, 3); // no upstream: ready
    // There is no upstream connection at this point, so the service itself refuses with 1.
    EXPECT_EQ(EngineCall(EC_NET_SERVER_SEND_DATA, 1, "x", 1), 1);
    // The first server has to be stopped before the next start, which sets the flag and passes a
    // host that can be parsed.
    NetStopServer();
    EXPECT_EQ(
        EngNetServerStart("s", 0, "", 0, "", 4, 0, 0, 0, "", nullptr, 0, 0, "", 1, "127.0.0.1:9", "", "pw", "d", 1), 0);
    EngineCall(EC_NET_GET_STATE, &state, &reason, &value, &detail);
    EXPECT_EQ(state, 1); // asking the hub
    NetStopServer();
    NetShutdown();
}

TEST_F(EngineCallServices, RandomNumbersGoToTheCallersVariables)
{
    MthRandomSeed(1234);
    const double unit = MthRandomUnit();
    const int next = MthRandomNext();
    // Seeding again replays the sequence. The stubs must draw in the same order as the direct
    // calls, unit first and then next, because both take from one generator.
    MthRandomSeed(1234);
    float f = -1;
    int i = -1;
    EXPECT_EQ(EngMthRandomUnit(&f), 0);
    EXPECT_EQ(EngMthRandomNext(&i), 0);
    // The service works in double while the caller's variable is a float, hence the narrowing on
    // the expected side.
    EXPECT_EQ(f, static_cast<float>(unit));
    EXPECT_EQ(i, next);
}

TEST_F(EngineCallServices, FoldersAndFiles)
{
    EXPECT_EQ(EngSysMakeDir("Profiles"), 0);
    // A folder that already exists is reported as -1, not taken as success.
    EXPECT_EQ(EngSysMakeDir("Profiles"), -1);
    Write("Profiles/a.txt", "x");
    // Existence only, file or folder; the resolver finds other spellings.
    EXPECT_EQ(EngSysFileExists("profiles"), 1);
    EXPECT_EQ(EngSysFileExists("PROFILES\\A.TXT"), 1);
    EXPECT_EQ(EngSysFileExists("missing"), 0);
    EXPECT_EQ(EngSysRenameFile("Profiles/a.txt", "Profiles/b.txt"), 0);
    EXPECT_EQ(Read("Profiles/b.txt"), "x");
    // The source was renamed away above, so this second rename has nothing to move.
    EXPECT_NE(EngSysRenameFile("Profiles/a.txt", "Profiles/c.txt"), 0);
    EXPECT_EQ(EngSysRemoveDir("Profiles"), -1); // not empty
    EXPECT_EQ(EngSysRemoveFile("Profiles/b.txt"), 0);
    EXPECT_EQ(EngSysRemoveFile("Profiles/b.txt"), -1);
    EXPECT_EQ(EngSysRemoveDir("Profiles"), 0);
    EXPECT_EQ(EngSysFileExists("Profiles"), 0);
}

TEST_F(EngineCallServices, FolderListing)
{
    EngSysMakeDir("tracks");
    Write("tracks/b.ini", "");
    Write("tracks/a.ini", "");
    int list = 0;
    VfsListEntry entry = {};
    ASSERT_EQ(EngVfsListOpen(&list, "tracks", "ini", &entry), 0);
    // Opening already delivers the first entry, so it goes into the list before the loop; starting
    // with Next would lose a.ini. Next fills the same entry each time, and a nonzero result ends
    // the listing.
    std::vector<std::string> names = {entry.name};
    while (EngVfsListNext(list, &entry) == 0)
        names.push_back(entry.name);
    EXPECT_EQ(EngVfsListClose(list), 0);
    // b.ini was written first, yet a.ini comes first: the listing is sorted by name and not by
    // creation.
    EXPECT_EQ(names, (std::vector<std::string>{"a.ini", "b.ini"}));
}

TEST_F(EngineCallServices, TextureCacheAndAnisotropy)
{
    // Starts at 0, so the 1.0 below can only have been written by the call.
    float most = 0;
    EXPECT_EQ(EngTexGetMaxAnisotropy(&most), 0);
    EXPECT_EQ(most, 1.0f); // no anisotropic filtering without a context
    // No index yet: 1, but the cache is open and a second open is refused.
    EXPECT_EQ(EngTexCacheOpen("cache\\textures\\"), 1);
    EXPECT_EQ(TexCacheIsOpen(), 1);
    EXPECT_EQ(EngTexCacheOpen("cache\\textures\\"), 1);
    EXPECT_EQ(TexCacheWriteIndex(), 0);
}

TEST_F(EngineCallServices, AddressTextPacked)
{
    // A successful call fills this buffer from the text and returns 0; text that is no address
    // returns 1. The first number of the address lands in byte 1, not byte 0.
    uint8_t packed[19] = {};
    EXPECT_EQ(EngNetAddressEquals(packed, "192.168.1.20:54310"), 0);
    EXPECT_EQ(packed[1], 192);
    EXPECT_EQ(EngNetAddressEquals(packed, "not an address"), 1);
}

TEST_F(EngineCallServices, SystemServices)
{
    int now = 0;
    EXPECT_EQ(EngSysGetTime(&now), 0);
    // The clock counts whole seconds since 1970, so a plain lower bound tells a real time from a
    // zero or a tick count that starts with the machine.
    EXPECT_GT(now, 1600000000);
    // The time travels by its address.
    const int noon = 12 * 3600 + 86400 * 200;
    // Day 200 after 1 January 1970 is 20 July. Noon keeps a time zone shift of up to 14 hours
    // within 19 to 21 July, so year and month hold anywhere. Day, hour and minute depend on the
    // zone and are left unchecked.
    int year = 0, month = 0, day = 0, hour = -1, minute = -1, second = -1;
    EXPECT_EQ(EngSysGetLocalDate(&noon, &year, &month, &day), 0);
    EXPECT_EQ(year, 1970);
    EXPECT_EQ(month, 7);
    EXPECT_EQ(EngSysGetLocalTime(&noon, &hour, &minute, &second), 0);
    EXPECT_EQ(second, 0);
    char value[100] = "untouched";
    EXPECT_EQ(EngSysGetSetValue("no-such-name", value), 1);
    // An unknown name must leave the caller's buffer as it was, so a default placed there
    // beforehand survives.
    EXPECT_STREQ(value, "untouched");
    Write("a.txt", "copied");
    EXPECT_EQ(EngSysCopyFile("a.txt", "b.txt"), 0);
    EXPECT_EQ(Read("b.txt"), "copied");
}

TEST_F(EngineCallServices, SettingsFilesWithExactFloats)
{
    EXPECT_EQ(EngIniWriteInt("global.ini", "graphics", "width", 1280), 0);
    EXPECT_EQ(EngIniWriteFloat("global.ini", "sound", "volume", 0.7f), 0);
    EXPECT_EQ(EngIniWriteString("global.ini", "profile", "name", "Rider"), 0);
    int width = 0;
    float volume = 0;
    char name[32] = {};
    // The upper-case spelling has to find the file written as global.ini.
    EXPECT_EQ(EngIniReadInt("GLOBAL.INI", "graphics", "width", &width), 0);
    EXPECT_EQ(EngIniReadFloat("global.ini", "sound", "volume", &volume), 0);
    // The size 3 includes the terminator, so Rider is cut to its first two letters.
    EXPECT_EQ(EngIniReadString("global.ini", "profile", "name", name, 3), 0);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(volume, 0.7f); // widened to double and narrowed back
    EXPECT_STREQ(name, "Ri");
}

TEST_F(EngineCallServices, KeysAndTextsAreNeverFormats)
{
    // The percent signs belong to the key names. Setting%d holds 12 and its neighbour Setting3
    // holds 99, so a lookup that ran the key through a formatter would miss the 12.
    Write("bike.cfg", "Steer\n{\n  Setting%d = 12\n  Setting3 = 99\n  Name%s = front\n}\n");
    int cfg = 0;
    ASSERT_EQ(EngCfgOpen(&cfg, "bike.cfg"), 0);
    int value = 0;
    float number = 0;
    char text[ENG_CFG_TEXT_SIZE] = {};
    EXPECT_EQ(EngCfgReadInt(cfg, &value, "Steer/Setting%d"), 0);
    EXPECT_EQ(value, 12);
    // The lower-case path must match as well, and a value written as an integer can be read as a
    // float.
    EXPECT_EQ(EngCfgReadFloat(cfg, &number, "steer/setting%d"), 0);
    EXPECT_EQ(number, 12.0f);
    EXPECT_EQ(EngCfgReadString(cfg, text, "Steer/Name%s"), 0);
    EXPECT_STREQ(text, "front");
    EXPECT_EQ(EngCfgClose(cfg), 0);

    int doc = 0;
    ASSERT_EQ(EngDocOpen(&doc, "results.html", "Results"), 0);
    // Used as a format, this text would look for arguments that were never passed, and %n would
    // even write through one. It has to appear in the page letter for letter.
    EXPECT_EQ(EngDocAddParagraph(doc, 100, 1, "100%d %s %n"), 0);
    EXPECT_EQ(EngDocWriteHtml(doc), 0);
    EXPECT_NE(Read("results.html").find("100%d %s %n"), std::string::npos);

    EXPECT_EQ(EngXmlOpen("results.xml"), 0);
    EXPECT_EQ(EngXmlWriteElement("", "", "Track,Demo"), 0);
    EXPECT_EQ(EngXmlClose(), 0);
    EXPECT_NE(Read("results.xml").find("Demo"), std::string::npos);
}

// The services answer for themselves: without a loaded track or with a
// missing file they refuse, where a value without a service would answer 0.
TEST_F(EngineCallServices, TrackBikeAndSceneServicesAreReached)
{
    float f = 0;
    // Receives several results in one call below, which does no harm as the calls are refused and
    // their output is not looked at.
    int i = 0;
    Vec3 bound{};
    SurfaceContact ground{};
    EXPECT_EQ(EngPhyTrackGetCentreLength(7, &f), 1);
    EXPECT_EQ(EngPhyTrackGetBounds(7, &bound, &bound), 1);
    EXPECT_EQ(EngPhyTrackGetChecksums(7, &i, &i, &i), 1);
    EXPECT_EQ(EngPhyTrackLayerQuery(7, 0, 1, 2, &ground), 1);
    EXPECT_EQ(EngPhyTrackContactQuery(7, 1, 2, 3, &f, &f), 1);
    EXPECT_EQ(EngPhyTrackResetGroove(7), 1);
    EXPECT_EQ(EngPhyTrackSetWetLevel(7, 0.5f), 1);
    EXPECT_EQ(EngPhyTrackSaveMarbles(7, "marbles.mrb"), 1);
    EXPECT_EQ(gEngineCall(EC_PHY_TRACK_DEFORM_APPLY, 7), 1);
    EXPECT_EQ(EngPhyWorldUnloadTrack(7), 1);
    EXPECT_EQ(EngPhyWorldSetWeather(7, nullptr), 1);
    char ids[2][100] = {};
    EXPECT_EQ(EngBikeReadDataIds("missing.cfg", ids[0], ids[1]), 1);
    EXPECT_EQ(EngMdlGetPaintModel(ids[0], "missing.pnt"), 1);
    // Model resources and animation sets: a missing file leaves no handle.
    i = -1;
    // Set to -1 beforehand and 0 afterwards: a failed load clears the handle, so the caller is not
    // left with an old one. The later loads in this test repeat the pattern.
    EXPECT_EQ(EngMdlLoadResourceSimple(&i, "missing.edf", nullptr), 1);
    EXPECT_EQ(i, 0);
    i = -1;
    EXPECT_EQ(EngMdlLoadResource(&i, "missing.hrc", "chassis", nullptr), 1);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(EngMdlFreeResource(3), 1);
    i = -1;
    EXPECT_EQ(EngMdlLoadAnimations(&i, "missing.anm"), 1);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(EngMdlFreeAnimations(3), 1);
    EXPECT_NE(EngTlnEval(0, 1, &f), 0);
    // A value without a stub is served like any other.
    EXPECT_NE(gEngineCall(EC_TLN_GET_SEGMENT_COUNT, 0, &i), 0);
    // Render targets and VR without a context or a wrapper.
    i = -1;
    EXPECT_EQ(EngRtCreateRenderTextureObj(&i, 64), 1);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(EngRtSetRenderTextureFlag(3, 1), 1);
    EXPECT_EQ(EngRtDeleteRenderTextureObj(3), 1);
    EXPECT_EQ(EngGlSetStereo(1), 0);
    const float matrix[16] = {};
    EXPECT_EQ(EngGlSetHeadMatrix(matrix, 1.0f), 1);
}

// The kart's creation and disabling through the dispatcher: the demo kart is
// built disabled; a bad world or id leaves nothing.
TEST_F(EngineCallServices, KartCreateAndDisable)
{
    ASSERT_EQ(PhyInit(2, nullptr), 0);
    const std::string d = std::string(MORVALE_SOURCE_DIR) + "/data/karts/demo125/";
    // Returns a temporary string. In create, the pointers taken from these temporaries stay valid
    // until the end of the full expression, which covers the whole engine call; storing c_str() in
    // a variable first would leave it dangling.
    const auto at = [&](const char* name) { return d + name; };
    // Passes the nine data files in the order of the opcode's slots. They travel as variadic
    // arguments, so the compiler would not notice a swapped pair. The expected id goes in so that
    // a mismatch with the data file can be tested.
    const auto create = [&](int* id, int world, const char* expected) {
        return gEngineCall(EC_KART_CREATE, id, world, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(),
                           at("chassis.cfg").c_str(), at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(),
                           at("driver.cfg").c_str(), at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(),
                           at("rbumper.cfg").c_str(), expected, 0, 0);
    };
    int id = -1;
    // World 0 is refused even after PhyInit, while world 1 is the one that accepts the kart below.
    // The id goes from -1 to 0 on failure.
    EXPECT_EQ(create(&id, 0, "demo125"), 1);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(create(&id, 1, "other"), 1);
    EXPECT_EQ(id, 0);
    // The id is compared without regard to case: Demo125 is accepted here, while other was refused
    // above.
    ASSERT_EQ(create(&id, 1, "Demo125"), 0);
    EXPECT_EQ(id, 1);
    // The kart belongs to the physics world, so this pointer must not be used after PhyShutdown.
    const LocalKart* kart = PhyWorldFindKartLocal(id);
    ASSERT_NE(kart, nullptr);
    EXPECT_EQ(kart->running, 0);
    EXPECT_EQ(dBodyIsEnabled(kart->bodies[1]), 0);
    EXPECT_EQ(gEngineCall(EC_KART_DISABLE, id), 0);
    // Only one kart was created, so the next number is an unknown id.
    EXPECT_EQ(gEngineCall(EC_KART_DISABLE, id + 1), 1);
    PhyShutdown(); // releases the kart
}

// The car's creation, standalone load and disabling through the dispatcher:
// the demo car is built disabled; a bad world or id leaves nothing.
TEST_F(EngineCallServices, CarCreateStandaloneAndDisable)
{
    ASSERT_EQ(PhyInit(2, nullptr), 0);
    const std::string d = std::string(MORVALE_SOURCE_DIR) + "/data/cars/demo2000/";
    // Named strings, because their c_str() pointers are used in several calls below and must
    // outlive each of them.
    const std::string data = d + "demo2000.cfg", tyres = d + "tyres/tyresets.cfg";
    int id = -1;
    EXPECT_EQ(gEngineCall(EC_CAR_CREATE, &id, 0, data.c_str(), tyres.c_str(), "demo2000", 0, 0), 1);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(gEngineCall(EC_CAR_CREATE, &id, 1, data.c_str(), tyres.c_str(), "other", 0, 0), 1);
    EXPECT_EQ(id, 0);
    ASSERT_EQ(gEngineCall(EC_CAR_CREATE, &id, 1, data.c_str(), tyres.c_str(), "DEMO2000", 0, 0), 0);
    EXPECT_EQ(id, 1);
    // Stays valid while the car exists, so the later checks see the inputs change through this one
    // pointer. PhyShutdown ends its life.
    const LocalCar* car = PhyWorldFindCarLocal(id);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->running, 0);
    EXPECT_EQ(dBodyIsEnabled(car->chassisBody), 0);
    EXPECT_EQ(gEngineCall(EC_CAR_DISABLE, id), 0);
    EXPECT_EQ(gEngineCall(EC_CAR_DISABLE, id + 1), 1);
    // The gear requests land in the car's inputs; another id is refused.
    EXPECT_EQ(gEngineCall(EC_CAR_SHIFT_UP, id), 0);
    EXPECT_EQ(car->drive.inputs.shiftRequest, 1);
    EXPECT_EQ(gEngineCall(EC_CAR_SHIFT_DOWN, id), 0);
    // The new request replaces the waiting one. If requests were added up, 1 and -1 would leave 0.
    EXPECT_EQ(car->drive.inputs.shiftRequest, -1);
    EXPECT_EQ(gEngineCall(EC_CAR_SELECT_GEAR, id, 4), 0);
    // Choosing a gear directly takes two fields, the flag and the gear number; a test of the
    // number alone would not show that the request is active.
    EXPECT_EQ(car->drive.inputs.directSelect, 1);
    EXPECT_EQ(car->drive.inputs.directGear, 4);
    EXPECT_EQ(gEngineCall(EC_CAR_SET_SHIFT_UNLOCK, id, 1), 0);
    EXPECT_EQ(car->drive.inputs.shiftUnlock, 1);
    for (int op : {EC_CAR_SHIFT_UP, EC_CAR_SHIFT_DOWN})
        EXPECT_EQ(gEngineCall(op, id + 1), 1);
    EXPECT_EQ(gEngineCall(EC_CAR_SELECT_GEAR, id + 1, 2), 1);
    EXPECT_EQ(gEngineCall(EC_CAR_SET_SHIFT_UNLOCK, id + 1, 1), 1);
    int handle = -1;
    ASSERT_EQ(gEngineCall(EC_CAR_STANDALONE_LOAD, &handle, data.c_str(), tyres.c_str()), 0);
    EXPECT_NE(CarStandaloneFind(handle), nullptr);
    // The standalone car has a handle of its own and is freed by the test. The handle variable is
    // then reused to show that a failed load sets it to 0.
    EXPECT_EQ(CarStandaloneFree(handle), 0);
    EXPECT_EQ(gEngineCall(EC_CAR_STANDALONE_LOAD, &handle, "nowhere.cfg", tyres.c_str()), 1);
    EXPECT_EQ(handle, 0);
    PhyShutdown(); // releases the car
}

// ---- Cases that do more than forward, with recording services -------------

template <int Value> struct CaseOf;
// Specialises CaseOf for each row, so a test can run one opcode's argument reading with a handler
// of its own. The general template has no body, so a value that is not in the table fails to
// compile instead of failing at run time.
#define CASE_OF(value, NAME, Name, stub, kinds, handler)                                                               \
    template <> struct CaseOf<value> {                                                                                 \
        template <auto Handler> static int Run(va_list* args)                                                          \
        {                                                                                                              \
            return EcRunCase<Handler EC_EACH(EC_SLOT_TYPE, kinds)>(args);                                              \
        }                                                                                                              \
    };
ENGINE_OPCODES(CASE_OF)

// An engine whose only service is Handler, served as the table says value is.
template <int Value, auto Handler> int Via(int opcode, ...)
{
    // A stub that sends a different opcode than the test names gets -1, before an argument is read
    // with the wrong layout.
    if (opcode != Value)
        return -1;
    va_list args;
    va_start(args, opcode);
    // The word template is required because Run is a member template of a type that depends on
    // Value; without it the parser takes the < for a comparison.
    const int result = CaseOf<Value>::template Run<Handler>(&args);
    va_end(args);
    return result;
}

// Collects the calls made to the recording services in order. The fixture clears it before each
// test, and longer tests clear it again between steps.
std::string gLog;

void Log(const char* format, ...)
{
    char line[200];
    va_list args;
    va_start(args, format);
    // Cuts an entry at 199 characters instead of overrunning the buffer; an expected text longer
    // than that could never match.
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    gLog += line;
    // Closes each entry, so one comparison of the whole log checks the number of calls and their
    // order along with the values.
    gLog += ';';
}

// Starts with an empty log and no engine of its own. Each test installs a Via engine for the one
// opcode it is about to call, replacing the one before it; teardown removes the last.
class EngineCallCases : public ::testing::Test {
protected:
    void SetUp() override { gLog.clear(); }
    void TearDown() override { ModStoreEngineCall(nullptr); }
};

// Sprites and texts: slots reordered.
int RecSprLoad(const char* file, int* handle)
{
    // The services take the file first and the handle last, while the stubs put the handle first.
    // The handles 7 and 8 differ, so a test can tell which service wrote its variable.
    Log("SprLoad %s", file);
    *handle = 7;
    return 0;
}
int RecSprLoadFrom(const char* file, const char* pack, int* handle)
{
    Log("SprLoadFrom %s %s", file, pack);
    *handle = 8;
    return 0;
}
int RecGuiTextLookup(char* text, const char* key)
{
    // Writes at most 100 bytes, the size of the buffer that the test passes. The key is part of
    // the answer, which proves that text and key were not swapped.
    snprintf(text, 100, "text of %s", key);
    return 0;
}
int RecGuiFindItem(int dialog, int* handle, const char* name)
{
    Log("GuiFindItem %d %s", dialog, name);
    *handle = 12;
    return 0;
}
int RecGuiGetItemRect(int item, float* x1, float* x2, float* y1, float* y2)
{
    // This service groups both x values before both y values, whereas the stub takes x1, y1, x2,
    // y2. Four different numbers expose a slot that was not moved: without reordering, y1 would
    // receive 2 instead of 3.
    Log("GuiGetItemRect %d", item);
    *x1 = 1, *x2 = 2, *y1 = 3, *y2 = 4;
    return 0;
}

TEST_F(EngineCallCases, ReorderedSlots)
{
    int handle = 0;
    ModStoreEngineCall(Via<EC_SPR_LOAD, EcSprLoad<RecSprLoad>>);
    EXPECT_EQ(EngSprLoad(&handle, "ui/cursor.spr"), 0);
    EXPECT_EQ(handle, 7);
    ModStoreEngineCall(Via<EC_SPR_LOAD_FROM, EcSprLoadFrom<RecSprLoadFrom>>);
    EXPECT_EQ(EngSprLoadFrom(&handle, "flag.spr", "pack.pkz"), 0);
    EXPECT_EQ(handle, 8);
    EXPECT_EQ(gLog, "SprLoad ui/cursor.spr;SprLoadFrom flag.spr pack.pkz;");

    char text[100] = {};
    ModStoreEngineCall(Via<EC_GUI_TEXT_LOOKUP, EcGuiTextLookup<RecGuiTextLookup>>);
    EXPECT_EQ(EngGuiTextLookup("CC_back", text), 0);
    EXPECT_STREQ(text, "text of CC_back");

    int item = 0;
    gLog.clear();
    ModStoreEngineCall(Via<EC_GUI_FIND_ITEM, EcGuiFindItem<RecGuiFindItem>>);
    EXPECT_EQ(EngGuiFindItem(3, "ID_BACK", &item), 0);
    EXPECT_EQ(item, 12);
    EXPECT_EQ(gLog, "GuiFindItem 3 ID_BACK;");

    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ModStoreEngineCall(Via<EC_GUI_GET_ITEM_RECT, EcGuiGetItemRect<RecGuiGetItemRect>>);
    EXPECT_EQ(EngGuiGetItemRect(5, &x1, &y1, &x2, &y2), 0);
    EXPECT_EQ(x1, 1);
    EXPECT_EQ(y1, 3);
    EXPECT_EQ(x2, 2);
    EXPECT_EQ(y2, 4);
}

// Fixed arguments added by the case.
int RecMdlSetAlpha(int instance, float alpha, int depthWrite)
{
    // The third argument has no slot in the opcode. Logging it shows the 1 that the case supplies
    // itself.
    Log("MdlSetAlpha %d %g %d", instance, alpha, depthWrite);
    return 0;
}
int RecEnvLoad(int* handle, const char* file, int options)
{
    Log("EnvLoad %s %d", file, options);
    *handle = 2;
    return 0;
}
int RecVidOpen(int* handle, const char* file, int options)
{
    Log("VidOpen %s %d", file, options);
    *handle = 3;
    return 0;
}
int RecRecAllocFrames(int recorder, int length, int options)
{
    Log("RecAllocFrames %d %d %d", recorder, length, options);
    return 0;
}
void RecGuiListSetFlag(int item, int on)
{
    Log("GuiListSetFlag %d %d", item, on);
}
int RecBikeRespawn(int bike, float x, float z, float heading, float height, int hold)
{
    // Both respawn opcodes end in this one service and are told apart by hold: the plain one
    // passes 0, the held one passes its own argument plus one, so 0 becomes 1 and 1 becomes 2.
    Log("BikeRespawn %d %g %g %g %g %d", bike, x, z, heading, height, hold);
    return 0;
}

int RecMdlCreateFromResource(int* handle, int resource)
{
    Log("MdlCreateFromResource %d", resource);
    *handle = 6;
    return 0;
}
int RecMdlCreateFromResourceNode(int* handle, int resource, int parent, const char* node)
{
    Log("MdlCreateFromResourceNode %d %d %s", resource, parent, node);
    *handle = 7;
    return 0;
}

TEST_F(EngineCallCases, ResourceInstancesDropTheExtraWord)
{
    int handle = 0;
    ModStoreEngineCall(Via<EC_MDL_CREATE_FROM_RESOURCE, EcMdlCreateFromResource<RecMdlCreateFromResource>>);
    // The trailing 99 is read from the list but not handed on; the log below shows only the
    // resource.
    EXPECT_EQ(EngMdlCreateFromResource(&handle, 3, 99), 0);
    EXPECT_EQ(handle, 6);
    ModStoreEngineCall(
        Via<EC_MDL_CREATE_FROM_RESOURCE_NODE, EcMdlCreateFromResourceNode<RecMdlCreateFromResourceNode>>);
    EXPECT_EQ(EngMdlCreateFromResourceNode(&handle, 3, 4, "hand", 99), 0);
    EXPECT_EQ(handle, 7);
    EXPECT_EQ(gLog, "MdlCreateFromResource 3;MdlCreateFromResourceNode 3 4 hand;");
}

TEST_F(EngineCallCases, FixedArguments)
{
    int handle = 0;
    ModStoreEngineCall(Via<EC_MDL_SET_ALPHA, EcMdlSetAlpha<RecMdlSetAlpha>>);
    EngMdlSetAlpha(4, 0.5f);
    ModStoreEngineCall(Via<EC_ENV_LOAD, EcEnvLoad<RecEnvLoad>>);
    EngEnvLoad(&handle, "env.dds");
    ModStoreEngineCall(Via<EC_VID_OPEN, EcVidOpen<RecVidOpen>>);
    EngVidOpen(&handle, "intro.ogv");
    ModStoreEngineCall(Via<EC_REC_ALLOC_FRAMES, EcRecAllocFrames<RecRecAllocFrames>>);
    EngRecAllocFrames(1, 64);
    // A handler without a result answers 0.
    ModStoreEngineCall(Via<EC_GUI_LIST_SET_FLAG, EcGuiListSetFlag<RecGuiListSetFlag>>);
    EXPECT_EQ(EngGuiListSetFlag(9), 0);
    EXPECT_EQ(gLog, "MdlSetAlpha 4 0.5 1;EnvLoad env.dds 0;VidOpen intro.ogv 0;RecAllocFrames 1 64 0;"
                    "GuiListSetFlag 9 1;");
    // The last handle written is the 3 from RecVidOpen, since the later services return none.
    EXPECT_EQ(handle, 3);

    gLog.clear();
    ModStoreEngineCall(Via<EC_BIKE_RESPAWN, EcBikeRespawn<RecBikeRespawn>>);
    EngBikeRespawn(1, 10.5f, -20.25f, 90, 2);
    ModStoreEngineCall(Via<EC_BIKE_RESPAWN_HELD, EcBikeRespawnHeld<RecBikeRespawn>>);
    EngBikeRespawnHeld(1, 10.5f, -20.25f, 90, 2, 0);
    EngBikeRespawnHeld(1, 10.5f, -20.25f, 90, 2, 1);
    EXPECT_EQ(gLog, "BikeRespawn 1 10.5 -20.25 90 2 0;BikeRespawn 1 10.5 -20.25 90 2 1;"
                    "BikeRespawn 1 10.5 -20.25 90 2 2;");
}

// Justified text.
float gTextWidth;
int RecFntTextWidth(float* width, int font, float size, const char* text)
{
    Log("FntTextWidth %d %g %s", font, size, text);
    *width = gTextWidth;
    // Only font 1 exists for these services; others fail with 1, which the test for a missing font
    // uses.
    return font == 1 ? 0 : 1;
}
int RecFntDrawText(int font, float x, float y, float size, uint32_t colour, const char* text)
{
    Log("FntDrawText %d %g %g %g %x %s", font, x, y, size, colour, text);
    return font == 1 ? 0 : 1;
}

TEST_F(EngineCallCases, JustifiedText)
{
    ModStoreEngineCall(Via<EC_FNT_DRAW_TEXT_JUSTIFIED, EcFntDrawTextJustified<RecFntTextWidth, RecFntDrawText>>);
    gTextWidth = 0.5f;
    // With x = 0.5 and a text width of 0.5, justify 1 subtracts half the width and draws at 0.25,
    // and justify 2 subtracts the whole width and draws at 0. Values such as 0, 3 and -1 leave x
    // as it is.
    const struct {
        int justify;
        const char* drawn;
    } cases[] = {
        {0, "FntDrawText 1 0.5 0.1 0.05 ff00ff00 Lap"},  {3, "FntDrawText 1 0.5 0.1 0.05 ff00ff00 Lap"},
        {-1, "FntDrawText 1 0.5 0.1 0.05 ff00ff00 Lap"}, {1, "FntDrawText 1 0.25 0.1 0.05 ff00ff00 Lap"},
        {2, "FntDrawText 1 0 0.1 0.05 ff00ff00 Lap"},
    };
    for (const auto& c : cases) {
        gLog.clear();
        // The colour has its top bit set and so does not fit a positive int. The cast keeps the
        // pattern, and the service gets the same 32 bits back as unsigned, logged as ff00ff00.
        EXPECT_EQ(EngFntDrawTextJustified(1, 0.5f, 0.1f, 0.05f, static_cast<int>(0xff00ff00u), "Lap", c.justify), 0);
        EXPECT_NE(gLog.find(std::string(c.drawn) + ";"), std::string::npos) << c.justify << ": " << gLog;
        // The width is measured only when it is needed to move the text, so the left-aligned cases
        // must not show that call.
        EXPECT_EQ(gLog.find("FntTextWidth") != std::string::npos, c.justify == 1 || c.justify == 2);
    }
    // A font that does not exist draws nothing and reports the failure.
    gTextWidth = 100;
    EXPECT_EQ(EngFntDrawTextJustified(99, 0.5f, 0.1f, 0.05f, 0, "Lap", 1), 1);
}

// The UI area and the mouse's area.
int gLoadResult;
int RecGuiLoadUidef(const char* file, const char* language, int (*query)(int*, int*, int*, int*))
{
    // The address of the callback changes between builds, so the log holds the result of comparing
    // it with ModQueryUi: 1 means that the case put in the right one.
    Log("GuiLoadUidef %s %s %d", file, language, query == ModQueryUi);
    return gLoadResult;
}
int RecGuiGetUiAspect(float* aspect)
{
    *aspect = 1.6f;
    return 0;
}
int RecGlSetUiAspect(float aspect)
{
    Log("GlSetUiAspect %g", aspect);
    return 0;
}
int RecGlGetUiRect(float* x1, float* y1, float* x2, float* y2)
{
    Log("GlGetUiRect");
    *x1 = 0.125f, *y1 = 0, *x2 = 0.875f, *y2 = 1;
    return 0;
}
int RecInpSetMouseRect(float x1, float y1, float x2, float y2)
{
    Log("InpSetMouseRect %g %g %g %g", x1, y1, x2, y2);
    return 0;
}
void RecGlSetAspectMode(int mode)
{
    Log("GlSetAspectMode %d", mode);
}

TEST_F(EngineCallCases, UiAreaFollowsAspectAndDefinition)
{
    ModStoreEngineCall(
        Via<EC_GL_SET_ASPECT_MODE, EcGlSetAspectMode<RecGlSetAspectMode, RecGlGetUiRect, RecInpSetMouseRect>>);
    // The order matters: the mode is set first, then the UI area is asked for, then the mouse gets
    // it. Asking earlier would give the mouse the area of the old mode.
    EXPECT_EQ(EngGlSetAspectMode(2), 0);
    EXPECT_EQ(gLog, "GlSetAspectMode 2;GlGetUiRect;InpSetMouseRect 0.125 0 0.875 1;");

    gLog.clear();
    ModStoreEngineCall(
        Via<EC_GUI_LOAD_UIDEF,
            EcGuiLoadUidef<RecGuiLoadUidef, RecGuiGetUiAspect, RecGlSetUiAspect, RecGlGetUiRect, RecInpSetMouseRect>>);
    gLoadResult = 0;
    EXPECT_EQ(EngGuiLoadUidef("ui/uidef.ui", "english"), 0);
    EXPECT_EQ(gLog, "GuiLoadUidef ui/uidef.ui english 1;GlSetUiAspect 1.6;GlGetUiRect;"
                    "InpSetMouseRect 0.125 0 0.875 1;");
    gLog.clear();
    gLoadResult = 1;
    // A failed load stops the chain. No aspect or mouse area is set, so the previous interface
    // keeps working, and the service's 1 is returned.
    EXPECT_EQ(EngGuiLoadUidef("missing.ui", "english"), 1);
    EXPECT_EQ(gLog, "GuiLoadUidef missing.ui english 1;");
}

// Network cases.
int RecSetWorldData(int row, const void* grid, int width, int height, int cellBytes, int tileWidth, int tileHeight,
                    int (*changed)(int), int world, int layer)
{
    // Logs whether a grid came along, not its address, which varies from run to run. The callback
    // is called with 5, so the 50 in the log proves that RecGridPointer itself was put in.
    Log("SetWorldData %d %d %d %d %d %d %d %d %d %d", row, grid != nullptr, width, height, cellBytes, tileWidth,
        tileHeight, changed(5), world, layer);
    return 0;
}
int RecGridPointer(int x)
{
    return x * 10;
}
int RecBanAndEject(int peer, int reason)
{
    Log("BanAndEject %d %d", peer, reason);
    // The two removal services return 4 and 5, so the result alone tells which of them the case
    // chose.
    return 4;
}
int RecEject(int peer, int reason)
{
    Log("Eject %d %d", peer, reason);
    return 5;
}
int RecConsole(int, const char*)
{
    return 0;
}
int RecNetAdminOpen(int port, const char* password, int (*callback)(int, const char*))
{
    Log("NetAdminOpen %d %s %d", port, password, callback == RecConsole);
    return 0;
}

TEST_F(EngineCallCases, NetworkCases)
{
    int grid = 0;
    ModStoreEngineCall(Via<EC_NET_SERVER_SET_WORLD_DATA, EcNetSetWorldData<RecSetWorldData, RecGridPointer>>);
    // Nine arguments become ten: the callback is inserted between the tile height, 6, and the
    // world, 7. Server and client share one handler template and must log the same line.
    EngNetServerSetWorldData(1, &grid, 2, 3, 4, 5, 6, 7, 8);
    ModStoreEngineCall(Via<EC_NET_CLIENT_SET_WORLD_DATA, EcNetSetWorldData<RecSetWorldData, RecGridPointer>>);
    EngNetClientSetWorldData(1, &grid, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_EQ(gLog, "SetWorldData 1 1 2 3 4 5 6 50 7 8;SetWorldData 1 1 2 3 4 5 6 50 7 8;");

    gLog.clear();
    // The last template argument is the reason given with a ban. A nonzero second argument bans
    // with that reason, 3; a zero ejects with reason 0.
    ModStoreEngineCall(Via<EC_NET_SERVER_EJECT_OR_BAN, EcNetServerEjectOrBan<RecBanAndEject, RecEject, 3>>);
    EXPECT_EQ(EngNetServerEjectOrBan(6, 1), 4);
    EXPECT_EQ(EngNetServerEjectOrBan(6, 0), 5);
    EXPECT_EQ(gLog, "BanAndEject 6 3;Eject 6 0;");

    gLog.clear();
    ModStoreEngineCall(Via<EC_NET_ADMIN_OPEN, EcNetAdminOpen<RecNetAdminOpen, RecConsole>>);
    EngNetAdminOpen(54330, "secret");
    EXPECT_EQ(gLog, "NetAdminOpen 54330 secret 1;");
}

} // namespace

// The bike read-back, logger, standalone and query services answer through
// the dispatcher: an unknown bike or handle is their failure, not the 0 of a
// value without service.
TEST_F(EngineCallServices, BikeReadBackAndGarageServicesAreBound)
{
    BikeTelemetry t;
    BikeSetup s = {};
    BikeSetupRanges r;
    BikePoseInput in = {};
    float a = 0, b = 0;
    int n = 0;
    // No bike has the id 4242. EngineCall is called directly here, so these arguments meet the
    // slot readers without a stub's types in between.
    EXPECT_EQ(EngineCall(EC_BIKE_GET_TELEMETRY, 4242, &t, 0), 1);
    EXPECT_EQ(EngineCall(EC_BIKE_STANDALONE_LOAD, &n, "none.cfg", "none.cfg"), 1);
    EXPECT_EQ(EngineCall(EC_BIKE_STANDALONE_GET_SETUP, 4242, &s), 1);
    EXPECT_EQ(EngineCall(EC_BIKE_STANDALONE_SET_SETUP, 4242, &s, &a, &b), 1);
    EXPECT_EQ(EngineCall(EC_BIKE_STANDALONE_GEOMETRY, 4242, &t, &in, &s), 1);
    EXPECT_EQ(EngineCall(EC_BIKE_STANDALONE_GET_RANGES, 4242, &r), 1);
    // The speeds must be written with a decimal point. A float slot is read as a double, and in a
    // variadic call a plain 10 would travel as an int and be misread.
    EXPECT_EQ(EngineCall(EC_BIKE_QUERY_CORNER_SPEED, 4242, &a, 10.0, 0.0), 1);
    EXPECT_EQ(EngineCall(EC_BIKE_QUERY_PEDAL_DEMAND, 4242, &a, 10.0, 0.0), 1);
    EXPECT_EQ(EngineCall(EC_BIKE_QUERY_BRAKING_SPEED, 4242, &a, 10.0, 0.0), 1);
    EXPECT_EQ(EngineCall(EC_BIKE_QUERY_FORK_FORCE, 4242, 0.1, &a, &b), 1);
    EXPECT_EQ(EngineCall(EC_BIKE_QUERY_FRONT_DAMPER, 4242, 0.1, &a), 1);
    EXPECT_EQ(EngineCall(EC_BIKE_QUERY_REAR_DAMPER, 4242, 0.1, &a), 1);
    EXPECT_EQ(EngineCall(EC_BIKE_QUERY_STEER_CURVE, 4242, 1.0, &a), 1);
    EXPECT_EQ(EngineCall(EC_BIKE_LOGGER_START, 4242), 1);
    EXPECT_EQ(EngineCall(EC_BIKE_LOGGER_COUNT, 4242, &n), 1);
    BikeLogSample sample;
    EXPECT_EQ(EngineCall(EC_BIKE_LOGGER_GET, 4242, &sample, 0), 1);
    EXPECT_EQ(EngineCall(EC_BIKE_LOGGER_SAVE, 4242, "log.bin"), 1);
}
