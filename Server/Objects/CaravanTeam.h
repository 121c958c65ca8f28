#pragma once
// CaravanTeam: a trade caravan of traders (vehicles loaded with wares) and
// guards, driven along its route by the wanderers manager (or sent by a
// town towards its destination).
//
// Attacked, the caravan splits its guards off into a team of their own (a
// plain Team of the prototype "guardTeam", made on first need and kept by
// id) that fights the attacker, while the traders fire back in bursts for
// as long as the attacker exists; when the guards report their enemy
// destroyed they rejoin the caravan with their roles cleared. A caravan
// that has finished its route or found no path waits until the player's
// vehicle is gone or farther than "DistanceFromPlayerToMoveout" (group
// "Caravans"), then removes its vehicles; an empty caravan whose guard team
// is gone or empty removes itself (and the guard team).
//
// The caravan decides itself when it goes: it never removes itself merely
// because its list ran empty, and it stays in the updating set while empty
// so that its next update can.
//
// Errors: unknown generator names are logged with the critical error when
// the prototype is post-loaded; a guards' report without a guard team is
// logged and changes nothing.
#include "Server/Objects/Team.h"
#include "core/CVector.h"

#include <vector>

class CaravanTeamPrototypeInfo : public TeamPrototypeInfo
{
public:
    // The team's keys, then the three below; traders without wares are
    // logged with the critical error (the load still succeeds).
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The team's step, then the traders' and the guards' generator ids.
    void PostLoad() override;
    Obj* CreateObject() override;

    int m_tradersGeneratorId = -1;      // resolved at PostLoad; -1 generates no traders
    int m_guardsGeneratorId = -1;       // resolved at PostLoad; -1 generates no guards
    CStr m_tradersGenerator;            // "TradersVehiclesGeneratorName": a wanderers generator
    CStr m_guardsGenerator;             // "GuardVehiclesGeneratorName": a wanderers generator
    std::vector<CStr> m_wares;          // "WaresPrototypes": the traders' ware prototype names
};

class CaravanTeam : public Team
{
    DECLARE_RTCLASS(CaravanTeam)
public:
    typedef std::vector<int> IdList;

    explicit CaravanTeam(const CaravanTeamPrototypeInfo* info);

    CaravanTeamPrototypeInfo* GetPrototypeInfo() const override;
    // Team's; GE_ENEMY_DESTROYED from the guard team brings the guards back.
    int ProcessEvent(const GameEventRecord& event) override;
    // Team's, then the guard team's.
    void Remove() override;
    bool RemoveChild(Obj* child) override;

    // Team's plus "WaitingForPlayerToMoveout".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveToXML(XmlDocument* doc, XmlNode* element) override;
    // Team's plus "GuardTeamId", "GuardVehicles" and "CurAttackerId".
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;

    // Team's step, then waiting for the player to move out, the removal
    // when empty and the traders' bursts at the attacker.
    void UpdateBehaviour(float frameTime, int updateMode) override;
    void OnNoticeEnemy(int enemyId) override;
    void OnAttackedBy(int attackerId) override;
    void OnPathNotFound() override;

    // Traders (each with a ware) then guards at the position, each put on
    // the ground, given a random skin and made a member.
    void Generate(const CVector& position);
    IdList GenerateVehicles(int generatorPrototypeId, const CVector& position);
    void AddRandomWares(int vehicleId);
    void SetWaitingForPlayerToMoveout() { m_waitingForPlayerToMoveout = true; }
    bool IsWaitingForPlayerToMoveout() const { return m_waitingForPlayerToMoveout; }

    bool HasGuards() const;
    void SplitOffGuards();
    void OnGuardsEnemyDestroyed(const GameEventRecord& event);
    void RemoveIfEmpty();

    int GetGuardTeamId() const { return m_guardTeamId; }
    // Null while there is none or its id is stale.
    Team* GetGuardTeam() const;
    const IdList& GetGuardVehicles() const { return m_guardVehicles; }
    int GetCurrentAttackerId() const { return m_curAttackerId; }

private:
    bool IsGuard(const Obj* vehicle) const;

    int m_guardTeamId = -1;                    // "GuardTeamId": the split-off guards' team
    IdList m_guardVehicles;                    // "GuardVehicles": the ids of the caravan's guards
    bool m_waitingForPlayerToMoveout = false;  // "WaitingForPlayerToMoveout"
    int m_curAttackerId = -1;                  // "CurAttackerId": who the traders fire at
};
