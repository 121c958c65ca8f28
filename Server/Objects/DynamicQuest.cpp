// DynamicQuest: the class record, the status machine, properties, the
// runtime XML and the script methods shared by the five kinds.
#include "Server/Objects/DynamicQuest.h"

#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/NameTables.h"
#include "Server/Objects/Player.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/Objects/TeamTacticSupport.h"
#include "Server/ProcessManager.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "script/ScriptContext.h"
#include "scene/servers/ServerHost.h"

#include <cmath>
#include <limits>

namespace {

Object* CreateDynamicQuestDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* DynamicQuestBase()
{
    return Obj::GetStaticClass();
}

// Carries plain numbers as well as ids: the reward, its default and the event ids of subscriptions
// all go through it.
AIParam QuestIdParam(int id)
{
    AIParam param;
    param.SetId(id);
    return param;
}

AIParam QuestTextParam(const CStr& text)
{
    AIParam param;
    param.SetString(text);
    return param;
}

// May answer null, so each script method tests the result before using it.
DynamicQuest* QuestSelf(IScriptContext& context)
{
    return static_cast<DynamicQuest*>(context.GetObject(0, "DynamicQuest"));
}

bool ScriptTake(IScriptContext& context)
{
    if (DynamicQuest* self = QuestSelf(context))
        self->Take();
    return true;
}

bool ScriptGetReward(IScriptContext& context)
{
    DynamicQuest* self = QuestSelf(context);
    // A value is pushed even without a quest, so the script always gets a number back, 0 in that
    // case.
    context.PushInt(self ? self->GetReward() : 0);
    return true;
}

}  // namespace

const ScriptMethodBinding DynamicQuest::s_scriptMethods[] = {
    ScriptMethodBinding("Take", ScriptTake, "void", "", "Take dynamic quest"),
    ScriptMethodBinding("GetReward", ScriptGetReward, "int", "", "Returns reward amount for this quest"),
    ScriptMethodBinding(),
};

rtClass DynamicQuest::s_rtClass = {"DynamicQuest", sizeof(DynamicQuest), &CreateDynamicQuestDirectly,
                                   &DynamicQuestBase, -1, DynamicQuest::s_scriptMethods, 0};

PropertyTable DynamicQuest::s_properties(&Obj::s_properties);

bool DynamicQuestPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!PrototypeInfo::LoadFromXML(doc, element))
        return false;
    // The floor that AtLeastMinReward applies to a reward.
    ReadIntAttribute(m_minReward, element, "MinReward");
    return true;
}

DynamicQuest::DynamicQuest(const DynamicQuestPrototypeInfo* info) : Obj(info) {}

Object* DynamicQuest::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

DynamicQuestPrototypeInfo* DynamicQuest::GetPrototypeInfo() const
{
    return dynamic_cast<DynamicQuestPrototypeInfo*>(Obj::GetPrototypeInfo());
}

// Target name, hirer name, status and reward are saved as properties when they differ from the
// defaults below. The object ids of hirer and target and the time of taking are not among them;
// they travel in the runtime XML.
void DynamicQuest::RegisterPropertyNames()
{
    s_properties.RegisterProperty("PrototypeId", PropertyIds::PrototypeId, PROPERTY_SAVE_NEVER);
    s_properties.RegisterProperty("Belong", PropertyIds::Belong, PROPERTY_SAVE_NEVER);
    s_properties.RegisterProperty("targetName", PropertyIds::targetName, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("hirerName", PropertyIds::hirerName, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("status", PropertyIds::status, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("reward", PropertyIds::reward, PROPERTY_SAVE_IF_CHANGED);
}

bool DynamicQuest::SetPropertyById(int id, const AIParam& value)
{
    switch (id)
    {
    case PropertyIds::targetName: m_targetName = value.ToString(); return true;
    case PropertyIds::hirerName: m_hirerName = value.ToString(); return true;
    // Writes the field directly instead of calling SetStatus, so restoring a completed quest pays
    // no reward and posts no events.
    case PropertyIds::status: m_status = GetStatusByName(value.ToString()); return true;
    case PropertyIds::reward: m_reward = value.AsInt(); return true;
    default: return Obj::SetPropertyById(id, value);
    }
}

bool DynamicQuest::GetPropertyValueById(int id, AIParam& value)
{
    switch (id)
    {
    case PropertyIds::targetName: value = QuestTextParam(m_targetName); return true;
    case PropertyIds::hirerName: value = QuestTextParam(m_hirerName); return true;
    // The status goes out by name, and SetPropertyById turns the name back through
    // GetStatusByName; the two name functions must stay inverse to each other.
    case PropertyIds::status: value = QuestTextParam(GetStatusName(m_status)); return true;
    case PropertyIds::reward: value = QuestIdParam(m_reward); return true;
    default: return Obj::GetPropertyValueById(id, value);
    }
}

// The state of a fresh quest: no names, not taken, reward 0. These values must have the same form
// as those of GetPropertyValueById, as the two are compared to decide what is saved.
bool DynamicQuest::GetDefaultPropertyValueById(int id, AIParam& value)
{
    switch (id)
    {
    case PropertyIds::targetName:
    case PropertyIds::hirerName: value = QuestTextParam(CStr()); return true;
    case PropertyIds::status: value = QuestTextParam(GetStatusName(DQ_NOT_TAKEN)); return true;
    case PropertyIds::reward: value = QuestIdParam(0); return true;
    default: return Obj::GetDefaultPropertyValueById(id, value);
    }
}

bool DynamicQuest::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::LoadRuntimeFromXML(doc, element))
        return false;
    // Without this child the time of taking keeps its present value, and the load still succeeds.
    if (ref_ptr<XmlNode> time = FirstChildElement(doc, element, "TakeGameTime"))
        m_takeGameTime.LoadFromXml(doc, time.get());
    ReadIntAttribute(m_hirerId, element, "HirerObjId");
    ReadIntAttribute(m_targetId, element, "TargetObjId");
    return true;
}

bool DynamicQuest::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::SaveRuntimeToXML(doc, element))
        return false;
    ref_ptr<XmlNode> time(doc->CreateNode(XML_NODE_ELEMENT, "TakeGameTime"));
    // A time node that cannot be added does not fail the save: both ids are still written and the
    // result is true.
    if (time && element->AppendChild(time.get()))
        m_takeGameTime.SaveToXml(doc, time.get());
    WriteIntAttribute(element, "HirerObjId", m_hirerId);
    WriteIntAttribute(element, "TargetObjId", m_targetId);
    return true;
}

void DynamicQuest::PostLoadStep1()
{
    Obj::PostLoadStep1();
    SetUp();
    // Goes last, once the base step and SetUp have run, so the notice is about a quest that is set
    // up.
    ServerPostMessage(APPMSG_DYNAMIC_QUEST_CHANGED, m_id, m_hirerId);
}

// ---- statuses

int DynamicQuest::GetStatusByName(const CStr& name)
{
    return DynamicQuestStatusFromName(name);
}

CStr DynamicQuest::GetStatusName(int status)
{
    return DynamicQuestStatusName(status);
}

void DynamicQuest::OnLeaveMap()
{
    // A quest that is not taken stays on offer, and a finished one is left alone. For a running
    // one, SetStatus also removes the object.
    if (m_status == DQ_PROCESSING)
        SetStatus(DQ_FORGOTTEN);
}

void DynamicQuest::OnTake()
{
    // Without the object container there is no game time to ask for, and the old value stays.
    if (theObjects)
        m_takeGameTime = theObjects->GetGameTime();
}

// The one place where a status change has effects: events, payment, removal and the notices.
// Changes are accepted only from not taken or processing, so complete, failed and forgotten are
// final here. A second call with DQ_COMPLETE returns at once, which keeps the reward from being
// paid twice.
void DynamicQuest::SetStatus(int status)
{
    if (status == m_status || (m_status != DQ_NOT_TAKEN && m_status != DQ_PROCESSING))
        return;
    // Kept because the field is overwritten before the switch, where failing and forgetting depend
    // on what the quest was before.
    const int old = m_status;
    // Set before any effect, so code called from below sees the new status, and a nested call with
    // the same status does nothing.
    m_status = status;
    KLOG(LOG_LEVEL_INFO, "Dynamic quest id " + CStr(m_id) + " status changed to " + GetStatusName(status));
    Player* player = GetPlayerObject();
    switch (status)
    {
    case DQ_PROCESSING:
        // Runs before the event is posted and does not depend on a player: the time of taking is
        // recorded in either case.
        OnTake();
        if (player)
            PostToPlayer(GE_DYNAMIC_QUEST_TAKEN);
        break;
    case DQ_COMPLETE:
        // Without a player the quest still becomes complete, but nothing is paid, and no later
        // call can make up for it.
        if (player)
        {
            player->AddMoney(m_reward);
            PostToPlayer(GE_DYNAMIC_QUEST_COMPLETE);
            ServerPostMessage(APPMSG_DYNAMIC_QUEST_NOTICE, m_notificationCode, m_id, 0, 0);
        }
        break;
    case DQ_FAILED:
        // Only a quest that was being carried out is reported to the player as failed. One that
        // fails before it was taken gives just the general change message below.
        if (player && old == DQ_PROCESSING)
            PostToPlayer(GE_DYNAMIC_QUEST_FAILED);
        break;
    case DQ_FORGOTTEN:
        // The lines after this still read m_id and m_hirerId, so Remove must leave the object
        // alive until this method returns.
        Remove();
        if (player && old == DQ_PROCESSING)
            PostToPlayer(GE_DYNAMIC_QUEST_FORGOTTEN);
        KLOG(LOG_LEVEL_INFO, "Dynamic quest id " + CStr(m_id) + " removed");
        break;
    default: break;
    }
    // The cast gives null when the hirer is gone or is no town, and the update is then skipped. It
    // comes after the status change, so the town counts with the new status.
    if (theObjects)
        if (ITown* town = dynamic_cast<ITown*>(theObjects->GetEntityByObjId(m_hirerId)))
            town->UpdateQuestsGenerated();
    // Sent for each accepted change, with or without a player or a town.
    ServerSendMessage(APPMSG_DYNAMIC_QUEST_CHANGED, m_id, m_hirerId, 0, 0);
}

void DynamicQuest::PostToPlayer(int eventId) const
{
    // Looks the player up again and tests it, so it does nothing when there is no player or no
    // process manager.
    Player* player = GetPlayerObject();
    if (player && g_ProcessManager)
        g_ProcessManager->PostEvent(eventId, player->GetId(), m_id, 0.0f, AIParam(), AIParam(), 0);
}

// ---- helpers of the kinds

Player* DynamicQuest::GetPlayerObject()
{
    return dynamic_cast<Player*>(g_Player);
}

Obj* DynamicQuest::GetPlayerVehicle()
{
    return DynamicScene::GetPlayerVehicle();
}

// The request is itself an event: it is addressed to the watched object, names this quest by m_id,
// and carries the wanted event id as its first parameter. UnsubscribeFrom must be given the same
// object and event ids to match it.
void DynamicQuest::SubscribeTo(int objectId, int eventId) const
{
    if (g_ProcessManager)
        g_ProcessManager->PostEvent(GE_SUBSCRIBE, objectId, m_id, 0.0f, QuestIdParam(eventId), AIParam(), 1);
}

void DynamicQuest::UnsubscribeFrom(int objectId, int eventId) const
{
    if (g_ProcessManager)
        g_ProcessManager->PostEvent(GE_UNSUBSCRIBE, objectId, m_id, 0.0f, QuestIdParam(eventId), AIParam(), 1);
}

uint32_t DynamicQuest::WorthOf(Obj* object)
{
    // A missing object is worth 0, so callers need not test for null.
    return object ? uint32_t(object->GetSchwarz()) : 0u;
}

double DynamicQuest::HirerToTargetDistance() const
{
    Obj* hirer = theObjects ? theObjects->GetEntityByObjId(m_hirerId) : nullptr;
    Obj* target = theObjects ? theObjects->GetEntityByObjId(m_targetId) : nullptr;
    // 0 therefore has two meanings, an end that cannot be found or two objects at the same place,
    // and the caller cannot tell them apart.
    if (!hirer || !target)
        return 0.0;
    return (GetObjectGroundPosition(hirer) - GetObjectGroundPosition(target)).Length();
}

// Takes 64 bits so that a sum or product can be worked out in full before it is narrowed:
// 3000000000 becomes 2147483647 instead of wrapping to a negative amount.
int DynamicQuest::ClampToInt(int64_t amount)
{
    if (amount > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (amount < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(amount);
}

int DynamicQuest::TruncToInt(double x)
{
    // Tested first because each comparison with such a value is false, so it would slip past both
    // limits to the cast, whose result is then undefined.
    if (std::isnan(x))
        return 0;
    // Both limits fit a double exactly, so all that reaches the cast is in range. The cast drops
    // the fraction towards zero: 2.9 gives 2, -2.9 gives -2, while 1e12 stops at 2147483647.
    if (x >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (x <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(x);
}

int DynamicQuest::AtLeastMinReward(int value) const
{
    const DynamicQuestPrototypeInfo* info = GetPrototypeInfo();
    // Without a prototype of this kind the floor is 0, so a negative value becomes 0. With a floor
    // of 100, 40 becomes 100 and 250 stays.
    const int minimum = info ? info->m_minReward : 0;
    return value > minimum ? value : minimum;
}
