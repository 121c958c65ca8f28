// PhysicBody: the geoms from the geometry records, their sizes, and their
// attachment to the owner.
#include "Server/Objects/PhysicBodies/PhysicBody.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "core/Assert.h"
#include "core/GeomBox.h"
#include "core/GeomCCylinder.h"
#include "core/GeomSphere.h"
#include "core/GeomTransform.h"
#include "core/GeomTriMesh.h"
#include "core/Log.h"
#include "scene/SgAnimatedModelNode.h"

#include <utility>

namespace {

// A ray record's radius and sizes are not read; this length applies to every ray.
const float kRayLength = 1000.0f;

// The record's shape in no space and without callback; null for a kind
// outside 1..5 and for a mesh record that lacks one of its arrays.
Geom* CreateShape(const ModelGeomInfo& record)
{
    switch (record.m_kind)
    {
    case MODEL_GEOM_BOX:
        return CreateGeomBox(nullptr, record.m_sizes, nullptr);
    case MODEL_GEOM_SPHERE:
        return CreateGeomSphere(nullptr, nullptr, record.m_radius);
    case MODEL_GEOM_CCYLINDER:
        return CreateGeomCCylinder(nullptr, nullptr, record.m_radius, record.m_sizes.y);
    case MODEL_GEOM_RAY:
        return CreateGeomRay(nullptr, nullptr, kRayLength);
    case MODEL_GEOM_TRIMESH:
        // The mesh geom reads the arrays in place; the body's records keep
        // them alive as long as the geom.
        if (!record.m_vertices || !record.m_indices)
        {
            AssertFailed("0 != m_ptr", __FILE__, __LINE__);
            return nullptr;
        }
        return CreateGeomTriMesh(nullptr, record.m_vertices->m_data.data(), record.m_vertexCount,
                                 record.m_indices->m_data.data(), record.m_indexCount, nullptr, 12);
    default:
        return nullptr;
    }
}

// The place is relative to the transform that holds the shape, so the shape follows when the
// transform moves.
void PlaceInner(Geom* inner, const CVector& position, const Quaternion& rotation)
{
    OdeLayer::dGeomSetPosition(inner->GetGeom(), position.x, position.y, position.z);
    inner->SetQuaternion(rotation);
}

}  // namespace

void PhysicBody::DestroyGeoms()
{
    for (GeomTransform* geom : m_geoms)
        delete geom;
    // Clearing the list leaves no freed pointers behind and makes a second call do nothing. The
    // records stay, so the geoms can be built again.
    m_geoms.clear();
}

void PhysicBody::CreateGeoms(const ModelGeomInfos& records)
{
    // Unlinking needs the old geoms, so it comes before they are deleted. The new geoms are not
    // linked to cells here.
    UnlinkGeomsFromCells();
    DestroyGeoms();
    m_geoms.reserve(records.size());
    for (const ModelGeomInfo& record : records)
    {
        GeomTransform* transform = CreateGeomTransform(GetRootCollisionSpace(), &OnGeomMoved);
        if (!transform)
            continue;
        // The transform is added before the kind is checked, so a refused record still takes its
        // place. With a box, an unknown kind and a sphere, the sphere stays geom 2, and
        // SetGeomSizes can pair geoms and records by index.
        m_geoms.push_back(transform);
        const bool known = record.m_kind >= MODEL_GEOM_BOX && record.m_kind <= MODEL_GEOM_TRIMESH;
        if (!known)
        {
            KLOG(LOG_LEVEL_INFO, CStr("Invalid geom type: ") + CStr(record.m_kind) + " for " + Describe() +
                                     ", model = " + m_modelName);
            AssertFailed("0", __FILE__, __LINE__);
            continue;
        }
        if (Geom* inner = CreateShape(record))
        {
            transform->SetGeom(inner);
            PlaceInner(inner, record.m_position, record.m_rotation);
        }
    }
    AttachGeomsToOwner();
    // The old records are replaced only after the geoms that read their arrays are gone. The copy
    // shares the new arrays and keeps them alive for the new geoms. RebuildGeomInfos passes
    // m_geomInfos itself, which needs no copy.
    if (&records != &m_geomInfos)
        m_geomInfos = records;
}

void PhysicBody::SetGeomSizes(const ModelGeomInfos& records)
{
    // Read first, because PlaceInner puts each shape back at its record's own position and so
    // loses the shift. A record at (0, 1, 0) with shift (0, 0, 2) is placed at (0, 1, 0), and the
    // last call brings it to (0, 1, 2).
    const CVector shift = GetGeomOrigin();
    // A working copy, since mesh records are changed below and the caller's list must stay as it
    // is.
    ModelGeomInfos kept = records;
    // The shorter list sets the limit: with three geoms and two records the third geom is not
    // resized.
    for (size_t i = 0; i < m_geoms.size() && i < kept.size(); ++i)
    {
        Geom* inner = m_geoms[i]->GetInner();
        if (!inner)
            continue;
        ModelGeomInfo& record = kept[i];
        // Every shape is placed anew, but a capped cylinder or a ray keeps its dimensions.
        PlaceInner(inner, record.m_position, record.m_rotation);
        if (inner->GetClass() == dSphereClass)
            static_cast<GeomSphere*>(inner)->SetRadius(record.m_radius);
        else if (inner->GetClass() == dBoxClass)
            static_cast<GeomBox*>(inner)->SetLengths(record.m_sizes);
        else if (inner->GetClass() == dTriMeshClass && i < m_geomInfos.size())
        {
            // The mesh geom keeps reading the arrays it was made from: the
            // record that stands for it keeps them.
            const ModelGeomInfo& old = m_geomInfos[i];
            // These shares must be taken before the move below drops those of m_geomInfos, which
            // could otherwise free the arrays under a live geom.
            record.m_vertices = old.m_vertices;
            record.m_vertexCount = old.m_vertexCount;
            record.m_indices = old.m_indices;
            record.m_indexCount = old.m_indexCount;
        }
    }
    m_geomInfos = std::move(kept);
    SetGeomOrigin(shift);
}

void PhysicBody::AttachGeomsToOwner()
{
    dBodyID body = m_owner ? m_owner->GetBody() : nullptr;
    for (GeomTransform* geom : m_geoms)
    {
        OdeLayer::dGeomSetObjectData(geom->GetGeom(), this);
        geom->SetBody(body);
    }
    // A body that may auto-disable can be off merely because it is at rest, so only one that is
    // off without that flag counts as fixed.
    if (m_owner && !(m_owner->GetPhysicFlags() & PHYSICOBJ_BODY_ENABLED) && body &&
        !OdeLayer::dBodyGetAutoDisableFlag(body))
        SetGeomsStaticInContacts();
}

void PhysicBody::CollectInnerGeoms(InnerGeomList& out)
{
    // Nulls are kept so that the appended entries follow the order of the geoms; what was in the
    // list before stays.
    for (GeomTransform* geom : m_geoms)
        out.push_back(geom->GetInner());
}

int PhysicBody::GetGeomCount()
{
    return int(m_geoms.size());
}

GeomTransform* PhysicBody::GetGeom(int index)
{
    if (index < 0 || size_t(index) >= m_geoms.size())
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: geom index ") + CStr(index) + " out of range for " + Describe());
        AssertFailed("index < GetGeomCount()", __FILE__, __LINE__);
        return nullptr;
    }
    return m_geoms[size_t(index)];
}

void PhysicBody::RebuildGeomInfos()
{
    if (m_node)
    {
        int32_t item = -1;
        m_node->GetPropertyRaw(SGNODE_PROP_ITEM_ID, &item);
        // The records are written straight into m_geomInfos, and the node's item takes precedence
        // over the model name.
        BuildPhysicGeomInfos(item, m_geomInfos, m_trimeshAllowed);
    }
    else
        BuildPhysicGeomInfosByName(m_modelName, m_geomInfos, m_trimeshAllowed);
    CreateGeoms(m_geomInfos);
}
