// SgAnimatedModelNode: registration, properties and the obstacle. The
// animation update and drawing are in SgAnimatedModelNode_update.cpp, the
// XML form in SgAnimatedModelNode_xml.cpp.
//
// Property table (a "server call" is SetItemParam with a
// SequenceParamRecord):
//   4360 item id; re-registers with the server
//   8704 action, the list becomes [action], server call 8704
//   8706 skin, clamped to the model's skins      8707 skin configuration
//   8708 list becomes [value], call 8708         8709 action only, call 8709
//   8710 the whole list, call 8710               8711 / 8712 add / remove one
//   8713 forwarded read    8714 user object      8715 replays the list
//   8716 wheel flag        8717 passable         8718 obstacle (read)
//   8719 last update time  8720 upright          8721 casts shadow
#include "scene/SgAnimatedModelNode.h"

#include "core/GeomObject.h"
#include "models/AnimatedModel.h"
#include "NodeSupport.h"
#include "scene/SceneGraph.h"
#include "scene/servers/ResourceServer.h"

#include <algorithm>

// Ties a scene node to an item of the animated model server and turns property writes into local
// state and server calls. Construction registers the node and destruction removes it. Changes to
// the action or the sequence list go out through CallServer, while the skin properties are clamped
// against the model GetModel finds, so the item id has to be set first for the clamp to work. The
// passable flag controls the life of an obstacle obtained from the server host.
IMPLEMENT_RTCLASS(SgAnimatedModelNode, SgNode, nullptr)

SgAnimatedModelNode::SgAnimatedModelNode()
{
    Register();
}

// The copy registers itself with the server as a node of its own. The obstacle pointer is not
// taken over, because it stands for a reference that the source node releases.
SgAnimatedModelNode::SgAnimatedModelNode(const SgAnimatedModelNode& other)
    : SgNode(other), m_action(other.m_action), m_sequences(other.m_sequences), m_userObject(other.m_userObject),
      m_skin(other.m_skin), m_wheelModel(other.m_wheelModel), m_castShadow(other.m_castShadow),
      m_passable(other.m_passable)
{
    m_skinState.skinNumber = other.m_skinState.skinNumber;
    m_skinState.meshes = other.m_skinState.meshes;
    m_skinState.variants = other.m_skinState.variants;
    Register();
}

SgAnimatedModelNode::~SgAnimatedModelNode()
{
    // Making the node passable releases its obstacle reference, if it holds one.
    SetPassable(true);
    if (m_registrations & SGNODE_REGISTERED_SERVER)
        if (ResourceServer* server = GetServer())
            server->OnNodeRemoved(this);
    m_registrations &= ~uint32_t(SGNODE_REGISTERED_SERVER);
}

void SgAnimatedModelNode::Register()
{
    // Assigned, not ORed, so other registration bits are cleared. The bit is set even when there
    // is no server to tell.
    m_registrations = SGNODE_REGISTERED_SERVER;
    if (ResourceServer* server = GetServer())
        server->OnNodeAdded(this);
}

Object* SgAnimatedModelNode::Clone()
{
    return new SgAnimatedModelNode(*this);
}

ResourceServer* SgAnimatedModelNode::GetServer()
{
    return nodes::ServerOf(&SceneServers::animatedModels);
}

// Null without a server, with item id -1 or when the query fails, so callers have to be ready for
// a node that has no model yet.
AnimatedModel* SgAnimatedModelNode::GetModel()
{
    ResourceServer* server = GetServer();
    AnimatedModel* model = nullptr;
    if (server && m_itemId != -1 && server->QueryItem(m_itemId, NODE_QUERY_MODEL, &model))
        return model;
    return nullptr;
}

void SgAnimatedModelNode::CallServer(int code, int32_t action, const SequenceList* list)
{
    // The record lives on the stack and is valid only during the call; the list pointer in it is
    // the node's own list or null.
    SequenceParamRecord record{this, action, list};
    if (ResourceServer* server = GetServer())
        server->SetItemParam(m_itemId, code, &record);
}

void SgAnimatedModelNode::SetPassable(bool passable)
{
    m_passable = passable;
    if (passable)
    {
        if (m_obstacle)
            m_obstacle->Release();
        m_obstacle = nullptr;
        return;
    }
    // An obstacle that exists already is kept: a second false set must not
    // leak the first one or hand the landscape a record it does not know.
    if (m_obstacle)
        return;
    ServerHost* host = GetServerHost();
    // Without a host the node stays impassable with no obstacle, and a later false set tries
    // again. The reference added below is the one released when the node becomes passable.
    m_obstacle = host ? host->CreateNodeObstacle(this) : nullptr;
    if (m_obstacle)
        m_obstacle->AddRef();
}

bool SgAnimatedModelNode::SetSkinConfig(int32_t value)
{
    // Stored before the model is looked up, so the number is kept, unclamped, when there is no
    // model and the call returns false.
    m_skinState.skinNumber = static_cast<uint32_t>(value);
    AnimatedModel* model = GetModel();
    if (!model)
        return false;
    // A model that reports no skins counts as having one, which keeps count - 1 from wrapping
    // round to a huge unsigned value. With four, 7 becomes 3 and -2 becomes 0.
    uint32_t count = std::max<uint32_t>(model->m_skinCount, 1);
    if (value < 0 || static_cast<uint32_t>(value) > count - 1)
        m_skinState.skinNumber = value < 0 ? 0 : count - 1;
    model->SelectSkin(m_skinState);
    model->CollectSkinMeshes(m_skinState);
    return true;
}

// The base class gets the first try, so the cases below see only ids it did not accept. The value
// is read before the switch with a width chosen by the id.
bool SgAnimatedModelNode::SetPropertyRaw(int id, const void* value)
{
    if (SgNode::SetPropertyRaw(id, value))
        return true;
    if (!value)
        return false;
    // The flags take the low byte only, so a caller may pass a byte or a
    // word; the list and the user object are not words at all.
    bool flag = id == ANODE_PROP_PASSABLE || id == ANODE_PROP_UPRIGHT || id == ANODE_PROP_CAST_SHADOW;
    bool word32 = !flag && id != ANODE_PROP_SEQUENCES && id != ANODE_PROP_USER_OBJECT;
    int32_t word = word32 ? nodes::Read<int32_t>(value) : 0;
    uint8_t byte = flag ? nodes::Read<uint8_t>(value) : 0;
    switch (id)
    {
    case SGNODE_PROP_ITEM_ID:
        m_itemId = word;
        if (ResourceServer* server = GetServer())
        {
            server->OnNodeRemoved(this);
            server->OnNodeAdded(this);
        }
        return true;
    case ANODE_PROP_ACTION:
        m_action = word;
        m_sequences.assign(1, word);
        CallServer(id, word, nullptr);
        return true;
    case ANODE_PROP_SKIN:
        m_skin = word;
        if (AnimatedModel* model = GetModel())
        {
            // With three skins 5 becomes 2 and -1 becomes 0; an empty skin list gives 0. Without a
            // model the value is kept as given.
            int32_t last = std::max<int32_t>(static_cast<int32_t>(model->m_skins.size()) - 1, 0);
            m_skin = std::min(std::max(m_skin, 0), last);
        }
        return true;
    case ANODE_PROP_SKIN_CONFIG:
        return SetSkinConfig(word);
    case ANODE_PROP_SEQUENCE:
        m_sequences.assign(1, word);
        CallServer(id, word, nullptr);
        return true;
    case ANODE_PROP_ACTION_ONLY:
        m_action = word;
        CallServer(id, word, nullptr);
        return true;
    case ANODE_PROP_SEQUENCES:
        // The value must point to a SequenceList. The server is handed the node's own copy, not
        // the caller's list.
        m_sequences = *static_cast<const SequenceList*>(value);
        CallServer(ANODE_PROP_SEQUENCES, m_action, &m_sequences);
        return true;
    case ANODE_PROP_ADD_SEQUENCE:
        // A sequence already in the list is not added again and causes no server call, but the
        // answer is still true. Removing an absent one behaves the same way.
        if (std::find(m_sequences.begin(), m_sequences.end(), word) == m_sequences.end())
        {
            m_sequences.push_back(word);
            CallServer(ANODE_PROP_SEQUENCES, m_action, &m_sequences);
        }
        return true;
    case ANODE_PROP_REMOVE_SEQUENCE:
    {
        auto it = std::find(m_sequences.begin(), m_sequences.end(), word);
        if (it != m_sequences.end())
        {
            m_sequences.erase(it);
            CallServer(ANODE_PROP_SEQUENCES, m_action, &m_sequences);
        }
        return true;
    }
    case ANODE_PROP_USER_OBJECT:
        // The pointer itself is the value and is not read through. The read side differs: it
        // writes the stored pointer to the address it is given.
        m_userObject = const_cast<void*>(value);
        return true;
    case ANODE_PROP_REPLAY:
        CallServer(ANODE_PROP_SEQUENCES, m_action, &m_sequences);
        return true;
    case ANODE_PROP_WHEEL:
        m_wheelModel = word != 0;
        return true;
    case ANODE_PROP_PASSABLE:
        SetPassable(byte != 0);
        return true;
    case ANODE_PROP_LAST_UPDATE:
        m_lastUpdateTime = word;
        return true;
    case ANODE_PROP_UPRIGHT:
        m_upright = byte != 0;
        return true;
    case ANODE_PROP_CAST_SHADOW:
        m_castShadow = byte != 0;
        return true;
    default:
        return false;
    }
}

// The width written depends on the id: flags are one byte and leave the rest of a wider variable
// untouched, the wheel flag is a full word, and some ids yield pointers.
bool SgAnimatedModelNode::GetPropertyRaw(int id, void* value)
{
    if (!value)
        return SgNode::GetPropertyRaw(id, value);
    switch (id)
    {
    case SGNODE_PROP_ITEM_ID:
        nodes::Write(value, m_itemId);
        return true;
    case ANODE_PROP_ACTION:
    case ANODE_PROP_ACTION_ONLY:
        nodes::Write(value, m_action);
        return true;
    case ANODE_PROP_SKIN:
        nodes::Write(value, m_skin);
        return true;
    case ANODE_PROP_SKIN_CONFIG:
        // Hands out the address of the node's skin state, although the write side takes a number.
        // The caller needs room for a pointer, which is good only as long as the node lives.
        nodes::Write(value, &m_skinState);
        return true;
    case ANODE_PROP_SEQUENCE:
        // An empty list reads as 0, so the caller cannot tell it from a list that starts with
        // sequence 0.
        nodes::Write(value, m_sequences.empty() ? int32_t(0) : m_sequences.front());
        return true;
    case ANODE_PROP_SEQUENCES:
        *static_cast<SequenceList*>(value) = m_sequences;
        return true;
    case ANODE_PROP_FORWARD:
    {
        ResourceServer* server = GetServer();
        return server && m_itemId != -1 && server->QueryItem(m_itemId, ANODE_PROP_FORWARD, value);
    }
    case ANODE_PROP_USER_OBJECT:
        nodes::Write(value, m_userObject);
        return true;
    case ANODE_PROP_WHEEL:
        nodes::Write(value, int32_t(m_wheelModel ? 1 : 0));
        return true;
    case ANODE_PROP_PASSABLE:
        nodes::Write(value, uint8_t(m_passable));
        return true;
    case ANODE_PROP_OBSTACLE:
        // No reference is added for the caller; the pointer can go stale once the node is made
        // passable.
        nodes::Write(value, m_obstacle);
        return true;
    case ANODE_PROP_UPRIGHT:
        nodes::Write(value, uint8_t(m_upright));
        return true;
    case ANODE_PROP_CAST_SHADOW:
        nodes::Write(value, uint8_t(m_castShadow));
        return true;
    default:
        return SgNode::GetPropertyRaw(id, value);
    }
}

bool SgAnimatedModelNode::GetPropertyIds(std::set<int>& ids)
{
    SgNode::GetPropertyIds(ids);
    // Adds only part of what the node handles: the whole list and its edits, the forwarded read,
    // user object, replay, wheel flag, obstacle and last update time are left out.
    for (int id : {int(SGNODE_PROP_ITEM_ID), 8704, 8708, 8709, 8706, 8707, 8717, 8720, 8721})
        ids.insert(id);
    return true;
}

