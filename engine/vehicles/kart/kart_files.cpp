// Kart tyres, bodywork, body-part and driver files.
#include "engine/vehicles/kart/kart_files.h"

#include "engine/core/cfg_file.h"
#include "engine/core/str.h"
#include "engine/vehicles/veh_cfg.h"

int KartLoadTyres(LocalKart* kart, const char* path)
{
    return VehLoadTyreSets(&kart->tyres, path, KART_WHEELS, 0);
}

// The record is cleared before the path is checked, so a file that cannot be opened leaves every
// text empty.
int KartReadBodyworkInfo(KartBodyworkData* entry, const char* path)
{
    *entry = KartBodyworkData{};
    int h = 0;
    if (!path || CfgOpen(&h, path) != 0)
        return 1;
    // One refused text does not end the loop: the remaining ids are still read, and only the
    // summed flag decides the result. A VehCfgReadId result other than 2 does not count as a
    // refusal here.
    int tooLong = 0;
    const struct {
        char* text;
        const char* key;
    } keys[] = {{entry->type, "type"},
                {entry->id, "id"},
                {entry->frontBumperId, "frontbumper/id"},
                {entry->sidePodsId, "sidepods/id"},
                {entry->rearBumperId, "rearbumper/id"}};
    for (const auto& k : keys)
        tooLong |= VehCfgReadId(h, k.text, 32, "%s", k.key) == 2;
    CfgClose(h);
    return tooLong;
}

int KartLoadBodywork(LocalKart* kart, const char* path, const char* frontBumper, const char* sidePods,
                     const char* rearBumper, DetachableParts* parts)
{
    KartBodyworkData entry;
    const int refused = KartReadBodyworkInfo(&entry, path);
    // The type is copied before the refusal is looked at, so the kart's bodywork type is
    // overwritten either way, and with an empty text when the file could not be opened.
    StrCopy(kart->bodyworkType, sizeof(kart->bodyworkType), entry.type);
    if (refused)
        return 1;
    const char* files[KART_BODY_PARTS] = {frontBumper, sidePods, rearBumper};
    // The loop index is also the part index that ties a part to its chassis body. Each result is
    // dropped on purpose of this loop's rule that one failed part leaves the others loading.
    for (int p = 0; p < KART_BODY_PARTS; p++)
        KartLoadBodyPart(kart, files[p], parts, p);
    return 0;
}

int KartLoadBodyPart(LocalKart* /*kart*/, const char* path, DetachableParts* parts, int partIndex)
{
    int part = 0;
    if (!path || CfgOpen(&part, path) != 0)
        return 1;
    char id[32];
    char geomPath[STR_PATH_SIZE];
    char folder[STR_PATH_SIZE];
    StrCopy(folder, sizeof(folder), StrPathFolder(path));
    int geom = 0;
    // The geometry file is opened last in this chain, so whichever test fails, only the part file
    // is open and needs closing.
    if (VehCfgReadId(part, id, sizeof(id), "id") == 2 || VehCfgReadFile(part, geomPath, folder, "geom") != 0 ||
        CfgOpen(&geom, geomPath) != 0) {
        CfgClose(part);
        return 1;
    }
    char geomId[32];
    if (VehCfgReadId(geom, geomId, sizeof(geomId), "id") == 2 || StrICmp1252(id, geomId) != 0) {
        CfgClose(geom);
        CfgClose(part);
        return 1;
    }
    // The readers name a part list they refuse; the kart is refused with it.
    const int refused = parts && PhyPartsLoadGeometry(parts, geom) != 0;
    CfgClose(geom);
    // Parameters are read only once the geometry was accepted, which is why the part file stays
    // open until here. With null parts both files are still opened and their ids compared, but
    // nothing is loaded.
    const int paramsRefused = parts && !refused && PhyPartsLoadParams(parts, part, partIndex) != 0;
    CfgClose(part);
    return refused || paramsRefused ? 1 : 0;
}

int KartLoadDriver(LocalKart* kart, const char* path)
{
    return KartReadDriverInfo(&kart->driver, path);
}

int KartReadDriverInfo(KartDriverData* d, const char* path)
{
    // Only the id is cleared ahead of the open; when the file cannot be opened, mass and inertia
    // box keep what the caller had.
    d->id[0] = 0;
    int h = 0;
    if (!path || CfgOpen(&h, path) != 0)
        return 1;
    const int tooLong = VehCfgReadId(h, d->id, sizeof(d->id), "id") == 2;
    CfgReadFloat(h, &d->mass, "mass");
    CfgReadFloats(h, d->inertiaBox, 3, "inertiabox");
    CfgClose(h);
    return tooLong ? 1 : 0;
}
