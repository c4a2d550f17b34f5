// Double-ball joint with a slack range. While the anchor distance lies inside
// [low stop, high stop] the joint makes no row at all; at or past a stop one
// unbounded row pulls the distance back with the stop ERP and CFM. Anchor and
// distance setters close the range onto the distance they set, so by default
// the joint holds a fixed distance like the library's own.

#include <ode/odeconfig.h>
#include "config.h"
#include "dball.h"
#include "joint_internal.h"

// ERP and CFM are copied once here, so a later change of the world's global values does not reach
// this joint.
dxJointDBall::dxJointDBall( dxWorld *w ) :
    dxJoint( w )
{
    dSetZero( anchor1, 3 );
    dSetZero( anchor2, 3 );
    targetDistance = 0;
    erp = world->global_erp;
    cfm = world->global_cfm;
    limot.init( world );
}


// Anchors are stored in body coordinates and must be turned into world points before they can be
// compared; a side without a body already holds a world point. An unrotated body at (1, 0, 0) with
// anchor1 (0, 1, 0) gives p1 (1, 1, 0), and against a fixed anchor2 (1, 4, 0) the distance is 3.
dReal
dxJointDBall::measure( dVector3 p1, dVector3 p2 )
{
    if ( node[0].body )
        dBodyGetRelPointPos( node[0].body, anchor1[0], anchor1[1], anchor1[2], p1 );
    else
        dCopyVector3( p1, anchor1 );
    if ( node[1].body )
        dBodyGetRelPointPos( node[1].body, anchor2[0], anchor2[1], anchor2[2], p2 );
    else
        dCopyVector3( p2, anchor2 );
    return dCalcPointsDistance3( p1, p2 );
}


// Closing both stops onto the measured distance discards any range set before, so a slack range
// has to be set after the anchors.
void
dxJointDBall::updateTargetDistance()
{
    dVector3 p1, p2;
    targetDistance = measure( p1, p2 );
    limot.lostop = targetDistance;
    limot.histop = targetDistance;
}


void
dxJointDBall::getSureMaxInfo( SureMaxInfo* info )
{
    info->max_m = 1;
}


// Chooses the row count and leaves limit and limit_err for getInfo2, which must therefore run
// after it in the same step. With stops 2 and 5, distance 1.5 gives limit 1 and error -0.5,
// distance 6 gives limit 2 and error 1, and distance 3 gives no row.
void
dxJointDBall::getInfo1( dxJoint::Info1 *info )
{
    info->m = 0;
    info->nub = 0;
    // Cleared before the early return: a limit left from the last step would make getInfo2 write a
    // row that m = 0 did not ask for.
    limot.limit = 0;

    // Infinite stops, or a range turned inside out, leave the bodies free.
    const bool stopsInUse = ( limot.lostop > -dInfinity || limot.histop < dInfinity )
        && !( limot.lostop > limot.histop );
    if ( !stopsInUse )
        return;

    dVector3 p1, p2;
    const dReal d = measure( p1, p2 );
    // Both comparisons include the stop itself, so with equal stops the row stays even at zero
    // error and the joint holds rigidly.
    if ( d <= limot.lostop ) {
        limot.limit = 1;
        limot.limit_err = d - limot.lostop;
    } else if ( d >= limot.histop ) {
        limot.limit = 2;
        limot.limit_err = d - limot.histop;
    }

    if ( limot.limit ) {
        info->m = 1;
        info->nub = 1;
    }
}


// Writes one row for the speed at which the anchors part along the unit vector q from p2 to p1; a
// positive rhs drives them apart, a negative one together. Needs a body in node[0]. J2 is left
// alone without a second body.
void
dxJointDBall::writeDistanceRow( const dVector3 p1, const dVector3 p2,
    dReal *J1, dReal *J2, dReal rhs, dReal rowCfm, dReal *pairRhsCfm )
{
    dVector3 q;
    dSubtractVectors3( q, p1, p2 );

#ifdef dSINGLE
    const dReal MIN_LENGTH = REAL(1e-7);
#else
    const dReal MIN_LENGTH = REAL(1e-12);
#endif

    if ( dCalcVectorLength3( q ) < MIN_LENGTH ) {
        // Anchors on top of each other: push along their relative motion,
        // or any axis when there is none.
        dVector3 v1, v2;
        dBodyGetPointVel( node[0].body, p1[0], p1[1], p1[2], v1 );
        if ( node[1].body )
            dBodyGetPointVel( node[1].body, p2[0], p2[1], p2[2], v2 );
        else
            dZeroVector3( v2 );
        dSubtractVectors3( q, v1, v2 );
        if ( dCalcVectorLength3( q ) < MIN_LENGTH )
            dAssignVector3( q, 1, 0, 0 );
    }
    dNormalize3( q );

    dVector3 r1, c1;
    // The anchor is rotated but not moved, which gives the lever arm from the body's centre. Its
    // cross product with q is the angular part, since the anchor's speed along q is q.v + (r x
    // q).w.
    dBodyVectorToWorld( node[0].body, anchor1[0], anchor1[1], anchor1[2], r1 );
    dCalcVectorCross3( c1, r1, q );
    dCopyVector3( J1 + GI2__JL_MIN, q );
    dCopyVector3( J1 + GI2__JA_MIN, c1 );

    if ( node[1].body ) {
        dVector3 r2, c2;
        dBodyVectorToWorld( node[1].body, anchor2[0], anchor2[1], anchor2[2], r2 );
        dCalcVectorCross3( c2, r2, q );
        // The second body takes the opposite signs, so the pair gets equal and opposite forces
        // along q.
        dCopyNegatedVector3( J2 + GI2__JL_MIN, q );
        dCopyNegatedVector3( J2 + GI2__JA_MIN, c2 );
    }

    pairRhsCfm[GI2_RHS] = rhs;
    pairRhsCfm[GI2_CFM] = rowCfm;
}


void
dxJointDBall::getInfo2( dReal worldFPS, dReal /*worldERP*/,
    int /*rowskip*/, dReal *J1, dReal *J2,
    int /*pairskip*/, dReal *pairRhsCfm, dReal * /*pairLoHi*/,
    int * /*findex*/ )
{
    dVector3 p1, p2;
    const dReal d = measure( p1, p2 );

    // type() is virtual, so a derived joint takes this branch and gets its row whatever
    // limot.limit says. At 50 steps a second, ERP 0.2, target 2 and distance 2.1 the rhs is 50 *
    // 0.2 * -0.1 = -1, closing the gap.
    if ( type() != dJointTypeDBall ) {
        // The double hinge builds its first row on ours and expects the
        // library's fixed distance there, with the joint's own ERP and CFM.
        writeDistanceRow( p1, p2, J1, J2, worldFPS * erp * ( targetDistance - d ), cfm, pairRhsCfm );
        return;
    }

    // The minus sign turns the error into a correction: at 50 steps a second and stop ERP 0.2, an
    // error of 1 past the high stop gives -10, and -0.5 below the low stop gives +5.
    if ( !limot.limit )
        return;
    // Unbounded row: a violated stop is pulled back from either side.
    writeDistanceRow( p1, p2, J1, J2, -worldFPS * limot.stop_erp * limot.limit_err,
        limot.stop_cfm, pairRhsCfm );
}


// Takes a world point and stores it relative to the body the caller named first.
void dJointSetDBallAnchor1( dJointID j, dReal x, dReal y, dReal z )
{
    dxJointDBall* joint = static_cast<dxJointDBall*>(j);
    dUASSERT( joint, "bad joint argument" );

    // A reversed joint keeps the caller's first body in node[1], so the caller's anchor 1 lives in
    // anchor2.
    if ( joint->flags & dJOINT_REVERSE ) {
        if ( joint->node[1].body )
            dBodyGetPosRelPoint( joint->node[1].body, x, y, z, joint->anchor2 );
        else
            dAssignVector3( joint->anchor2, x, y, z );
    } else {
        if ( joint->node[0].body )
            dBodyGetPosRelPoint( joint->node[0].body, x, y, z, joint->anchor1 );
        else
            dAssignVector3( joint->anchor1, x, y, z );
    }

    // Measured against the other anchor as it stands now, so when both are being set only the
    // second call leaves the final distance.
    joint->updateTargetDistance();
}


void dJointSetDBallAnchor2( dJointID j, dReal x, dReal y, dReal z )
{
    dxJointDBall* joint = static_cast<dxJointDBall*>(j);
    dUASSERT( joint, "bad joint argument" );

    if ( joint->flags & dJOINT_REVERSE ) {
        if ( joint->node[0].body )
            dBodyGetPosRelPoint( joint->node[0].body, x, y, z, joint->anchor1 );
        else
            dAssignVector3( joint->anchor1, x, y, z );
    } else {
        if ( joint->node[1].body )
            dBodyGetPosRelPoint( joint->node[1].body, x, y, z, joint->anchor2 );
        else
            dAssignVector3( joint->anchor2, x, y, z );
    }

    joint->updateTargetDistance();
}


// Gives the distance last set or measured, not the current one; stops changed through
// dJointSetDBallParam do not show here.
dReal dJointGetDBallDistance( dJointID j )
{
    dxJointDBall* joint = static_cast<dxJointDBall*>(j);
    dUASSERT( joint, "bad joint argument" );

    return joint->targetDistance;
}


// Moves no body: the next steps pull the anchors to the new distance through the stop row.
void dJointSetDBallDistance( dJointID j, dReal dist )
{
    dxJointDBall* joint = static_cast<dxJointDBall*>(j);
    dUASSERT( joint, "bad joint argument" );
    dUASSERT( dist >= 0, "target distance must be non-negative" );

    joint->targetDistance = dist;
    joint->limot.lostop = dist;
    joint->limot.histop = dist;
}


void dJointGetDBallAnchor1( dJointID j, dVector3 result )
{
    dxJointDBall* joint = static_cast<dxJointDBall*>(j);
    dUASSERT( joint, "bad joint argument" );
    dUASSERT( result, "bad result argument" );

    if ( joint->flags & dJOINT_REVERSE ) {
        if ( joint->node[1].body )
            dBodyGetRelPointPos( joint->node[1].body, joint->anchor2[0], joint->anchor2[1], joint->anchor2[2], result );
        else
            dCopyVector3( result, joint->anchor2 );
    } else {
        if ( joint->node[0].body )
            dBodyGetRelPointPos( joint->node[0].body, joint->anchor1[0], joint->anchor1[1], joint->anchor1[2], result );
        else
            dCopyVector3( result, joint->anchor1 );
    }
}


void dJointGetDBallAnchor2( dJointID j, dVector3 result )
{
    dxJointDBall* joint = static_cast<dxJointDBall*>(j);
    dUASSERT( joint, "bad joint argument" );
    dUASSERT( result, "bad result argument" );

    if ( joint->flags & dJOINT_REVERSE ) {
        if ( joint->node[0].body )
            dBodyGetRelPointPos( joint->node[0].body, joint->anchor1[0], joint->anchor1[1], joint->anchor1[2], result );
        else
            dCopyVector3( result, joint->anchor1 );
    } else {
        if ( joint->node[1].body )
            dBodyGetRelPointPos( joint->node[1].body, joint->anchor2[0], joint->anchor2[1], joint->anchor2[2], result );
        else
            dCopyVector3( result, joint->anchor2 );
    }
}


// On the plain joint the erp and cfm fields stay untouched, as its row reads the stop ERP and CFM
// in limot.
void dJointSetDBallParam( dJointID j, int parameter, dReal value )
{
    dxJointDBall* joint = static_cast<dxJointDBall*>(j);
    dUASSERT( joint, "bad joint argument" );

    if ( joint->type() != dJointTypeDBall ) {
        // The double hinge passes its ERP and CFM through here.
        if ( parameter == dParamCFM )
            joint->cfm = value;
        else if ( parameter == dParamERP )
            joint->erp = value;
        return;
    }
    joint->limot.set( parameter, value );
}


dReal dJointGetDBallParam( dJointID j, int parameter )
{
    dxJointDBall* joint = static_cast<dxJointDBall*>(j);
    dUASSERT( joint, "bad joint argument" );

    if ( joint->type() != dJointTypeDBall ) {
        if ( parameter == dParamCFM )
            return joint->cfm;
        if ( parameter == dParamERP )
            return joint->erp;
        return 0;
    }
    return joint->limot.get( parameter );
}


// Tells the plain joint from one derived from it in getInfo2 and in the parameter functions.
dJointType
dxJointDBall::type() const
{
    return dJointTypeDBall;
}


sizeint
dxJointDBall::size() const
{
    return sizeof( *this );
}


void
dxJointDBall::setRelativeValues()
{
    updateTargetDistance();
}
