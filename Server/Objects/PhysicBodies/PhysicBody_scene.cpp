/*
 * Makes scene nodes from item names, ends effect nodes and counts node relinks. A name goes
 * through the kernel's client to an item id and from there to the server host, which creates the
 * node; CreateSgNodeAt adds the placement to that. Client, host and scene graph are fetched anew
 * on each call and tested for null, so these functions may run while one of them is absent.
 */
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "scene/NameIndexRegistry.h"
#include "scene/SceneGraph.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/servers/ServerHost.h"

#include <cstdint>

namespace {

StatCounter* NodeRelinkCounter()
{
    static StatCounterRef counter("node relinks in server");
    ServerHost* host = GetServerHost();
    return counter.Get(host ? host->GetStatistics() : nullptr, true);
}

}  // namespace

SgNode* CreateSgNodeByName(const CStr& name, int animation, const CVector& scale, Object* owner,
                           bool registerUpdating)
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    ServerHost* host = GetServerHost();
    // Without a client the id is -1, which the next line treats as no item, so the host is not
    // asked.
    int id = client ? client->GetItemId(name) : -1;
    SgNode* node = id != -1 && host ? host->CreateNodeFromId(id) : nullptr;
    if (!node)
        return nullptr;
    if (registerUpdating)
        if (SceneGraph* scene = GetSceneGraph())
            scene->AddUpdatingNode(node);
    int32_t action = animation;
    node->SetPropertyRaw(ANODE_PROP_ACTION, &action);
    intptr_t ownerWord = reinterpret_cast<intptr_t>(owner);
    node->SetPropertyRaw(SGNODE_PROP_OWNER, &ownerWord);
    node->SetScale(scale);
    node->SetSaveFlag(false);
    node->Update(0, 1);
    return node;
}

SgNode* CreateSgNodeAt(const CStr& name, const CVector& position, const Quaternion& rotation, bool addToScene)
{
    SgNode* node = CreateSgNodeByName(name, 0, CVector(1, 1, 1), nullptr, true);
    if (!node)
        return nullptr;
    SceneGraph* scene = GetSceneGraph();
    if (addToScene && scene)
        scene->ReleaseNode(node);
    // The node was already updated during creation, before it had this placement; it is updated
    // again here, ahead of the cell linking.
    node->SetPosition(position);
    node->SetRotation(rotation);
    node->Update(0, 1);
    if (scene)
        scene->LinkNodeToCells(node);
    return node;
}

namespace {

void StopDescendants(SgNode* node)
{
    // Depth first, leaving out the node passed in. A child that is no SgNode is skipped together
    // with whatever hangs below it.
    for (Object* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        if (SgNode* sg = dynamic_cast<SgNode*>(child))
        {
            sg->Finish();
            StopDescendants(sg);
        }
}

}  // namespace

void EndEffectNode(SgNode*& node)
{
    if (!node)
        return;
    StopDescendants(node);
    if (SceneGraph* scene = GetSceneGraph())
        scene->ReleaseNode(node);
    else
        delete node;
    node = nullptr;
}

void InitNodeRelinkStat()
{
    if (StatCounter* counter = NodeRelinkCounter())
    {
        counter->kind = STAT_COUNTER_INT;
        counter->value = 0;
    }
}

void CountNodeRelink()
{
    if (StatCounter* counter = NodeRelinkCounter())
        ++counter->value;
}
