// Landscape: the developer view of the physics: the enabled geometry of the
// active collision cells, single geoms, universal joints and mass boxes, as
// lines and triangles through the server host's immediate primitives.
#include "landscape/Landscape.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "plugins/RenderDevice.h"
#include "scene/servers/ServerHost.h"

#include <cmath>

namespace {

// Builds a row-vector world matrix from ODE's pose. dReal is float or double depending on how ODE
// was built, so each coordinate is narrowed explicitly.
CMatrix PlacementOf(const dReal* position, const dQuaternion rotation)
{
    CMatrix m;
    m.SetFromQuaternionAndPosition(FromPhysicsQuaternion(rotation),
                                   CVector(float(position[0]), float(position[1]), float(position[2])));
    return m;
}

CMatrix GeomPlacement(dGeomID geom)
{
    dQuaternion q;
    // ODE copies the quaternion into the caller's array but returns the position as a pointer into
    // its own data, so the pointer is used at once and not kept.
    dGeomGetQuaternion(geom, q);
    return PlacementOf(dGeomGetPosition(geom), q);
}

// The shape in the device's world matrix pushed and multiplied by m.
void DrawPlaced(const CMatrix& m, dGeomID shape)
{
    RenderDevice* device = ServerRenderDevice();
    if (device)
    {
        device->PushWorldMatrix();
        device->MultiplyWorldMatrix(m);
    }
    // The shape function returns early from many places. Keeping push and pop out here, both
    // tested on the same device pointer, keeps the matrix stack balanced on each of those paths.
    // Without a device the shape is still submitted, but unplaced.
    DebugDrawGeomShape(shape);
    if (device)
        device->PopWorldMatrix();
}

const float kDegree = 0.017453292f;

}  // namespace

uint32_t DebugColour(const void* identity)
{
    // Opaque alpha over the low 24 bits of the address: 0x7F12345678 gives 0xFF345678. An object
    // keeps its colour for as long as it lives at that address, and nothing has to be stored.
    // Objects whose addresses differ by a multiple of 16 MB share a colour.
    return 0xFF000000u | uint32_t(reinterpret_cast<uintptr_t>(identity) & 0xFFFFFFu);
}

void Landscape::DrawCollisionDebug(bool)
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    if (!client || !client->cgDraw.GetBool())
        return;
    RenderDevice* device = ServerRenderDevice();
    if (!device)
        return;
    device->SetPrimitiveMatrix(CMatrix::Identity());
    device->SetTexture(0, -1, -1.0);
    device->SetTexture(1, -1, -1.0);
    // Paired with the PopFillMode after the loop; a return added inside the loop would leave the
    // fill mode pushed.
    device->PushFillMode(1);
    device->SetCullMode(0, 0);
    for (const CollisionCell& cell : m_collisionCells)
    {
        if (!cell.m_active)
            continue;
        // Objects without a geom and disabled geoms are passed over. An object listed in two
        // active cells is drawn twice, in the same colour, because the colour comes from the
        // geom's address.
        for (GeomObject* object : cell.m_geoms)
            if (object->GetGeom() && dGeomIsEnabled(object->GetGeom()))
                DebugDrawGeom(object->GetGeom());
    }
    device->PopFillMode();
}

// Decides how a geom is placed and leaves the outline to DebugDrawGeomShape, which works in the
// geom's own space for spheres, boxes and capsules.
void DebugDrawGeom(dGeomID geom)
{
    if (!geom)
        return;
    switch (dGeomGetClass(geom))
    {
    case dSphereClass:
    case dBoxClass:
    case dCapsuleClass:
        DrawPlaced(GeomPlacement(geom), geom);
        break;
    case dGeomTransformClass:
    {
        // Geom transforms are deprecated in favour of geom offsets, but the
        // physics objects still hand them to us.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        dGeomID inner = dGeomTransformGetGeom(geom);
#pragma GCC diagnostic pop
        if (!inner)
            break;
        // The inner geom's placement is relative to the transform's.
        CMatrix world = GeomPlacement(inner) * GeomPlacement(geom);
        // With row vectors the inner placement applies first: an inner offset of (1, 0, 0) under a
        // transform at (10, 0, 0) lands at (11, 0, 0). Class and colour are those of the inner
        // geom. A transform nested in another one ends in the logging branch, since the shape
        // switch has no case for it.
        DrawPlaced(world, inner);
        break;
    }
    default:
        // Triangle meshes come in world space; other classes log.
        DebugDrawGeomShape(geom);
        break;
    }
}

void DebugDrawGeomShape(dGeomID geom)
{
    ServerHost* host = GetServerHost();
    if (!geom)
        return;
    const uint32_t colour = DebugColour(geom);
    const int geomClass = dGeomGetClass(geom);
    switch (geomClass)
    {
    case dSphereClass:
    {
        // The host is tested in each case and not once at the top, so an unknown class is still
        // logged when there is no host.
        if (!host)
            return;
        const float r = float(dGeomSphereGetRadius(geom));
        auto point = [r](float lat, float lon) {
            return CVector(r * std::cos(lat) * std::cos(lon), r * std::sin(lat), r * std::cos(lat) * std::sin(lon));
        };
        // Eight bands of 22.5 degrees from pole to pole, the poles on the y axis, by eight sectors
        // of 45 degrees. At the poles two corners of a patch coincide, so one of its two triangles
        // has no area.
        for (int band = 0; band < 8; ++band)
        {
            float lat0 = (-90.0f + 22.5f * band) * kDegree, lat1 = lat0 + 22.5f * kDegree;
            for (int sector = 0; sector < 8; ++sector)
            {
                float lon0 = 45.0f * sector * kDegree, lon1 = lon0 + 45.0f * kDegree;
                CVector a = point(lat0, lon0), b = point(lat0, lon1), c = point(lat1, lon1), d = point(lat1, lon0);
                host->DrawTriangle(a, b, c, colour);
                host->DrawTriangle(a, c, d, colour);
            }
        }
        return;
    }
    case dBoxClass:
    {
        if (!host)
            return;
        dVector3 l;
        dGeomBoxGetLengths(geom, l);
        // ODE gives full side lengths, so a side of 6 runs from -3 to 3.
        CVector half(float(l[0]) * 0.5f, float(l[1]) * 0.5f, float(l[2]) * 0.5f);
        host->DrawBox(-half, half, colour);
        return;
    }
    case dCapsuleClass:
    {
        if (!host)
            return;
        dReal radius = 0, length = 0;
        dGeomCapsuleGetParams(geom, &radius, &length);
        // ODE's capsule lies along z and its length leaves out the round caps. The drawing has
        // flat ends: radius 1 and length 4 show from z = -2 to 2, while the collision shape
        // reaches from -3 to 3.
        const float r = float(radius), h = float(length) * 0.5f;
        auto rim = [r](int sector, float z) {
            float a = 45.0f * sector * kDegree;
            return CVector(r * std::cos(a), r * std::sin(a), z);
        };
        // The two end discs. Sector 8 is 360 degrees, so rim(8) closes the ring on rim(0).
        for (int sector = 0; sector < 8; ++sector)
        {
            host->DrawTriangle(CVector(0, 0, h), rim(sector, h), rim(sector + 1, h), colour);
            host->DrawTriangle(CVector(0, 0, -h), rim(sector, -h), rim(sector + 1, -h), colour);
        }
        for (int sector = 0; sector < 8; ++sector)
        {
            CVector a = rim(sector, h), b = rim(sector + 1, h), c = rim(sector + 1, -h), d = rim(sector, -h);
            host->DrawTriangle(a, b, c, colour);
            host->DrawTriangle(a, c, d, colour);
        }
        return;
    }
    case dTriMeshClass:
    {
        if (!host)
            return;
        const int count = dGeomTriMeshGetTriangleCount(geom);
        for (int i = 0; i < count; ++i)
        {
            dVector3 v[3];
            dGeomTriMeshGetTriangle(geom, i, &v[0], &v[1], &v[2]);
            CVector p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = CVector(float(v[k][0]), float(v[k][1]), float(v[k][2]));
            host->DrawTriangle(p[0], p[1], p[2], colour);
        }
        return;
    }
    default:
        KLOG(LOG_LEVEL_INFO, CStr("Error: invalid geom class: ") + CStr(geomClass));
        return;
    }
}

// The joint must be a universal one: its type is not checked here before the universal getters are
// called.
void DebugDrawJoint(dJointID joint)
{
    ServerHost* host = GetServerHost();
    if (!joint || !host)
        return;
    dVector3 anchor, axis1, axis2;
    dJointGetUniversalAnchor(joint, anchor);
    dJointGetUniversalAxis1(joint, axis1);
    dJointGetUniversalAxis2(joint, axis2);
    const CVector a{float(anchor[0]), float(anchor[1]), float(anchor[2])};
    const uint32_t colour = DebugColour(joint);
    for (int which = 0; which < 2; ++which)
    {
        dBodyID body = dJointGetBody(joint, which);
        // ODE returns a null body for a side attached to the static world; that side gets no line
        // to the anchor.
        if (!body)
            continue;
        const dReal* p = dBodyGetPosition(body);
        host->DrawLine(CVector(float(p[0]), float(p[1]), float(p[2])), a, colour);
    }
    host->DrawLine(a, a + CVector(float(axis1[0]), float(axis1[1]), float(axis1[2])), 0xFF000000u);
    host->DrawLine(a, a + CVector(float(axis2[0]), float(axis2[1]), float(axis2[2])), 0xFF000000u);
}

void DebugDrawBodyMass(const dMass& mass, const CVector& position, const Quaternion& rotation)
{
    ServerHost* host = GetServerHost();
    if (!host || !(mass.mass > 0))
        return;
    // dMass keeps its inertia as rows of four values, which puts the diagonal at 0, 5 and 10. The
    // other terms are ignored, so the box lines up with the body's axes.
    const double m = mass.mass, i11 = mass.I[0], i22 = mass.I[5], i33 = mass.I[10];
    // Solves the solid box formula i11 = m (b² + c²) / 12 for a side: i22 + i33 - i11 = m a² / 6.
    // With mass 12 and sides 2, 4, 6 the diagonal is 52, 40, 20; the first sum is 8, and half of
    // sqrt(6 x 8 / 12) is 1. A negative sum, which no solid box gives, becomes a side of 0.
    auto half = [m](double v) { return float(0.5 * std::sqrt(v > 0 ? 6.0 * v / m : 0.0)); };
    const CVector h(half(i22 + i33 - i11), half(i11 + i33 - i22), half(i11 + i22 - i33));
    CMatrix matrix;
    matrix.SetFromQuaternionAndPosition(rotation, position);
    RenderDevice* device = ServerRenderDevice();
    if (device)
    {
        device->PushWorldMatrix();
        device->MultiplyWorldMatrix(matrix);
    }
    host->DrawBox(-h, h, DebugColour(&mass));
    if (device)
        device->PopWorldMatrix();
}
