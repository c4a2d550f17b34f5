/*
 * Stands in for the engine during tests by taking each engine call, reading its variable arguments
 * as the opcode table describes them, recording them and producing an answer. A call passes from
 * slot reading through optional buffer copies to the record, then to the opcode's script, and last
 * to the UI watcher, which needs the handles the script wrote. Scripts, recorded calls, kept
 * copies and UI names live in one process-wide state that FakeEngineStart empties, so scripts and
 * kept slots have to be set after it.
 */
#include "tests/fake_engine/fake_engine.h"

#include <cstdarg>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/runtime/engine_dispatch.h"
#include "engine/runtime/engine_call_cases.h"
#include "interface/engine_call.h"

namespace {

// The elements of kinds that a row leaves out are zero, and that zero is what ends the string for
// strlen.
struct OpcodeInfo {
    const char* name;
    char kinds[FAKE_ENGINE_MAX_SLOTS + 1];
};

struct OpcodeRow {
    int value;
    OpcodeInfo info;
};

// Only value, NAME and kinds of a table entry are used here; stub, Name and handler are dropped.
// The adjacent literals join, so a NAME of X gives "EC_X".
#define FAKE_ROW(value, NAME, Name, stub, kinds, handler) {value, {"EC_" #NAME, {0 EC_EACH(EC_KIND, kinds)}}},
// The kinds start with a 0 that KindsOf skips, since a list may be empty.
const OpcodeRow kRows[] = {ENGINE_OPCODES(FAKE_ROW)};
#undef FAKE_ROW

// SCRIPT_NONE has to stay first: a value-initialised Script, as FakeEngineStart assigns, then
// means that nothing is scripted.
enum ScriptKind { SCRIPT_NONE, SCRIPT_RESULT, SCRIPT_HANDLER, SCRIPT_PASS, SCRIPT_PASS_QUIET };

struct Script {
    ScriptKind kind;
    int result;
    FakeEngineHandler handler;
};

// calls may move its elements as it grows, so a pointer to a recorded call holds only until the
// next recorded call. The texts in kept are what some recorded slots point at, so both are cleared
// together.
struct State {
    std::vector<FakeCall> calls;
    Script scripts[ENGINE_OPCODE_COUNT];
    // The UI the game code reached: dialog and item handles to names.
    std::map<int, std::string> dialogs;
    // Item handle to the pair of dialog name and item name.
    std::map<int, std::pair<std::string, std::string>> items;
    // Slots kept by value: (opcode, slot) to bytes (< 0 a text), and the
    // copies, whose addresses stay put as more are added.
    std::map<std::pair<int, int>, int> keep;
    std::deque<std::string> kept;
};

// The state is built on first use, so it is ready however early a test or a static initialiser
// reaches it.
State& Fake()
{
    static State state;
    return state;
}

// The first call spreads the rows into an array indexed by opcode. Being static, the array starts
// as nulls, so a number within range that has no row gives null, just as one out of range does.
const OpcodeInfo* InfoOf(int opcode)
{
    static const OpcodeInfo* byValue[ENGINE_OPCODE_COUNT];
    static bool built;
    if (!built) {
        for (const OpcodeRow& row : kRows)
            byValue[row.value] = &row.info;
        built = true;
    }
    if (opcode < 0 || opcode >= ENGINE_OPCODE_COUNT)
        return nullptr;
    return byValue[opcode];
}

const char* KindsOf(const OpcodeInfo* info)
{
    return info->kinds + 1;
}

// Checks the range only, not whether the table has a row, so a number in range without a service
// can still be scripted.
Script* ScriptOf(int opcode)
{
    if (opcode < 0 || opcode >= ENGINE_OPCODE_COUNT)
        return nullptr;
    return &Fake().scripts[opcode];
}

// The recording's file; empty when recording is off.
std::string& UsesPath()
{
#ifdef FAKE_ENGINE_UI_USES
    static std::string path = FAKE_ENGINE_UI_USES;
#else
    static std::string path;
#endif
    return path;
}

// Records one use of the UI kit for the kit's validator, each line once per
// process; lines are appended whole, so the test processes that run side by
// side do not mix them.
void RecordUse(const std::string& line)
{
    // The path is part of the key, so after a change of file the same line is written once to the
    // new file too.
    static std::set<std::string> written;
    if (UsesPath().empty() || !written.insert(UsesPath() + "\n" + line).second)
        return;
    const int fd = open(UsesPath().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t n = write(fd, text.data(), text.size());
    close(fd);
}

// Null for a slot of another kind as well as for a null pointer, which lets WatchUi use the result
// both as its test and as the text.
const char* Text(const FakeSlot& slot)
{
    return slot.kind == 'p' && slot.p != nullptr ? static_cast<const char*>(slot.p) : nullptr;
}

// Opens and item look-ups that no script answers get handles of their own,
// made from the names, so the game code goes on to use its items; every
// dialog opened, item found and item service called is recorded.
void WatchUi(const FakeCall& call, bool scripted)
{
    State& f = Fake();
    const int op = call.opcode;
    if (op == EC_GUI_DIALOG_OPEN && Text(call.slots[1]) && call.slots[0].p) {
        int* out = static_cast<int*>(const_cast<void*>(call.slots[0].p));
        const std::string name = Text(call.slots[1]);
        // A known name gets its earlier handle again. A new one is numbered from the count of
        // dialogs: the first gives 0x10001000, the second 0x10002000. When a script answered, *out
        // already holds its handle and is only read.
        if (!scripted) {
            int handle = 0;
            for (const auto& [h, n] : f.dialogs)
                handle = n == name ? h : handle;
            *out = handle ? handle : 0x10000000 + (static_cast<int>(f.dialogs.size()) + 1) * 0x1000;
        }
        f.dialogs[*out] = name;
        RecordUse(std::to_string(op) + " " + name);
    } else if (op == EC_GUI_FIND_ITEM && Text(call.slots[1]) && call.slots[2].p) {
        // With no items known the handle is 0x20000001. The item is kept and recorded only if its
        // dialog's handle is known, since the record needs the dialog's name.
        int* out = static_cast<int*>(const_cast<void*>(call.slots[2].p));
        const auto dialog = f.dialogs.find(call.slots[0].i);
        const std::string name = Text(call.slots[1]);
        if (!scripted)
            *out = 0x20000000 + static_cast<int>(f.items.size()) + 1;
        if (dialog != f.dialogs.end()) {
            f.items[*out] = {dialog->second, name};
            RecordUse(std::to_string(op) + " " + dialog->second + " " + name);
        }
    } else if ((op == EC_GUI_TEXT_LOOKUP || op == EC_GUI_COLLECT_STRINGS) && Text(call.slots[0])) {
        RecordUse(std::to_string(op) + " " + Text(call.slots[0]));
    } else if (op > EC_GUI_FIND_ITEM && op <= EC_GUI_CLEAR_FOCUS_ITEM && call.slotCount > 0 &&
               call.slots[0].kind == 'i') {
        // The range test above relies on the item services being numbered together, from just
        // after the look-up to the clearing of focus. Handles that no look-up registered are
        // passed over.
        const auto item = f.items.find(call.slots[0].i);
        if (item != f.items.end())
            RecordUse(std::to_string(op) + " " + item->second.first + " " + item->second.second);
    }
}

} // namespace

// The file for UI uses is left as it was, so a path set earlier stays in force across starts.
void FakeEngineStart()
{
    Fake().calls.clear();
    Fake().keep.clear();
    Fake().kept.clear();
    Fake().dialogs.clear();
    Fake().items.clear();
    for (Script& script : Fake().scripts)
        script = {};
    ModStoreEngineCall(FakeEngineCall);
}

void FakeEngineRecordUiUses(const char* path)
{
    // Initialised on the first call, before the assignment below, so it keeps the path set at
    // build time and a later null can bring it back.
    static const std::string built = UsesPath();
    UsesPath() = path != nullptr ? path : built;
}

// Only unhooks the fake: the recorded calls stay readable until the next start.
void FakeEngineStop()
{
    ModStoreEngineCall(nullptr);
}

int FakeEngineCall(int opcode, ...)
{
    // Decided before anything is read or stored, so such a call leaves no trace in the record or
    // among the UI uses.
    if (const Script* script = ScriptOf(opcode); script && script->kind == SCRIPT_PASS_QUIET) {
        va_list args;
        va_start(args, opcode);
        const int result = EngineCallV(opcode, args);
        va_end(args);
        return result;
    }
    FakeCall call = {};
    call.opcode = opcode;
    call.slotCount = -1;
    const OpcodeInfo* info = InfoOf(opcode);
    va_list args;
    va_start(args, opcode);
    if (info) {
        // The slots are read through a copy, because SCRIPT_PASS below hands args on to the engine
        // and needs it still at the first slot.
        va_list slots;
        va_copy(slots, args);
        const char* kinds = KindsOf(info);
        call.slotCount = static_cast<int>(strlen(kinds));
        for (int n = 0; n < call.slotCount; n++) {
            FakeSlot& slot = call.slots[n];
            slot.kind = kinds[n];
            switch (kinds[n]) {
            case 'i':
                slot.i = EcSlot<int>::Read(&slots).value;
                break;
            case 'p':
                slot.p = EcSlot<void*>::Read(&slots);
                break;
            case 'f':
                slot.f = EcSlot<float>::Read(&slots).value;
                break;
            default:
                slot.i = EcSlot<uint8_t>::Read(&slots).value;
                break;
            }
        }
        va_end(slots);
        // Keys sort by opcode and then slot, so starting at slot 0 and stopping at another opcode
        // visits just this opcode's kept slots.
        for (auto it = Fake().keep.lower_bound({opcode, 0}); it != Fake().keep.end() && it->first.first == opcode;
             ++it) {
            FakeSlot& slot = call.slots[it->first.second];
            if (it->first.second >= call.slotCount || slot.kind != 'p' || slot.p == nullptr)
                continue;
            const char* from = static_cast<const char*>(slot.p);
            // A text takes its terminator along: "abc" is copied as 4 bytes. For a fixed size the
            // caller's buffer must hold at least that many.
            const size_t bytes = it->second < 0 ? strlen(from) + 1 : static_cast<size_t>(it->second);
            // A handler sees this copy as well, so what it writes through a kept slot does not
            // reach the caller. A passed-on call uses args and still has the caller's pointer.
            slot.p = Fake().kept.emplace_back(from, bytes).data();
        }
    }
    // Recorded before the script runs, so calls made from inside a handler come later in the
    // record. The handler gets the local call, whose address holds even if such nested calls make
    // the vector grow.
    Fake().calls.push_back(call);
    int result = 0;
    if (const Script* script = ScriptOf(opcode)) {
        switch (script->kind) {
        case SCRIPT_RESULT:
            result = script->result;
            break;
        case SCRIPT_HANDLER:
            result = script->handler(&call);
            break;
        case SCRIPT_PASS:
            result = EngineCallV(opcode, args);
            break;
        default:
            break;
        }
        // Runs after the script because it reads the handles the script wrote.
        WatchUi(call, script->kind != SCRIPT_NONE);
    }
    va_end(args);
    return result;
}

void FakeEngineSetResult(int opcode, int result)
{
    if (Script* script = ScriptOf(opcode))
        *script = {SCRIPT_RESULT, result, nullptr};
}

void FakeEngineSetHandler(int opcode, FakeEngineHandler handler)
{
    if (Script* script = ScriptOf(opcode))
        *script = {SCRIPT_HANDLER, 0, handler};
}

void FakeEnginePassThrough(int opcode)
{
    if (Script* script = ScriptOf(opcode))
        *script = {SCRIPT_PASS, 0, nullptr};
}

void FakeEnginePassThroughUnrecorded(int opcode)
{
    if (Script* script = ScriptOf(opcode))
        *script = {SCRIPT_PASS_QUIET, 0, nullptr};
}

// Both ends of each range are included, so the ranges depend on the numbering of the opcodes
// between them.
void FakeEnginePassThroughFiles()
{
    static const int kFileOpcodes[][2] = {
        {EC_SYS_MAKE_DIR, EC_SYS_COPY_FILE},
        {EC_INI_READ_STRING, EC_XML_CLOSE},
        {EC_VFS_LIST_OPEN, EC_VFS_LIST_CLOSE},
    };
    for (const auto& range : kFileOpcodes) {
        for (int opcode = range[0]; opcode <= range[1]; opcode++)
            FakeEnginePassThrough(opcode);
    }
}

// The limit on slot keeps the index used in FakeEngineCall inside the slots array. Keeping the
// same slot again replaces its size.
void FakeEngineKeepSlot(int opcode, int slot, int bytes)
{
    if (ScriptOf(opcode) && slot >= 0 && slot < FAKE_ENGINE_MAX_SLOTS)
        Fake().keep[{opcode, slot}] = bytes;
}

int FakeEngineCallCount()
{
    return static_cast<int>(Fake().calls.size());
}

const FakeCall* FakeEngineGetCall(int index)
{
    if (index < 0 || index >= FakeEngineCallCount())
        return nullptr;
    return &Fake().calls[static_cast<size_t>(index)];
}

int FakeEngineCountOf(int opcode)
{
    int count = 0;
    for (const FakeCall& call : Fake().calls)
        count += call.opcode == opcode;
    return count;
}

// Searches from the newest call back. Like the count, it does not see calls passed through
// unrecorded.
const FakeCall* FakeEngineLastCall(int opcode)
{
    for (auto it = Fake().calls.rbegin(); it != Fake().calls.rend(); ++it) {
        if (it->opcode == opcode)
            return &*it;
    }
    return nullptr;
}

const char* FakeEngineOpcodeName(int opcode)
{
    const OpcodeInfo* info = InfoOf(opcode);
    return info ? info->name : nullptr;
}

const char* FakeEngineOpcodeKinds(int opcode)
{
    const OpcodeInfo* info = InfoOf(opcode);
    return info ? KindsOf(info) : nullptr;
}
