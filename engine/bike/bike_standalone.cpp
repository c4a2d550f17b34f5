// Bike data read without loading a bike.
#include "engine/bike/bike_standalone.h"

#include "engine/bike/bike_cfg.h"
#include "engine/core/cfg_file.h"

int BikeReadDataIds(const char* dataPath, char* tyreId, char* riderId)
{
    int h = 0;
    if (!dataPath || CfgOpen(&h, dataPath) != 0)
        return 1;
    char id[BIKE_DATA_ID_SIZE];
    if (BikeCfgReadId(h, id, sizeof(id), "tyres/id") != 1 && tyreId)
        StrCopy(tyreId, BIKE_DATA_ID_SIZE, id);
    if (riderId) {
        // Bikes without a rider entry ride with the rider set named "rider".
        if (BikeCfgReadId(h, id, sizeof(id), "rider/id") == 1)
            StrCopy(id, sizeof(id), "rider");
        StrCopy(riderId, BIKE_DATA_ID_SIZE, id);
    }
    CfgClose(h);
    return 0;
}
