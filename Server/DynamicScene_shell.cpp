// The queries that stand for a shell: its owner filter and its continuous
// hit test along its ray.
#include "Server/DynamicScene.h"

#include "Server/Objects/Base/Shell.h"
#include "core/GeomRay.h"

namespace {

// The ray the hit tests share, outside every space; made on first use and
// destroyed with the other statics, before the kernel (the first static
// built) closes the physics library.
struct ShellRay
{
    GeomRay* ray = nullptr;
    ~ShellRay() { delete ray; }
};

GeomRay* SharedShellRay()
{
    static ShellRay shared;
    if (!shared.ray)
        shared.ray = CreateGeomRay(nullptr, nullptr, 1.0f);
    return shared.ray;
}

// The ray's direction in the world: an inner geom's own rotation is taken
// relative to its transform.
CVector WorldDirection(dGeomID ray, dGeomID carrier)
{
    dVector3 start, local;
    dGeomRayGet(ray, start, local);
    if (carrier == ray)
        return CVector(float(local[0]), float(local[1]), float(local[2]));
    const dReal* r = dGeomGetRotation(carrier);
    dVector3 world;
    for (int i = 0; i < 3; ++i)
        world[i] = r[4 * i] * local[0] + r[4 * i + 1] * local[1] + r[4 * i + 2] * local[2];
    return CVector(float(world[0]), float(world[1]), float(world[2]));
}

bool EnableForHit(dGeomID geom)
{
    if (!geom || dGeomIsEnabled(geom))
        return false;
    dGeomEnable(geom);
    return true;
}

}  // namespace

dGeomID FindShellRay(const Shell& shell, dGeomID& carrier)
{
    dBodyID body = shell.GetBody();
    carrier = body ? dBodyGetFirstGeom(body) : nullptr;
    dGeomID ray = carrier;
    if (ray && dGeomGetClass(ray) == dGeomTransformClass)
    {
        // The bodies' models carry transforms, deprecated in the library.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        ray = dGeomTransformGetGeom(ray);
#pragma GCC diagnostic pop
    }
    return ray && dGeomGetClass(ray) == dRayClass ? ray : nullptr;
}

bool ShellOwnerFilter::AcceptId(int id)
{
    return !m_shell || id != m_shell->GetEmittedObjId();
}

bool ShellOwnerFilter::AcceptObject(Obj* object)
{
    const Shell* other = dynamic_cast<const Shell*>(object);
    return !other || !m_shell || other->GetEmittedObjId() != m_shell->GetEmittedObjId();
}

void DynamicScene::CollideShellAlongRay(Shell* shell)
{
    GeomRay* ray = SharedShellRay();
    dGeomID carrier = nullptr;
    dGeomID own = shell ? FindShellRay(*shell, carrier) : nullptr;
    if (!ray || !own)
        return;
    const CVector from = shell->GetBodyPosition();
    OdeLayer::dGeomSetPosition(ray->GetGeom(), from.x, from.y, from.z);
    ray->SetLength(float(dGeomRayGetLength(own)));
    ray->SetDirection(WorldDirection(own, carrier));
    OdeLayer::dGeomSetObjectData(ray->GetGeom(), OdeLayer::dGeomGetObject(carrier));
    ShellOwnerFilter filter(shell);
    dContactGeom hit;
    if (!TraceRay(ray, hit, false, false, false, false, &filter, false, false))
        return;
    // A town's layered hit is a point without geoms: nothing to collide.
    if (!hit.g1 || !hit.g2)
        return;
    const bool enabled1 = EnableForHit(hit.g1);
    const bool enabled2 = EnableForHit(hit.g2);
    NearCallback(nullptr, hit.g1, hit.g2);
    if (enabled1)
        dGeomDisable(hit.g1);
    if (enabled2)
        dGeomDisable(hit.g2);
}
