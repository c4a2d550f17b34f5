// Bike data: the tyre list, the wheels' tyres and the brakes.
#include "engine/bike/bike_data.h"

#include "engine/vehicles/veh_cfg.h"
#include "engine/bike/bike_data_groups.h"
#include "engine/bike/bike_geometry.h"
#include "engine/core/cfg_file.h"
#include "engine/core/mem.h"
#include "engine/physics/phys_file.h"

#include <cstdio>
#include <cstring>

// ---- tyres, wheels and brakes ---------------------------------------------

// The tyre list must carry the id the data file expects; its kinds give the
// wheels their tyre physics.
int BikeReadTyres(LocalBike* bike, int h, const char* tyresPath)
{
    // Result 2 is an id too long for its field, which refuses the bike. A missing id gives another
    // result and goes on to the comparison below.
    if (VehCfgReadId(h, bike->tyreListId, sizeof(bike->tyreListId), "tyres/id") == 2)
        return 1;
    int list = 0;
    // The null test comes first so that CfgOpen never gets a null path. Nothing is open yet on
    // this way out, so there is nothing to close.
    if (!tyresPath || CfgOpen(&list, tyresPath) != 0) {
        CfgNameRefusedFile(tyresPath ? tyresPath : "(no tyre list)",
                           "the tyre list does not open; the bike is refused");
        return 1;
    }
    char listId[sizeof(bike->tyreListId)];
    int status = 0;
    // The ids are compared ignoring case. A mismatch only sets status, so the list is still closed
    // at the end.
    if (VehCfgReadId(list, listId, sizeof(listId), "id") == 2 || StrICmp1252(listId, bike->tyreListId) != 0) {
        char why[80];
        std::snprintf(why, sizeof(why), "the bike's data file asks for tyres/id = %.31s; the bike is refused",
                      bike->tyreListId);
        CfgNameRefusal(tyresPath, "id", why, "%s", listId);
        status = 1;
    }
    char folder[STR_PATH_SIZE];
    StrCopy(folder, sizeof(folder), StrPathFolder(tyresPath));
    // Wheel 1 is skipped once the id check or wheel 0 has failed. The loaded count is dropped
    // here, as tyreCount comes from the kinds the data file names.
    for (int w = 0; w < 2 && status == 0; w++) {
        int loaded = 0;
        status = BikeReadTyreList(list, folder, w, bike->wheels[w].tyres, &loaded);
    }
    CfgClose(list);
    return status;
}

// Needs only the bike's data file, so BikeReadInfo can use it for an entry that opens no tyre
// list. A return of 1 may leave earlier kinds filled in.
int BikeReadWheelTyres(LocalBike* bike, int h, int w)
{
    BikeWheel* wheel = &bike->wheels[w];
    int sets = 0;
    for (int k = 0; k < TYRE_MAX_KINDS; k++) {
        TyreData* t = &wheel->tyres[k];
        // Id and name go into locals first, so a kind lacking either leaves its slot untouched.
        char id[sizeof(TyreData::id)];
        const int found = VehCfgReadId(h, id, sizeof(id), "wheel%d/tyre%d/id", w, k);
        if (found == 2)
            return 1;
        char name[sizeof(TyreData::name)];
        // The first gap ends the list: with tyre0 and tyre2 but no tyre1, only tyre0 is kept.
        if (found != 0 || CfgReadString(h, name, sizeof(name), "wheel%d/tyre%d/Name", w, k) != 0)
            break;
        StrCopy(t->id, sizeof(t->id), id);
        StrCopy(t->name, sizeof(t->name), name);
        char key[40];
        std::snprintf(key, sizeof(key), "wheel%d/tyre%d/numsets", w, k);
        CfgReadInt(h, &t->numSets, "%s", key);
        // The sets of all kinds share the wheel's list of 25.
        if (!BikeCountOk(h, t->numSets, BIKE_MAX_TYRE_SETS - sets, key))
            return 1;
        // If the first two kinds take 10 and 12 sets, the third is checked against the 3 that
        // remain.
        sets += t->numSets;
        wheel->tyreCount = k + 1;
    }
    char key[32];
    std::snprintf(key, sizeof(key), "wheel%d/tyresetting", w);
    // The index is checked against tyreCount, so this must follow the loop, and it must precede
    // the selection, which works from the current tyre.
    if (BikeReadIndex(h, &wheel->defaultTyre, &wheel->currentTyre, wheel->tyreCount, key) != 0)
        return 1;
    BikeWheelSelectTyre(wheel);
    PhyCfgReadDouble(h, &wheel->friction, "wheel%d/Friction", w);
    // Tyre temperature constants: air cooling per second, cooling per metre
    // ridden, zone-to-carcass exchange per second, wet cooling.
    wheel->thermal[0] = 0.001;
    // At 30 m/s this gives 30 x 0.0003 = 0.009 per second, nine times the still-air rate of 0.001.
    wheel->thermal[1] = 0.0003;
    wheel->thermal[2] = 0.05;
    wheel->thermal[3] = 0.002;
    return 0;
}

// Reads three lists of options, each ending at its first missing name. Each list's setting is read
// after its loop because the index is checked against the finished count.
int BikeReadBrakes(LocalBike* bike, int h, int w)
{
    BikeWheel* wheel = &bike->wheels[w];
    PhyCfgReadDouble(h, &wheel->brakeRiderMaxForce, "wheel%d/Brake/RiderMaxForce", w);
    PhyCfgReadDouble(h, &wheel->brakeDeadzone, "wheel%d/Brake/Deadzone", w);
    for (int i = 0; i < BIKE_MAX_LEVERAGES; i++) {
        BrakeLeverage* l = &wheel->leverages[i];
        if (CfgReadString(h, l->name, sizeof(l->name), "wheel%d/brake/leverage%d/Name", w, i) != 0)
            break;
        PhyCfgReadDouble(h, &l->ratio, "wheel%d/brake/leverage%d/ratio", w, i);
        // Raised only once an entry is read, so the count is always the number of unbroken entries
        // from 0.
        wheel->leverageCount = i + 1;
    }
    char key[48];
    std::snprintf(key, sizeof(key), "wheel%d/brake/leveragesetting", w);
    if (BikeReadIndex(h, &wheel->leverageDefault, &wheel->leverageCurrent, wheel->leverageCount, key) != 0)
        return 1;
    for (int i = 0; i < BIKE_MAX_MASTER_CYLINDERS; i++) {
        BrakeMasterCylinder* m = &wheel->masterCylinders[i];
        if (CfgReadString(h, m->name, sizeof(m->name), "wheel%d/brake/mastercylinder%d/Name", w, i) != 0)
            break;
        PhyCfgReadDouble(h, &m->diameter, "wheel%d/brake/mastercylinder%d/Diameter", w, i);
        wheel->masterCylinderCount = i + 1;
    }
    std::snprintf(key, sizeof(key), "wheel%d/brake/mastercylindersetting", w);
    if (BikeReadIndex(h, &wheel->masterCylinderDefault, &wheel->masterCylinderCurrent, wheel->masterCylinderCount,
                      key) != 0)
        return 1;
    for (int i = 0; i < BIKE_MAX_DISCS; i++) {
        BrakeDisc* d = &wheel->discs[i];
        if (CfgReadString(h, d->name, sizeof(d->name), "wheel%d/brake/disc%d/Name", w, i) != 0)
            break;
        PhyCfgReadDouble(h, &d->pressureToTorque, "wheel%d/brake/disc%d/PressureToTorque", w, i);
        PhyCfgReadDouble(h, &d->mass, "wheel%d/brake/disc%d/Mass", w, i);
        // Fills x, y and z through the address of x, so the three floats must stay adjacent in
        // that order.
        CfgReadFloats(h, &d->inertia.x, 3, "wheel%d/brake/disc%d/Inertia", w, i);
        PhyCfgReadDouble(h, &d->optTemp, "wheel%d/brake/disc%d/OptTemp", w, i);
        PhyCfgReadDouble(h, &d->tempFactor, "wheel%d/brake/disc%d/TempFactor", w, i);
        PhyCfgReadDouble(h, &d->heating, "wheel%d/brake/disc%d/Heating", w, i);
        PhyCfgReadDouble(h, &d->coolingBase, "wheel%d/brake/disc%d/CoolingBase", w, i);
        PhyCfgReadDouble(h, &d->coolingFactor, "wheel%d/brake/disc%d/CoolingFactor", w, i);
        wheel->discCount = i + 1;
    }
    std::snprintf(key, sizeof(key), "wheel%d/brake/discsetting", w);
    // The disc setting is the last check, so its result is the result for the whole wheel.
    return BikeReadIndex(h, &wheel->discDefault, &wheel->discCurrent, wheel->discCount, key);
}
