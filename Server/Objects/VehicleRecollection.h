#pragma once
// VehicleRecollection: where one vehicle has been over the last 3 x
// GameTimeMult seconds of the container's game clock, one sample every
// 0.3 x GameTimeMult seconds, so that enemies aim at where the player's
// vehicle was a moment ago rather than where it is. The player's vehicle
// makes one from the prototype "someRecollection", points it at itself and
// reads positions back; the recollection removes itself once that vehicle
// is gone.
//
// The vehicle is kept by id and resolved at every use. Samples are not
// meant to outlive a load: the list is saved with the runtime state but
// PostLoadStep2 empties it. Made only through the prototype (the class
// record's create function and Clone refuse with an assertion).
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "core/CVector.h"
#include "core/KernelAlloc.h"

#include <vector>

// One sample: a position and the game second it was taken.
class RecollectionItem
{
public:
    RecollectionItem() = default;
    RecollectionItem(const CVector& position, float time) : m_position(position), m_time(time) {}
    virtual ~RecollectionItem() {}

    // "Position" (the zero vector when missing) and "Time" (0 when
    // missing).
    virtual bool LoadFromXML(XmlDocument* doc, XmlNode* element);
    virtual bool SaveToXML(XmlDocument* doc, XmlNode* element) const;

    CVector m_position{0, 0, 0};
    float m_time = 0.0f;
};

class VehicleRecollectionPrototypeInfo : public PrototypeInfo
{
public:
    Obj* CreateObject() override;
};

class VehicleRecollection : public Obj, public IVehicleRecollection
{
    DECLARE_RTCLASS(VehicleRecollection)
public:
    typedef std::vector<RecollectionItem, KernelAllocator<RecollectionItem>> Items;

    // Seconds of game time kept and between samples, per unit of
    // GameTimeMult.
    static constexpr float kSpan = 3.0f;
    static constexpr float kSampleInterval = 0.3f;

    explicit VehicleRecollection(const PrototypeInfo* info);

    Object* Clone() override;
    VehicleRecollectionPrototypeInfo* GetPrototypeInfo() const override;
    // Drops the samples older than the span, then takes one when the last
    // is older than the interval; removes the recollection when its
    // vehicle is gone.
    void Update(float frameTime, int updateMode) override;
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    // The samples as red crosses joined by green lines, and where an enemy
    // would aim now (the difficulty's longest delay) as a yellow cross.
    void SyncNode() override;
    void PostLoadStep2() override;

    // ---- IVehicleRecollection
    void SetVehicle(Obj* vehicle) override;
    // Without samples: the vehicle's position (the zero vector without a
    // vehicle); one sample: its position; else interpolated between the
    // samples that enclose the time, or extrapolated along the first or
    // last pair outside them. Two samples of one time answer the later
    // one's position.
    CVector GetPositionAtTime(float time) const override;

    // The object of the stored id; null for a negative id or one the
    // container no longer resolves.
    Obj* GetVehicle() const;
    int GetVehicleId() const { return m_vehicleId; }
    const Items& GetItems() const { return m_items; }

    // The container's game clock in seconds (0 without a container).
    static float Now();

private:
    Items m_items;  // oldest first
    int m_vehicleId = -1;
};
