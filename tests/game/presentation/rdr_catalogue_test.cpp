// The part set built from the catalogue against the one built from files:
// the demo bike, tyre, rider, helmet and riding style preloaded, then built
// without opening a file, give the same members and the same calls, with
// resource creations in place of file loads.
#include <cstring>

#include "game/presentation/preload.h"
#include "game/presentation/rdr_visual.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/settings.h"
#include "tests/game/presentation/bgfx_fixture.h"

namespace {

using namespace bgfxfix;

// Builds one demo bike twice, from files with BgfxCreateBike and from the preloaded catalogue with
// RdrCreateSlotVisual, and requires the same parts and the same calls. The handlers here answer
// the resource calls and log them under the names of the matching file calls, and Shape cuts the
// arguments that still differ. Instance numbers come from the counter nextHandle_, which is reset
// before each build, so equal creation order gives equal handles and the part sets can be compared
// byte for byte.
int gNextResource = 0;

class RdrCatalogue : public BgfxTest {
protected:
    void SetUp() override
    {
        BgfxTest::SetUp();
        // Far above the instance numbers, so a resource number that ends up where an instance
        // belongs makes the comparison fail.
        gNextResource = 5000;
        for (int op : {EC_MDL_LOAD_RESOURCE, EC_MDL_LOAD_RESOURCE_SIMPLE, EC_MDL_LOAD_ANIMATIONS})
            FakeEngineSetHandler(op, NewResource);
        for (int op : {EC_MDL_CREATE_FROM_RESOURCE, EC_MDL_CREATE_FROM_RESOURCE_NODE})
            FakeEngineSetHandler(op, NewInstance);
        for (int op : {EC_MDL_ATTACH_ANIMATIONS, EC_SHW_ADD_CASTER_ANIMATED, EC_SHW_SINGLE_ADD_CASTER_ANIMATED})
            FakeEngineSetHandler(op, Logged);
    }
    void TearDown() override
    {
        // Runs before the base TearDown, while the fixture's engine is still there to take the
        // free calls.
        BgfxReleaseCatalog(0, "", "");
        CatArrayFree(&gTempBikes);
        CatArrayFree(&gTempTyres);
        BgfxTest::TearDown();
    }
    static int NewResource(const FakeCall* call)
    {
        *static_cast<int*>(const_cast<void*>(call->slots[0].p)) = ++gNextResource;
        return 0;
    }
    static int NewInstance(const FakeCall* call)
    {
        // Resource 0 stands for something that was not loaded: the output is 0, the call returns 1
        // and no instance number is used up. Using one up would shift every later handle away from
        // those of the file build.
        const int resource = call->slots[1].i;
        *static_cast<int*>(const_cast<void*>(call->slots[0].p)) = resource != 0 ? ++nextHandle_ : 0;
        // nextHandle_ was already raised above, so the logged number is the one the caller
        // received.
        log_.push_back(
            std::string(call->opcode == EC_MDL_CREATE_FROM_RESOURCE ? "MdlCreateFromFile" : "MdlCreateFromNodeSimple") +
            " -> " + std::to_string(resource != 0 ? nextHandle_ : 0));
        return resource != 0 ? 0 : 1;
    }
    static int Logged(const FakeCall* call)
    {
        // Both slots are printed, although Shape keeps only the instance of an animation load,
        // since the second value here is a resource number.
        std::string line = call->opcode == EC_MDL_ATTACH_ANIMATIONS     ? "MdlLoadInstanceAnimations"
                           : call->opcode == EC_SHW_ADD_CASTER_ANIMATED ? "ShwAddCaster"
                                                                        : "ShwSingleAddCaster";
        line += " " + std::to_string(call->slots[0].i) + " " + std::to_string(call->slots[1].i);
        log_.push_back(line);
        return 0;
    }
    // The log with what only files have cut: a creation shows its new
    // handle, a caster its shadow and instance, an animation load its
    // instance.
    static std::vector<std::string> Shape()
    {
        std::vector<std::string> out;
        for (const std::string& line : log_) {
            std::vector<std::string> words;
            size_t at = 0;
            // Splits at single spaces. The last word has no space after it, so the position is set
            // to the end of the line to stop the loop.
            while (at < line.size()) {
                const size_t end = line.find(' ', at);
                words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
                at = end == std::string::npos ? line.size() : end + 1;
            }
            std::string op = words[0];
            // A call name ending in "Folders" is reduced to the name without it, so both spellings
            // of a call compare as equal. The size check keeps a name that is only that word from
            // becoming empty.
            if (op.size() > 7 && op.compare(op.size() - 7, 7, "Folders") == 0)
                op.resize(op.size() - 7);
            // Keeps the name and the part from the arrow on, so a creation with a file path in
            // between and one without it both read as name, arrow and handle.
            if (op.compare(0, 13, "MdlCreateFrom") == 0 && line.find(" -> ") != std::string::npos)
                out.push_back(op + line.substr(line.find(" -> ")));
            else if (op == "ShwAddCaster" || op == "ShwSingleAddCaster")
                out.push_back(op + " " + words[1] + " " + words[2]);
            else if (op == "MdlLoadInstanceAnimations")
                out.push_back(op + " " + words[1]);
            else
                out.push_back(line);
        }
        return out;
    }
};

// Each round builds from files first, then preloads and builds from the catalogue. The rounds
// cover a rider with shadows, a rider without shadows and a bike without a rider.
TEST_F(RdrCatalogue, TheCataloguesPartSetIsTheFilesOne)
{
    MakeDemoTree();
    findAll_ = true;
    const int bike = AddBike("demo1000");
    AddTyre("demo_slicks");
    AddRider("demo_racer");
    AddHelmet("demo_helmet");
    AddAnimation("demo_road");
    for (int flags : {BGFX_NO_COCKPIT | BGFX_NO_SOUNDS, BGFX_NO_COCKPIT | BGFX_NO_SOUNDS | BGFX_NO_SHADOWS,
                      BGFX_NO_COCKPIT | BGFX_NO_SOUNDS | BGFX_NO_RIDER}) {
        SCOPED_TRACE(flags);
        log_.clear();
        links_.clear();
        // Numbering restarts for both builds; otherwise the second would get higher handles and no
        // part set could match.
        nextHandle_ = 0;
        BikeGfx files;
        BgfxCreateBike(&files, bike, nullptr, "demo_racer", "demo_helmet", nullptr, nullptr, "demo_road", flags);
        // Taken now because the log is cleared before the second build.
        const std::vector<std::string> fileLog = Shape();

        ASSERT_EQ(BgfxPreloadBike(bike, 0), 0);
        ASSERT_EQ(BgfxPreloadRider(0, 0), 0);
        ASSERT_EQ(BgfxPreloadAnimations(0), 0);
        ASSERT_EQ(BgfxPreloadHelmet(0), 0);
        // Drops what the preloading logged, so that only the build itself is compared.
        log_.clear();
        links_.clear();
        nextHandle_ = 0;
        // Preloading may read configuration files, so the count is taken after it. The build that
        // follows must leave it unchanged, which shows that it opened no file through these two
        // calls.
        const int opens = FakeEngineCountOf(EC_CFG_OPEN) + FakeEngineCountOf(EC_INI_READ_INT);
        BikeGfx catalogue;
        ASSERT_EQ(RdrCreateSlotVisual(&catalogue, bike, "demo_racer", "demo_helmet", "demo_road", flags), 0);
        EXPECT_EQ(FakeEngineCountOf(EC_CFG_OPEN) + FakeEngineCountOf(EC_INI_READ_INT), opens);
        EXPECT_EQ(Shape(), fileLog);

        const BgfxParts& a = files.external.parts;
        const BgfxParts& b = catalogue.external.parts;
        // Guards against two equally empty part sets passing the comparison.
        EXPECT_NE(a.chassis, 0);
        EXPECT_EQ(a.riderLoaded, !(flags & BGFX_NO_RIDER));
        // Compares raw bytes, padding included. The loop below repeats it in steps of 4 bytes to
        // report at which offsets the sets differ, which the single result cannot tell.
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
        for (size_t at = 0; at < sizeof a; at += 4)
            if (std::memcmp(reinterpret_cast<const char*>(&a) + at, reinterpret_cast<const char*>(&b) + at, 4) != 0)
                ADD_FAILURE() << "parts differ at byte " << at;
        RdrFree(&files);
        RdrFree(&catalogue);
        // Empties the catalogue after the visuals built from it are freed, so the next round has
        // to preload again.
        BgfxReleaseCatalog(0, "", "");
    }
}

} // namespace
