// A part set built from what the catalogue read ahead, opening no file:
// the bike's and tyre's instances made from their model resources with the
// names, axes, positions and frames of their descriptions, and the rider
// when his model, helmet and animations are all preloaded. Members end as
// the gfx.cfg road leaves them, made in the same order.
#include <cstring>

#include "game/presentation/bgfx_cfg.h"
#include "game/presentation/bgfx_links.h"
#include "game/presentation/bike_models.h"
#include "game/presentation/rdr_visual.h"
#include "game/shell/cat_rider.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"

namespace {

// Resource 0 stands for a part the description does not have; the engine is then not called and
// the instance stays 0.
int Create(int resource)
{
    int instance = 0;
    if (resource != 0)
        EngMdlCreateFromResource(&instance, resource, 0);
    return instance;
}

// An empty name means the model has no such node and gives 0 without a search, so optional parts
// need no test at the call.
int FindNode(int instance, const char* name)
{
    int node = 0;
    if (name[0] != '\0')
        EngMdlFindNode(&node, instance, name);
    return node;
}

int FindMaterial(int instance, const char* name)
{
    int material = 0;
    if (name[0] != '\0')
        EngMdlFindMaterial(&material, instance, name);
    return material;
}

// The node belongs to the instance it is searched in, so the caller has to pass the body that
// carries the part: the steer for levers, the chassis for pedals.
BgfxTurnedNode Turned(int instance, const TurnedNodeDesc& d)
{
    return {FindNode(instance, d.name), d.axis, d.maxRot};
}

BgfxHold Hold(const HoldDesc& d)
{
    return {d.type, d.pos, d.dir};
}

// single has to agree with the kind of shadow handed in: the callers pass 1 with shadowSingle, and
// 0 with shadowMain and shadowRider. A body without a shadow resource casts nothing there.
void Caster(int shadow, int single, int instance, int resource)
{
    if (resource == 0)
        return;
    if (single)
        EngShwSingleAddCasterAnimated(shadow, instance, resource);
    else
        EngShwAddCasterAnimated(shadow, instance, resource);
}

// rot may be null for a link that has no rotation of its own, as the knees and the pedal link do.
// With debugLinks at 1 the link is also passed to BgfxAddAttachment with the same reference,
// position and rotation.
int AddLink(int instance, const char* ref, const Vec3* pos, const Vec3* rot, const char* effector, const char* root)
{
    int link = 0;
    EngMdlAddAttachment(instance, &link, ref, pos, rot, effector, root);
    if (gGlobalSettings.debugLinks == 1)
        BgfxAddAttachment(instance, link, ref, pos, rot);
    return link;
}

// All or nothing: when a name is null or not in the catalogue, or one of the three records is not
// preloaded, it returns before making an instance and leaves riderLoaded as it was. riderLoaded
// becomes 1 as the very last step, so it stands for a rider whose helmet, animations and links
// have been gone through.
void BuildRider(BikeGfx* owner, BgfxParts* parts, const char* riderModel, const char* helmet, const char* animSet,
                int flags)
{
    int riderIndex = 0, helmetIndex = 0, animIndex = 0;
    // The null tests stand before the lookups because || stops at the first true term, so a null
    // name does not reach a Cat function.
    if (riderModel == nullptr || helmet == nullptr || animSet == nullptr ||
        CatFindRiderModel(&riderIndex, riderModel) != 0 || CatFindHelmet(&helmetIndex, helmet) != 0 ||
        CatFindAnimation(&animIndex, animSet) != 0)
        return;
    const RiderModelInfo& r = gRiderModels.items[riderIndex];
    const HelmetInfo& h = gHelmets.items[helmetIndex];
    const AnimationInfo& a = gAnimations.items[animIndex];
    if (!r.preloaded || !h.preloaded || !a.preloaded)
        return;
    const int shadows = !(flags & (BGFX_NO_SHADOWS | BGFX_TEMPORARY));

    parts->rider = Create(r.modelRes);
    if (shadows)
        Caster(owner->shadowRider, 0, parts->rider, r.shadowRes);
    // The helmet is created on the rider's instance at the node helmetLinkObj names, so the rider
    // has to exist first.
    if (h.modelRes != 0)
        EngMdlCreateFromResourceNode(&parts->helmet, h.modelRes, parts->rider, r.helmetLinkObj, 0);
    parts->visorMaterial = FindMaterial(parts->helmet, h.visor);
    if (shadows)
        Caster(owner->shadowRider, 0, parts->helmet, h.shadowRes);
    if (!(flags & BGFX_TEMPORARY))
        EngMdlSetRenderTexture(parts->helmet, owner->renderTexture);
    // Bounded by the array's size as well as the count, so a larger animCount cannot read past
    // animRes. BgfxFindRiderTracks is given nothing but parts, so it follows once the rider is
    // stored there with his animations attached.
    for (int k = 0; k < a.animCount && k < DESC_ANIMATIONS; k++)
        EngMdlAttachAnimations(parts->rider, a.animRes[k]);
    BgfxFindRiderTracks(parts);

    parts->maxLean = r.maxLean;
    const int rider = parts->rider;
    parts->leftHandLink =
        AddLink(rider, r.leftHand.refName, &r.leftHand.pos, &r.leftHand.rot, r.leftHand.effector, r.leftHand.root);
    parts->rightHandLink =
        AddLink(rider, r.rightHand.refName, &r.rightHand.pos, &r.rightHand.rot, r.rightHand.effector, r.rightHand.root);
    // The four arrays run in step, index 0 left and 1 right, so that one loop serves both knees.
    // Unlike hands and boots, a knee also keeps its position and reference node in parts.
    const RiderKneeDesc* knees[2] = {&r.leftKnee, &r.rightKnee};
    int* kneeLinks[2] = {&parts->leftKneeLink, &parts->rightKneeLink};
    Vec3* kneePos[2] = {&parts->leftKneePos, &parts->rightKneePos};
    int* kneeNodes[2] = {&parts->leftKneeNode, &parts->rightKneeNode};
    for (int side = 0; side < 2; side++) {
        const RiderKneeDesc& k = *knees[side];
        *kneeLinks[side] = AddLink(rider, k.refName, &k.pos, nullptr, k.effector, k.root);
        *kneePos[side] = k.pos;
        *kneeNodes[side] = FindNode(rider, k.refName);
    }
    parts->leftBootLink =
        AddLink(rider, r.leftBoot.refName, &r.leftBoot.pos, &r.leftBoot.rot, r.leftBoot.effector, r.leftBoot.root);
    parts->rightBootLink =
        AddLink(rider, r.rightBoot.refName, &r.rightBoot.pos, &r.rightBoot.rot, r.rightBoot.effector, r.rightBoot.root);
    parts->suitMaterial = FindMaterial(rider, r.suit);
    // The first override that fails ends the loop: if the third of five fails, the first two stay
    // in force, the last two are not tried, and the rider still counts as loaded.
    for (int c = 0; c < r.constraintCount && c < DESC_CONSTRAINTS; c++) {
        const RiderConstraintDesc& d = r.constraints[c];
        int node = 0;
        EngMdlFindNode(&node, rider, d.node);
        if (EngMdlSetNodeOverride(rider, node, d.xMin, d.xMax, d.yMin, d.yMax, d.zMin, d.zMax) != 0)
            break;
    }
    parts->riderLoaded = 1;
}

} // namespace

// bike and tyre are read at once and must not be null; the three rider names may be. The result is
// 0 with or without a rider, so riderLoaded is what tells them apart. Fields of a pedal link,
// shock or chain the bike lacks are not written and keep what parts held on entry.
int RdrBuildPartsFromCatalog(BikeGfx* owner, BgfxParts* parts, const BikeModelDesc* bike, const TyreModelDesc* tyre,
                             const char* riderModel, const char* helmet, const char* animSet, int flags)
{
    // Either flag alone turns shadows off, so temporary parts have none even without
    // BGFX_NO_SHADOWS.
    const int shadows = !(flags & (BGFX_NO_SHADOWS | BGFX_TEMPORARY));
    parts->chassis = Create(bike->chassisRes);
    for (int w = 0; w < 2; w++) {
        parts->wheel[w] = Create(bike->wheelRes[w]);
        parts->rimNode[w] = FindNode(parts->wheel[w], bike->rimName[w]);
        parts->rimBlurNode[w] = FindNode(parts->wheel[w], bike->rimBlurName[w]);
    }
    for (int w = 0; w < 2; w++) {
        parts->tyre[w] = Create(tyre->wheelRes[w]);
        parts->tyreSideMaterial[w] = FindMaterial(parts->tyre[w], tyre->sideTexture[w]);
        // The size is that of the destination; the static_assert below makes the build fail if the
        // side frames of parts and description differ in size.
        std::memcpy(parts->sideFrame[w], tyre->sideFrame[w], sizeof parts->sideFrame[w]);
        parts->tyreTreadMaterial[w] = FindMaterial(parts->tyre[w], tyre->treadTexture[w]);
        std::memcpy(parts->treadFrame[w], tyre->treadFrame[w], sizeof parts->treadFrame[w]);
    }
    static_assert(sizeof parts->sideFrame[0] == sizeof tyre->sideFrame[0], "one frame per compound");
    if (shadows) {
        for (int w = 0; w < 2; w++) {
            Caster(owner->shadowMain, 0, parts->tyre[w], tyre->wheelShadowRes[w]);
            // A tyre's single shadow hangs on a helper instance of its own, not on the tyre. The
            // helper is made even when wheelAmbientRes is 0; Caster then adds nothing to it.
            EngMdlCreateHelper(&parts->tyreShadowHelper[w]);
            Caster(owner->shadowSingle, 1, parts->tyreShadowHelper[w], tyre->wheelAmbientRes[w]);
        }
    }
    parts->steer = Create(bike->steerRes);
    parts->frontSusp = Create(bike->frontSuspRes);
    parts->rearSusp = Create(bike->rearSuspRes);

    // These searches need the steer and chassis instances made above; run earlier, they would look
    // in instance 0.
    parts->throttleGrip = Turned(parts->steer, bike->throttleGrip);
    parts->brakeLever = Turned(parts->steer, bike->brakeLever);
    parts->rearBrakeLever = Turned(parts->steer, bike->rearBrakeLever);
    parts->rearBrakePedal = Turned(parts->chassis, bike->rearBrakePedal);
    if (bike->hasPedalLink) {
        parts->masterCylinder = bike->masterCylinder;
        // One name serves as reference, effector and root of the pedal link, whereas the shock
        // below has a separate reference name.
        const char* name = bike->pedalLinkName;
        parts->pedalLink = AddLink(parts->chassis, name, &bike->pedalLinkPos, nullptr, name, name);
    }
    parts->clutchLever = Turned(parts->steer, bike->clutchLever);
    parts->shifter = Turned(parts->chassis, bike->shifter);
    parts->clutchNode = FindNode(parts->chassis, bike->clutchName);
    parts->clutchAxis = bike->clutchAxis;

    if (bike->hasShock) {
        parts->shockLink = bike->shockLink;
        parts->shockAttach = AddLink(parts->chassis, bike->shockRefName, &bike->shockPos, &bike->shockRot,
                                     bike->shockName, bike->shockName);
        parts->shockSlideAxis = bike->shockSlideAxis;
        parts->shockSlideScale = bike->shockSlideScale;
        parts->shockRefLength = bike->shockRefLength;
        parts->shockRefNode = FindNode(parts->chassis, bike->shockRefName);
    }
    if (bike->hasChain) {
        // A rotation that is not longer than 0.1 counts as none: 0, 0, 0 sets chainNoRot to 1 and
        // the link gets a null rotation, while 0, 90, 0 sets it to 0 and is passed on.
        parts->chainNoRot = BgfxLongerThan(bike->chainRot, 0.1f) ? 0 : 1;
        parts->chainEngine = bike->chainEngine;
        parts->chainAttach = AddLink(parts->wheel[1], bike->chainName, &bike->chainPos,
                                     parts->chainNoRot ? nullptr : &bike->chainRot, bike->chainName, bike->chainName);
    }
    // Set outside the hasChain test, so material, axis and ratio are filled even for a bike
    // without a chain link; an empty texture name gives material 0.
    parts->chainMaterial = FindMaterial(parts->wheel[1], bike->chainTexture);
    parts->chainAxis = bike->chainAxis;
    parts->chainRatio = bike->chainRatio;
    parts->brakeLightMaterial = FindMaterial(parts->chassis, bike->brakeLight);
    parts->rainLightMaterial = FindMaterial(parts->chassis, bike->rainLight);
    parts->chassisXform = bike->chassisXform;
    parts->frontWheelXform = bike->frontWheelXform;
    parts->rearWheelXform = bike->rearWheelXform;
    parts->steerXform = bike->steerXform;
    parts->frontSuspXform = bike->frontSuspXform;
    parts->rearSuspXform = bike->rearSuspXform;

    // bodies and casters pair up by index, so a body added or moved in one list needs the same
    // change in the other. The tyres are not among them: their casters were added above.
    const int bodies[6] = {parts->chassis, parts->wheel[0],  parts->wheel[1],
                           parts->steer,   parts->frontSusp, parts->rearSusp};
    if (shadows) {
        const int casters[6] = {bike->chassisShadowRes, bike->wheelShadowRes[0],  bike->wheelShadowRes[1],
                                bike->steerShadowRes,   bike->frontSuspShadowRes, bike->rearSuspShadowRes};
        for (int i = 0; i < 6; i++)
            Caster(owner->shadowMain, 0, bodies[i], casters[i]);
        Caster(owner->shadowSingle, 1, parts->chassis, bike->chassisAmbientRes);
    }
    if (!(flags & BGFX_TEMPORARY))
        for (int instance : bodies)
            EngMdlSetRenderTexture(instance, owner->renderTexture);

    // Leaves before riderXform, the grips and the pegs are written, so without a rider those
    // fields keep their former values.
    if (flags & BGFX_NO_RIDER)
        return 0;
    parts->riderXform = bike->riderXform;
    BuildRider(owner, parts, riderModel, helmet, animSet, flags);
    // The holds come from the bike's description, not the rider's, and are set even when
    // BuildRider returned early.
    parts->leftGrip = Hold(bike->leftGrip);
    parts->rightGrip = Hold(bike->rightGrip);
    parts->leftPeg = Hold(bike->leftPeg);
    parts->rightPeg = Hold(bike->rightPeg);
    return 0;
}
