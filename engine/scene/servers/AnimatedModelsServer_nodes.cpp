// What the animated models server does for the nodes that show its models:
// their animation state (user word 1), their attached effects (user word
// 2), the per-frame animation, the queries about the item and the requests
// to play actions.
//
// The attached effects of a node are kept sorted by (bone, effect id); when
// the node's actions change, the new set is merged into the old one so that
// an effect both share keeps running instead of being recreated.
#include "scene/servers/AnimatedModelsServer.h"

#include "models/AnimatedModelInstance.h"
#include "scene/NodeRecords.h"
#include "scene/SceneGraph.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/servers/ModelLinkRecord.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"

#include <algorithm>
#include <cstring>

namespace {

// The server owns what these slots point to: OnNodeAdded fills them and OnNodeRemoved frees it.
const int kPropInstance = 1;
const int kPropEffects = 2;

// Reads the slot as a pointer to T with no check of its type, so the caller must name the type
// that was stored. A null node or a failed read gives null.
template <class T>
T* Slot(SgNode* node, int property)
{
    intptr_t word = 0;
    if (!node || !node->GetPropertyRaw(property, &word))
        return nullptr;
    return reinterpret_cast<T*>(word);
}

void SetSlot(SgNode* node, int property, void* value)
{
    intptr_t word = reinterpret_cast<intptr_t>(value);
    node->SetPropertyRaw(property, &word);
}

bool ValidAction(int32_t action)
{
    return action >= 0 && action < kActionCount;
}

// The translation is read from the matrix's fourth row. No scale is set on the node.
void PlaceAtMatrix(SgNode* node, const CMatrix& m)
{
    node->SetPosition(CVector(m.m[3][0], m.m[3][1], m.m[3][2]));
    Quaternion rotation;
    rotation.FromMatrix(m);
    node->SetRotation(rotation);
}

// Depth first over the descendants of node (not node itself).
template <class Visit>
void ForEachDescendant(SgNode* node, Visit visit)
{
    ModelVector<Object*> stack;
    // Children are pushed last to first so that the first is popped first. With children A and B,
    // A is visited, then A's descendants, then B.
    for (Object* child = node->GetLastChild(); child; child = child->GetPrevSibling())
        stack.push_back(child);
    while (!stack.empty())
    {
        Object* object = stack.back();
        stack.pop_back();
        if (SgNode* descendant = dynamic_cast<SgNode*>(object))
            visit(descendant);
        // The children are read after the visit, so visit must not delete the object it is given.
        // Objects that are not SgNodes are not visited, but their children are still walked.
        for (Object* child = object->GetLastChild(); child; child = child->GetPrevSibling())
            stack.push_back(child);
    }
}

// Bone decides first and effect id breaks ties, so (2, 9) comes before (3, 1). SetNodeActions
// sorts by this order and MergeEffects walks by it; the two must stay the same.
int CompareEntries(const AttachedEffectEntry& a, const AttachedEffectEntry& b)
{
    if (a.bone != b.bone)
        return a.bone < b.bone ? -1 : 1;
    if (a.effectId != b.effectId)
        return a.effectId < b.effectId ? -1 : 1;
    return 0;
}

}  // namespace

// Gives the node its instance and, when its item has a model, its effect list and settings.
// Without a model it still gets an instance but no list, so SetNodeActions later leaves it alone.
void AnimatedModelsServer::OnNodeAdded(SgNode* node)
{
    if (!node)
        return;
    // A node that takes another item without leaving the first would lose
    // its instance and list: free them first.
    if (Slot<AnimatedModelInstance>(node, kPropInstance) || Slot<AttachedEffectList>(node, kPropEffects))
        OnNodeRemoved(node);
    AnimatedModelInstance* instance = new AnimatedModelInstance;
    if (!instance)
        return;
    SetSlot(node, kPropInstance, instance);
    int32_t id = -1;
    node->GetPropertyRaw(SGNODE_PROP_ITEM_ID, &id);
    AnimatedModelItem* item = GetItem(id);
    AnimatedModel* model = item ? item->m_models[0] : nullptr;
    if (model)
    {
        if (instance->GetModel() != model)
        {
            instance->Reset();
            instance->Init(model);
        }
        AttachedEffectList* list = new AttachedEffectList;
        if (list)
        {
            list->m_item = item;
            SetSlot(node, kPropEffects, list);
        }
        SkinSelection* selection = nullptr;
        if (node->GetPropertyRaw(ANODE_PROP_SKIN_CONFIG, &selection) && selection)
        {
            model->SelectSkin(*selection);
            model->CollectSkinMeshes(*selection);
        }
        int32_t skin = 0;
        if (node->GetPropertyRaw(ANODE_PROP_SKIN, &skin))
            node->SetPropertyRaw(ANODE_PROP_SKIN, &skin);
        // A node without this property counts as upright, since the value starts at 1. An upright
        // node takes the item's impostor setting, while one that holds 0 keeps it.
        uint8_t upright = 1;
        node->GetPropertyRaw(ANODE_PROP_UPRIGHT, &upright);
        if (upright)
        {
            uint8_t impostor = item->m_useImpostors ? 1 : 0;
            node->SetPropertyRaw(ANODE_PROP_UPRIGHT, &impostor);
        }
        int32_t trans = 0;
        node->QueryServerItem(2, &trans);
        node->m_nearCulled = trans != 0;
    }
    // OnNodeRemoved makes the same test before it takes the node off the updating list; the two
    // must agree.
    if (!instance->IsStatic())
        if (SceneGraph* scene = GetSceneGraph())
            scene->AddUpdatingNode(node);
}

void AnimatedModelsServer::OnNodeRemoved(SgNode* node)
{
    if (!node)
        return;
    AnimatedModelInstance* instance = Slot<AnimatedModelInstance>(node, kPropInstance);
    if (instance && !instance->IsStatic())
        if (SceneGraph* scene = GetSceneGraph())
            scene->RemoveUpdatingNode(node);
    AttachedEffectList* list = Slot<AttachedEffectList>(node, kPropEffects);
    if (instance)
    {
        instance->Release();
        delete instance;
    }
    delete list;
    // With empty slots a second call finds nothing to free, and OnNodeAdded sees no stale
    // pointers.
    SetSlot(node, kPropInstance, nullptr);
    SetSlot(node, kPropEffects, nullptr);
}

// Poses the node's instance, then moves the attached effects to its bones. A null record gives a
// null node and so a null instance, and the method leaves before record->elapsed is read.
void AnimatedModelsServer::UpdateItem(int id, void* params)
{
    NodeUpdateRecord* record = static_cast<NodeUpdateRecord*>(params);
    SgNode* node = record ? record->node : nullptr;
    AnimatedModel* model = LevelZero(id);
    AnimatedModelInstance* instance = Slot<AnimatedModelInstance>(node, kPropInstance);
    // An instance bound to another model (the node's id now names another
    // item after a reload) must not be posed with this model's bones.
    if (!model || !instance || instance->GetModel() != model)
        return;
    StatTimer timing(m_stats);
    // A non-zero wheel value keeps the instance from advancing here, but its pose is still
    // computed below.
    int32_t wheel = 0;
    node->GetPropertyRaw(ANODE_PROP_WHEEL, &wheel);
    if (!wheel)
        instance->Advance(record->elapsed);
    SkinSelection* selection = nullptr;
    node->GetPropertyRaw(ANODE_PROP_SKIN_CONFIG, &selection);
    model->AnimateInstance(*instance, true, selection ? &selection->meshes : nullptr);
    // This has to follow AnimateInstance, which poses the bones whose matrices are read here;
    // placed earlier, the effects would trail the model by an update.
    if (AttachedEffectList* list = Slot<AttachedEffectList>(node, kPropEffects))
        for (AttachedEffectEntry& entry : list->m_entries)
            if (entry.node)
                PlaceAtMatrix(entry.node, instance->GetBoneMatrix(entry.bone));
}

// The caller hands the filled record back through SetItemParam with AMODEL_PARAM_FREE_MESH_LINK,
// which frees linkKey and word1 to word4.
bool AnimatedModelsServer::FillMeshLink(ModelLinkRecord& record)
{
    AnimatedModelInstance* instance = Slot<AnimatedModelInstance>(record.modelNode, kPropInstance);
    if (!instance)
        return false;
    int count = 0;
    instance->GetMeshArrays(count, record.linkKey, record.word1, record.word2, record.word3, record.scratch,
                            record.word4, record.listA, record.listB);
    record.mesh = count;
    return true;
}

// Codes 0 to 6 go to the base class before the item is looked up; the others need an item with a
// first model. What out points to depends on the code, and for several codes it also carries the
// input, such as the action.
bool AnimatedModelsServer::QueryItem(int id, int code, void* out)
{
    if (id == -1 || !out)
        return false;
    if (code >= 0 && code <= 6)
        return ResourceServer::QueryItem(id, code, out);
    AnimatedModelItem* item = GetItem(id);
    AnimatedModel* model = item ? item->m_models[0] : nullptr;
    if (!model)
        return false;
    switch (code)
    {
    case AMODEL_QUERY_ACTION_FLAGS:
    {
        ActionFlagsQuery* query = static_cast<ActionFlagsQuery*>(out);
        int32_t a = query->action;
        if (!ValidAction(a))
            return false;
        query->flags[0] = model->GetActionLastFrame(a, true) > 0 ? 1 : 0;
        query->flags[1] = item->m_actions[a].m_effects.empty() ? 1 : 0;
        query->flags[2] = item->m_actions[a].m_skin >= 0 ? 1 : 0;
        query->flags[3] = item->m_actions[a].m_cfg >= 0 ? 1 : 0;
        return true;
    }
    case AMODEL_QUERY_BOX:
    {
        NodeBoxQuery* query = static_cast<NodeBoxQuery*>(out);
        if (!query->box)
            return false;
        CVector lo = model->m_boxMin, hi = model->m_boxMax;
        // With m_keepAnimated the box comes from the instance, so the query must name a node that
        // has one. Otherwise the model's own box is used and the node is not read.
        if (model->m_keepAnimated)
        {
            AnimatedModelInstance* instance = Slot<AnimatedModelInstance>(query->node, kPropInstance);
            if (!instance)
                return false;
            lo = instance->m_boxMin;
            hi = instance->m_boxMax;
        }
        *query->box = NodeBox{{lo.x, lo.y, lo.z, hi.x, hi.y, hi.z}};
        return true;
    }
    case AMODEL_QUERY_ANY:
        return true;
    case AMODEL_QUERY_SOUND_LOOPED:
    {
        // The same four bytes carry the action in and the looped value out, so the action is
        // copied to a local first.
        int32_t a = 0;
        std::memcpy(&a, out, sizeof a);
        if (!ValidAction(a))
            return false;
        std::memcpy(out, &item->m_soundLooped[a], sizeof(int32_t));
        return true;
    }
    case AMODEL_QUERY_ACTION_LENGTH:
    {
        ActionTimeQuery* query = static_cast<ActionTimeQuery*>(out);
        if (!ValidAction(query->action))
            return false;
        // The frame duration is in milliseconds: a last frame of 30 at 33 ms gives 30 * 33 * 0.001
        // = 0.99 seconds.
        query->seconds = float(model->GetActionLastFrame(query->action, true)) *
                         float(model->GetActionFrameDuration(query->action)) * 0.001f;
        return true;
    }
    case AMODEL_QUERY_ATTACK_START:
    {
        ActionTimeQuery* query = static_cast<ActionTimeQuery*>(out);
        if (!ValidAction(query->action))
            return false;
        int32_t start = item->m_actions[query->action].m_startAttackFrame;
        // A start frame of -1 is passed on as -1 seconds, unscaled, so callers can tell it from a
        // real time. Frame 12 at 33 ms gives 0.396 seconds.
        query->seconds =
            start == -1 ? -1.0f : float(model->GetActionFrameDuration(query->action)) * float(start) * 0.001f;
        return true;
    }
    case AMODEL_QUERY_MESH_LINK:
        return FillMeshLink(*static_cast<ModelLinkRecord*>(out));
    case AMODEL_QUERY_MODEL:
        std::memcpy(out, &model, sizeof model);
        return true;
    default:
        return false;
    }
}

bool AnimatedModelsServer::SetItemParam(int id, int code, const void* value)
{
    if (code >= 0 && code <= 6)
        return ResourceServer::SetItemParam(id, code, value);
    if (!value)
        return false;
    if (code == AMODEL_PARAM_FREE_MESH_LINK)
    {
        // The arrays are freed whatever became of the item meanwhile.
        ModelLinkRecord* record = static_cast<ModelLinkRecord*>(const_cast<void*>(value));
        KFree(record->linkKey);
        KFree(record->word1);
        KFree(record->word2);
        KFree(record->word3);
        KFree(const_cast<CMatrix**>(record->word4));
        // The pointers are cleared so that the record cannot lead back to freed memory.
        record->linkKey = nullptr;
        record->word1 = nullptr;
        record->word2 = nullptr;
        record->word3 = nullptr;
        record->word4 = nullptr;
        return true;
    }
    if (!LevelZero(id))
        return false;
    const SequenceParamRecord* record = static_cast<const SequenceParamRecord*>(value);
    SgNode* node = record->node;
    if (!node)
        return false;
    switch (code)
    {
    case AMODEL_PARAM_ACTION:
    {
        // Both halves run even if the first fails, because the results are kept in locals and not
        // joined in one && expression. A false result can therefore mean that one of them took
        // effect.
        bool effects = SetItemParam(id, AMODEL_PARAM_ACTION_EFFECTS, value);
        bool action = SetItemParam(id, AMODEL_PARAM_SET_ACTION, value);
        return effects && action;
    }
    case AMODEL_PARAM_ACTION_EFFECTS:
        if (!ValidAction(record->action))
            return false;
        SetNodeActions(node, &record->action, 1);
        return true;
    case AMODEL_PARAM_SET_ACTION:
    {
        AnimatedModelInstance* instance = Slot<AnimatedModelInstance>(node, kPropInstance);
        if (!ValidAction(record->action) || !instance)
            return false;
        instance->SetAction(record->action);
        return true;
    }
    case AMODEL_PARAM_ACTION_LIST:
    {
        if (!record->sequences)
            return false;
        // Invalid actions are dropped without failing the call. If none is left, SetNodeActions
        // still runs with a count of 0 and removes the effects the node has.
        ModelVector<int32_t> actions;
        actions.reserve(record->sequences->size());
        for (int32_t action : *record->sequences)
            if (ValidAction(action))
                actions.push_back(action);
        SetNodeActions(node, actions.data(), static_cast<int>(actions.size()));
        return true;
    }
    default:
        return false;
    }
}

// Gathers the actions' effects, merges them into the node's list, places them and applies the
// skins. The actions index m_actions directly, so callers must have checked them with ValidAction.
void AnimatedModelsServer::SetNodeActions(SgNode* node, const int32_t* actions, int count)
{
    AttachedEffectList* list = Slot<AttachedEffectList>(node, kPropEffects);
    AnimatedModelItem* item = GetItem(node->m_itemId);
    AnimatedModel* model = item ? item->m_models[0] : nullptr;
    if (!list || !model)
        return;
    ModelVector<AttachedEffectEntry> desired;
    desired.reserve(10);
    // The user object is read as a set of bones that get no effects. The cast is unchecked, so the
    // property must hold a BoneIndexSet or null.
    void* excludedWord = nullptr;
    node->GetPropertyRaw(ANODE_PROP_USER_OBJECT, &excludedWord);
    const BoneIndexSet* excluded = static_cast<const BoneIndexSet*>(excludedWord);
    for (int i = 0; i < count; ++i)
        for (const AttachedEffect& effect : item->m_actions[actions[i]].m_effects)
            if (!excluded || !excluded->count(effect.m_bone))
            {
                AttachedEffectEntry entry;
                entry.bone = effect.m_bone;
                entry.effectId = effect.m_effectId;
                entry.restartOnAnimationChange = effect.m_restartOnAnimationChange;
                entry.immediateRemove = effect.m_immediateRemove;
                desired.push_back(entry);
            }
    // MergeEffects compares the two lists in step and needs both sorted.
    std::stable_sort(desired.begin(), desired.end(), [](const AttachedEffectEntry& a, const AttachedEffectEntry& b) {
        return CompareEntries(a, b) < 0;
    });
    MergeEffects(node, *list, desired);
    // Nodes are not tested for null because MergeEffects has dropped the entries without one. The
    // matrices come from the model here; UpdateItem later uses those of the instance.
    for (AttachedEffectEntry& entry : list->m_entries)
        PlaceAtMatrix(entry.node, model->GetBoneMatrix(entry.bone));
    // Later actions win: skins 2, -1 and 4 leave the node with 4, while a final -1 would leave the
    // earlier choice in place.
    for (int i = 0; i < count; ++i)
    {
        const ModelAction& action = item->m_actions[actions[i]];
        if (action.m_skin >= 0)
            node->SetPropertyRaw(ANODE_PROP_SKIN, &action.m_skin);
        if (action.m_cfg >= 0)
            node->SetPropertyRaw(ANODE_PROP_SKIN_CONFIG, &action.m_cfg);
    }
}

// With old entries (1, 5), (2, 7) and new ones (2, 7), (3, 1), the walk removes (1, 5), hands the
// node of (2, 7) over to its new entry, and creates (3, 1) in the loop for leftovers. Duplicates
// pair off one to one.
void AnimatedModelsServer::MergeEffects(SgNode* node, AttachedEffectList& list,
                                        ModelVector<AttachedEffectEntry>& desired)
{
    ModelVector<AttachedEffectEntry>& current = list.m_entries;
    size_t i = 0, j = 0;
    while (i < current.size() && j < desired.size())
    {
        int order = CompareEntries(current[i], desired[j]);
        if (order < 0)
        {
            RemoveAttached(current[i].node, current[i].immediateRemove);
            ++i;
        }
        else if (order > 0)
        {
            CreateAttached(node, desired[j]);
            ++j;
        }
        else
        {
            // The old entry's flag decides, and the restart reaches the nodes below the effect's
            // node, not that node itself.
            if (current[i].restartOnAnimationChange && current[i].node)
                ForEachDescendant(current[i].node, [](SgNode* n) { n->Restart(); });
            desired[j].node = current[i].node;
            ++i;
            ++j;
        }
    }
    for (; i < current.size(); ++i)
        RemoveAttached(current[i].node, current[i].immediateRemove);
    for (; j < desired.size(); ++j)
        CreateAttached(node, desired[j]);
    // Dropping entries whose node could not be created keeps nulls out of the list, and lets a
    // later merge try them again. The order is kept, so the list stays sorted.
    desired.erase(std::remove_if(desired.begin(), desired.end(),
                                 [](const AttachedEffectEntry& e) { return e.node == nullptr; }),
                  desired.end());
    current.swap(desired);
}

// Leaves entry.node null on failure, which is how MergeEffects knows the entries to drop. An
// effect id of -1 creates nothing.
void AnimatedModelsServer::CreateAttached(SgNode* modelNode, AttachedEffectEntry& entry)
{
    entry.node = nullptr;
    if (entry.effectId == -1)
        return;
    ServerHost* host = GetServerHost();
    SgNode* node = host ? host->CreateNodeFromId(entry.effectId) : nullptr;
    if (!node)
        return;
    modelNode->AddChild(node);
    node->m_diesWithParent = entry.immediateRemove;
    node->SetSaveFlag(false);
    entry.node = node;
}

void AnimatedModelsServer::RemoveAttached(SgNode* node, bool immediate)
{
    SceneGraph* scene = GetSceneGraph();
    if (!node || !scene)
        return;
    if (immediate)
    {
        scene->DeleteNode(node);
        return;
    }
    node->m_diesWithParent = false;
    // The descendants must be told to finish before ReleaseNode, since the node may not be usable
    // after it.
    ForEachDescendant(node, [](SgNode* n) { n->Finish(); });
    scene->ReleaseNode(node);
}
