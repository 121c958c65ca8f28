#pragma once
// Lair: a hostile settlement with no town around it. It keeps a defend team
// at home and an attack team that goes out, refills both from its vehicle
// reserve every two seconds, regrows the reserve by one vehicle every
// thirty seconds while it is below strength, and dies once its reserve is
// spent and no defender is left.
//
// The state, the regeneration timer and the reserve are not saved: a
// loaded lair starts growing again from its prototype's values.
//
// Errors: a vehicle that cannot be spawned ("no room") or that fits
// neither team ("vehicles counting mismatch") is logged at level 24.
#include "Server/Objects/Settlement.h"
#include "Server/components/RangeEx.h"

class LairPrototypeInfo : public SettlementPrototypeInfo
{
public:
    // The settlement's keys, the collision kind 1 (a box), then
    // "MaxAttackers" and "MaxDefenders" (above 5 asserted, still used).
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    int m_maxAttackers = 1;  // "MaxAttackers": vehicles of the attack team, 0..5
    int m_maxDefenders = 1;  // "MaxDefenders": vehicles of the defend team, 0..5
};

class Lair : public Settlement
{
    DECLARE_RTCLASS(Lair)
public:
    enum State
    {
        STATE_GROWING = 0,  // spawns while below strength; the timer runs
        STATE_RESTOCK = 1,  // the reserve grows by one at the next update
        STATE_DYING = 2,    // removed at the next update
        STATE_DEAD = 3,
    };
    static constexpr float kSpawnPeriod = 2.0f;  // seconds between spawn attempts

    // The first spawn attempt 2 s away.
    explicit Lair(const LairPrototypeInfo* info);
    ~Lair() override;
    Object* Clone() override;
    LairPrototypeInfo* GetPrototypeInfo() const override;
    // GE_OBJECT_ENTERS_LOCATION is taken without further effect.
    int ProcessEvent(const GameEventRecord& event) override;

    // ---- properties: "MaxDefenders" 64, "MaxAttackers" 66 (default 0)
    static void RegisterPropertyNames();
    static PropertyTable s_properties;
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }
    bool SetPropertyById(int id, const AIParam& value) override;
    bool GetPropertyValueById(int id, AIParam& value) override;
    bool GetDefaultPropertyValueById(int id, AIParam& value) override;

    void Update(float frameTime, int updateMode) override;
    // The two teams when missing, then the defence, deployment and attack
    // locations.
    void OnCreated() override;
    int GetMaxVehicles() override;

    Team* GetAttackTeam() const { return GetPart(CStr(kAttackTeam)); }
    Team* GetDefendTeam() const { return GetPart(CStr(kDefendTeam)); }
    int GetState() const { return m_state; }
    const RangeEx& GetRegenerationTimer() const { return m_regenerationTimer; }
    int GetMaxAttackers() const { return m_maxAttackers; }
    int GetMaxDefenders() const { return m_maxDefenders; }

private:
    void TrySpawn();
    // The vehicle into the defend team, else the attack team; the first
    // member of a team is sent to its area.
    void AssignToTeam(Obj* vehicle);
    void UpdateState(float frameTime);

    RangeEx m_regenerationTimer;  // seconds to the reserve's next growth: (30, 0, 30), rate -1
    int m_maxAttackers;
    int m_maxDefenders;
    int m_state = STATE_GROWING;
};
