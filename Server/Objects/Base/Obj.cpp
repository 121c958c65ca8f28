// Obj: identity, the object tree, game events, modifiers and the lifecycle.
#include "Server/Objects/Base/Obj.h"

#include "Server/AIFrameTime.h"
#include "Server/Objects/DamageInfo.h"
#include "Server/DynamicScene.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/ProcessManager.h"
#include "Server/Relationship.h"
#include "Server/Utils.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/Kernel.h"
#include "scene/servers/ServerHost.h"

#include <algorithm>

IMPLEMENT_ABSTRACT_RTCLASS(Obj, Object, Obj::s_scriptMethods)

namespace {
// One host shared by all objects. While it is null, StackOpen, StackClose and StackLoop do
// nothing.
ObjAIHost* g_objAIHost = nullptr;
}

Obj::Obj(const PrototypeInfo* info)
{
    if (info)
    {
        m_prototypeId = info->m_prototypeId;
        m_isUpdating = info->m_isUpdating;
    }
}

Obj::Obj() = default;

Obj::~Obj()
{
    // The kernel's "g_Player" holds no reference: left behind, it would
    // hand a script the freed player.
    if (g_Player == this)
        SetGlobalPlayer(nullptr);
}

// Works on this object's own records alone: children and event recipients are dropped from the
// lists without being told, so their side of a link stays as it was. Both post-load steps become
// pending again.
void Obj::ResetFields()
{
    m_id = -1;
    m_updatingId = -1;
    m_isUpdating = true;
    m_flags = OBJ_FLAGS_INITIAL;
    m_timeOut = 0.0f;
    m_postLoadStep1Pending = m_postLoadStep2Pending = true;
    m_isPassing = false;
    m_belong = OBJ_DEFAULT_BELONG;
    m_parentId = -1;
    m_parentRepository = nullptr;
    m_lastDamageSource = -1;
    m_savedToXml = false;
    m_attachedToParent = false;
    m_prototypeId = -1;
    m_children.clear();
    m_prefixes.clear();
    m_suffixes.clear();
    m_modifiers.clear();
    m_eventRecipients.clear();
}

ObjAIHost* Obj::SetAIHost(ObjAIHost* host)
{
    ObjAIHost* previous = g_objAIHost;
    g_objAIHost = host;
    return previous;
}

ObjAIHost* Obj::GetAIHost()
{
    return g_objAIHost;
}

// ---- refused root operations

bool Obj::RefusedOperation(int line) const
{
    AssertFailed("0", __FILE__, line);
    return true;
}

bool Obj::SetPropertyRaw(int, const void*)
{
    return RefusedOperation(__LINE__);
}

bool Obj::GetPropertyRaw(int, void*)
{
    return RefusedOperation(__LINE__);
}

bool Obj::AddChild(Object*)
{
    return RefusedOperation(__LINE__);
}

bool Obj::RemoveChild(Object*)
{
    return RefusedOperation(__LINE__);
}

Obj* Obj::GetChild(int)
{
    RefusedOperation(__LINE__);
    return nullptr;
}

// ---- class and identity

rtClass* Obj::GetFamilyClass() const
{
    return &Obj::s_rtClass;
}

PrototypeInfo* Obj::GetPrototypeInfo() const
{
    // Compared unsigned, so -1 gives null as any other id outside the table.
    if (!G_PROTOTYPE_MANAGER || unsigned(m_prototypeId) >= unsigned(G_PROTOTYPE_MANAGER->GetPrototypeCount()))
        return nullptr;
    return G_PROTOTYPE_MANAGER->GetPrototypeInfo(m_prototypeId);
}

CStr Obj::Describe() const
{
    CStr text = CStr(GetClassName()) + " id = " + CStr(m_id);
    PrototypeInfo* info = GetPrototypeInfo();
    if (info && !info->m_name.empty())
        text += CStr(" prototype = '") + info->m_name + "'";
    if (!m_name.empty())
        text += CStr(" name = '") + m_name + "'";
    return text;
}

void Obj::SetName(const CStr& name)
{
    // The container is asked which object stands behind the id, since m_id alone does not prove
    // that this one is registered there. If it is, the rename goes through the container;
    // otherwise the field is set directly.
    if (theObjects && theObjects->GetEntityByObjId(m_id) == this)
        theObjects->RenameObject(m_id, name);
    else
        m_name = name;
}

void Obj::SetPassed()
{
    m_isPassing = true;
    m_postLoadStep2Pending = true;
}

void Obj::RunPostLoadStep1()
{
    if (!m_postLoadStep1Pending)
        return;
    PostLoadStep1();
    m_postLoadStep1Pending = false;
}

void Obj::RunPostLoadStep2()
{
    if (!m_postLoadStep2Pending)
        return;
    PostLoadStep2();
    m_postLoadStep2Pending = false;
    m_isPassing = false;
}

void Obj::SetParentRepository(GeomRepository* repository)
{
    // A direct change from one repository to another is refused and the old one stays. The way
    // from A to B leads over null, which is accepted from any state.
    if (repository && m_parentRepository && m_parentRepository != repository)
    {
        AssertFailed("!parentRepository || !m_parentRepository || m_parentRepository == parentRepository", __FILE__,
                     __LINE__);
        return;
    }
    m_parentRepository = repository;
}

bool Obj::TickTimeOut()
{
    // Tested before the subtraction, so the end is reported on the call after the time has run
    // out: 0.5 with frames of 0.25 gives false twice and true on the third call.
    if (m_timeOut <= 0.0f)
    {
        m_flags &= ~uint32_t(OBJ_FLAG_TIME_OUT);
        return true;
    }
    m_timeOut -= AIFrameTime::GetFrameTime();
    return false;
}

// ---- lifecycle

void Obj::MarkDead()
{
    // The flag is set before the message and the event go out, so a second call, even one made in
    // response to them, ends here and the death is announced once.
    if (m_flags & OBJ_FLAG_DEAD)
        return;
    m_flags |= OBJ_FLAG_DEAD;
    // The message names the object by its id: one the container never
    // gave an id (a body, for one) has nothing the application could look
    // up, and -1 would name no object at all.
    if (m_id != INVALID_ID)
        ServerSendMessage(APPMSG_OBJECT_DEAD, m_id);
    AIParam self;
    self.SetId(m_id);
    SendEvent(GE_OBJECT_DIE, 0.0f, self, AIParam());
}

void Obj::Remove()
{
    MarkDead();
    m_flags |= OBJ_FLAG_REMOVED;
    // The queue keeps slots: an object without an id would name the last
    // slot and remove whatever lives there.
    if (theObjects && m_id != INVALID_ID)
        theObjects->QueueRemoval(m_id);
}

void Obj::EnableUpdating()
{
    if (m_id != -1 && theObjects)
    {
        // A prototype that does not update keeps the object out of the container's updating list,
        // yet the flag below is set all the same. IsEnemyOf goes by that flag, not by the list.
        PrototypeInfo* info = GetPrototypeInfo();
        if (!info || info->m_isUpdating)
            theObjects->AddToUpdating(m_id);
    }
    m_flags |= OBJ_FLAG_UPDATING;
}

void Obj::DisableUpdating()
{
    if (m_id != -1 && theObjects)
        theObjects->RemoveFromUpdating(m_id);
    m_flags &= ~uint32_t(OBJ_FLAG_UPDATING);
}

void Obj::ResetSavedFlag()
{
    m_savedToXml = false;
    for (auto& child : m_children)
        child.second->ResetSavedFlag();
}

// ---- the tree

Obj* Obj::GetParent() const
{
    // The parent is kept as an id and looked up each time, so a parent the container does not hold
    // reads as null.
    return theObjects && m_parentId != -1 ? theObjects->GetEntityByObjId(m_parentId) : nullptr;
}

// Leaves the old parent first, through DetachChild for an attached object and RemoveChild for any
// other, then takes the new parent's belong for itself and its children. The new parent's
// m_children is not touched here; AddChild makes that entry.
void Obj::SetParent(int parentId, bool attached)
{
    if (Obj* old = GetParent())
    {
        if (m_attachedToParent)
            old->DetachChild(this);
        else if (!IsReleasedBy(old))
        {
            // Set before the call: an override of RemoveChild that leads back into SetParent finds
            // the release under way and does not start it again.
            m_releasedBy = old->GetId();
            old->RemoveChild(this);
        }
    }
    m_releasedBy = INVALID_ID;
    m_parentId = parentId;
    m_attachedToParent = attached;
    if (Obj* parent = GetParent())
        SetBelong(parent->GetBelong());
}

bool Obj::AddChild(Obj* child)
{
    if (!child)
    {
        KLOG(LOG_LEVEL_INFO, "Warning: null object is added to " + Describe());
        return false;
    }
    // The base CanHaveChild refuses every class, so children are accepted only where a derived
    // class overrides it.
    if (!CanHaveChild(child->GetClass()))
        return false;
    child->m_releasedBy = INVALID_ID;
    // The key is the child's id, which must be assigned before this call and stay the same until
    // RemoveChild looks the entry up by it.
    m_children.emplace(child->GetId(), child);
    return true;
}

bool Obj::CanHaveChild(const rtClass*) const
{
    return false;
}

bool Obj::RemoveChild(Obj* child)
{
    if (!child)
        return false;
    // Every override runs this first: the child it then lets go does not
    // come back here through SetParent.
    if (child->m_parentId == m_id && !child->m_attachedToParent)
        child->m_releasedBy = m_id;
    return m_children.erase(child->GetId()) > 0;
}

void Obj::SetBelong(int belong)
{
    m_belong = belong;
    for (auto& child : m_children)
        child.second->SetBelong(belong);
}

// ---- game events

void Obj::SendEvent(int eventId, float delay, const AIParam& param1, const AIParam& param2)
{
    if (!g_ProcessManager)
        return;
    GameEventRecord event;
    event.m_eventId = eventId;
    event.m_senderId = m_id;
    event.m_delay = delay;
    event.m_frames = 0;
    event.m_param1 = param1;
    event.m_param2 = param2;
    for (const EventRecipientEntry& entry : m_eventRecipients)
    {
        if (entry.m_eventId != eventId)
            continue;
        for (int recipient : entry.m_recipients)
        {
            event.m_receiverId = recipient;
            g_ProcessManager->PostEventCopy(event);
        }
        break;
    }
    // The parent gets the event whether or not anyone subscribed. A subscription of its own would
    // bring it the event twice, which is why Subscribe ignores the current parent.
    event.m_receiverId = m_parentId;
    g_ProcessManager->PostEventCopy(event);
}

void Obj::Subscribe(int eventId, int recipientId)
{
    if (recipientId == m_parentId)
        return;
    for (EventRecipientEntry& entry : m_eventRecipients)
    {
        if (entry.m_eventId != eventId)
            continue;
        if (std::find(entry.m_recipients.begin(), entry.m_recipients.end(), recipientId) == entry.m_recipients.end())
            entry.m_recipients.push_back(recipientId);
        return;
    }
    m_eventRecipients.emplace_back();
    m_eventRecipients.back().m_eventId = eventId;
    m_eventRecipients.back().m_recipients.push_back(recipientId);
}

void Obj::Unsubscribe(int eventId, int recipientId)
{
    for (EventRecipientEntry& entry : m_eventRecipients)
    {
        if (entry.m_eventId != eventId)
            continue;
        auto it = std::find(entry.m_recipients.begin(), entry.m_recipients.end(), recipientId);
        // An entry left without recipients stays in the list until PurgeEventRecipients drops it.
        if (it != entry.m_recipients.end())
            entry.m_recipients.erase(it);
        return;
    }
}

void Obj::PurgeEventRecipients()
{
    auto isGone = [](int id) { return !theObjects || !theObjects->GetEntityByObjId(id); };
    for (size_t e = 0; e < m_eventRecipients.size();)
    {
        auto& recipients = m_eventRecipients[e].m_recipients;
        for (size_t r = 0; r < recipients.size();)
        {
            if (!isGone(recipients[r]))
            {
                ++r;
                continue;
            }
            // The last recipient fills the gap and is examined next, so the order is not kept: 4,
            // 7, 9 with 4 gone becomes 9, 7.
            recipients[r] = recipients.back();
            recipients.pop_back();
        }
        if (!recipients.empty())
        {
            ++e;
            continue;
        }
        // The last entry moves into the place and is examined next.
        if (e + 1 != m_eventRecipients.size())
            m_eventRecipients[e] = std::move(m_eventRecipients.back());
        m_eventRecipients.pop_back();
    }
}

int Obj::ProcessEvent(const GameEventRecord& event)
{
    if (event.m_eventId != GE_SUBSCRIBE && event.m_eventId != GE_UNSUBSCRIBE)
        return 0;
    if (event.m_param1.GetType() != AIPARAM_ID)
        AssertFailed("evn.m_param1.GetType() == qel::AIPARAM_ID", __FILE__, __LINE__);
    // The first parameter holds the event to follow, and the subscriber is the sender of the
    // request itself.
    if (event.m_eventId == GE_SUBSCRIBE)
        Subscribe(event.m_param1.AsInt(), event.m_senderId);
    else
        Unsubscribe(event.m_param1.AsInt(), event.m_senderId);
    return 1;
}

// ---- modifiers and damage

namespace {

// A script's modifier: the name lower-cased whole, the operation and value
// from the text.
Modifier ScriptModifier(const CStr& propertyName, const CStr& modification, int senderId)
{
    Modifier modifier;
    modifier.m_PropertyName = propertyName;
    // ApplyModifier compares with lower-case names, so a script's "Belong" has to arrive as
    // "belong" to match.
    modifier.m_PropertyName.MakeLower();
    modifier.m_SenderID = senderId;
    modifier.ParseModification(modification);
    return modifier;
}

}  // namespace

void Obj::AddModifier(const CStr& propertyName, const CStr& modification)
{
    m_modifiers.push_back(ScriptModifier(propertyName, modification, -1));
}

void Obj::Send(Obj* receiver, const CStr& propertyName, const CStr& modification)
{
    if (receiver)
        receiver->QueueModifier(ScriptModifier(propertyName, modification, m_id));
}

void Obj::Damage(const DamageInfo& damage)
{
    Modifier modifier;
    AIParam amount;
    amount.SetFloat(damage.m_damage);
    modifier.Set(CStr("hp"), MO_SUB, amount);
    modifier.m_SenderID = damage.m_sourceId;
    // Queued, not yet subtracted: "hp" changes only when Update hands the modifier to an
    // ApplyModifier that knows this property, which the one in this class does not. The damage
    // source, in contrast, is recorded at once.
    m_modifiers.push_back(modifier);
    m_lastDamageSource = damage.m_sourceId;
}

bool Obj::ApplyModifier(const Modifier& modifier)
{
    if (modifier.m_PropertyName != "belong")
        return false;
    // The value passes through float and is cut toward zero, so 2.9 becomes 2. SetBelong walks all
    // children and is called only on a real change, but true is returned either way: it means the
    // property was recognised.
    float value = float(m_belong);
    modifier.ApplyToFloat(value, value);
    int belong = int(value);
    if (belong != m_belong)
        SetBelong(belong);
    return true;
}

void Obj::Update(float, int)
{
    if (m_modifiers.empty())
        return;
    // Swapped out first: a modifier queued while these apply (by this
    // object or any other) waits for the next update.
    ModifierQueue queue;
    m_modifiers.swap(queue);
    // The result is ignored, so a modifier whose property is not recognised is dropped with the
    // queue.
    for (const Modifier& modifier : queue)
        ApplyModifier(modifier);
}

// ---- AI queue

void Obj::StackOpen()
{
    if (AI* ai = GetAI())
        if (g_objAIHost)
            g_objAIHost->SetCommandQueueOpen(ai, true);
}

void Obj::StackClose()
{
    if (AI* ai = GetAI())
        if (g_objAIHost)
            g_objAIHost->SetCommandQueueOpen(ai, false);
}

void Obj::StackLoop()
{
    if (AI* ai = GetAI())
        if (g_objAIHost)
            g_objAIHost->AddLoopCommand(ai);
}

// ---- value and relations

float GetSchwarzCoefficient(const Obj* item, const Obj* coefficientSource)
{
    const ISchwarzCoefficientSource* source = dynamic_cast<const ISchwarzCoefficientSource*>(coefficientSource);
    // A dynamic_cast of null gives null, so a missing source and one without the interface both
    // yield the neutral 1.0.
    return source ? source->GetSchwarzCoefficient(item) : 1.0f;
}

int Obj::GetSchwarzFor(const Obj* coefficientSource)
{
    float coefficient = GetSchwarzCoefficient(this, coefficientSource);
    PrototypeInfo* info = GetPrototypeInfo();
    unsigned base = info ? info->GetBasePrice() : 0u;
    // A base price of 200 with a coefficient of 1.5 hands 300 to RoundPrice; without a prototype
    // the base is 0.
    return RoundPrice(coefficient * float(base));
}

bool Obj::IsEnemyOf(const Obj* other) const
{
    if (!other)
        return false;
    const uint32_t gone = OBJ_FLAG_DEAD | OBJ_FLAG_REMOVED;
    if ((m_flags & gone) || (other->m_flags & gone) || m_parentRepository || other->m_parentRepository)
        return false;
    if (!(m_flags & OBJ_FLAG_UPDATING) || !(other->m_flags & OBJ_FLAG_UPDATING))
        return false;
    if (m_belong == other->m_belong || !g_Relationship)
        return false;
    // Asked from this object's side, so the swapped pair is a query of its own and may be answered
    // differently. A relation of 1 or less makes an enemy, 2 does not.
    return g_Relationship->GetRelation(m_belong, other->m_belong) <= 1;
}
