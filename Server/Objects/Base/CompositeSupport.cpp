/*
 * Helpers for objects that show one animated model node and simulate it through separate member
 * objects. A node is taken over together with its pose, later released through the scene graph,
 * and in between moved and sized to enclose the members. Members are held as ids and looked up
 * again for each use, so one that has left the container is simply passed over. The remaining
 * functions answer questions about time, ground, map limits and rest, and rely on the kernel timer
 * and the server world where these exist.
 */
#include "Server/Objects/Base/CompositeSupport.h"

#include "Server/Objects/Base/GeomObj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "Server/Utils.h"
#include "core/OrientedBox.h"
#include "models/AnimatedModelInstance.h"
#include "core/GeomBox.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "landscape/Landscape.h"
#include "scene/SceneGraph.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/servers/ServerHost.h"

#include <cmath>

namespace composite {

SgNode* CreateModelNode(const CStr& modelName, const CVector& position, const Quaternion& rotation)
{
    return CreateSgNodeAt(modelName, position, rotation, false);
}

AnimatedModel* GetNodeModel(SgNode* node)
{
    SgAnimatedModelNode* animated = dynamic_cast<SgAnimatedModelNode*>(node);
    return animated ? animated->GetModel() : nullptr;
}

const ModelVector<ModelMesh*>* GetNodeSkinMeshes(SgNode* node)
{
    // The result points into the node's own selection, so it must not be kept longer than that
    // selection lives.
    SkinSelection* selection = nullptr;
    if (!node || !node->GetPropertyRaw(ANODE_PROP_SKIN_CONFIG, &selection) || !selection)
        return nullptr;
    return &selection->meshes;
}

CMatrix GetNodeWorldMatrix(SgNode* node)
{
    // A node placed this frame gets its matrices only when the scene next
    // updates its transforms.
    node->UpdateXForms(true, false);
    return node->m_worldMatrix;
}

bool TakeModelNode(SgNode*& owned, SgNode* given, const CStr& modelName, const CVector& position,
                   const Quaternion& rotation, AnimatedModelInstance*& instance, AnimatedModel*& model)
{
    // Both outputs are cleared first, so every false return leaves the caller without an instance
    // or a model.
    instance = nullptr;
    model = nullptr;
    // This test comes before anything is changed: on refusal the caller still owns its earlier
    // node, and the given one is not touched.
    AnimatedModelInstance* givenInstance = GetNodeInterface(given);
    if (givenInstance && givenInstance->IsPosedOutside())
        return false;
    SgNode* node = given ? given : CreateModelNode(modelName, position, rotation);
    // Giving back the node already owned must not delete it. If no node could be made, the old one
    // still goes and owned becomes null.
    if (node != owned)
        DeleteOwnedNode(owned);
    // Ownership passes before the checks below, so after a failure there the caller still holds
    // the node and has to delete it.
    owned = node;
    AnimatedModelInstance* found = GetNodeInterface(node);
    AnimatedModel* shown = GetNodeModel(node);
    // TakeOutsidePose stands last because it changes the instance: the pose is claimed only when
    // the model, its parts and the match between instance and model have all passed.
    if (!found || !shown || shown->m_partRecords.empty() || found->GetModel() != shown || !found->TakeOutsidePose())
        return false;
    instance = found;
    model = shown;
    return true;
}

bool DeadTimerExpired(float& timer, float frameTime, bool testVisibility, SgNode* node)
{
    // The timer keeps running below zero while a drawn node holds the answer back. With 0.05 left
    // and a frame of 0.1 it becomes -0.05; if the node was drawn the answer is false, and the next
    // call tests again.
    timer -= frameTime;
    return timer <= 0 && !(testVisibility && WasDrawnLastFrame(node));
}

void DeleteOwnedNode(SgNode*& node)
{
    if (!node)
        return;
    if (SceneGraph* scene = GetSceneGraph())
        scene->DeleteNode(node);
    else
        delete node;
    node = nullptr;
}

void StopUpdatingNode(SgNode* node)
{
    SceneGraph* scene = GetSceneGraph();
    if (!node || !scene)
        return;
    // The set entry and the registration bit go together, so the node's flags keep agreeing with
    // the set.
    scene->m_updatingNodes.Erase(node);
    node->m_registrations &= ~uint32_t(SGNODE_REGISTERED_UPDATING);
}

int CurrentFrame()
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    return timer ? int(timer->m_frameCount) : 0;
}

bool WasDrawnLastFrame(SgNode* node)
{
    return node && node->m_drawnFrame == CurrentFrame() - 1;
}

GeomObj* CreateMemberObject()
{
    if (!theObjects || !G_PROTOTYPE_MANAGER)
        return nullptr;
    const int prototype = G_PROTOTYPE_MANAGER->GetPrototypeId(CStr("Member"));
    if (prototype < 0)
        return nullptr;
    const int id = theObjects->CreateNewObject(prototype, CStr(), -1, -1);
    Obj* object = theObjects->GetEntityByObjId(id);
    GeomObj* member = dynamic_cast<GeomObj*>(object);
    // An object of another type is already in the container by now, so it has to be removed rather
    // than just ignored.
    if (object && !member)
        object->Remove();
    return member;
}

GeomObj* FindMember(int id)
{
    // Ids carry their slot's serial: a live id names the object made for
    // it, which is a member.
    Obj* object = theObjects ? theObjects->GetEntityByObjId(id) : nullptr;
    return object && !object->IsRemoved() ? static_cast<GeomObj*>(object) : nullptr;
}

bool IsOnMap(const CVector& p, int worldSize)
{
    const float size = float(worldSize);
    // With a world size of 512, x = 0 is on the map and x = 512 is off it. A NaN coordinate fails
    // its comparisons and so counts as off the map.
    return p.x >= 0 && p.z >= 0 && p.x < size && p.z < size && p.y > -1000.0f && p.y < 10000.0f;
}

bool GetGroundHeight(float x, float z, float& height)
{
    Landscape* land = LandscapeOf(ServerWorld());
    if (!land)
        return false;
    height = land->GetHeight(x, z);
    return true;
}

bool IsAtRest(const GeomObj& member, bool atLimits)
{
    const float linear = member.GetLinearVelocity().LengthSq();
    const float angular = member.GetAngularVelocityImpl().LengthSq();
    return atLimits ? linear <= 0.01f && angular <= 0.2f : linear < 0.01f && angular < 0.2f;
}

CVector BoundMembers(const std::vector<int>& memberIds, SgNode* node, AnimatedModelInstance& instance)
{
    AABB box;
    const int worldSize = GetGameWorldSize();
    for (int id : memberIds)
    {
        GeomObj* member = FindMember(id);
        if (!member || !member->GetBoxGeom())
            continue;
        // Only the geom's position decides: a box whose centre is on the map counts in full, even
        // where its sides reach over the edge.
        const dReal* at = dGeomGetPosition(member->GetBoxGeom()->GetGeom());
        if (IsOnMap(CVector(float(at[0]), float(at[1]), float(at[2])), worldSize))
        {
            const AABB bounds = member->GetBoxGeom()->GetAABB();
            box.Add(bounds.min);
            box.Add(bounds.max);
        }
        else
        {
            member->DisableBody();
            member->DisableCollision(true);
        }
    }
    // A box from (10, 0, 10) to (14, 2, 20) gives the centre (12, 1, 15), and the instance's box
    // becomes (-2, -1, -5) to (2, 1, 5).
    const CVector centre = (box.min + box.max) * 0.5f;
    instance.m_boxMin = box.min - centre;
    instance.m_boxMax = box.max - centre;
    node->SetPosition(centre);
    // The bounds were gathered along the world axes, so the node must be unturned for the box to
    // fit.
    node->SetRotation(Quaternion());
    return centre;
}

void SetBoxBits(GeomObj& member, unsigned long category, unsigned long collide)
{
    if (GeomBox* box = member.GetBoxGeom())
    {
        dGeomSetCategoryBits(box->GetGeom(), category);
        dGeomSetCollideBits(box->GetGeom(), collide);
    }
}

CVector SoftNormalised(const CVector& d)
{
    // The small term keeps a zero vector from dividing by zero: it comes out as zero. For (3, 0,
    // 4) the result is practically (0.6, 0, 0.8), while very short vectors come out shorter than
    // one.
    return d * (1.0f / std::sqrt(d.LengthSq() + 1.1920929e-7f));
}

}  // namespace composite
