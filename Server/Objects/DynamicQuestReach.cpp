// DynamicQuestReach: the kind and its prototype info.
#include "Server/Objects/DynamicQuestReach.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/ProcessManager.h"
#include "core/Assert.h"
#include "core/XmlAttributes.h"

namespace {

// Only fills the creator's place in the class record; it asserts and gives null, since a quest
// needs the prototype info that CreateObject passes on.
Object* CreateReachQuestDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* ReachQuestBase()
{
    return DynamicQuest::GetStaticClass();
}

}  // namespace

rtClass DynamicQuestReach::s_rtClass = {"DynamicQuestReach", sizeof(DynamicQuestReach), &CreateReachQuestDirectly,
                                        &ReachQuestBase, -1, nullptr, 0};

bool DynamicQuestReachPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!DynamicQuestPrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadFloatAttribute(m_playerSchwarzPart, element, "PlayerSchwarzPart");
    return true;
}

Obj* DynamicQuestReachPrototypeInfo::CreateObject()
{
    return new DynamicQuestReach(this);
}

DynamicQuestReach::DynamicQuestReach(const DynamicQuestReachPrototypeInfo* info) : DynamicQuest(info) {}

DynamicQuestReachPrototypeInfo* DynamicQuestReach::GetPrototypeInfo() const
{
    return dynamic_cast<DynamicQuestReachPrototypeInfo*>(Obj::GetPrototypeInfo());
}

int DynamicQuestReach::ProcessEvent(const GameEventRecord& event)
{
    // The base class sees every event first, and its answer is returned for those that are not an
    // entry into this quest's target.
    const int handled = DynamicQuest::ProcessEvent(event);
    // The test against -1 keeps a quest without a target from matching an event whose sender id is
    // also -1.
    if (event.m_eventId != GE_OBJECT_ENTERS_LOCATION || event.m_senderId != m_targetId || m_targetId == -1)
        return handled;
    // The entry is reported as handled but changes nothing, and the subscription stays, so a later
    // entry can still complete the quest once it is taken.
    if (m_status == DQ_NOT_TAKEN || m_status == DQ_FORGOTTEN)
        return 1;
    Obj* vehicle = GetPlayerVehicle();
    // The parameter's type is checked before GetId reads it as an id.
    if (!vehicle || event.m_param1.GetType() != AIPARAM_ID || event.m_param1.GetId() != vehicle->GetId())
        return 1;
    // Ending the subscription before completing means that driving into the town again cannot
    // complete the quest a second time.
    UnsubscribeFrom(m_targetId, GE_OBJECT_ENTERS_LOCATION);
    SetStatus(DQ_COMPLETE);
    return 1;
}

void DynamicQuestReach::Update(float frameTime, int updateMode)
{
    DynamicQuest::Update(frameTime, updateMode);
    // The target is looked up by id at each update and no pointer is kept, so a destroyed target
    // shows up as null. A target that is no town can only be forgotten by disappearing.
    Obj* target = theObjects ? theObjects->GetEntityByObjId(m_targetId) : nullptr;
    const ITown* town = dynamic_cast<const ITown*>(target);
    if (!target || (town && town->IsRuined()))
        SetStatus(DQ_FORGOTTEN);
}

void DynamicQuestReach::SetUp()
{
    // Subscribes while the quest is still only offered; ProcessEvent sorts out the entries that
    // come too early.
    if (m_targetId != -1)
        SubscribeTo(m_targetId, GE_OBJECT_ENTERS_LOCATION);
}

int DynamicQuestReach::ComputeReward()
{
    const DynamicQuestReachPrototypeInfo* info = GetPrototypeInfo();
    return info ? TravelReward(*this, HirerToTargetDistance(), info->m_playerSchwarzPart) : 0;
}

int DynamicQuestReach::TravelReward(const DynamicQuest& quest, double distance, float playerSchwarzPart)
{
    Obj* vehicle = GetPlayerVehicle();
    if (!vehicle)
        return 0;
    // In double: distance times a worth overflows an int long before it
    // overflows this.
    const double amount = distance * 0.001 * double(WorthOf(vehicle)) * double(playerSchwarzPart);
    // For a distance of 2000, a worth of 5000 and a part of 0.25 the amount is 2 x 5000 x 0.25 =
    // 2500; a MinReward of 3000 would raise it to 3000.
    return quest.AtLeastMinReward(TruncToInt(amount));
}
