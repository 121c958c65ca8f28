// DynamicQuestHunt: the kind and its prototype info.
#include "Server/Objects/DynamicQuestHunt.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Player.h"
#include "Server/Relationship.h"
#include "core/Assert.h"
#include "core/XmlAttributes.h"

namespace {

// Counts the player's kills of the hirer's enemies during a timed season and pays the reward once
// per kill. OnTake starts the clock, Update advances it, OnPlayerKill counts, and either EndSeason
// or OnLeaveMap settles the sum. Completion through SetStatus already pays one reward, so each of
// the two corrects for the kill count in its own way. Both act on a running hunt only once, as the
// status then leaves DQ_PROCESSING.
Object* CreateHuntQuestDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* HuntQuestBase()
{
    return DynamicQuest::GetStaticClass();
}

}  // namespace

rtClass DynamicQuestHunt::s_rtClass = {"DynamicQuestHunt", sizeof(DynamicQuestHunt), &CreateHuntQuestDirectly,
                                       &HuntQuestBase, -1, nullptr, 0};

bool DynamicQuestHuntPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!DynamicQuestPrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadFloatAttribute(m_playerSchwarzPart, element, "PlayerSchwarzPart");
    ReadFloatAttribute(m_huntSeasonLength, element, "HuntSeasonLength");
    return true;
}

Obj* DynamicQuestHuntPrototypeInfo::CreateObject()
{
    return new DynamicQuestHunt(this);
}

DynamicQuestHunt::DynamicQuestHunt(const DynamicQuestHuntPrototypeInfo* info) : DynamicQuest(info)
{
    // Replaces the base's general completion notice with the hunt's own.
    m_notificationCode = DQ_NOTICE_HUNT_COMPLETE;
}

DynamicQuestHuntPrototypeInfo* DynamicQuestHunt::GetPrototypeInfo() const
{
    return dynamic_cast<DynamicQuestHuntPrototypeInfo*>(Obj::GetPrototypeInfo());
}

void DynamicQuestHunt::Update(float frameTime, int)
{
    if (m_status != DQ_PROCESSING)
        return;
    m_timePassed += frameTime;
    const DynamicQuestHuntPrototypeInfo* info = GetPrototypeInfo();
    // Without prototype info the clock still runs, but the season does not end here.
    if (info && m_timePassed >= info->m_huntSeasonLength)
        EndSeason();
}

void DynamicQuestHunt::OnTake()
{
    DynamicQuest::OnTake();
    // Moves the clock off its untaken mark of -1, which the time getters test for.
    m_timePassed = 0.0f;
}

void DynamicQuestHunt::OnPlayerKill(int belong)
{
    if (m_status != DQ_PROCESSING || !theObjects || !g_Relationship)
        return;
    Obj* hirer = theObjects->GetEntityByObjId(m_hirerId);
    // The killed side is the first argument and the hirer's the second; 1 or less means enemies.
    if (hirer && g_Relationship->GetRelation(belong, hirer->GetBelong()) <= 1)
        ++m_killCount;
}

void DynamicQuestHunt::EndSeason()
{
    if (m_status == DQ_NOT_TAKEN || m_status == DQ_FORGOTTEN)
    {
        SetStatus(DQ_FORGOTTEN);
        return;
    }
    // Only the season that really ends here pays the rest: a finished
    // quest asked again must not pay twice.
    const bool running = m_status == DQ_PROCESSING;
    SetStatus(DQ_COMPLETE);
    Player* player = GetPlayerObject();
    // SetStatus has already paid one reward, hence the minus one. With a reward of 200, 3 kills
    // add 400 for a total of 600, and no kills add -200, which takes the payment back.
    if (running && m_status == DQ_COMPLETE && player)
        player->AddMoney(ClampToInt((int64_t(m_killCount) - 1) * int64_t(m_reward)));
}

void DynamicQuestHunt::OnLeaveMap()
{
    if (m_status == DQ_NOT_TAKEN || m_status == DQ_FORGOTTEN)
    {
        SetStatus(DQ_FORGOTTEN);
        return;
    }
    // A finished hunt must stop here, or its reward would be multiplied by the kill count again.
    if (m_status != DQ_PROCESSING)
        return;
    // Set before SetStatus, which pays whatever m_reward holds: 3 kills at 200 pay 600 in one sum,
    // and no kills pay 0.
    m_reward = ClampToInt(int64_t(m_killCount) * int64_t(m_reward));
    SetStatus(DQ_COMPLETE);
}

int DynamicQuestHunt::ComputeReward()
{
    const DynamicQuestHuntPrototypeInfo* info = GetPrototypeInfo();
    Player* player = GetPlayerObject();
    if (!info || !player || !GetPlayerVehicle())
        return 0;
    // This is the price of one kill: a share of 0.5 and a worth of 301 give 150, or 200 if
    // MinReward is 200.
    return AtLeastMinReward(TruncToInt(double(info->m_playerSchwarzPart) * double(WorthOf(player))));
}

float DynamicQuestHunt::GetTimePassed() const
{
    // The limit of -0.5 lies between the untaken mark of -1 and a started clock at 0, so no exact
    // float comparison is needed.
    return m_timePassed < -0.5f ? 0.0f : m_timePassed;
}

float DynamicQuestHunt::GetTimeLeft() const
{
    const DynamicQuestHuntPrototypeInfo* info = GetPrototypeInfo();
    if (m_timePassed < -0.5f || !info)
        return 0.0f;
    // Can fall slightly below zero, since the last update may overshoot: 300.1 seconds passed of
    // 300 gives about -0.1.
    return info->m_huntSeasonLength - m_timePassed;
}

bool DynamicQuestHunt::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!DynamicQuest::LoadRuntimeFromXML(doc, element))
        return false;
    ReadFloatAttribute(m_timePassed, element, "TimePassed");
    // Despite its name, the attribute holds the kills counted so far; saving and loading must keep
    // using the same name.
    ReadIntAttribute(m_killCount, element, "FragsAtStart");
    return true;
}

bool DynamicQuestHunt::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!DynamicQuest::SaveRuntimeToXML(doc, element))
        return false;
    // An untaken hunt writes its -1 here, so it is still recognised as untaken after loading.
    WriteFloatAttribute(element, "TimePassed", m_timePassed);
    WriteIntAttribute(element, "FragsAtStart", m_killCount);
    return true;
}
