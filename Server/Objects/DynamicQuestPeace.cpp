// DynamicQuestPeace: the kind and its prototype info.
#include "Server/Objects/DynamicQuestPeace.h"

#include "Server/Objects/Player.h"
#include "Server/Relationship.h"
#include "core/Assert.h"
#include "core/XmlAttributes.h"

#include <limits>

namespace {

// Stands in the class record as its creator, but a quest made here would have no prototype info to
// take its price from, so it asserts and gives null. Real quests come from the prototype info's
// CreateObject.
Object* CreatePeaceQuestDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* PeaceQuestBase()
{
    return DynamicQuest::GetStaticClass();
}

}  // namespace

rtClass DynamicQuestPeace::s_rtClass = {"DynamicQuestPeace", sizeof(DynamicQuestPeace), &CreatePeaceQuestDirectly,
                                        &PeaceQuestBase, -1, nullptr, 0};

bool DynamicQuestPeacePrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!DynamicQuestPrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadFloatAttribute(m_playerMoneyPart, element, "PlayerMoneyPart");
    return true;
}

Obj* DynamicQuestPeacePrototypeInfo::CreateObject()
{
    return new DynamicQuestPeace(this);
}

DynamicQuestPeace::DynamicQuestPeace(const DynamicQuestPeacePrototypeInfo* info) : DynamicQuest(info) {}

DynamicQuestPeacePrototypeInfo* DynamicQuestPeace::GetPrototypeInfo() const
{
    // The cast gives null when the prototype info is missing or of another type, which is why
    // SetUp and ComputeReward both test it.
    return dynamic_cast<DynamicQuestPeacePrototypeInfo*>(Obj::GetPrototypeInfo());
}

void DynamicQuestPeace::SetUp()
{
    const DynamicQuestPeacePrototypeInfo* info = GetPrototypeInfo();
    // Until the quest is taken m_reward holds a percentage, not money: a part of 0.25 is shown as
    // 25. OnTake overwrites it.
    m_reward = info ? TruncToInt(double(info->m_playerMoneyPart) * 100.0) : 0;
}

void DynamicQuestPeace::OnTake()
{
    DynamicQuest::OnTake();
    // The real price has to replace the percentage before the status changes, because completion
    // is what takes m_reward from the player.
    m_reward = ComputeReward();
    SetStatus(DQ_COMPLETE);
    Player* player = GetPlayerObject();
    if (player && g_Relationship)
        g_Relationship->SetTolerance(player->GetBelong(), m_targetId, 2.0f);
}

int DynamicQuestPeace::ComputeReward()
{
    const DynamicQuestPeacePrototypeInfo* info = GetPrototypeInfo();
    Player* player = GetPlayerObject();
    if (!info || !player || !GetPlayerVehicle())
        return 0;
    // With 1000 money and a part of 0.25 the price is 250; a MinReward of 400 raises it to 400,
    // and the result is -400.
    const int price = AtLeastMinReward(TruncToInt(double(player->GetMoney()) * double(info->m_playerMoneyPart)));
    // The smallest int has no positive counterpart, so negating it would overflow; the largest int
    // is returned instead.
    return price == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -price;
}
