// Tyre parameter and tyre-set files for the vehicle tests: the smallest tyre
// file the loader takes, and a check that a load left no file open.
#pragma once

#include "engine/core/cfg_file.h"
#include "tests/engine/physics/cfg_fixture.h"

#include <string>
#include <vector>

// What a tyre file needs to pass: its type and id, a compound name and the
// sizes the wheel steps divide by.
inline std::vector<std::string> TyreLines(const std::string& id)
{
    return {"type = car", "id = " + id,  "Compound/Name = Soft", "Fz0 = 1000",
            "mass = 10",  "inertia = 1", "radius = 0.3",         "width = 0.2"};
}

class TyreFileTest : public CfgFolderTest {
protected:
    void SetUp() override
    {
        CfgFolderTest::SetUp();
        Write("probe.cfg", "a = 1\n");
    }
    void WriteCfg(const std::string& path, const std::vector<std::string>& lines) { Write(path, CfgText(lines)); }

    // All ten configuration slots can be had: nothing was left open.
    static bool AllCfgSlotsFree()
    {
        int handles[CFG_FILE_COUNT] = {};
        bool free = true;
        for (int& h : handles)
            free = CfgOpen(&h, "probe.cfg") == 0 && free;
        for (int h : handles) {
            if (h)
                CfgClose(h);
        }
        return free;
    }
};
