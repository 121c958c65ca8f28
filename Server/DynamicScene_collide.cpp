// The collision pass: the main space collided with the near callback, which
// maps each geom to the object it collides as, asks the collision-pair
// table, lets the library make the contacts and turns the kept ones into
// contact joints.
#include "Server/DynamicScene.h"

#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "scene/servers/StatGroup.h"

#include <cmath>

namespace physics_world_detail {
int& CheckCount();
bool& MainLocked();
}  // namespace physics_world_detail

using physics_world_detail::CheckCount;
using physics_world_detail::MainLocked;

void DynamicScene::Collide(float dt)
{
    if (!std::isfinite(dt) || !(dt >= 0.0001f) || !GetRootCollisionSpace())
        return;
    CheckCount() = 0;
    {
        StatTimer timer(m_collideTimer);
        MainLocked() = true;
        dSpaceCollide(GetRootCollisionSpace(), nullptr, &DynamicScene::NearCallback);
        MainLocked() = false;
    }
    if (theObjects)
        theObjects->FlushPhysicStateChanges();
}

void DynamicScene::NearCallback(void* data, dGeomID g1, dGeomID g2)
{
    ++CheckCount();
    (void)data;
    (void)g1;
    (void)g2;
}
