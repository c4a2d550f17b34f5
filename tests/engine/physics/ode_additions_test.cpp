// Our additions to the dynamics library.
#include "engine/physics/ode_additions.h"

#include <gtest/gtest.h>

TEST(OdeAdditions, TorqueAtPositionAddsTheCrossProductToTheForce)
{
    dInitODE2(0);
    dWorldID world = dWorldCreate();
    dBodyID body = dBodyCreate(world);
    dBodySetPosition(body, 2.0f, 3.0f, 4.0f);
    dBodyAddForce(body, 0.5f, 0.0f, 0.0f); // accumulators add up

    OdeBodyAddTorqueAtPos(body, 0.0f, 0.0f, 1.0f, 3.0f, 3.0f, 4.0f);
    const dReal* t = dBodyGetTorque(body);
    const dReal* f = dBodyGetForce(body);
    EXPECT_FLOAT_EQ(t[0], 0.0f);
    EXPECT_FLOAT_EQ(t[1], 0.0f);
    EXPECT_FLOAT_EQ(t[2], 1.0f);
    EXPECT_FLOAT_EQ(f[0], 0.5f);
    EXPECT_FLOAT_EQ(f[1], -1.0f);
    EXPECT_FLOAT_EQ(f[2], 0.0f);

    // The reverse of the library's force at a position.
    dBodySetForce(body, 0.0f, 0.0f, 0.0f);
    dBodySetTorque(body, 0.0f, 0.0f, 0.0f);
    OdeBodyAddTorqueAtPos(body, 1.0f, -2.0f, 0.5f, 2.5f, 1.0f, 6.0f);
    dVector3 torque, force;
    dCopyVector3(torque, dBodyGetTorque(body));
    dCopyVector3(force, dBodyGetForce(body));
    dBodySetForce(body, 0.0f, 0.0f, 0.0f);
    dBodySetTorque(body, 0.0f, 0.0f, 0.0f);
    dBodyAddForceAtPos(body, 1.0f, -2.0f, 0.5f, 2.5f, 1.0f, 6.0f);
    for (int k = 0; k < 3; k++) {
        EXPECT_FLOAT_EQ(torque[k], dBodyGetForce(body)[k]);
        EXPECT_FLOAT_EQ(force[k], dBodyGetTorque(body)[k]);
    }
    dWorldDestroy(world);
    dCloseODE();
}

// A space whose children are all bounded and whose child spaces hold nothing
// moved since they were cleaned; a move below, or one of its own, says no.
TEST(OdeAdditions, SpaceChildrenCleanUntilOneMovesAtEitherDepth)
{
    dInitODE2(0);
    dSpaceID top = dSimpleSpaceCreate(nullptr);
    dSpaceID child = dSimpleSpaceCreate(top);
    dGeomID inner = dCreateSphere(child, 1.0f);
    dGeomID box = dCreateBox(top, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(OdeSpaceChildrenClean(top), 0); // new geometries wait to be bounded
    dSpaceClean(top);
    EXPECT_EQ(OdeSpaceChildrenClean(top), 1);

    dGeomSetPosition(inner, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(OdeSpaceChildrenClean(top), 0);
    dSpaceClean(top);
    EXPECT_EQ(OdeSpaceChildrenClean(top), 1);

    dGeomSetPosition(box, 0.0f, 2.0f, 0.0f);
    EXPECT_EQ(OdeSpaceChildrenClean(top), 0);
    dSpaceClean(top);
    EXPECT_EQ(OdeSpaceChildrenClean(top), 1);

    // A moved geometry comes to the front of its space, before the clean ones.
    dCreateSphere(child, 0.5f);
    dSpaceClean(top);
    EXPECT_EQ(OdeSpaceChildrenClean(top), 1);
    dGeomSetPosition(inner, 2.0f, 0.0f, 0.0f);
    EXPECT_EQ(OdeSpaceChildrenClean(top), 0);
    dSpaceDestroy(top);
    dCloseODE();
}

// Spheres, boxes and cylinders, alone or in spaces down to the levels given,
// with something at each; anything else, or an empty space, says no.
TEST(OdeAdditions, SolidsOnlyBySpaceAndDepth)
{
    dInitODE2(0);
    dGeomID sphere = dCreateSphere(nullptr, 1.0f);
    dGeomID box = dCreateBox(nullptr, 1.0f, 1.0f, 1.0f);
    dGeomID cylinder = dCreateCylinder(nullptr, 1.0f, 1.0f);
    dGeomID capsule = dCreateCapsule(nullptr, 1.0f, 1.0f);
    EXPECT_EQ(OdeGeomSolidsOnly(sphere, 0), 1);
    EXPECT_EQ(OdeGeomSolidsOnly(box, 0), 1);
    EXPECT_EQ(OdeGeomSolidsOnly(cylinder, 0), 1);
    EXPECT_EQ(OdeGeomSolidsOnly(capsule, 4), 0);

    // Four spaces deep, a box in the deepest.
    dSpaceID spaces[4];
    spaces[0] = dSimpleSpaceCreate(nullptr);
    for (int i = 1; i < 4; i++)
        spaces[i] = dSimpleSpaceCreate(spaces[i - 1]);
    dGeomID top = reinterpret_cast<dGeomID>(spaces[0]);
    EXPECT_EQ(OdeGeomSolidsOnly(top, 4), 0); // the deepest is empty
    dSpaceAdd(spaces[3], box);
    EXPECT_EQ(OdeGeomSolidsOnly(top, 4), 1);
    EXPECT_EQ(OdeGeomSolidsOnly(top, 3), 0); // one space too deep
    dSpaceAdd(spaces[1], sphere);
    dSpaceAdd(spaces[2], cylinder);
    EXPECT_EQ(OdeGeomSolidsOnly(top, 4), 1);
    dSpaceAdd(spaces[2], capsule);
    EXPECT_EQ(OdeGeomSolidsOnly(top, 4), 0);
    dSpaceDestroy(spaces[0]);
    dCloseODE();
}
