// Kart chassis and geometry files.
#include "engine/vehicles/kart/kart_chassis.h"

#include "engine/core/cfg_file.h"
#include "engine/core/str.h"
#include "engine/physics/phys_file.h"
#include "engine/vehicles/veh_cfg.h"

#include <cstdio>
#include <memory>

// The last index a list's default may take, as the model indexes with it;
// an empty list has only index 0.
static int KartLastDefault(int count)
{
    // Three entries allow 0 to 2. An empty list gives 0 rather than -1, so a default of 0 still
    // passes the index check.
    return (count > 0 ? count : 1) - 1;
}

// A range keyed "<prefix>/range" with "<prefix>/Setting".
static void KartReadRange(int h, SettingRange* range, int32_t* current, const char* format, int index)
{
    // The index is used only where the format has a %d. For a plain name such as "toein" the extra
    // argument is ignored, so callers pass 0.
    char prefix[CFG_KEY_SIZE];
    std::snprintf(prefix, sizeof(prefix), format, index);
    VehCfgReadRange(h, range, current, prefix);
}

static void KartReadVec3(int h, Vec3* v, const char* key)
{
    // Reads three floats starting at x, which relies on x, y and z lying next to each other in
    // Vec3. The key goes through "%s", so it is never taken as a format itself.
    CfgReadFloats(h, &v->x, 3, "%s", key);
}

// Reads the points and, when coll is given, the collision shapes. The id is emptied before
// anything can fail, so a file that does not open leaves no old id behind for KartReadChassisInfo
// to match.
int KartLoadGeometry(KartGeometry* geometry, CollisionSet* coll, const char* path)
{
    geometry->id[0] = 0;
    int h = 0;
    if (!path || CfgOpen(&h, path) != 0)
        return 1;
    char type[32];
    // The type must be present and read "kart" in any letter case. For the id only result 2
    // refuses the file; other results carry on.
    if (VehCfgReadId(h, type, sizeof(type), "type") != 0 || StrICmp1252(type, "kart") != 0 ||
        VehCfgReadId(h, geometry->id, sizeof(geometry->id), "id") == 2) {
        CfgClose(h);
        return 1;
    }
    KartGeometry* g = geometry;
    // Pairs each key with its destination, so a new point needs one more row here and no further
    // code.
    const struct {
        Vec3* point;
        const char* key;
    } points[] = {
        {&g->frontMass, "chassisfront_mass"}, {&g->centralMass, "chassiscentral_mass"},
        {&g->rearMass, "chassisrear_mass"},   {&g->frontJoint, "chassisfront_joint"},
        {&g->rearJoint, "chassisrear_joint"}, {&g->steerColumn, "steercolumn"},
    };
    for (const auto& p : points)
        KartReadVec3(h, p.point, p.key);
    CfgReadFloat(h, &g->steerColumnAngle, "steercolumn_angle");
    const struct {
        Vec3* point;
        const char* key;
    } more[] = {
        {&g->engineMass, "engine_mass"},         {&g->fuel, "fuel"},
        {&g->pressureCentre, "pressure_center"}, {&g->pressureCentre2, "pressure_center2"},
        {&g->bottomFront, "bottom_front"},       {&g->bottomRear, "bottom_rear"},
        {&g->driverMass, "driver_mass"},         {&g->driver, "driver"},
        {&g->driverEyes, "driver_eyes"},         {&g->standLink, "stand_link"},
    };
    for (const auto& p : more)
        KartReadVec3(h, p.point, p.key);
    // Positions are keyed by wheel index, tyre0 upwards, and the same index runs through the
    // kart's wheel arrays.
    for (int w = 0; w < KART_WHEELS; w++)
        CfgReadFloats(h, &g->tyrePos[w].x, 3, "tyre%d/pos", w);
    KartReadVec3(h, &g->wing, "wing");
    KartReadVec3(h, &g->wing2, "wing2");
    // A refused set would leave the chassis without its shapes: refuse the
    // file instead.
    const int refused = coll && PhyCollSetLoad(coll, h, "chassis") != 0;
    CfgClose(h);
    return refused ? 1 : 0;
}

// Reads entries until the first one without a settingName, so the numbering must have no gaps:
// with Setting0, Setting1 and Setting3 present, count ends at 2 and the last is not read. Returns
// nonzero when the default lies outside the entries found.
int KartLoadSettingBlock(KartBarSettings* block, int handle, const char* name)
{
    block->count = 0;
    for (int i = 0; i < KART_BAR_ENTRIES; i++) {
        KartBarEntry* e = &block->entries[i];
        if (CfgReadString(handle, e->name, sizeof(e->name), "Chassis/%s/Setting%d/settingName", name, i) != 0)
            break;
        CfgReadFloat(handle, &e->stiffness, "Chassis/%s/Setting%d/stiffness", name, i);
        // Counted only after its name was found, so count is also the index of the first unread
        // entry.
        block->count++;
    }
    CfgReadInt(handle, &block->defaultIndex, "Chassis/%s/Setting", name);
    // The running choice starts at the file's default and can be changed later without losing that
    // default.
    block->current = block->defaultIndex;
    return CfgCheckIndex(handle, block->defaultIndex, 0, KartLastDefault(block->count), "Chassis/%s/Setting", name);
}

// Works as KartLoadSettingBlock does, with a damping beside each stiffness. A gap in the numbering
// ends this list too.
int KartLoadHubSettingBlock(KartHubSettings* block, int handle, const char* name)
{
    block->count = 0;
    for (int i = 0; i < KART_BAR_ENTRIES; i++) {
        KartHubEntry* e = &block->entries[i];
        if (CfgReadString(handle, e->name, sizeof(e->name), "Chassis/%s/Setting%d/settingName", name, i) != 0)
            break;
        CfgReadFloat(handle, &e->stiffness, "Chassis/%s/Setting%d/stiffness", name, i);
        CfgReadFloat(handle, &e->damping, "Chassis/%s/Setting%d/damping", name, i);
        block->count++;
    }
    CfgReadInt(handle, &block->defaultIndex, "Chassis/%s/Setting", name);
    block->current = block->defaultIndex;
    return CfgCheckIndex(handle, block->defaultIndex, 0, KartLastDefault(block->count), "Chassis/%s/Setting", name);
}

// Tank, rear axle, spindles, wheel friction. 0; 1 for a bad axle default.
static int KartReadFrame(KartChassisData* kart, int h)
{
    KartFuelTank* tank = &kart->fuelTank;
    // The tank's two keys do not share the "<prefix>/range" pattern, so both are spelled out
    // instead of going through KartReadRange.
    VehCfgReadRangeKeys(h, &tank->capacity, &tank->current, "FuelTank/CapacityRange", "FuelTank/CapacitySetting");
    CfgReadFloat(h, &tank->length, "fueltank/Length");
    CfgReadFloat(h, &tank->width, "fueltank/Width");

    KartRearAxle* axle = &kart->rearAxle;
    axle->typeCount = 0;
    for (int i = 0; i < KART_AXLE_TYPES; i++) {
        KartAxleType* t = &axle->types[i];
        // An axle type needs both a diameter and a stiffness name. The stiffness is a label here;
        // the number is read from K below.
        if (CfgReadInt(h, &t->diameter, "rearaxle/axletype%d/diameter", i) != 0 ||
            CfgReadString(h, t->stiffness, sizeof(t->stiffness), "rearaxle/axletype%d/stiffness", i) != 0) {
            // The diameter may already have been read when the stiffness name is missing, so it is
            // cleared to leave no half-filled type past the end of the list.
            t->diameter = 0;
            break;
        }
        CfgReadFloat(h, &t->k, "rearaxle/axletype%d/K", i);
        CfgReadFloat(h, &t->damping, "rearaxle/axletype%d/damping", i);
        axle->typeCount++;
    }
    CfgReadInt(h, &axle->typeDefault, "rearaxle/axletypesetting");
    // Set before the range check at the end of the function, so a bad default is in typeCurrent as
    // well; the nonzero result is what tells the caller.
    axle->typeCurrent = axle->typeDefault;
    CfgReadFloat(h, &axle->inertia, "rearaxle/inertia");
    CfgReadFloat(h, &axle->brakePressureToTorque, "rearaxle/brake/PressureToTorque");

    // Toe-in is one setting for the whole kart, while camber and caster are kept per spindle,
    // below.
    KartReadRange(h, &kart->toeIn, &kart->toeInCurrent, "toein", 0);
    for (int s = 0; s < 2; s++) {
        KartSpindle* sp = &kart->spindles[s];
        KartReadRange(h, &sp->camberRange, &sp->camberCurrent, "spindle%d/camber", s);
        CfgReadFloat(h, &sp->length, "spindle%d/SpindleLength", s);
        CfgReadFloat(h, &sp->kingpinInclination, "spindle%d/KingpinInclination", s);
        CfgReadFloat(h, &sp->casterOffset, "spindle%d/CasterOffset", s);
        KartReadRange(h, &sp->casterRange, &sp->casterCurrent, "spindle%d/caster", s);
    }
    for (int w = 0; w < KART_WHEELS; w++)
        CfgReadFloat(h, &kart->wheelFriction[w], "wheel%d/Friction", w);
    // Checked last, when typeCount is final; the rest of the frame has been read by then, whatever
    // the result.
    return CfgCheckIndex(h, axle->typeDefault, 0, KartLastDefault(axle->typeCount), "rearaxle/axletypesetting");
}

// Brakes, spacers and ride heights. 0; 1 for a bad leverage default.
static int KartReadBrakes(KartChassisData* kart, int h)
{
    KartBrakes* b = &kart->brakes;
    // The rear brake's keys start with "brake/" and the front brakes' with "frontbrakes/". Both
    // sets are read whatever brakingSystem says.
    CfgReadInt(h, &b->brakingSystem, "brakingSystem");
    KartReadRange(h, &b->bias, &b->biasCurrent, "brake/bias", 0);
    CfgReadFloat(h, &b->driverMaxForce, "brake/DriverMaxForce");
    CfgReadFloat(h, &b->deadZone, "Brake/Deadzone");
    b->leverageCount = 0;
    for (int i = 0; i < KART_LEVERAGES; i++) {
        KartBrakeLeverage* l = &b->leverages[i];
        // The first leverage without a name ends the list, as in the bar settings.
        if (CfgReadString(h, l->name, sizeof(l->name), "brake/leverage%d/Name", i) != 0)
            break;
        // The ratio is held in double precision, unlike the float values around it, and so has its
        // own reader.
        PhyCfgReadDouble(h, &l->ratio, "brake/leverage%d/ratio", i);
        b->leverageCount++;
    }
    CfgReadInt(h, &b->leverageDefault, "brake/leveragesetting");
    b->leverageCurrent = b->leverageDefault;
    CfgReadFloat(h, &b->masterCylinderDiameter, "brake/MasterCylinderDiameter");
    CfgReadFloat(h, &b->frontDriverMaxForce, "frontbrakes/DriverMaxForce");
    CfgReadFloat(h, &b->frontDeadZone, "frontbrakes/Deadzone");
    CfgReadFloat(h, &b->frontLeverageRatio, "frontbrakes/leverageratio");
    CfgReadFloat(h, &b->frontMasterCylinderDiameter, "frontbrakes/MasterCylinderDiameter");
    // Pressure to torque per wheel; the rear axle has its own value, read in KartReadFrame.
    for (int w = 0; w < KART_WHEELS; w++)
        CfgReadFloat(h, &kart->wheelBrake[w], "wheel%d/brake/PressureToTorque", w);
    for (int i = 0; i < 2; i++)
        KartReadRange(h, &kart->spacers[i], &kart->spacerCurrent[i], "spacers%d", i);
    for (int i = 0; i < 2; i++)
        KartReadRange(h, &kart->rideHeights[i], &kart->rideHeightCurrent[i], "rideheight%d", i);
    return CfgCheckIndex(h, b->leverageDefault, 0, KartLastDefault(b->leverageCount), "brake/leveragesetting");
}

// "steer/<list>%d/name", "dist", "lat" and the third key, then
// "steer/<list>setting". 0; 1 for a bad default.
static int KartReadSteerList(KartSteerList* list, int h, const char* name, const char* third)
{
    // One reader serves two lists that differ only in their third key: name "ratio" with third
    // "maxsteer" reads "steer/ratio0/maxsteer", name "ackermann" with third "vert" reads
    // "steer/ackermann0/vert".
    list->count = 0;
    for (int i = 0; i < KART_STEER_CHOICES; i++) {
        KartSteerChoice* c = &list->entries[i];
        if (CfgReadString(h, c->name, sizeof(c->name), "steer/%s%d/name", name, i) != 0)
            break;
        CfgReadFloat(h, &c->dist, "steer/%s%d/dist", name, i);
        CfgReadFloat(h, &c->lat, "steer/%s%d/lat", name, i);
        CfgReadFloat(h, &c->third, "steer/%s%d/%s", name, i, third);
        list->count++;
    }
    // The list name runs straight into "setting", so "ratio" gives the key "steer/ratiosetting".
    CfgReadInt(h, &list->defaultIndex, "steer/%ssetting", name);
    list->current = list->defaultIndex;
    return CfgCheckIndex(h, list->defaultIndex, 0, KartLastDefault(list->count), "steer/%ssetting", name);
}

static void KartReadAero(KartChassisData* kart, int h)
{
    KartAero* a = &kart->aero;
    CfgReadFloat(h, &a->area[0], "Aero/Area/X");
    CfgReadFloat(h, &a->area[1], "Aero/Area/Y");
    CfgReadFloat(h, &a->area[2], "Aero/Area/Z");
    // Air from ahead (z positive) meets the kart's nose, which the Cx
    // already describes.
    const float drag[6] = {1, 1, 1, 1, 0, 1};
    // These factors are fixed here and not read from the file. KartBodyAeroStep picks among the
    // first four by the direction of motion along x and y, and uses the last when the kart moves
    // backwards against the air.
    for (int i = 0; i < 6; i++)
        a->drag[i] = drag[i];
    CfgReadFloat(h, &a->cx, "Aero/Cx");
    CfgReadFloat(h, &a->cl, "Aero/Cl");
    CfgReadFloat(h, &a->rot[0], "Aero/Rot/X");
    CfgReadFloat(h, &a->rot[1], "Aero/Rot/Y");
    CfgReadFloat(h, &a->rot[2], "Aero/Rot/Z");

    KartWing* w = &kart->wing;
    CfgReadInt(h, &w->valid, "Wing/Valid");
    // Without a wing the other wing keys are not read. KartWingStep checks valid too and applies
    // nothing.
    if (!w->valid)
        return;
    VehCfgReadRange(h, &w->angle, &w->angleCurrent, "Wing/Angle");
    CfgReadFloat(h, &w->cd, "Wing/AoA/Cd");
    CfgReadFloat(h, &w->cl, "Wing/AoA/Cl");
    CfgReadFloat(h, &w->aoaBase, "Wing/AoA/Base");
    CfgReadFloat(h, &w->aoaCritical, "Wing/AoA/Critical");
    CfgReadFloat(h, &w->areaLat, "Wing/AreaLat");
    CfgReadFloat(h, &w->yawOffset, "Wing/YawOffset");
    CfgReadInt(h, &w->movable, "Wing/Movable");
    // Only a movable wing needs a speed; KartWingStep uses it only under the same flag.
    if (w->movable)
        CfgReadFloat(h, &w->moveVelocity, "Wing/MoveVelocity");
}

// Masses, flex, bars, switches, hubs. 0; 1 for a bad default.
static int KartReadFlex(KartChassisData* kart, int h)
{
    KartChassis* c = &kart->chassis;
    CfgReadFloat(h, &c->frontMass, "Chassis/FrontMass");
    CfgReadFloats(h, &c->frontInertia.x, 3, "Chassis/FrontInertia");
    CfgReadFloat(h, &c->centralMass, "Chassis/CentralMass");
    CfgReadFloats(h, &c->centralInertia.x, 3, "Chassis/CentralInertia");
    CfgReadFloat(h, &c->rearMass, "Chassis/RearMass");
    CfgReadFloats(h, &c->rearInertia.x, 3, "Chassis/RearInertia");
    CfgReadFloat(h, &c->frontTorsionStiffness, "Chassis/FrontTorsionStiffness");
    CfgReadFloat(h, &c->frontTorsionDamping, "Chassis/FrontTorsionDamping");
    CfgReadFloat(h, &c->rearTorsionStiffness, "Chassis/RearTorsionStiffness");
    CfgReadFloat(h, &c->rearTorsionDamping, "Chassis/RearTorsionDamping");
    CfgReadFloat(h, &c->rearAxleLeftLink, "Chassis/RearAxleLeftLink");
    CfgReadFloat(h, &c->rearAxleRightLink, "Chassis/RearAxleRightLink");
    CfgReadFloat(h, &c->frontLeftStiffness, "Chassis/FrontLeft/Stiffness");
    CfgReadFloat(h, &c->frontLeftDamping, "Chassis/FrontLeft/Damping");
    CfgReadFloat(h, &c->frontRightStiffness, "Chassis/FrontRight/Stiffness");
    CfgReadFloat(h, &c->frontRightDamping, "Chassis/FrontRight/Damping");
    const char* corners[KART_WHEELS] = {"FrontLeft", "FrontRight", "RearLeft", "RearRight"};
    // Flex lengths go by corner name, in wheel order: front left, front right, rear left, rear
    // right. KartApplyChassis copies them by the same index, so the order of the names matters.
    for (int i = 0; i < KART_WHEELS; i++)
        CfgReadFloat(h, &kart->flexLength[i], "Chassis/%s/FlexLength", corners[i]);

    // Failures are gathered with |= instead of returning at once, so one bad default does not stop
    // the remaining blocks from being read.
    int bad = 0;
    const char* bars[KART_BARS] = {"FrontBar", "MidBar", "RearBar"};
    for (int i = 0; i < KART_BARS; i++)
        bad |= KartLoadSettingBlock(&c->bars[i], h, bars[i]);
    const char* switches[KART_BAR_SWITCHES] = {"FrontCrashBar", "SidePodBars", "RearCrashBar", "FloorPan", "SeatMount"};
    for (int i = 0; i < KART_BAR_SWITCHES; i++) {
        KartBarSwitch* s = &c->switches[i];
        // A switch has exactly two damping values, one for each position.
        CfgReadFloats(h, s->damping, 2, "Chassis/%s/Damping", switches[i]);
        CfgReadInt(h, &s->defaultIndex, "Chassis/%s/Setting", switches[i]);
        s->current = s->defaultIndex;
        // Two positions allow a setting of 0 or 1, as KartLastDefault(2) is 1.
        bad |= CfgCheckIndex(h, s->defaultIndex, 0, KartLastDefault(2), "Chassis/%s/Setting", switches[i]);
    }
    const char* hubs[KART_HUBS] = {"FrontHubs", "RearHubs"};
    for (int i = 0; i < KART_HUBS; i++)
        bad |= KartLoadHubSettingBlock(&c->hubs[i], h, hubs[i]);

    VehCfgReadRange(h, &c->seatHorizontal, &c->seatHorizontalCurrent, "seat/horizontal");
    CfgReadFloat(h, &c->seatRefDistToFrame, "seat/RefDistToFrame");
    VehCfgReadRange(h, &c->seatVertical, &c->seatVerticalCurrent, "seat/vertical");
    CfgReadInt(h, &c->seatStaysDefault, "seat/stays/setting");
    c->seatStaysCurrent = c->seatStaysDefault;
    return bad;
}

// Fills the record from an open file, which the caller closes. The geometry comes first, and if it
// is refused nothing else is read; after that all the blocks are read and a bad default only marks
// the result.
int KartReadChassisInfo(KartChassisData* kart, int h, const char* folder)
{
    KartChassis* c = &kart->chassis;
    char geomPath[STR_PATH_SIZE];
    // The order matters: the geometry's path must be read before the file can be loaded, and its
    // id is known only after that. The two ids must agree in any letter case, so a chassis cannot
    // be paired with another one's geometry.
    if (VehCfgReadId(h, c->id, sizeof(c->id), "id") == 2 || VehCfgReadFile(h, geomPath, folder, "geom") != 0 ||
        KartLoadGeometry(&kart->geometry, &c->coll, geomPath) != 0 || StrICmp1252(kart->geometry.id, c->id) != 0)
        return 1;
    // A bad default in one block leaves the others to be read, since each result is merged with
    // |=.
    int bad = KartReadFrame(kart, h);
    bad |= KartReadBrakes(kart, h);
    bad |= KartReadSteerList(&kart->steerRatio, h, "ratio", "maxsteer");
    bad |= KartReadSteerList(&kart->ackermann, h, "ackermann", "vert");
    KartReadAero(kart, h);
    bad |= KartReadFlex(kart, h);
    return bad ? 1 : 0;
}

// Copies the loaded record into the running kart. Most blocks go over whole, with the current
// choices inside them; the per-wheel values are spread over the kart's wheels and corners. A field
// added to KartChassisData reaches the kart only if it is copied here too.
void KartApplyChassis(LocalKart* kart, const KartChassisData* entry)
{
    kart->geometry = entry->geometry;
    kart->chassis = entry->chassis;
    kart->fuelTank = entry->fuelTank;
    kart->rearAxle = entry->rearAxle;
    kart->toeIn = entry->toeIn;
    // Toe-in, spacers and ride heights keep their current value beside the range, not inside it,
    // so each needs a second copy.
    kart->toeInCurrent = entry->toeInCurrent;
    for (int s = 0; s < 2; s++)
        kart->spindles[s] = entry->spindles[s];
    // Only these fields of a wheel and corner are set; the rest of their state is left as it was.
    for (int w = 0; w < KART_WHEELS; w++) {
        kart->wheels[w].friction = entry->wheelFriction[w];
        kart->wheels[w].brakePressureToTorque = entry->wheelBrake[w];
        kart->corners[w].flexLength = entry->flexLength[w];
    }
    kart->brakes = entry->brakes;
    for (int i = 0; i < 2; i++) {
        kart->spacers[i] = entry->spacers[i];
        kart->spacerCurrent[i] = entry->spacerCurrent[i];
        kart->rideHeights[i] = entry->rideHeights[i];
        kart->rideHeightCurrent[i] = entry->rideHeightCurrent[i];
    }
    kart->steerRatio = entry->steerRatio;
    kart->ackermann = entry->ackermann;
    kart->aero = entry->aero;
    kart->wing = entry->wing;
}

int KartLoadChassis(LocalKart* kart, const char* path)
{
    // Emptied first, so a path that is null or does not open leaves the kart without a chassis id,
    // while its other chassis data stays untouched.
    kart->chassis.id[0] = 0;
    int h = 0;
    if (!path || CfgOpen(&h, path) != 0)
        return 1;
    char folder[STR_PATH_SIZE];
    // The geometry file named inside is looked up from the chassis file's own folder.
    StrCopy(folder, sizeof(folder), StrPathFolder(path));
    // What was read before a refusal stays in the kart, as the caller
    // discards it whole.
    auto entry = std::make_unique<KartChassisData>();
    // The geometry file is opened and closed while this one is still open. There is one way out
    // from here, so the handle is closed whether or not the record was accepted.
    const int bad = KartReadChassisInfo(entry.get(), h, folder);
    CfgClose(h);
    KartApplyChassis(kart, entry.get());
    return bad;
}
