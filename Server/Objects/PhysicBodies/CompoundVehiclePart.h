#pragma once
// CompoundVehiclePart: a vehicle part made of named sub-parts, each a
// vehicle part of its own prototype and a separate object of the container
// whose parent is the compound part. The compound part creates them when it
// is created, saves and loads them inside its own element (a level file
// leaves out sub-parts in their prototype's default state, which the level
// load makes again), forwards the body's life-cycle operations to them in
// byte-wise name order, and values itself by their summed durability.
//
// Ownership: the container owns the sub-parts; m_parts only points at them
// and reaches a sub-part only while the container still holds it under its
// id (a sub-part may go first, also when the container empties).
// Abstract: only concrete kinds (the compound gun) are made.
#include "Server/Objects/PhysicBodies/CompoundVehiclePartPrototypeInfo.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"

#include <map>

// The engine message that announces a new sub-part: (compound id, 0, 0, 0,
// sub-part name).
const int APPMSG_COMPOUND_PART_CREATED = 66545;

class CompoundVehiclePart : public VehiclePart
{
    DECLARE_RTCLASS(CompoundVehiclePart)
public:
    struct SubPart
    {
        VehiclePart* Part = nullptr;
        int Index = 0;
        int Id = -1;  // the container's, to tell a sub-part that is gone
    };
    typedef std::map<CStr, SubPart, std::less<CStr>, KernelAllocator<std::pair<const CStr, SubPart>>> PartMap;

    explicit CompoundVehiclePart(const CompoundVehiclePartPrototypeInfo* info);

    ~CompoundVehiclePart() override = 0;

    Object* Clone() override;
    CompoundVehiclePartPrototypeInfo* GetPrototypeInfo() const override;
    void SetPassed() override;
    void Remove() override;
    // The child only takes this part as its parent.
    bool AddChild(Obj* child) override;
    bool CanHaveChild(const rtClass* childClass) const override;
    bool RemoveChild(Obj* child) override;
    void OnCreated() override { CreateParts(); }
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveToXML(XmlDocument* doc, XmlNode* element) override;
    void SetBelong(int belong) override;
    void EnableUpdating() override;
    void DisableUpdating() override;
    void SyncNode() override;
    int GetSchwarzFor(const Obj* coefficientSource) override;
    void ResetSavedFlag() override;
    void PostLoadStep1() override;
    void PostLoadStep2() override;
    void AddGeomsToSpace(dSpaceID space) override;
    // The sub-parts' masses; the compound's own body is not counted.
    float GetMass() override;
    void SetOwner(PhysicObj* owner) override;

    // The sub-parts' durability values and maxima, summed (the part's own
    // range stays reachable as VehiclePart::GetDurability).
    float GetDurability() const;
    float GetMaxDurability() const;
    // One sub-part per description, in name order; a description whose
    // prototype makes no part is logged and the critical error.
    void CreateParts();
    const PartMap& GetParts() const { return m_parts; }

private:
    // The sub-part while the container still holds it; null once it went.
    static VehiclePart* LivePart(const SubPart& sub);
    // f(part) for every sub-part still in the container, in name order.
    template <class F>
    void ForEachPart(F f) const;
    // Enters a sub-part under the name; false (logged) for an object that
    // is no vehicle part.
    bool TakePart(const CStr& name, Obj* object, int index);

    PartMap m_parts;
};
