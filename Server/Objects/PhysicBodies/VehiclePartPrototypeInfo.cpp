/*
 * Reads a part's armour, price and durability from XML, then derives collision data and group
 * health from its model. LoadFromXML has to run before LoadFromModel, which shares the durability
 * out among the mesh groups. The mesh data lies in parallel vectors with one entry per model mesh,
 * so an index from FindCollisionMesh fits them all. New parts are built from this record and copy
 * their starting values out of it.
 */
#include "Server/Objects/PhysicBodies/VehiclePartPrototypeInfo.h"

#include "Server/DataFile.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "core/Assert.h"
#include "core/GeomBox.h"
#include "core/GeomTriMesh.h"
#include "core/Log.h"
#include "core/NumberText.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "models/AnimatedModel.h"
#include "scene/NodeRecords.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"

#include <cmath>
#include <vector>

namespace {

const char kListDelimiters[] = "(), ;\t";

// A missing attribute and an empty one both give an empty list.
std::vector<CStr> SplitList(XmlNode* element, const char* name)
{
    std::vector<CStr> tokens;
    CStr text;
    if (XmlGetAttributeString(text, element, name) && !text.empty())
        CStr::SplitByDelimiters(&text, tokens, kListDelimiters);
    return tokens;
}

// "%f" of the text; 0 for a text without a number.
float TokenValue(const CStr& token)
{
    float value = 0;
    return ScanFloat(token.c_str(), value) == 1 ? value : 0.0f;
}

// Read back from the geom, in the library's precision, so that the flat
// faces are exactly those the geom describes.
VehiclePartPrototypeInfo::MeshSlabs SlabsOfBox(dGeomID box)
{
    VehiclePartPrototypeInfo::MeshSlabs slabs;
    const dReal* centre = dGeomGetPosition(box);
    dVector3 sides;
    dGeomBoxGetLengths(box, sides);
    for (int axis = 0; axis < 3; ++axis)
    {
        // The halving is done in the library's own type and only the result is narrowed to float.
        // A centre of 1 and a side of 4 give -1 and 3.
        slabs.lo[axis] = float(centre[axis] - sides[axis] / 2);
        slabs.hi[axis] = float(centre[axis] + sides[axis] / 2);
    }
    slabs.valid = true;
    return slabs;
}

bool IsValidArmour(float value)
{
    // Written so that a value that is no number fails as well.
    return value >= -25.1f && value <= 25.0f;
}

}  // namespace

VehiclePartPrototypeInfo::~VehiclePartPrototypeInfo()
{
    FreeMeshData();
}

void VehiclePartPrototypeInfo::FreeMeshData()
{
    // The geoms go before the index arrays they were created from, so that no geom outlives data
    // it may still refer to.
    for (Geom* geom : m_collisionMeshes)
        delete geom;
    for (Geom* geom : m_boundsForMeshes)
        delete geom;
    for (uint32_t* indices : m_inds)
        KFree(indices);
    m_collisionMeshes.clear();
    m_boundsForMeshes.clear();
    m_meshSlabs.clear();
    m_inds.clear();
    // These pointers lead into the model's own meshes, so they are dropped here and not freed;
    // only the index arrays were allocated by this class.
    m_verts.clear();
    m_numsTris.clear();
    m_vertsStride.clear();
}

bool VehiclePartPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!PhysicBodyPrototypeInfo::LoadFromXML(doc, element))
        return false;
    XmlGetAttributeString(m_blowEffect, element, "BlowEffect");
    ReadFloatAttribute(m_durability, element, "Durability");
    const std::vector<CStr> coefficients = SplitList(element, "DurCoeffsForDamageTypes");
    if (coefficients.empty())
        for (float& value : m_durCoeffsForDamageTypes)
            value = 0;
    // A list of two numbers sets entries 0 and 1 and leaves the other two as they stood; tokens
    // past the fourth are ignored.
    for (size_t i = 0; i < 4 && i < coefficients.size(); ++i)
        m_durCoeffsForDamageTypes[i] = TokenValue(coefficients[i]);
    // One coefficient out of range fails the whole load, before load points, price and repair
    // coefficient are read.
    for (float value : m_durCoeffsForDamageTypes)
    {
        if (IsValidArmour(value))
            continue;
        KLOG(LOG_LEVEL_ERROR, CStr("Error: invalid DurCoeffsForDamageTypes for '") + m_name + "'");
        QEL_CRITICAL_ERROR();
        return false;
    }
    for (const CStr& name : SplitList(element, "LoadPoints"))
        m_loadPoints.insert(name);
    // Read as a signed number so that a negative price can be recognised and skipped; the cast
    // alone would turn -1 into 4294967295. A skipped price leaves m_price unchanged.
    int price = 0;
    if (ReadIntAttribute(price, element, "Price") && price >= 0)
        m_price = uint32_t(price);
    ReadFloatAttribute(m_repairCoef, element, "RepairCoef");
    XmlGetAttributeBool(m_canBeUsedInAutogenerating, element, "CanBeUsedInAutogenerating");
    return true;
}

AnimatedModel* VehiclePartPrototypeInfo::GetModel() const
{
    ServerHost* host = GetServerHost();
    ResourceServer* models = host ? host->GetServers().animatedModels : nullptr;
    AnimatedModel* model = nullptr;
    // The item is queried only once the server and the index are known to exist, and a failed
    // query also gives null, so callers have to test the result.
    if (!models || m_modelItem == -1 || !models->QueryItem(m_modelItem, NODE_QUERY_MODEL, &model))
        return nullptr;
    return model;
}

void VehiclePartPrototypeInfo::LoadFromModel(XmlDocument* doc, XmlNode* element)
{
    PhysicBodyPrototypeInfo::LoadFromModel(doc, element);
    // A first shape that is no box is only logged and loading goes on, but VehiclePart::GetSize
    // answers zeros for such a geom.
    if (!m_geomInfos.empty() && m_geomInfos.front().m_kind != MODEL_GEOM_BOX)
        KLOG(LOG_LEVEL_ERROR, CStr("Error: collision geom in vehicle part name = '") + m_name + "' is not BOX");
    CVector size;
    // The size from XML replaces the one in the first record, and so also sets the box from which
    // VehiclePart computes its mass.
    if (!m_geomInfos.empty() && XmlGetAttributeVector(element, "Size", size))
        m_geomInfos.front().m_sizes = size;
    AnimatedModel* model = GetModel();
    if (!model)
        return;
    BuildMeshData(*model);
    ReadGroupsHealth(*model, doc, element);
}

void VehiclePartPrototypeInfo::BuildMeshData(const AnimatedModel& model)
{
    // Data already built is kept, so loading from the model again does not replace geoms that
    // others may hold pointers to.
    if (!m_collisionMeshes.empty())
        return;
    QEL_ASSERT(m_boundsForMeshes.empty());
    QEL_ASSERT(m_verts.empty());
    QEL_ASSERT(m_vertsStride.empty());
    QEL_ASSERT(m_inds.empty());
    QEL_ASSERT(m_numsTris.empty());
    // The vectors are filled and emptied together. Clearing them all here makes the pushes below
    // start at index 0, even where an assertion does not stop the program.
    FreeMeshData();
    for (uint32_t m = 0; m < model.m_meshCount; ++m)
    {
        const ModelMesh& mesh = model.m_meshes[m];
        const int32_t triangles = mesh.m_triangles ? int32_t(mesh.m_triangleCount) : 0;
        // Three 32-bit indices per triangle: two triangles take 24 bytes. A mesh without triangles
        // still gets room for one, so the request is never for zero bytes.
        uint32_t* indices = static_cast<uint32_t*>(KAlloc(sizeof(uint32_t) * 3 * size_t(triangles > 0 ? triangles : 1)));
        for (int32_t k = 0; indices && k < 3 * triangles; ++k)
            indices[k] = mesh.m_triangles[k];
        Geom* trimesh = !indices ? nullptr : CreateGeomTriMesh(nullptr, reinterpret_cast<const float*>(mesh.m_vertices), mesh.m_vertexCount,
                                          reinterpret_cast<const int32_t*>(indices), 3 * triangles, nullptr,
                                          int(mesh.m_stride));
        Geom* box = nullptr;
        MeshSlabs slabs;
        if (trimesh)
        {
            // The mesh has been given no position, so these bounds are in the model's own
            // coordinates.
            const AABB bounds = trimesh->GetAABB();
            const CVector lo = bounds.min;
            const CVector hi = bounds.max;
            box = CreateGeomBox(nullptr, hi - lo, nullptr);
            if (box)
            {
                // A box geom is centred on its position, so it has to be moved to the middle of
                // the bounds. Corners (0, 0, 0) and (2, 4, 6) give the centre (1, 2, 3).
                const CVector centre = (lo + hi) * 0.5f;
                OdeLayer::dGeomSetPosition(box->GetGeom(), centre.x, centre.y, centre.z);
                slabs = SlabsOfBox(box->GetGeom());
            }
        }
        // Null geoms are pushed as well, because skipping a failed mesh would shift the index of
        // those after it.
        m_collisionMeshes.push_back(trimesh);
        m_boundsForMeshes.push_back(box);
        m_meshSlabs.push_back(slabs);
        m_verts.push_back(mesh.m_vertices);
        m_inds.push_back(indices);
        m_numsTris.push_back(triangles);
        m_vertsStride.push_back(int32_t(mesh.m_stride));
    }
}

void VehiclePartPrototypeInfo::ReadGroupsHealth(const AnimatedModel& model, XmlDocument* doc, XmlNode* element)
{
    const size_t groups = model.m_meshGroups.size();
    // An equal share for each group: a durability of 300 over three groups gives 100 each. The
    // test avoids a division by zero for a model without groups.
    m_groupsHealth.assign(groups, groups ? m_durability / float(groups) : 0.0f);
    // Attributes named after the mesh groups override single shares. The others are not adjusted,
    // so the sum may differ from the durability.
    if (const ref_ptr<XmlNode> child = FirstChildElement(doc, element, "GroupsHealth"))
        for (size_t g = 0; g < groups; ++g)
            ReadFloatAttribute(m_groupsHealth[g], child.get(), model.m_meshGroups[g].name.c_str());
}

Obj* VehiclePartPrototypeInfo::CreateObject()
{
    return new VehiclePart(this);
}

int VehiclePartPrototypeInfo::FindCollisionMesh(const Geom* mesh) const
{
    // The list can hold null entries for meshes that failed to build, and without this test a null
    // argument would match one of them.
    if (!mesh)
        return -1;
    for (size_t i = 0; i < m_collisionMeshes.size(); ++i)
        if (m_collisionMeshes[i] == mesh)
            return int(i);
    return -1;
}

// Tells only that the index is within the vectors; the geom or the index array at that place can
// still be null.
bool VehiclePartPrototypeInfo::HasMeshData(int mesh) const
{
    const size_t i = size_t(mesh);
    return mesh >= 0 && i < m_numsTris.size() && i < m_inds.size() && i < m_verts.size() && i < m_vertsStride.size() &&
           i < m_collisionMeshes.size();
}
