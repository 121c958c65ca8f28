#pragma once
// DynamicQuestPeace: pay to end a side's hostility. The target is a belong,
// not an object. While offered, the reward shows the share of the player's
// money asked (PlayerMoneyPart x 100); taking it takes the price from the
// player, completes at once and makes the two sides neutral. An offered
// peace survives a change of map.
#include "Server/Objects/DynamicQuest.h"

class DynamicQuestPeacePrototypeInfo : public DynamicQuestPrototypeInfo
{
public:
    // "MinReward", then "PlayerMoneyPart".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    float m_playerMoneyPart = 0.0f;  // share of the player's money asked; default 0
};

class DynamicQuestPeace : public DynamicQuest
{
    DECLARE_RTCLASS(DynamicQuestPeace)
public:
    explicit DynamicQuestPeace(const DynamicQuestPeacePrototypeInfo* info);

    DynamicQuestPeacePrototypeInfo* GetPrototypeInfo() const override;
    int GetKind() const override { return DYNAMIC_QUEST_PEACE; }
    void OnLeaveMap() override {}
    // The share shown while offered.
    void SetUp() override;
    // The price, COMPLETE (the price is taken; COMPLETE is reported before
    // TAKEN), then the tolerance 2.0 between the player and the target.
    void OnTake() override;
    // -max(MinReward, trunc(the player's money x PlayerMoneyPart)); 0
    // without a player or a player vehicle.
    int ComputeReward() override;
};
