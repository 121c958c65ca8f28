#pragma once
// WanderersGenerator: a prototype, never a game object, listing the vehicle
// records of wandering teams. Each record names a vehicle prototype and,
// for ten part slots, whether the slot keeps a part and from which part
// prototypes one is drawn. Vagabond and caravan teams ask it for their
// vehicles. There is no value budget: parts are drawn uniformly from the
// lists.
//
// The slots are filled in the order of kWandererSlots, whatever the order
// of the file, so the cabin and basket are in place before the guns that
// sit on them.

#include "Server/Objects/Base/PrototypeInfo.h"
#include "core/CVector.h"

#include <vector>

class Vehicle;

struct WandererPartSlot
{
    bool present = true;
    std::vector<CStr> prototypeNames;
    std::vector<int> prototypeIds;  // parallel to the names after PostLoad; -1 for an unknown name
};

// The element that describes a slot and the vehicle part slot it fills.
struct WandererSlotName
{
    const char* element;
    const char* partSlot;
};
const int kWandererSlotCount = 10;
extern const WandererSlotName kWandererSlots[kWandererSlotCount];

struct WandererVehicleRecord
{
    CStr prototypeName;
    int prototypeId = -1;
    WandererPartSlot slots[kWandererSlotCount];
};

class WanderersGeneratorPrototypeInfo : public PrototypeInfo
{
public:
    typedef std::vector<int> IdList;

    // The base keys, "DesiredCount" ("low-high" or "n"), then the records
    // of "Vehicles"/"Vehicle".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The prototype ids of the records and of their part lists; unknown
    // names are logged with the critical error and stay -1.
    void PostLoad() override;
    Obj* CreateObject() override;

    // The vehicles of the chosen records, their slots filled; count -1
    // lets the generator decide. Without "DesiredCount" every record once.
    void CreateWanderers(IdList& ids, int count) const;
    // The same, each vehicle then put on a free place around the position.
    void CreateWanderersAt(IdList& ids, const CVector& position, int count) const;

    // The indices of the records to make, in order. A count given with no
    // records to choose from is logged and chooses none.
    void ChooseRecords(int count, IdList& records) const;
    void ApplySlots(Vehicle* vehicle, const WandererVehicleRecord& record) const;
    // The new part first, then the old one out; a failed creation keeps
    // the old part.
    void SetSlotPart(Vehicle* vehicle, const CStr& slot, int partPrototypeId) const;

    std::vector<WandererVehicleRecord> m_records;  // in file order
    int m_desiredCountLow = -1;
    int m_desiredCountHigh = -1;
};
