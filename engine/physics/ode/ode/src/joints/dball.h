// Our double-ball joint, compiled into the dynamics library in place of its
// own: the anchor distance is held only where it leaves [low stop, high stop],
// through the same limit-and-motor block that hinges and sliders carry. The
// double hinge derives from this record, so the library compiles against it.
#ifndef _ODE_JOINT_DBALL_H_
#define _ODE_JOINT_DBALL_H_

#include "joint.h"

struct dxJointDBall : public dxJoint
{
    dVector3 anchor1;       // anchor w.r.t. body 1 (world point without one)
    dVector3 anchor2;       // anchor w.r.t. body 2 (world point without one)
    dReal erp;              // from the world at creation; the double hinge's rows use them
    dReal cfm;
    dReal targetDistance;
    dxJointLimitMotor limot;  // stops on the distance, stop ERP and CFM

    // Measures the current anchor distance and makes it the target and both stops.
    void updateTargetDistance();
    // Distance between the two anchors in world coordinates, both written out.
    dReal measure( dVector3 p1, dVector3 p2 );

    dxJointDBall( dxWorld *w );
    virtual void getSureMaxInfo( SureMaxInfo* info );
    virtual void getInfo1( Info1* info );
    virtual void getInfo2( dReal worldFPS, dReal worldERP,
        int rowskip, dReal *J1, dReal *J2,
        int pairskip, dReal *pairRhsCfm, dReal *pairLoHi,
        int *findex );
    virtual dJointType type() const;
    virtual sizeint size() const;

    virtual void setRelativeValues();

private:
    // The distance row along the anchors' line: rhs and cfm as given.
    void writeDistanceRow( const dVector3 p1, const dVector3 p2,
        dReal *J1, dReal *J2, dReal rhs, dReal cfm, dReal *pairRhsCfm );
};


#endif
