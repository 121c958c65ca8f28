#pragma once
// VehiclesGenerator: a prototype, never a game object, describing how to
// build the vehicles of one group for a value budget (in Schwartz, the unit
// of Obj::GetSchwarz). It holds alternative descriptions; for a request it
// builds one candidate group per description, each vehicle re-equipped
// with a cabin, a basket, guns and wares bought from its share of the
// budget, keeps the candidate whose value comes closest to the budget and
// removes the others. The infection team asks it for its vehicles.
//
// Every random number comes from the engine generator in a fixed order, so
// a seeded request repeats. A request that has nothing to choose from (no
// descriptions, or a description without vehicle prototypes) is logged and
// yields no vehicles, without a draw.

#include "Server/Objects/Base/PrototypeInfo.h"
#include "core/CVector.h"

#include <vector>

class Vehicle;

const int MAX_VEHICLES_IN_TEAM = 5;

struct VehiclesGeneratorDescription
{
    bool usePartOfSchwartz = false;  // exactly when PartOfSchwartz > 0
    float partOfSchwartz = -1.0f;
    std::vector<int> vehiclePrototypeIds;  // parallel to the names after PostLoad
    std::vector<int> warePrototypeIds;
    int gunAffixGeneratorPrototypeId = -1;
    std::vector<CStr> vehiclePrototypeNames;
    std::vector<CStr> warePrototypeNames;
    CStr gunAffixGeneratorPrototypeName;
};

class VehiclesGeneratorPrototypeInfo : public PrototypeInfo
{
public:
    typedef std::vector<int> IdList;

    // The base keys, "DesiredCount", the "Description" children and the
    // four shares.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // Every description's names to ids; unknown or wrong-class names are
    // reported.
    void PostLoad() override;
    // Refused: assertion "0", null.
    Obj* CreateObject() override;

    // The kept description's vehicles, replacing the vector's contents.
    void GenerateVehicles(unsigned budget, IdList& ids) const;
    // The same, the vehicles put on the ground around the first point (or,
    // split, the later half around the last).
    void GenerateVehiclesAt(const std::vector<CVector>& points, unsigned budget, IdList& ids) const;
    // A new cabin and basket, guns and wares bought from the budget.
    void EquipVehicle(Vehicle* vehicle, float budget, const VehiclesGeneratorDescription* description) const;

    int m_desiredCountLow = -1;
    int m_desiredCountHigh = -1;
    float m_partOfSchwartzForCabin = 0.25f;
    float m_partOfSchwartzForBasket = 0.25f;
    float m_partOfSchwartzForGuns = 0.5f;
    float m_partOfSchwartzForWares = 0.0f;
    std::vector<VehiclesGeneratorDescription> m_descriptions;  // in file order
};

// Puts a new part of the prototype into the slot (affixes from the
// generator, -1 none, at most one) and removes the old part; the new
// part's value, 0 when nothing was attached.
unsigned AttachGeneratedPart(Vehicle* vehicle, const CStr& slot, int partPrototypeId, int affixGeneratorId);
