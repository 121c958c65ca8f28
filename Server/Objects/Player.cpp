// Player: the class records, money, quest items, events and the alarm.
#include "Server/Objects/Player.h"

#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/ProcessManager.h"
#include "Server/ResourceManager.h"
#include "Server/Statistic/StatisticKinds.h"
#include "Server/Statistic/StatisticManager.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "scene/servers/ServerHost.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

Object* CreatePlayerDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* PlayerBase()
{
    return Obj::GetStaticClass();
}

const float kAlarmHoldSeconds = 7.0f;

// The caller does the sum in 64 bits and the clamp comes last: 2147483000 + 1000 = 2147484000
// comes back as 2147483647 instead of wrapping.
int SaturateToInt(int64_t value)
{
    return int(std::min<int64_t>(INT_MAX, std::max<int64_t>(INT_MIN, value)));
}

// Does nothing without a manager or when the lookup answers null. The global flag is written again
// at each call, so callers using the same name must pass the same flag.
void AddToIntStatistic(const CStr& name, bool global, int amount)
{
    if (!g_StatisticManager)
        return;
    IntStatistic* statistic = g_StatisticManager->GetStatisticOf<IntStatistic>(name);
    if (!statistic)
        return;
    statistic->m_global = global;
    statistic->m_value = SaturateToInt(int64_t(statistic->m_value) + amount);
}

}  // namespace

// ---- prototype infos

bool PlayerPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!PrototypeInfo::LoadFromXML(doc, element))
        return false;
    XmlGetAttributeString(m_modelFile, element, "ModelFile");
    // Shared by both reads below, but used only after the read in the same condition succeeded; a
    // missing key therefore leaves the member at its default of 0.
    int value = 0;
    if (ReadIntAttribute(value, element, "SkinNum") && value >= 0)
        m_skinNum = value;
    if (ReadIntAttribute(value, element, "CfgNum") && value >= 0)
        m_cfgNum = value;
    return true;
}

Obj* PlayerPrototypeInfo::CreateObject()
{
    return new Player(this);
}

bool QuestItemPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!PrototypeInfo::LoadFromXML(doc, element))
        return false;
    XmlGetAttributeString(m_modelFile, element, "ModelFile");
    return true;
}

Obj* QuestItemPrototypeInfo::CreateObject()
{
    QEL_ASSERT(0);
    return nullptr;
}

// ---- the object

rtClass Player::s_rtClass = {"Player", sizeof(Player), &CreatePlayerDirectly, &PlayerBase, -1,
                             Player::s_scriptMethods, 0};

PropertyTable Player::s_properties(&Obj::s_properties);

Player::Player(const PlayerPrototypeInfo* info)
    : Obj(info), m_money(0, 0), m_alarmTimer(0.0f, 0.0f, kAlarmHoldSeconds, 1.0f), m_saveFolder("saves\\__tmp__save\\")
{
    // Without an info the model name stays empty and the skin and cfg numbers stay 0.
    if (info)
    {
        m_modelName = info->m_modelFile;
        m_skin = info->m_skinNum;
        m_cfg = info->m_cfgNum;
    }
    // Bound after m_money was given its starting value, so construction itself posts no money
    // message. The listener holds this object's address.
    m_money.OnValueChanged.SetFunc(MakeMemberFunction(this, &Player::MoneyChanged));
    m_infoCone.reset(new InfoCone);
}

Player::~Player()
{
    // Runs while the cone still exists; the unique_ptr deletes it only after this body has ended.
    m_infoCone->Release();
}

Object* Player::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

// Null when the base holds an info of another kind.
PlayerPrototypeInfo* Player::GetPrototypeInfo() const
{
    return dynamic_cast<PlayerPrototypeInfo*>(Obj::GetPrototypeInfo());
}

// ---- money

void Player::MoneyChanged(int old)
{
    ServerPostMessage(APPMSG_PLAYER_MONEY, m_money.Value.value, old);
}

// A deposit, zero included, is added to both statistics at its full amount, even when the money
// itself stops at the int limit; withdrawals leave the statistics alone. With 100 in hand, -30
// leaves 70 and -150 leaves 0, because the smaller of 100 and 150 is taken.
void Player::AddMoney(int amount)
{
    const int64_t money = m_money.Value.value;
    int64_t candidate = money;
    if (amount >= 0)
    {
        AddToIntStatistic(CStr("GDP"), true, amount);
        AddToIntStatistic(CStr("GDP") + ServerLevelName(), false, amount);
        candidate = money + amount;
    }
    else
    {
        // The amount is widened before the sign changes, since the negated INT_MIN does not fit an
        // int.
        candidate = money - std::min<int64_t>(money, -int64_t(amount));
    }
    m_money.Value.Set(SaturateToInt(candidate));
}

// ---- quest items

int Player::AddQuestItem(const CStr& name)
{
    // A missing manager gives a null info and so ends in the same logged error as an unknown name.
    const int id = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(name) : -1;
    const PrototypeInfo* info = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeInfo(id) : nullptr;
    if (!info)
    {
        KLOG(LOG_LEVEL_ERROR, "Player::AddQuestItem error - cannot find prototype for prototype " + name);
        return 0;
    }
    const int questItem = g_ResourceManager ? g_ResourceManager->GetResourceId(CStr("QUEST_ITEM")) : -1;
    // The prototype's resource type has to be of the QUEST_ITEM kind. A missing resource manager
    // or an unregistered QUEST_ITEM refuses every name.
    if (!g_ResourceManager || questItem < 0 || !g_ResourceManager->IsKindOf(info->m_resourceType, questItem))
    {
        const CStr typeName = g_ResourceManager ? g_ResourceManager->GetResourceName(info->m_resourceType) : CStr();
        KLOG(LOG_LEVEL_ERROR, "Player::AddQuestItem error - invalid resource for quest item with prototype " +
                                  info->m_name + ": " + typeName);
        return 0;
    }
    // Duplicates are kept: adding a name twice makes two entries, and RemoveQuestItem has to be
    // called twice to clear them.
    m_questItems.push_back(name);
    ServerPostMessage(APPMSG_PLAYER_QUEST_ITEMS);
    return 1;
}

int Player::RemoveQuestItem(const CStr& name)
{
    auto it = std::find(m_questItems.begin(), m_questItems.end(), name);
    if (it == m_questItems.end())
    {
        KLOG(LOG_LEVEL_ERROR, "Player::RemoveQuestItem error - quest item with prototype " + name + " does not exist");
        return 0;
    }
    m_questItems.erase(it);
    ServerPostMessage(APPMSG_PLAYER_QUEST_ITEMS);
    return 1;
}

bool Player::IsQuestItemPresent(const CStr& name) const
{
    return std::find(m_questItems.begin(), m_questItems.end(), name) != m_questItems.end();
}

// ---- events and the frame

int Player::ProcessEvent(const GameEventRecord& event)
{
    // The base sees every event first, but its answer is returned only for events without a case
    // here; the cases below answer 1 whatever the base said.
    const int handled = Obj::ProcessEvent(event);
    // May be null. The quest cases need no test for that because dynamic_cast turns null into
    // null; the death case tests it itself.
    Obj* sender = theObjects ? theObjects->GetEntityByObjId(event.m_senderId) : nullptr;
    switch (event.m_eventId)
    {
    case GE_OBJECT_DIE:
        // When the current vehicle dies, this is what clears m_vehicleId and tells the interface.
        if (sender)
            RemoveChild(sender);
        return 1;
    // Taking the maximum makes the order of events within a frame irrelevant: an enemy noticed
    // after an attack still leaves level 2.
    case GE_UNDER_ATTACK: m_alarmLevel = std::max(m_alarmLevel, 2); return 1;
    case GE_NOTICE_ENEMY: m_alarmLevel = std::max(m_alarmLevel, 1); return 1;
    case GE_DYNAMIC_QUEST_TAKEN:
        if (dynamic_cast<IDynamicQuestHunt*>(sender))
            m_huntQuestIsTaken = true;
        return 1;
    case GE_DYNAMIC_QUEST_COMPLETE:
    case GE_DYNAMIC_QUEST_FORGOTTEN:
    case GE_DYNAMIC_QUEST_FAILED:
        if (dynamic_cast<IDynamicQuestHunt*>(sender))
            m_huntQuestIsTaken = false;
        return 1;
    default: return handled;
    }
}

void Player::Update(float frameTime, int updateMode)
{
    Obj::Update(frameTime, updateMode);
    // A step this short keeps what the events raised for the next one.
    if (frameTime < 0.001f)
        return;
    UpdateAlarm(frameTime);
    UpdateInfoObject(frameTime);
}

// Levels 0 to 2 are posted when they change; 3 is the internal hold after an attack and is never
// posted, so the interface keeps showing 2. An attack posts 2, the next quiet update enters the
// hold, and after 7 seconds the level collected in that update is posted, say 0. An attack during
// the hold posts 2 again and leads to a fresh hold. The starting level 4 matches no branch, so the
// first post can come from the second update.
void Player::UpdateAlarm(float dt)
{
    const int collected = m_alarmLevel;
    if (collected != 2 && (m_lastAlarmLevel == 2 || m_lastAlarmLevel == 3))
    {
        m_alarmLevel = 3;
        // The timer restarts only on the step from 2 to 3; restarting it during the hold would
        // keep it from ever running out.
        if (m_lastAlarmLevel == 2)
            m_alarmTimer.SetValueToMin();
    }
    if (m_alarmLevel >= 0 && m_alarmLevel <= 2)
    {
        if (m_alarmLevel != m_lastAlarmLevel)
            ServerPostMessage(APPMSG_PLAYER_ALARM, m_alarmLevel);
    }
    else if (m_alarmLevel == 3)
    {
        m_alarmTimer.Update(dt);
        // The timer comes to rest exactly on its maximum.
        if (m_alarmTimer.Value.value == m_alarmTimer.Max.value)
        {
            // Level 1 raised earlier in the hold is dropped; only what this last update collected
            // counts.
            m_alarmLevel = collected;
            if (collected != m_lastAlarmLevel)
                ServerPostMessage(APPMSG_PLAYER_ALARM, collected);
        }
    }
    m_lastAlarmLevel = m_alarmLevel;
    // Events raise the level from 0 again before the next update. The level must be saved as the
    // previous one before this reset.
    m_alarmLevel = 0;
}

// Searches only once the timeout has passed and keeps the last result in between. With a timeout
// of 0.1 and steps of 0.04 the timer reads 0.04, 0.08 and 0.12, and the fourth call searches.
void Player::UpdateInfoObject(float dt)
{
    if (g_GlobalProperties.m_infoObjUpdateTimeout > m_infoTimer)
    {
        m_infoTimer += dt;
        return;
    }
    m_infoTimer = 0.0f;
    // Cleared first, so the id is -1 when there is no vehicle or the cone cannot be updated.
    m_infoObjectId = -1;
    if (m_vehicleId != -1 && m_infoCone->Update(m_vehicleId))
        m_infoObjectId = m_infoCone->FindTarget();
}
