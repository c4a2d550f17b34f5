// Model loader tests against the recording stand-in for the engine: files
// and slash-key files are the real engine's; model, shadow and link calls
// are answered here and written, with their texts, into a readable log
// (the texts live in the caller's buffers only while the call runs).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/presentation/bike_models.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_paints.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_stands.h"
#include "game/shell/cat_tyres.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

namespace bgfxfix {

// Catalogue entries of the data root "" (the test's own folder).
inline int AddBike(const char* folder)
{
    // Zeroing the entry leaves the fields no helper sets at 0 or empty, and snprintf cuts a long
    // folder name to fit with its terminator. The returned value of CatArrayAppend serves callers
    // as the entry's index, for instance as the owner of a bike paint.
    BikeInfo b = {};
    std::snprintf(b.folder, sizeof b.folder, "%s", folder);
    return CatArrayAppend(&gBikes, b);
}
inline void AddTyre(const char* folder)
{
    TyreInfo t = {};
    std::snprintf(t.folder, sizeof t.folder, "%s", folder);
    CatArrayAppend(&gTyres, t);
}
inline void AddRider(const char* folder)
{
    RiderModelInfo r = {};
    std::snprintf(r.folder, sizeof r.folder, "%s", folder);
    CatArrayAppend(&gRiderModels, r);
}
inline void AddHelmet(const char* folder)
{
    HelmetInfo h = {};
    std::snprintf(h.folder, sizeof h.folder, "%s", folder);
    CatArrayAppend(&gHelmets, h);
}
inline void AddAnimation(const char* folder)
{
    AnimationInfo a = {};
    std::snprintf(a.folder, sizeof a.folder, "%s", folder);
    CatArrayAppend(&gAnimations, a);
}
inline int AddStand(const char* folder, int type)
{
    StandInfo s = {};
    std::snprintf(s.folder, sizeof s.folder, "%s", folder);
    s.type = type;
    return CatArrayAppend(&gStands, s);
}
// The owner is the index of the bike or helmet the paint belongs to, in the catalogue that goes
// with the list passed in.
inline void AddPaint(CatArray<PaintInfo>* list, int owner, const char* file)
{
    PaintInfo p = {};
    p.owner = owner;
    std::snprintf(p.file, sizeof p.file, "%s", file);
    CatArrayAppend(list, p);
}

// The catalogues are globals and would carry their entries into the next test, shifting the
// indices its Add calls return. A helper that fills a further catalogue needs its free here.
inline void FreeCatalogues()
{
    CatArrayFree(&gBikes);
    CatArrayFree(&gTyres);
    CatArrayFree(&gRiderModels);
    CatArrayFree(&gHelmets);
    CatArrayFree(&gAnimations);
    CatArrayFree(&gStands);
    CatArrayFree(&gBikePaints);
    CatArrayFree(&gHelmetPaints);
    CatArrayFree(&gRiderPaints);
}

// The demo items laid out in the current folder as the program folder holds
// them: the authored files with the generated models beside them.
inline void MakeDemoTree()
{
    namespace fs = std::filesystem;
    // Overwriting is needed because two sources are copied into one folder, and a file present in
    // both would otherwise make the second copy throw.
    const auto opts = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    const std::string src = MORVALE_SOURCE_DIR "/data/", gen = MORVALE_BINARY_DIR "/generated/";
    for (const char* folder : {"bikes/demo1000", "tyres/demo_slicks", "rider/riders/demo_racer",
                               "rider/helmets/demo_helmet", "rider/animations/demo_road", "misc/stands/demo_stand"}) {
        // Created first so that both copies merge their contents into an existing folder, parents
        // included.
        fs::create_directories(folder);
        // Either source may lack a folder, and fs::copy throws when its source does not exist.
        if (fs::exists(src + folder))
            fs::copy(src + folder, folder, opts);
        // Copied second, so a generated file wins over an authored one of the same name.
        if (fs::exists(gen + folder))
            fs::copy(gen + folder, folder, opts);
    }
}

} // namespace bgfxfix

// Base of the loader tests. SetUp routes the opcodes in kOps to Answer, which logs the call and
// decides its result from the switches and tables below. A test sets those switches, runs a
// loader, then reads log_ or counts its lines. The state is static because the handler is a plain
// function without an object.
class BgfxTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        // Static members outlive the fixture object, so they are put back for each test; otherwise
        // handles and name numbers would depend on which tests ran before.
        log_.clear();
        names_.clear();
        failFiles_.clear();
        links_.clear();
        nextHandle_ = 0;
        checkFiles_ = false;
        findAll_ = false;
        for (const auto& op : kOps)
            FakeEngineSetHandler(op.opcode, Answer);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse, with the base class last.
        FakeEngineStop();
        bgfxfix::FreeCatalogues();
        TempFolderTest::TearDown();
    }

    static void Put(const std::string& path, const std::string& text)
    {
        // A bare file name has an empty parent path, which names no folder to create.
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        if (!folder.empty())
            std::filesystem::create_directories(folder);
        Write(path, text);
    }

    // Shadow objects and render texture of an instance built in full.
    static BikeGfx Owner()
    {
        // Handles not set below stay 0, meaning none. The four ids differ from one another, so a
        // log line shows which was passed, and they lie far above the instance numbers, which
        // count up from 1.
        BikeGfx gfx;
        std::memset(&gfx, 0, sizeof gfx);
        gfx.shadowMain = 901;
        gfx.shadowSingle = 902;
        gfx.shadowRider = 903;
        gfx.renderTexture = 904;
        return gfx;
    }

    // Loads one set from "bikes\<bike>\gfx.cfg"; false when it does not open.
    static bool LoadSet(BikeGfx* owner, BgfxParts* parts, const char* prefix, int flags, const char* paint = "",
                        const char* bike = "b", const char* tyres = "t")
    {
        // Rider "r", helmet "h" and animation "a" are fixed, with the remaining paint names empty,
        // so a test has to Put its files under those names. The config stays open until the loader
        // returns, because the loader reads its keys through the handle.
        int cfg = 0;
        const std::string path = std::string("bikes\\") + bike + "\\gfx.cfg";
        if (EngCfgOpen(&cfg, path.c_str()) != 0)
            return false;
        BgfxLoadBikeModel(owner, parts, cfg, prefix, paint, tyres, "r", "h", "", "", "a",
                          (std::string("bikes\\") + bike).c_str(), flags);
        EngCfgClose(cfg);
        return true;
    }

    // Log lines that start with prefix.
    static std::vector<std::string> Lines(const std::string& prefix)
    {
        // A plain prefix match: "MdlCreateFromFile" also picks up the MdlCreateFromFileSimple
        // lines, and instance 1 also matches 12. End the prefix with a space to tell them apart.
        std::vector<std::string> out;
        for (const std::string& line : log_)
            if (line.compare(0, prefix.size(), prefix) == 0)
                out.push_back(line);
        return out;
    }
    static int Count(const std::string& prefix) { return static_cast<int>(Lines(prefix).size()); }

    // How the log shows an opcode's slots: O a created instance (out), N, L
    // a found index or a new link (out), s text, i int, f float, v vector or
    // "-" for none, F an animation file, K a node that must exist.
    struct Op {
        // The letter at position n of kinds describes slots[n], and the string's length sets how
        // many slots are read.
        int opcode;
        const char* name;
        const char* kinds;
    };
    // Answer relies on fixed places when a row is added: a created instance has its file in slot
    // 1, a find has its name in slot 2, and links and animation files have their instance in slot
    // 0.
    static constexpr Op kOps[] = {
        {EC_MDL_CREATE_FROM_FILE, "MdlCreateFromFile", "Osssi"},
        {EC_MDL_CREATE_FROM_FILE_SIMPLE, "MdlCreateFromFileSimple", "Ossi"},
        {EC_MDL_CREATE_FROM_NODE_SIMPLE, "MdlCreateFromNodeSimple", "Ossisi"},
        {EC_MDL_CREATE_HELPER, "MdlCreateHelper", "O"},
        {EC_MDL_FIND_NODE, "MdlFindNode", "Nis"},
        {EC_MDL_FIND_MATERIAL, "MdlFindMaterial", "Nis"},
        {EC_MDL_FIND_ANIMATION, "MdlFindAnimation", "iNs"},
        {EC_MDL_ADD_ATTACHMENT, "MdlAddAttachment", "iLsvvss"},
        {EC_MDL_SET_RENDER_TEXTURE, "MdlSetRenderTexture", "ii"},
        {EC_SHW_ADD_CASTER, "ShwAddCaster", "iis"},
        {EC_SHW_ADD_CASTER_FOLDERS, "ShwAddCasterFolders", "iiss"},
        {EC_SHW_SINGLE_ADD_CASTER, "ShwSingleAddCaster", "iis"},
        {EC_SHW_SINGLE_ADD_CASTER_FOLDERS, "ShwSingleAddCasterFolders", "iiss"},
        {EC_MDL_LOAD_INSTANCE_ANIMATIONS, "MdlLoadInstanceAnimations", "iF"},
        {EC_MDL_ANIM_SET_SLOT, "MdlAnimSetSlot", "iii"},
        {EC_MDL_SET_NODE_OVERRIDE, "MdlSetNodeOverride", "iKffffff"},
        {EC_MDL_APPLY_PAINT, "MdlApplyPaint", "is"},
        {EC_MDL_DELETE, "MdlDelete", "i"},
        {EC_MDL_SET_HIDDEN, "MdlSetHidden", "ii"},
        {EC_MDL_SET_HIDDEN_IN_VIEW, "MdlSetHiddenInView", "ii"},
        {EC_MDL_SET_ONLY_IN_VIEW, "MdlSetOnlyInView", "ii"},
    };

    // Taken by value because the separators are rewritten: the loaders pass backslashes, which are
    // not separators on every platform. A folder of that name does not count as a file.
    static bool FileExists(std::string path)
    {
        for (char& c : path)
            c = c == '\\' ? '/' : c;
        return std::filesystem::is_regular_file(path);
    }

    // Builds one log line from the slots in order and returns 0 for success or 1 for failure.
    // Finding 'wheel' as the first name in instance 1 gives "MdlFindNode 1 'wheel' -> 1"; with
    // instance 0 it gives "MdlFindNode 0 'wheel' -> 0 fails".
    static int Answer(const FakeCall* call)
    {
        // Found whenever SetUp did the registering, since it installs this handler just for the
        // opcodes in kOps.
        const Op* op = nullptr;
        for (const auto& o : kOps)
            if (o.opcode == call->opcode)
                op = &o;
        std::string line = op->name;
        int result = 0;
        int* out = nullptr;
        int outValue = 0;
        char buf[160];
        for (int n = 0; op->kinds[n] != '\0'; n++) {
            const FakeSlot& slot = call->slots[n];
            const char* text = static_cast<const char*>(slot.p);
            switch (op->kinds[n]) {
            case 'O': {
                out = static_cast<int*>(const_cast<void*>(slot.p));
                // A helper has a single slot and no file, so slot 1 must not be read for it.
                const char* file =
                    call->opcode == EC_MDL_CREATE_HELPER ? "" : static_cast<const char*>(call->slots[1].p);
                const bool parentMissing = call->opcode == EC_MDL_CREATE_FROM_NODE_SIMPLE && call->slots[3].i == 0;
                // An empty file name passes the disk check. failFiles_ is compared with the text
                // exactly as passed, so its entries need the same backslashes.
                const bool missing = (checkFiles_ && file[0] != '\0' && !FileExists(file)) || failFiles_.count(file);
                // A failed creation uses up no number, so the handles that are given run without
                // gaps.
                if (parentMissing || missing)
                    result = 1;
                else
                    outValue = ++nextHandle_;
                break;
            }
            case 'N': {
                out = static_cast<int*>(const_cast<void*>(slot.p));
                // The instance sits beside the out slot: slot 1 when the out slot comes first,
                // slot 0 when it is second, as for animations.
                const int instance = call->slots[n == 0 ? 1 : 0].i;
                const char* name = static_cast<const char*>(call->slots[2].p);
                // The right side of the assignment is evaluated first, so size() does not yet
                // count the new name: the first gets 1, the second 2. Nodes, materials and
                // animations of all instances share this table, so an equal name gets an equal
                // number.
                if (instance != 0 && names_.count(name) == 0 && findAll_)
                    names_[name] = static_cast<int>(names_.size()) + 1;
                if (instance != 0 && names_.count(name))
                    outValue = names_[name];
                else
                    result = 1;
                break;
            }
            case 'L':
                out = static_cast<int*>(const_cast<void*>(slot.p));
                // A new map entry starts at 0, so an instance's first link is 1 and each instance
                // counts on its own.
                if (call->slots[0].i == 0)
                    result = 1;
                else
                    outValue = ++links_[call->slots[0].i];
                break;
            case 's':
                // A null text is logged without quotes, which keeps it distinct from an empty one,
                // shown as ''.
                line += text == nullptr ? " null" : std::string(" '") + text + "'";
                break;
            case 'F':
                line += std::string(" '") + text + "'";
                // Animations need an instance as well as a file; the refused call is still logged,
                // with its path.
                if ((checkFiles_ && !FileExists(text)) || failFiles_.count(text) || call->slots[0].i == 0)
                    result = 1;
                break;
            case 'v': {
                const Vec3* v = static_cast<const Vec3*>(slot.p);
                if (v == nullptr) {
                    line += " -";
                } else {
                    std::snprintf(buf, sizeof buf, " (%g %g %g)", v->x, v->y, v->z);
                    line += buf;
                }
                break;
            }
            case 'K':
                // Node 0 means the earlier find failed, so the override fails too.
                if (slot.i == 0)
                    result = 1;
                line += " " + std::to_string(slot.i);
                break;
            case 'f':
                std::snprintf(buf, sizeof buf, " %g", slot.f);
                line += buf;
                break;
            default:
                line += " " + std::to_string(slot.i);
                break;
            }
        }
        // Written on failure as well, so the caller reads 0 and not what its variable held before.
        if (out != nullptr) {
            *out = outValue;
            line += " -> " + std::to_string(outValue);
        }
        // Tests search for this exact ending to spot refused calls.
        if (result != 0)
            line += " fails";
        log_.push_back(line);
        return result;
    }

    // One line per answered call, in call order; a test may push its own heading lines in between.
    static std::vector<std::string> log_;
    static std::map<std::string, int> names_; // what finds answer by name
    static std::set<std::string> failFiles_;  // model and animation files that do not load
    static std::map<int, int> links_;         // links made per instance
    // The last number given. It is raised before use, so 0 is never a created instance and a
    // nonzero handle proves a load.
    static int nextHandle_;
    static bool checkFiles_; // files that are not on disk do not load
    static bool findAll_;    // every name is found, numbered as first asked
};

// Inline definitions let several test sources include this header without duplicate symbols.
inline std::vector<std::string> BgfxTest::log_;
inline std::map<std::string, int> BgfxTest::names_;
inline std::set<std::string> BgfxTest::failFiles_;
inline std::map<int, int> BgfxTest::links_;
inline int BgfxTest::nextHandle_ = 0;
inline bool BgfxTest::checkFiles_ = false;
inline bool BgfxTest::findAll_ = false;
