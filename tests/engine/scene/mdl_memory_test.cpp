// Model loads that run out of memory part way give 1 and leave nothing
// registered or allocated, whichever allocation fails.
#include "engine/core/mem.h"
#include "engine/scene/mdl_animation.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_load.h"
#include "engine/scene/mdl_mesh_data.h"
#include "engine/scene/mdl_resource.h"
#include "engine/scene/mdl_texture.h"
#include "tests/support/temp_folder.h"
#include "tools/modelgen/seeds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

class ModelMemoryTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        MdlInit();
        std::string error;
        ASSERT_EQ(MdgWriteSeeds("seeds", &error), 0) << error;
        Write("m.edf", Read("seeds/edf/modelgen_scenes"));
        Write("t.map", Read("seeds/map/modelgen_patch"));
        Write("a.anm", Read("seeds/anm/modelgen_swing"));
    }
    void TearDown() override
    {
        MemFailAfter(-1);
        TempFolderTest::TearDown();
    }
    // Runs load with the first 0, 1, 2 ... allocations let through until
    // it succeeds; every failed run must give 1 and leave no more textures
    // or mesh data than before once undo has freed what the load handed
    // back. LeakSanitizer checks that the blocks themselves went.
    void FailEachAllocation(const char* what, const std::function<int()>& load, const std::function<void()>& undo)
    {
        const int textures = MdlTexCount(), meshes = MdlMeshDataCount();
        for (int allowed = 0;; allowed++) {
            ASSERT_LT(allowed, 100000) << what << " never succeeds";
            MemFailAfter(allowed);
            const int result = load();
            MemFailAfter(-1);
            undo();
            EXPECT_EQ(MdlTexCount(), textures) << what << " with " << allowed << " allocations";
            EXPECT_EQ(MdlMeshDataCount(), meshes) << what << " with " << allowed << " allocations";
            if (result == 0) {
                EXPECT_GT(allowed, 0) << what << " allocated nothing";
                return;
            }
            ASSERT_EQ(result, 1) << what << " with " << allowed << " allocations";
        }
    }
};

TEST_F(ModelMemoryTest, ModelFilesGiveOneAndLeaveNothing)
{
    for (const char* path : {"m.edf", "t.map"}) {
        ModelInstance inst;
        FailEachAllocation(
            path,
            [&] {
                std::memset(&inst, 0, sizeof(inst));
                return MdlLoadFile(&inst, path, "", nullptr, 0);
            },
            [&] { MdlFreeModel(&inst); });
    }
    EXPECT_EQ(MdlTexCount(), 0);
    EXPECT_EQ(MdlMeshDataCount(), 0);
}

TEST_F(ModelMemoryTest, ResourcesInstancesAndAnimationsGiveOneAndLeaveNothing)
{
    int resource = 0;
    FailEachAllocation(
        "resource", [&] { return MdlLoadResourceSimple(&resource, "m.edf", nullptr); },
        [&] {
            EXPECT_EQ(resource != 0, MdlFindResource(resource) != nullptr);
            MdlFreeResource(resource);
        });
    // An instance copied from a resource, with its animations attached.
    ASSERT_EQ(MdlLoadResourceSimple(&resource, "m.edf", nullptr), 0);
    int model = 0;
    FailEachAllocation(
        "instance from a resource",
        [&] {
            if (MdlCreateFromResource(&model, resource) != 0)
                return 1;
            return MdlLoadInstanceAnimations(model, "a.anm");
        },
        [&] { MdlDelete(model); });
    EXPECT_EQ(MdlFreeResource(resource), 0);
    EXPECT_EQ(MdlTexCount(), 0);
    EXPECT_EQ(MdlMeshDataCount(), 0);
}

} // namespace
