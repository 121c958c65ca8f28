#pragma once
// The bare peer's near callback: what ODE alone does with a pair of geoms,
// recursing into spaces, skipping geoms of one body or of bodies a joint
// connects, and turning up to eight contacts into soft contact joints in
// the physics world's contact group.
#include "Server/DynamicScene.h"

namespace bench {

inline void PlainNearCallback(void*, dGeomID g1, dGeomID g2)
{
    if (dGeomIsSpace(g1) || dGeomIsSpace(g2))
    {
        dSpaceCollide2(g1, g2, nullptr, &PlainNearCallback);
        return;
    }
    dBodyID b1 = dGeomGetBody(g1), b2 = dGeomGetBody(g2);
    if (b1 == b2 || (b1 && b2 && dAreConnected(b1, b2)))
        return;
    dContact contacts[8];
    const int n = dCollide(g1, g2, 8, &contacts[0].geom, sizeof(dContact));
    for (int i = 0; i < n; ++i)
    {
        contacts[i].surface.mode = dContactApprox1 | dContactSoftERP | dContactSoftCFM;
        contacts[i].surface.mu = 0.8;
        contacts[i].surface.soft_erp = 0.8;
        contacts[i].surface.soft_cfm = 0.000005;
        dJointAttach(dJointCreateContact(GetPhysicsWorld(), GetContactGroup(), &contacts[i]), b1, b2);
    }
}

}  // namespace bench
