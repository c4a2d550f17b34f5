// Tyre lists and tyre files. Coefficients are read by name into the block
// through a table, so the block keeps the order the tyre model expects while
// the file is read in its own.
#include "engine/bike/bike_tyre.h"

#include "engine/vehicles/veh_cfg.h"
#include "engine/core/cfg_file.h"
#include "engine/physics/phys_file.h"

#include <cstddef>
#include <cstring>

// The key looked up in the file is the member's own spelling, made by the # operator, so renaming
// a member of TyreMfParams also changes the key that tyre files must use.
#define MF_KEY(field)                                                                                                  \
    {                                                                                                                  \
#field, offsetof(TyreMfParams, field)                                                                          \
    }
// The rows may stand in any order, since each carries its own offset. A new coefficient needs a
// row here to be read from the file; without one it keeps the 0 that BikeReadMfParams writes
// first.
static const struct {
    const char* key;
    size_t offset;
} kMfKeys[] = {
    MF_KEY(Fz0),   MF_KEY(R0),    MF_KEY(p_Cx1), MF_KEY(p_Dx1), MF_KEY(p_Dx2), MF_KEY(p_Ex1), MF_KEY(p_Ex2),
    MF_KEY(p_Ex3), MF_KEY(p_Kx1), MF_KEY(p_Kx2), MF_KEY(p_Kx3), MF_KEY(p_Hx1), MF_KEY(p_Hx2), MF_KEY(r_Bx1),
    MF_KEY(r_Bx2), MF_KEY(r_Cx1), MF_KEY(r_Hx1), MF_KEY(p_Cy1), MF_KEY(p_Dy1), MF_KEY(p_Dy2), MF_KEY(p_Dy3),
    MF_KEY(p_Ey1), MF_KEY(p_Ey2), MF_KEY(p_Ey3), MF_KEY(p_Ey4), MF_KEY(p_Ky1), MF_KEY(p_Ky2), MF_KEY(p_Ky3),
    MF_KEY(p_Hy1), MF_KEY(p_Hy2), MF_KEY(p_Hy3), MF_KEY(p_Vy1), MF_KEY(p_Vy2), MF_KEY(p_Vy3), MF_KEY(p_Vy4),
    MF_KEY(p_Cy2), MF_KEY(p_Ky6), MF_KEY(r_By1), MF_KEY(r_By2), MF_KEY(r_By3), MF_KEY(r_Cy1), MF_KEY(r_Hy1),
    MF_KEY(q_Bz1), MF_KEY(q_Cz1), MF_KEY(q_Dz1), MF_KEY(s_Sz1), MF_KEY(q_sy1),
};
#undef MF_KEY

static void BikeReadMfParams(int h, TyreMfParams* mf)
{
    // Clearing comes first so that members outside the table start from 0 and nothing from an
    // earlier tyre remains.
    std::memset(mf, 0, sizeof(*mf));
    for (const auto& k : kMfKeys) {
        // The offset counts bytes, so it is added to a char pointer before the cast. The cast also
        // means that each member named in the table must be a float.
        float* field = reinterpret_cast<float*>(reinterpret_cast<char*>(mf) + k.offset);
        CfgReadFloat(h, field, "%s", k.key);
    }
    // Neutral multipliers to start with. BikeTyreContact overwrites these four with the grip,
    // shape and rolling factors of the ground before it asks for forces.
    mf->mu_scale_x = 1.0f;
    mf->mu_scale_y = 1.0f;
    mf->shape_scale_y = 1.0f;
    mf->rolling_scale = 1.0f;
}

static void BikeReadSurface(int h, TyreSurfaceParams* s, int compound, const char* word)
{
    CfgReadFloat(h, &s->dry_grip, "Compound%d/%s/dry_grip", compound, word);
    CfgReadFloat(h, &s->wet_grip, "Compound%d/%s/wet_grip", compound, word);
    // The two stiffness values fall back to 1 when the read reports failure, which leaves
    // stiffness unscaled. The other values of a surface have no such fallback.
    if (CfgReadFloat(h, &s->long_stiffness, "Compound%d/%s/long_stiffness", compound, word) != 0)
        s->long_stiffness = 1.0f;
    if (CfgReadFloat(h, &s->lat_stiffness, "Compound%d/%s/lat_stiffness", compound, word) != 0)
        s->lat_stiffness = 1.0f;
    CfgReadFloat(h, &s->resistance_dry, "Compound%d/%s/resistance_dry", compound, word);
    CfgReadFloat(h, &s->resistance_wet, "Compound%d/%s/resistance_wet", compound, word);
    CfgReadFloat(h, &s->compacting_factor, "Compound%d/%s/compacting_factor", compound, word);
    CfgReadFloat(h, &s->bulldozing_factor, "Compound%d/%s/bulldozing_factor", compound, word);
    // Scaled once at load, so 0.5 in the file is held as 5000. SoftGroundForces multiplies this
    // stored figure directly by the sunk area.
    s->bulldozing_factor *= 10000.0f;
}

// Compounds are numbered from 0 without gaps, because the first index whose Name cannot be read
// ends the list: a file with Compound0, Compound1 and Compound3 yields two compounds.
static void BikeReadCompounds(int h, TyreData* tyre)
{
    tyre->compoundCount = 0;
    for (int c = 0; c < TYRE_MAX_COMPOUNDS; c++) {
        TyreCompound* cp = &tyre->compounds[c];
        if (CfgReadString(h, cp->name, sizeof(cp->name), "Compound%d/Name", c) != 0)
            break;
        // The slot number is the surface class by which BikeTyreContact later picks the
        // parameters, so the words given by VehSurfaceWord must follow the numbering of the
        // classes.
        for (int s = 0; s < TYRE_READ_SURFACES; s++)
            BikeReadSurface(h, &cp->surfaces[s], c, VehSurfaceWord(s));
        PhyCfgReadDouble(h, &cp->optTemperature, "Compound%d/OptTemperature", c);
        PhyCfgReadDouble(h, &cp->belowTempFactor, "Compound%d/BelowTempFactor", c);
        PhyCfgReadDouble(h, &cp->aboveTempFactor, "Compound%d/AboveTempFactor", c);
        PhyCfgReadDouble(h, &cp->heatingFactorLong, "Compound%d/HeatingFactorLong", c);
        PhyCfgReadDouble(h, &cp->heatingFactorLat, "Compound%d/HeatingFactorLat", c);
        PhyCfgReadDouble(h, &cp->heatingFactorRoll, "Compound%d/HeatingFactorRoll", c);
        PhyCfgReadDouble(h, &cp->wearRate, "Compound%d/WearRate", c);
        int keys = 0;
        CfgReadInt(h, &keys, "Compound%d/NumKeys", c);
        // The count comes from the file, so it is held to 0..TYRE_MAX_KEYS before it drives the
        // loop; a larger number would write past cp->keys.
        keys = keys < 0 ? 0 : (keys > TYRE_MAX_KEYS ? TYRE_MAX_KEYS : keys);
        cp->keyCount = keys;
        for (int k = 0; k < keys; k++)
            CfgReadFloats(h, cp->keys[k], 2, "Compound%d/Key%d", c, k);
        // Raised after the whole compound has been read, so the count covers finished entries and
        // BikeReadZones can search exactly that many.
        tyre->compoundCount = c + 1;
    }
}

// Each zone names a compound by its display name; a zone whose name matches
// none keeps what it had.
static void BikeReadZones(int h, TyreData* tyre)
{
    // The zone's key is plain "Compound0", next to the "Compound0/..." keys of the compound with
    // that number; the two numbers are unrelated. Zone 0 may well name the compound stored at
    // index 2.
    for (int z = 0; z < TYRE_ZONES; z++) {
        char name[sizeof(TyreCompound::name)];
        CfgReadString(h, name, sizeof(name), "Compound%d", z);
        for (int c = 0; c < tyre->compoundCount; c++) {
            // The first match wins, so if two compounds share a display name the later one cannot
            // be reached from a zone.
            if (StrICmp1252(name, tyre->compounds[c].name) == 0) {
                tyre->zoneCompound[z] = c;
                break;
            }
        }
    }
}

// Type and id are checked before the first write to tyre, so a file refused for either reason
// leaves the struct as it was. Past that point the load reports success even if single keys are
// absent.
int BikeLoadTyre(TyreData* tyre, const char* path)
{
    int h = 0;
    if (CfgOpen(&h, path) != 0)
        return 1;
    char type[32];
    CfgReadString(h, type, sizeof(type), "type");
    char id[sizeof(TyreData::id)];
    if (StrICmp1252(type, "bike") != 0 || VehCfgReadId(h, id, sizeof(id), "id") == 2 ||
        StrICmp1252(id, tyre->id) != 0) {
        CfgClose(h);
        return 1;
    }
    BikeReadMfParams(h, &tyre->mf);
    BikeReadCompounds(h, tyre);
    PhyCfgReadDouble(h, &tyre->mass, "Mass");
    CfgReadFloats(h, &tyre->inertia.x, 3, "Inertia");
    PhyCfgReadDouble(h, &tyre->radius, "Radius");
    PhyCfgReadDouble(h, &tyre->torusRadius, "TorusRadius");
    PhyCfgReadDouble(h, &tyre->width, "Width");
    PhyCfgReadDouble(h, &tyre->springBase, "SpringBase");
    PhyCfgReadDouble(h, &tyre->springFactor, "SpringFactor");
    PhyCfgReadDouble(h, &tyre->damper, "Damper");
    PhyCfgReadDouble(h, &tyre->radiusRps, "RadiusRPS");
    // Zones are matched against the names that BikeReadCompounds stored, so this has to come after
    // it; run earlier, the search would cover the old compoundCount.
    BikeReadZones(h, tyre);
    CfgReadFloat(h, &tyre->optimalPressure, "OptimalPressure");
    // The range reader also hands back a current setting, which is dropped here; just the range is
    // kept in the tyre.
    int32_t unusedCurrent = 0;
    VehCfgReadRangeKeys(h, &tyre->pressure, &unusedCurrent, "pressure/range", "pressure/Setting");
    CfgReadFloat(h, &tyre->maxDrainage, "MaxDrainage");
    PhyCfgReadDouble(h, &tyre->slipSinkage, "SlipSinkage");
    PhyCfgReadDouble(h, &tyre->knobsFactor, "KnobsFactor");
    PhyCfgReadDouble(h, &tyre->knobsMaxVelocity, "KnobsMaxVelocity");
    // The flag records whether the temperature could be read at all, so a heater set to 0 degrees
    // still counts as a heater.
    tyre->heater = CfgReadFloat(h, &tyre->heaterTemperature, "tyreHeaterTemperature") == 0 ? 1 : 0;
    CfgClose(h);
    return 0;
}

// Slots are filled from the front and *outCount rises after a kind has loaded completely. The slot
// at which reading stopped may already hold an id, so callers must go by the count and not by the
// ids. When 1 is returned, the count still tells how many kinds were read before the oversized id.
int BikeReadTyreList(int listHandle, const char* listFolder, int wheel, TyreData tyres[TYRE_MAX_KINDS], int* outCount)
{
    *outCount = 0;
    for (int k = 0; k < TYRE_MAX_KINDS; k++) {
        TyreData* tyre = &tyres[k];
        // 0 means the id was read, 2 that it is too long for the field; other results are taken as
        // the end of the list.
        const int found = VehCfgReadId(listHandle, tyre->id, sizeof(tyre->id), "wheel%d/tyre%d/id", wheel, k);
        if (found == 2)
            return 1;
        if (found != 0)
            break;
        char path[STR_PATH_SIZE];
        // A kind whose file is unusable ends the list without an error, and kinds listed after it
        // are not tried.
        if (VehCfgReadFile(listHandle, path, listFolder, "wheel%d/tyre%d/params", wheel, k) != 0 ||
            BikeLoadTyre(tyre, path) != 0)
            break;
        *outCount = k + 1;
    }
    return 0;
}
