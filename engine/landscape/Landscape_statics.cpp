// Landscape: the static collision geometry of scene nodes (their models'
// collision meshes and primitives) and the boxes of the player pass map,
// linked into the collision cells they cover.
#include "landscape/Landscape.h"

#include "models/AnimatedModel.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "scene/NodeRecords.h"
#include "landscape/WorldHost.h"

#include <cmath>
#include <new>

namespace {

// A node's static geometry objects, ordered by address; property 4357 of
// the node points at it.
typedef std::set<GeomObject*, std::less<GeomObject*>, KernelAllocator<GeomObject*>> NodeStaticSet;

// Turns the collision mesh and primitives of a scene node's model into physics geoms, and enters
// them, like the boxes of the pass map, in the collision cells they cover.
// LinkNodeToCollisionCells picks a cell rectangle, builds the objects of the node and its
// descendants, then places them in the world. The set stored on a node ties the later calls
// together: moving, enabling and unlinking find the objects through it and do nothing without it.
// A node that holds a set must be unlinked with last set to true before it is linked again.
NodeStaticSet* GetStaticSet(SgNode* node)
{
    intptr_t value = 0;
    if (!node || !node->GetPropertyRaw(SGNODE_PROP_GEOMS, &value))
        return nullptr;
    return reinterpret_cast<NodeStaticSet*>(value);
}

// Overwrites the stored pointer without freeing an earlier set, so the caller must have ruled one
// out or freed it.
void SetStaticSet(SgNode* node, NodeStaticSet* set)
{
    intptr_t value = reinterpret_cast<intptr_t>(set);
    node->SetPropertyRaw(SGNODE_PROP_GEOMS, &value);
}

// The set is built by placement new in KAlloc memory, hence the explicit destructor call and KFree
// instead of delete. The objects it points at are not destroyed here.
void FreeStaticSet(NodeStaticSet* set)
{
    if (!set)
        return;
    set->~NodeStaticSet();
    KFree(set);
}

GeomObjectStatics* NewStatics()
{
    Object* object = g_Kernel ? g_Kernel->New(CStr("GeomObjectStatics")) : nullptr;
    if (object && !object->IsKindOf(GeomObjectStatics::GetStaticClass()))
    {
        delete object;
        return nullptr;
    }
    return static_cast<GeomObjectStatics*>(object);
}

// The model's collision mesh as one object: vertices scaled, indices
// widened to 32 bits. Null without a mesh, or when an index points past
// the vertices (the physics library would read past its buffer).
GeomObjectStatics* BuildMeshObject(const AnimatedModel& model, float s, dSpaceID space)
{
    const size_t vertexCount = model.m_collisionVertices.size();
    const size_t triangleCount = model.m_collisionTriangles.size();
    if (vertexCount == 0)
        return nullptr;
    // Checked before anything is allocated, so this exit has nothing to clean up. With 8 vertices
    // the highest index allowed is 7.
    for (const CollisionTriangle& t : model.m_collisionTriangles)
    {
        if (t.v[0] >= vertexCount || t.v[1] >= vertexCount || t.v[2] >= vertexCount)
        {
            KLOG(LOG_LEVEL_ERROR, "Error: Landscape::BuildNodeStatics -- collision triangle index out of range");
            return nullptr;
        }
    }
    GeomObjectStatics* object = NewStatics();
    if (!object)
        return nullptr;
    // 12 bytes hold three floats or three 32-bit indices: 8 vertices take 96 bytes, 12 triangles
    // 144.
    object->m_vertices = static_cast<float*>(KAlloc(vertexCount * 12));
    object->m_indices = triangleCount ? static_cast<int32_t*>(KAlloc(triangleCount * 12)) : nullptr;
    dTriMeshDataID data = object->m_vertices && (object->m_indices || !triangleCount) ? dGeomTriMeshDataCreate()
                                                                                        : nullptr;
    if (!data)
    {
        object->Release();
        delete object;
        return nullptr;
    }
    for (size_t i = 0; i < vertexCount; ++i)
    {
        object->m_vertices[3 * i] = model.m_collisionVertices[i].x * s;
        object->m_vertices[3 * i + 1] = model.m_collisionVertices[i].y * s;
        object->m_vertices[3 * i + 2] = model.m_collisionVertices[i].z * s;
    }
    for (size_t i = 0; i < triangleCount; ++i)
        for (int k = 0; k < 3; ++k)
            object->m_indices[3 * i + k] = model.m_collisionTriangles[i].v[k];
    // ODE keeps these pointers and does not copy the arrays, so the buffers must live as long as
    // the geom uses them. Both strides are 12 bytes, and the count is of indices: 12 triangles
    // pass 36.
    dGeomTriMeshDataBuildSingle(data, object->m_vertices, 12, int(vertexCount), object->m_indices,
                                int(triangleCount * 3), 12);
    object->m_triMeshData = data;
    object->SetGeom(dCreateTriMesh(space, data, nullptr, nullptr, nullptr));
    return object;
}

// One collision primitive; null for a kind that has no shape.
GeomObjectStatics* BuildPrimitiveObject(const CollisionPrimitive& p, float s, dSpaceID space)
{
    dGeomID geom = nullptr;
    Quaternion rotation = p.rotation;
    switch (p.kind)
    {
    case 0:
        geom = dCreateBox(space, p.size.x * s, p.size.y * s, p.size.z * s);
        break;
    case 1:
        geom = dCreateSphere(space, p.size.x * s);
        break;
    case 2:
    {
        geom = dCreateCapsule(space, p.size.x * s, p.size.y * s);
        // The capsule's axis is the physics library's z: a quarter turn
        // about x puts it along the model's y.
        const float rx = std::sin(0.7853982f), rw = std::cos(0.7853982f);
        const Quaternion& q = p.rotation;
        // A quaternion holds half the angle, hence 45 degrees in the sine and cosine. An unrotated
        // primitive (0, 0, 0, 1) becomes about (0.707, 0, 0, 0.707), which is 90 degrees about x.
        rotation = Quaternion(rw * q.x + rx * q.w, rw * q.y - rx * q.z, rw * q.z + rx * q.y, rw * q.w - rx * q.x);
        break;
    }
    default:
        return nullptr;
    }
    GeomObjectStatics* object = NewStatics();
    if (!object)
    {
        // The geom is already in the space and no object has taken it over, so it must be
        // destroyed by hand.
        dGeomDestroy(geom);
        return nullptr;
    }
    object->SetGeom(geom);
    // The offset is stored unscaled because UpdateNodeGeomTransforms multiplies it by the node's
    // scale; scaling it here too would apply the scale twice.
    object->m_localOffset[0] = p.position.x;
    object->m_localOffset[1] = p.position.y;
    object->m_localOffset[2] = p.position.z;
    object->m_localRotation = rotation;
    return object;
}

}  // namespace

void Landscape::LinkNodeToCollisionCells(SgNode* node)
{
    if (!node)
        return;
    AABB box = node->GetOrientedBox().GetAABB();
    int x0, y0, x1, y1;
    GetCellRect(box, x0, y0, x1, y1);
    intptr_t owner = 0;
    int32_t linkOwned = 0;
    node->GetPropertyRaw(SGNODE_PROP_OWNER, &owner);
    node->GetPropertyRaw(SGNODE_PROP_CELL_LINKING, &linkOwned);
    // An owned node is skipped unless its cell-linking property is nonzero. The test covers the
    // node passed in, not the descendants visited below.
    if (owner && !linkOwned)
        return;
    // The argument order changes here: GetCellRect fills x0, y0, x1, y1, while BuildNodeStatics
    // takes both columns and then both rows. All are ints, so a mix-up would compile.
    BuildNodeStatics(node, x0, x1, y0, y1);
    UpdateNodeGeomTransforms(node);
    // Every descendant takes the node's rectangle, not its own.
    KVector<SgNode*> stack;
    stack.push_back(node);
    // An explicit stack replaces recursion. A descendant is built when its parent is popped and
    // pushed if it has children; a child that is not a scene node is skipped with whatever hangs
    // below it.
    while (!stack.empty())
    {
        SgNode* parent = stack.back();
        stack.pop_back();
        for (Object* child = parent->GetFirstChild(); child; child = child->GetNextSibling())
        {
            if (!child->IsKindOf(SgNode::GetStaticClass()))
                continue;
            SgNode* descendant = static_cast<SgNode*>(child);
            BuildNodeStatics(descendant, x0, x1, y0, y1);
            UpdateNodeGeomTransforms(descendant);
            if (descendant->GetFirstChild())
                stack.push_back(descendant);
        }
    }
}

void Landscape::BuildNodeStatics(SgNode* node, int x0, int x1, int y0, int y1)
{
    if (!node)
        return;
    int32_t item = -1;
    if (!node->GetPropertyRaw(SGNODE_PROP_ITEM_ID, &item))
        return;
    if (GetStaticSet(node))
    {
        // A second set would leave the first one's objects in the cells
        // with nobody to destroy them.
        AssertFailed("!\"node already linked to collision cells\"", __FILE__, __LINE__);
        return;
    }
    AnimatedModel* model = nullptr;
    // With an item id of -1 no model is asked for, so the set stays empty and is freed at the end.
    if (item != -1 && !node->QueryServerItem(NODE_QUERY_MODEL, &model))
        model = nullptr;
    void* memory = KAlloc(sizeof(NodeStaticSet));
    if (!memory)
        return;
    NodeStaticSet* set = new (memory) NodeStaticSet;
    if (model)
    {
        const float s = node->GetScale().x;
        dSpaceID space = WorldRootSpace();
        KVector<GeomObjectStatics*> made;
        if (GeomObjectStatics* mesh = BuildMeshObject(*model, s, space))
            made.push_back(mesh);
        for (const CollisionPrimitive& primitive : model->m_collisionPrimitives)
            if (GeomObjectStatics* object = BuildPrimitiveObject(primitive, s, space))
                made.push_back(object);
        for (GeomObjectStatics* object : made)
        {
            object->SetCellBounds(x0, y0, x1, y1);
            set->insert(object);
            for (int r = y0; r <= y1; ++r)
            {
                for (int c = x0; c <= x1; ++c)
                {
                    CollisionCell* cell = GetCollisionCell(c, r);
                    if (!cell)
                        continue;
                    // For columns 2 to 3 and rows 5 to 6 the object enters four cells; if three of
                    // them are active it gets three users.
                    cell->m_geoms.insert(object);
                    // Users always count the active cells that hold it.
                    if (cell->m_active)
                        object->AddUser();
                }
            }
        }
    }
    // An empty set is not kept, so a node that produced no objects can be linked again without
    // tripping the assertion above.
    if (set->empty())
        FreeStaticSet(set);
    else
        SetStaticSet(node, set);
}

// Works from the node's current transform, so it can be repeated after a move. The cells are not
// touched: objects stay where they were linked.
void Landscape::UpdateNodeGeomTransforms(SgNode* node)
{
    NodeStaticSet* set = GetStaticSet(node);
    if (!set)
        return;
    const float s = node->GetScale().x;
    CMatrix placement;
    placement.SetFromQuaternionAndPosition(node->GetRotation(), node->GetPosition());
    for (GeomObject* g : *set)
    {
        if (!g->GetGeom())
            continue;
        CMatrix local;
        local.SetFromQuaternionAndPosition(
            g->m_localRotation, CVector(g->m_localOffset[0] * s, g->m_localOffset[1] * s, g->m_localOffset[2] * s));
        // Vectors are rows here, with the translation in m[3], so the local transform comes first;
        // swapped, the primitive's rotation would turn the node's position. An offset of 2 at
        // scale 1.5 lands 3 units from the node.
        CMatrix world = local * placement;
        Quaternion q;
        q.FromMatrix(world);
        dQuaternion physics;
        ToPhysicsQuaternion(q, physics);
        dGeomSetQuaternion(g->GetGeom(), physics);
        dGeomSetPosition(g->GetGeom(), world.m[3][0], world.m[3][1], world.m[3][2]);
    }
}

void Landscape::SetNodeGeomsEnabled(SgNode* node, bool enable)
{
    NodeStaticSet* set = GetStaticSet(node);
    if (!set)
        return;
    for (GeomObject* g : *set)
    {
        if (g->GetGeom())
        {
            if (enable)
                dGeomEnable(g->GetGeom());
            else
                dGeomDisable(g->GetGeom());
        }
        g->SetEnableAllowed(enable);
    }
}

// With last false the objects leave just the given cell and live on. With last true they leave
// their whole rectangle and are destroyed along with the set.
void Landscape::UnlinkNodeGeoms(SgNode* node, int col, int row, bool last)
{
    NodeStaticSet* set = GetStaticSet(node);
    if (!set)
        return;
    if (CollisionCell* cell = GetCollisionCell(col, row))
        for (GeomObject* g : *set)
            cell->m_geoms.erase(g);
    if (!last)
        return;
    for (GeomObject* g : *set)
    {
        // The rectangle is first column, first row, last column, last row, ends included. The
        // cells must drop the pointer before the delete below, or they would keep a dangling one.
        for (int r = g->m_cellRect[1]; r <= g->m_cellRect[3]; ++r)
            for (int c = g->m_cellRect[0]; c <= g->m_cellRect[2]; ++c)
                if (CollisionCell* cell = GetCollisionCell(c, r))
                    cell->m_geoms.erase(g);
        g->Release();
        delete g;
    }
    FreeStaticSet(set);
    // With the freed pointer cleared, a repeated unlink finds no set and the node can be linked
    // afresh.
    SetStaticSet(node, nullptr);
}

void Landscape::UnlinkNodeFromCollisionCell(SgNode* node, int x, int z, bool last)
{
    UnlinkNodeGeoms(node, x, z, last);
}

void Landscape::CreatePassCell(int col, int row)
{
    // The grid owns pass cells: without one nobody would destroy the box.
    if (m_levelSize <= 0 || m_collisionCells.empty())
        return;
    // The level size cancels out: at 8 this is 1024 / 32 * 0.5 = 16, and other positive sizes give
    // 16 as well.
    const float size = 128.0f * m_levelSize / (4.0f * m_levelSize) * 0.5f;
    const float half = size * 0.5f;
    // Column 3 has its centre at 3.5 * 16 = 56 and spans 48 to 64.
    const float cx = (col + 0.5f) * size, cz = (row + 0.5f) * size;
    const float gy = GetHeight(cx, cz);
    AABB box;
    box.min = CVector(cx - half, gy, cz - half);
    box.max = CVector(cx + half, gy, cz + half);
    int x0, y0, x1, y1;
    GetCellRect(box, x0, y0, x1, y1);
    Object* made = g_Kernel ? g_Kernel->New(CStr("GeomObjectPassCell")) : nullptr;
    if (made && !made->IsKindOf(GeomObjectPassCell::GetStaticClass()))
    {
        delete made;
        made = nullptr;
    }
    if (!made)
        return;
    GeomObjectPassCell* object = static_cast<GeomObjectPassCell*>(made);
    // The box is centred on the ground height, so it reaches 25 above and below it, while the
    // bounds used to pick the cells are flat.
    dGeomID geom = dCreateBox(WorldRootSpace(), size, 50.0, size);
    dGeomSetPosition(geom, cx, gy, cz);
    object->SetGeom(geom);
    object->m_releaseGeom = false;
    object->SetCellBounds(x0, y0, x1, y1);
    for (int r = y0; r <= y1; ++r)
        for (int c = x0; c <= x1; ++c)
            if (CollisionCell* cell = GetCollisionCell(c, r))
                cell->m_geoms.insert(object);
}
