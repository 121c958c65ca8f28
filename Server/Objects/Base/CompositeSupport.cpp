#include "Server/Objects/Base/CompositeSupport.h"

#include "Server/Objects/Base/GeomObj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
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

bool IsAtRest(const GeomObj& member)
{
    return member.GetLinearVelocity().LengthSq() < 0.01f && member.GetAngularVelocityImpl().LengthSq() < 0.2f;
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
    return d * (1.0f / std::sqrt(d.LengthSq() + 1.1920929e-7f));
}

}  // namespace composite
