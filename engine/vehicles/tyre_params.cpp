// Tyre parameter files. The coefficients are read by name through a table, so
// the block keeps the order the tyre model expects while the file is read in
// its own. The file is read into a copy that replaces the record only once the
// whole file has passed, so a refused file leaves the record as it was.
#include "engine/vehicles/tyre_params.h"

#include "engine/core/cfg_file.h"
#include "engine/core/str.h"
#include "engine/physics/phys_file.h"
#include "engine/vehicles/veh_cfg.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#define MF_KEY(field)                                                                                                  \
    {                                                                                                                  \
#field, offsetof(CarTyreMfParams, field)                                                                       \
    }
static const struct {
    const char* key;
    size_t offset;
} kMfKeys[] = {
    MF_KEY(Fz0),      MF_KEY(R0),    MF_KEY(V0),    MF_KEY(p_Cx1), MF_KEY(p_Dx1), MF_KEY(p_Dx2), MF_KEY(p_Ex1),
    MF_KEY(p_Ex2),    MF_KEY(p_Ex3), MF_KEY(p_Ex4), MF_KEY(p_Kx1), MF_KEY(p_Kx2), MF_KEY(p_Kx3), MF_KEY(p_Hx1),
    MF_KEY(p_Hx2),    MF_KEY(p_Vx1), MF_KEY(p_Vx2), MF_KEY(r_Bx1), MF_KEY(r_Bx2), MF_KEY(r_Cx1), MF_KEY(r_Ex1),
    MF_KEY(r_Ex2),    MF_KEY(r_Hx1), MF_KEY(p_Cy1), MF_KEY(p_Dy1), MF_KEY(p_Dy2), MF_KEY(p_Dy3), MF_KEY(p_Ey1),
    MF_KEY(p_Ey2),    MF_KEY(p_Ey3), MF_KEY(p_Ey4), MF_KEY(p_Ky1), MF_KEY(p_Ky2), MF_KEY(p_Ky3), MF_KEY(p_Hy1),
    MF_KEY(p_Hy2),    MF_KEY(p_Hy3), MF_KEY(p_Vy1), MF_KEY(p_Vy2), MF_KEY(p_Vy3), MF_KEY(p_Vy4), MF_KEY(r_By1),
    MF_KEY(r_By2),    MF_KEY(r_By3), MF_KEY(r_Cy1), MF_KEY(r_Ey1), MF_KEY(r_Ey2), MF_KEY(r_Hy1), MF_KEY(r_Hy2),
    MF_KEY(r_Vy1),    MF_KEY(r_Vy2), MF_KEY(r_Vy3), MF_KEY(r_Vy4), MF_KEY(r_Vy5), MF_KEY(r_Vy6), MF_KEY(q_Bz1),
    MF_KEY(q_Bz2),    MF_KEY(q_Bz3), MF_KEY(q_Bz4), MF_KEY(q_Bz5), MF_KEY(q_Bz6), MF_KEY(q_Bz9), MF_KEY(q_Bz10),
    MF_KEY(q_Cz1),    MF_KEY(q_Dz1), MF_KEY(q_Dz2), MF_KEY(q_Dz3), MF_KEY(q_Dz4), MF_KEY(q_Dz6), MF_KEY(q_Dz7),
    MF_KEY(q_Dz8),    MF_KEY(q_Dz9), MF_KEY(q_Ez1), MF_KEY(q_Ez2), MF_KEY(q_Ez3), MF_KEY(q_Ez4), MF_KEY(q_Ez5),
    MF_KEY(q_Hz1),    MF_KEY(q_Hz2), MF_KEY(q_Hz3), MF_KEY(q_Hz4), MF_KEY(s_sz1), MF_KEY(s_sz2), MF_KEY(s_sz3),
    MF_KEY(s_sz4),    MF_KEY(q_sx1), MF_KEY(q_sx2), MF_KEY(q_sx3), MF_KEY(q_sy1), MF_KEY(q_sy2), MF_KEY(g_Czphi1),
    MF_KEY(g_Dzphi1),
};
#undef MF_KEY
// Every field but the four scales has a key.
static_assert(sizeof(kMfKeys) / sizeof(kMfKeys[0]) == sizeof(CarTyreMfParams) / sizeof(float) - 4, "one key a field");

static void CarReadMfParams(int h, CarTyreMfParams* mf)
{
    std::memset(mf, 0, sizeof(*mf));
    for (const auto& k : kMfKeys) {
        float* field = reinterpret_cast<float*>(reinterpret_cast<char*>(mf) + k.offset);
        CfgReadFloat(h, field, "%s", k.key);
    }
    mf->mu_scale_x = 1.0f;
    mf->mu_scale_y = 1.0f;
    mf->shape_scale_y = 1.0f;
    mf->rolling_scale = 1.0f;
}

// Grip and rolling resistance per surface class, the temperature and wear
// model and the wear curve. The name was read before.
static void CarReadCompound(int h, TyreCompound* c)
{
    for (int s = 0; s < TYRE_READ_SURFACES; s++) {
        TyreSurfaceParams* sp = &c->surfaces[s];
        const char* word = VehSurfaceWord(s);
        CfgReadFloat(h, &sp->dry_grip, "Compound/%s/dry_grip", word);
        CfgReadFloat(h, &sp->wet_grip, "Compound/%s/wet_grip", word);
        CfgReadFloat(h, &sp->resistance_dry, "Compound/%s/resistance_dry", word);
        CfgReadFloat(h, &sp->resistance_wet, "Compound/%s/resistance_wet", word);
    }
    PhyCfgReadDouble(h, &c->optTemperature, "Compound/OptTemperature");
    PhyCfgReadDouble(h, &c->belowTempFactor, "Compound/BelowTempFactor");
    PhyCfgReadDouble(h, &c->aboveTempFactor, "Compound/AboveTempFactor");
    PhyCfgReadDouble(h, &c->heatingFactorLong, "Compound/HeatingFactorLong");
    PhyCfgReadDouble(h, &c->heatingFactorLat, "Compound/HeatingFactorLat");
    PhyCfgReadDouble(h, &c->heatingFactorRoll, "Compound/HeatingFactorRoll");
    PhyCfgReadDouble(h, &c->wearRate, "Compound/WearRate");
    int keys = 0;
    CfgReadInt(h, &keys, "Compound/NumKeys");
    keys = keys < 0 ? 0 : (keys > TYRE_MAX_KEYS ? TYRE_MAX_KEYS : keys);
    c->keyCount = keys;
    for (int k = 0; k < keys; k++)
        CfgReadFloats(h, c->keys[k], 2, "Compound/Key%d", k);
}

static bool FinitePositive(float v)
{
    return std::isfinite(v) && v > 0.0f;
}

// The whole file into t: 0, or 1 at the first check that fails.
static int CarReadTyreParams(int h, TyreParams* t)
{
    char type[32];
    CfgReadString(h, type, sizeof(type), "type");
    char id[sizeof(TyreParams::id)];
    if (StrICmp1252(type, "car") != 0 || VehCfgReadId(h, id, sizeof(id), "id") == 2 || StrICmp1252(id, t->id) != 0)
        return 1;
    // Looked for first: a file without a compound is refused before anything
    // of the record changes.
    if (CfgReadString(h, t->compound.name, sizeof(t->compound.name), "Compound/Name") != 0)
        return 1;
    CarReadMfParams(h, &t->mf);
    CarReadCompound(h, &t->compound);
    CfgReadFloat(h, &t->optimalPressure, "OptimalPressure");
    int32_t unusedCurrent = 0;
    VehCfgReadRangeKeys(h, &t->pressure, &unusedCurrent, "pressure/range", "pressure/Setting");
    CfgReadFloat(h, &t->springBase, "springBase");
    CfgReadFloat(h, &t->springFactor, "springFactor");
    CfgReadFloat(h, &t->damper, "damper");
    CfgReadFloat(h, &t->mass, "mass");
    CfgReadFloat(h, &t->inertia, "inertia");
    CfgReadFloat(h, &t->radius, "radius");
    CfgReadFloat(h, &t->width, "width");
    CfgReadFloat(h, &t->treadWidth, "TreadWidth");
    CfgReadFloat(h, &t->radiusRps, "radiusRPS");
    CfgReadFloat(h, &t->maxDrainage, "MaxDrainage");
    t->heater = CfgReadFloat(h, &t->heaterTemperature, "tyreHeaterTemperature") == 0 ? 1 : 0;
    // The wheel steps divide by these.
    const struct {
        const char* key;
        float value;
    } divisors[] = {
        {"radius", t->radius}, {"width", t->width}, {"mass", t->mass}, {"inertia", t->inertia}, {"Fz0", t->mf.Fz0}};
    for (const auto& d : divisors) {
        if (!FinitePositive(d.value))
            return CfgNameRefusedKey(h, "a tyre's size, mass, inertia and Fz0 must be above 0; the tyre is refused",
                                     "%s", d.key);
    }
    return 0;
}

int CarLoadTyreParams(TyreParams* tyre, const char* path)
{
    int h = 0;
    if (CfgOpen(&h, path) != 0)
        return 1;
    TyreParams read = *tyre;
    const int failed = CarReadTyreParams(h, &read);
    CfgClose(h);
    if (failed)
        return 1;
    *tyre = read;
    return 0;
}
