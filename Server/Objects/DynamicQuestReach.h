#pragma once
// DynamicQuestReach: drive to another town. The target town passes on each
// vehicle's entry into its entrance; the quest completes when, once taken,
// the player's own vehicle is the one that entered (a caravan or an enemy
// arriving there does not count). A target that is gone or a ruined town
// forgets it.
#include "Server/Objects/DynamicQuest.h"

class DynamicQuestReachPrototypeInfo : public DynamicQuestPrototypeInfo
{
public:
    // "MinReward", then "PlayerSchwarzPart".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    float m_playerSchwarzPart = 0.0f;  // share of the player vehicle's worth per 1000 units; default 0
};

class DynamicQuestReach : public DynamicQuest
{
    DECLARE_RTCLASS(DynamicQuestReach)
public:
    explicit DynamicQuestReach(const DynamicQuestReachPrototypeInfo* info);

    DynamicQuestReachPrototypeInfo* GetPrototypeInfo() const override;
    // GE_OBJECT_ENTERS_LOCATION of the target (param1: the vehicle's id).
    int ProcessEvent(const GameEventRecord& event) override;
    void Update(float frameTime, int updateMode) override;
    int GetKind() const override { return DYNAMIC_QUEST_REACH; }
    void SetUp() override;
    // max(MinReward, trunc(distance x 0.001 x the player vehicle's worth x
    // PlayerSchwarzPart)); 0 without a player vehicle.
    int ComputeReward() override;

    // The travel reward of Reach and Convoy.
    static int TravelReward(const DynamicQuest& quest, double distance, float playerSchwarzPart);
};
