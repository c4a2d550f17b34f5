// Camera tests: slash-key text for camera files, and a fixture that starts
// and ends each test with empty slots, files and track cameras.
#pragma once

#include "engine/scene/cameras.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace camfix {

// name { lines } as the slash-key files write a block.
inline std::string Block(const std::string& name, const std::string& body)
{
    return name + "\n{\n" + body + "}\n";
}

inline std::string Key(const std::string& key, const std::string& value)
{
    return key + " = " + value + "\n";
}

// Column c of a matrix's rotation part.
inline Vec3 Axis(const Mat4& m, int c)
{
    return {m.m[c], m.m[4 + c], m.m[8 + c]};
}

inline Vec3 At(const Mat4& m)
{
    return {m.m[3], m.m[7], m.m[11]};
}

inline void ExpectVec(const Vec3& got, const Vec3& want, float tolerance, const std::string& what = "")
{
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

class CameraTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        CamInit();
    }
    void TearDown() override
    {
        CamShutdown();
        CamInit();
        TempFolderTest::TearDown();
    }
};

} // namespace camfix
