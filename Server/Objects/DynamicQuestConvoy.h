#pragma once
// DynamicQuestConvoy: escort a caravan that the hirer town sends to a
// location (or to a town's caravan location). Taking it spawns the
// caravan; its arrival completes the quest, its death or the player's
// vehicle staying too far from every caravan vehicle for too long forgets
// it (and tells the interface the convoy was lost). A take whose caravan
// cannot be sent is logged and leaves the quest running until the map is
// left.
#include "Server/Objects/DynamicQuest.h"

class DynamicQuestConvoyPrototypeInfo : public DynamicQuestPrototypeInfo
{
public:
    // "MinReward", then "PlayerSchwarzPart", "CriticalDistFromPlayer",
    // "CriticalTime".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    float m_playerSchwarzPart = 0.0f;         // as the reach quest's; default 0
    float m_criticalDistFromPlayer = 100.0f;  // world units the player may stray; default 100
    float m_criticalTime = 20.0f;             // seconds he may stay farther; default 20
};

class DynamicQuestConvoy : public DynamicQuest
{
    DECLARE_RTCLASS(DynamicQuestConvoy)
public:
    explicit DynamicQuestConvoy(const DynamicQuestConvoyPrototypeInfo* info);

    DynamicQuestConvoyPrototypeInfo* GetPrototypeInfo() const override;
    // GE_TARGET_REACHED and GE_OBJECT_DIE of the caravan.
    int ProcessEvent(const GameEventRecord& event) override;
    // Obj's, then the distance watch.
    void Update(float frameTime, int updateMode) override;
    // "CaravanId", "TimePlayerIsTooFar".
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    int GetKind() const override { return DYNAMIC_QUEST_CONVOY; }
    void SetUp() override {}
    // The take time, then the caravan (each failure is logged).
    void OnTake() override;
    int ComputeReward() override;

    void SubscribeToCaravan(int caravanId);
    void UnsubscribeFromCaravan();
    int GetCaravanId() const { return m_caravanId; }
    float GetTimePlayerIsTooFar() const { return m_tooFarTime; }

private:
    // A Location or a town as the caravan's destination.
    bool IsValidTarget(Obj* target) const;
    void LoseConvoy();

    int m_caravanId = -1;
    float m_tooFarTime = 0.0f;  // seconds
};
