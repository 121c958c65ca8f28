#pragma once
// DynamicQuestHunt: kill enemies of the hirer for one season. Each vehicle
// the player's vehicle kills whose side is an enemy of the hirer counts;
// at the season's end the player earns the reward once per kill (a season
// without kills takes the reward back, as far as he has it). Leaving the
// map ends the season early. The sums are taken in 64 bits and clamped.
#include "Server/Objects/DynamicQuest.h"

class DynamicQuestHuntPrototypeInfo : public DynamicQuestPrototypeInfo
{
public:
    // "MinReward", then "PlayerSchwarzPart", "HuntSeasonLength".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    float m_playerSchwarzPart = 0.0f;   // share of the player's worth paid per kill; default 0
    float m_huntSeasonLength = 300.0f;  // seconds of a season; prototypes give it
};

class DynamicQuestHunt : public DynamicQuest, public IDynamicQuestHunt
{
    DECLARE_RTCLASS(DynamicQuestHunt)
public:
    explicit DynamicQuestHunt(const DynamicQuestHuntPrototypeInfo* info);

    DynamicQuestHuntPrototypeInfo* GetPrototypeInfo() const override;
    // The season clock only (no modifiers are applied to a hunt).
    void Update(float frameTime, int updateMode) override;
    // "TimePassed", "FragsAtStart".
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    int GetKind() const override { return DYNAMIC_QUEST_HUNT; }
    // An offered hunt is forgotten; a running one completes, paying kill
    // count x reward once.
    void OnLeaveMap() override;
    void RefreshReward() override { m_reward = ComputeReward(); }
    void SetUp() override {}
    // The take time, then the clock starts.
    void OnTake() override;
    // max(MinReward, trunc(PlayerSchwarzPart x the player's worth)); 0
    // without a player or a player vehicle.
    int ComputeReward() override;

    // ---- IDynamicQuestHunt: the player's vehicle destroyed one of the belong
    void OnVehicleKilled(int belong) override { OnPlayerKill(belong); }

    // Counts the kill while running, when the belong is an enemy of the
    // hirer's.
    void OnPlayerKill(int belong);
    void EndSeason();
    int GetKillCount() const { return m_killCount; }
    // 0 until taken.
    float GetTimePassed() const;
    float GetTimeLeft() const;

private:
    int m_killCount = 0;
    float m_timePassed = -1.0f;  // seconds; -1 until taken
};
