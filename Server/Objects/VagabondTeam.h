#pragma once
// VagabondTeam: a lone wandering vehicle with a few wares aboard, sent
// around the map by the wanderers manager. It fills itself from a wanderers
// generator prototype and pays no heed to enemies it only notices; attacked,
// it fights like any team.
//
// The generator is resolved by name when the team is made: a name that
// names no prototype is logged (level 18) and such a team gets no vehicle.
// A prototype without wares gives its vehicles none.
#include "Server/Objects/Team.h"
#include "core/CVector.h"

#include <vector>

// The ware draw shared by the wandering teams: one ware of the list (a
// remainder of the first draw), then one to three of it (the second draw),
// loaded into the vehicle's repository. An empty list draws nothing.
void AddRandomWareTo(Obj* vehicle, const std::vector<CStr>& wares);

// How the wandering teams take the vehicles a generator made: each in turn
// put on the ground where it stands, given a random skin and made a member.
// Ids that name no vehicle are passed over.
void JoinWanderers(Team& team, const std::vector<int>& vehicleIds);

class VagabondTeamPrototypeInfo : public TeamPrototypeInfo
{
public:
    // The team's keys, then "VehicleGeneratorPrototype" and
    // "WaresPrototypes"; always succeeds.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    CStr m_generatorPrototype;  // "VehicleGeneratorPrototype": a wanderers generator
    std::vector<CStr> m_wares;  // "WaresPrototypes": ware prototype names
};

class VagabondTeam : public Team
{
    DECLARE_RTCLASS(VagabondTeam)
public:
    explicit VagabondTeam(const VagabondTeamPrototypeInfo* info);

    VagabondTeamPrototypeInfo* GetPrototypeInfo() const override;
    // Noticed enemies change nothing.
    void OnNoticeEnemy(int enemyId) override;

    // The generator's vehicles at free places near the position (one, or
    // one a record when the generator has no desired count), each joined
    // and then given a ware.
    void Generate(const CVector& position);

    int GetGeneratorPrototypeId() const { return m_generatorPrototypeId; }

private:
    int m_generatorPrototypeId = -1;
};
