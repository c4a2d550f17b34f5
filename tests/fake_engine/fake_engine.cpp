#include "tests/fake_engine/fake_engine.h"

#include <cstdarg>
#include <cstring>
#include <vector>

#include "engine/runtime/engine_call.h"
#include "engine/runtime/engine_call_cases.h"
#include "interface/engine_call.h"

namespace {

struct OpcodeInfo {
    const char* name;
    char kinds[FAKE_ENGINE_MAX_SLOTS + 1];
};

struct OpcodeRow {
    int value;
    OpcodeInfo info;
};

#define FAKE_ROW(value, NAME, Name, stub, kinds, handler) {value, {"EC_" #NAME, {0 EC_EACH(EC_KIND, kinds)}}},
// The kinds start with a 0 that KindsOf skips, since a list may be empty.
const OpcodeRow kRows[] = {ENGINE_OPCODES(FAKE_ROW)};
#undef FAKE_ROW

enum ScriptKind { SCRIPT_NONE, SCRIPT_RESULT, SCRIPT_HANDLER, SCRIPT_PASS, SCRIPT_PASS_QUIET };

struct Script {
    ScriptKind kind;
    int result;
    FakeEngineHandler handler;
};

struct State {
    std::vector<FakeCall> calls;
    Script scripts[ENGINE_OPCODE_COUNT];
};

State& Fake()
{
    static State state;
    return state;
}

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

Script* ScriptOf(int opcode)
{
    if (opcode < 0 || opcode >= ENGINE_OPCODE_COUNT)
        return nullptr;
    return &Fake().scripts[opcode];
}

} // namespace

void FakeEngineStart()
{
    Fake().calls.clear();
    for (Script& script : Fake().scripts)
        script = {};
    ModStoreEngineCall(FakeEngineCall);
}

void FakeEngineStop()
{
    ModStoreEngineCall(nullptr);
}

int FakeEngineCall(int opcode, ...)
{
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
        va_list slots;
        va_copy(slots, args);
        const char* kinds = KindsOf(info);
        call.slotCount = static_cast<int>(strlen(kinds));
        for (int n = 0; n < call.slotCount; n++) {
            FakeSlot& slot = call.slots[n];
            slot.kind = kinds[n];
            switch (kinds[n]) {
            case 'i':
                slot.i = EcSlot<'i'>::Read(&slots).value;
                break;
            case 'p':
                slot.p = EcSlot<'p'>::Read(&slots).value;
                break;
            case 'f':
                slot.f = EcSlot<'f'>::Read(&slots).value;
                break;
            default:
                slot.i = EcSlot<'c'>::Read(&slots).value;
                break;
            }
        }
        va_end(slots);
    }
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
