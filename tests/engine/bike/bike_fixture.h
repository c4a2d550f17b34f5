// Bike files for the bike tests: a zero-filled record on the heap, a small
// valid bike written into a temporary folder whose files a test adds lines
// to (a line added in front wins over the fixture's own), and a check that a
// load left no configuration file open.
#pragma once

#include "engine/bike/bike_data.h"
#include "engine/core/cfg_file.h"
#include "tests/engine/physics/cfg_fixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

// A zero-filled bike, its curve arrays freed with it.
struct BikeRecord {
    BikeRecord() : bike(static_cast<LocalBike*>(std::calloc(1, sizeof(LocalBike)))) {}
    ~BikeRecord()
    {
        BikeFreeData(bike);
        std::free(bike);
    }
    BikeRecord(const BikeRecord&) = delete;
    BikeRecord& operator=(const BikeRecord&) = delete;
    LocalBike* operator->() const { return bike; }
    LocalBike* bike;
};

using CfgLines = std::vector<std::string>;

inline void CfgPrepend(CfgLines& lines, const CfgLines& front)
{
    lines.insert(lines.begin(), front.begin(), front.end());
}

class BikeFileTest : public CfgFolderTest {
protected:
    void SetUp() override
    {
        CfgFolderTest::SetUp();
        mkdir("bike", 0755);
        mkdir("tyres", 0755);
        Write("probe.cfg", "a = 1\n");
    }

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

    void WriteBike()
    {
        Write("bike/test.cfg", CfgText(data));
        Write("bike/geom.cfg", CfgText(geometry));
        Write("tyres/list.cfg", CfgText(list));
        Write("tyres/front.cfg", CfgText(front));
        Write("tyres/rear.cfg", CfgText(rear));
    }

    int LoadBike(const BikeRecord& bike)
    {
        WriteBike();
        return BikeLoadData(bike.bike, "bike/test.cfg", "tyres/list.cfg");
    }

    CfgLines data = {
        "type = bike",
        "ID = testbike",
        "geom_id = testgeom",
        "geom = geom.cfg",
        "tyres/id = testtyres",
        "wheel0/tyre0/id = f1",
        "wheel0/tyre0/Name = Soft",
        "wheel0/tyre0/numsets = 2",
        "wheel1/tyre0/id = r1",
        "wheel1/tyre0/Name = Soft",
        "wheel1/tyre0/numsets = 3",
    };
    CfgLines geometry = {"id = testgeom"};
    CfgLines list = {
        "id = testtyres",       "wheel0/tyre0/id = f1",           "wheel0/tyre0/params = front.cfg",
        "wheel1/tyre0/id = r1", "wheel1/tyre0/params = rear.cfg",
    };
    CfgLines front = {"type = bike", "id = f1", "Radius = 0.3"};
    CfgLines rear = {"type = bike", "id = r1", "Radius = 0.32"};
};
