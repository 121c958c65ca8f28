#pragma once
// Settlement: a fixed place on the map with a small world of its own: the
// locations around it (entrance, defence, deployment, caravan and attack
// areas), the static guns that guard it, its two named teams "AttackTeam"
// and "DefendTeam", the caravan teams it has sent out and a reserve of
// vehicles. It makes its locations on demand, carries them along when it is
// moved or turned, and spawns vehicles next to its deployment location. It
// is never placed itself: towns and lairs derive from it and decide when
// vehicles are spawned and which team gets them.
//
// Lifetime: every object it refers to belongs to the container; the
// settlement only points at them. Guns, locations and caravan teams are
// ordinary children; the part teams are attached to it without being
// children, and a part team that the container deletes leaves its entry.
// Removing the settlement removes its locations, guns and teams with it.
//
// Errors: a missing vehicles prototype or a part that cannot be read or is
// no team is logged at level 24; the settlement runs on without it.
#include "Server/Objects/Base/SimplePhysicObj.h"
#include "Server/components/IntRange.h"
#include "core/CVector.h"
#include "core/KernelAlloc.h"

#include <map>
#include <vector>

class Location;
class StaticAutoGun;
class Team;

// A zone of the prototype: kept with it, read by nothing here.
struct SettlementZone
{
    CStr action;                 // "action"
    CVector offset{0, 0, 0};     // "offset", metres from the settlement
    float radius = 10.0f;        // "radius", metres
};

class SettlementPrototypeInfo : public SimplePhysicObjPrototypeInfo
{
public:
    // The simple object's keys, then the "zone" children and "Vehicles".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The vehicles prototype's name to its id; an unknown name is logged.
    void PostLoad() override;
    Obj* CreateObject() override = 0;

    std::vector<SettlementZone, KernelAllocator<SettlementZone>> m_zones;  // in document order
    int m_vehiclesPrototypeId = -1;       // resolved at PostLoad; -1 none
    CStr m_vehiclesPrototypeName;         // "Vehicles": what the settlement spawns
};

class Settlement : public SimplePhysicObj
{
    DECLARE_RTCLASS(Settlement)
public:
    // Insertion order, not address order: a repeatable walk, and the first
    // location added of a kind is the one found.
    typedef std::vector<StaticAutoGun*, KernelAllocator<StaticAutoGun*>> GunList;
    typedef std::vector<Location*, KernelAllocator<Location*>> LocationList;
    typedef std::vector<Team*, KernelAllocator<Team*>> TeamList;
    typedef std::map<CStr, Team*, std::less<CStr>, KernelAllocator<std::pair<const CStr, Team*>>> PartMap;

    static const char kAttackTeam[];
    static const char kDefendTeam[];

    // The body disabled and its geometry static: a settlement never moves
    // by physics.
    explicit Settlement(const SettlementPrototypeInfo* info);
    ~Settlement() override;
    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    SettlementPrototypeInfo* GetPrototypeInfo() const override;
    // Its locations, guns, part teams and caravan teams go first.
    void Remove() override;

    // ---- children
    // Guns, locations and teams; a team without "_Caravan" in its name
    // still gets the settlement as parent (with assertion "0") but enters
    // no list.
    bool AddChild(Obj* child) override;
    bool CanHaveChild(const rtClass* childClass) const override;
    // False for a team outside the caravan list (its parent stays).
    bool RemoveChild(Obj* child) override;
    // A part team deleted by the container leaves the parts map.
    void DetachChild(Obj* child) override;

    // ---- XML: the "Parts" element; untouched default teams are left out
    // of level files and made afresh on load.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveToXML(XmlDocument* doc, XmlNode* element) override;

    // ---- placement: the locations keep their place in the settlement's
    // frame.
    void SetPosition(const CVector& position) override;
    void SetRotation(const Quaternion& rotation) override;
    // Onto the ground, found by a ray into the collision scene.
    void SetPositionImpl(const CVector& position) override;

    // ---- vehicles
    // The vehicles of the part teams.
    virtual int GetNumVehicles();
    virtual int GetMaxVehicles() { return 0; }
    int GetVehiclesWithReserve() { return m_vehicleReserve.Value.value + GetNumVehicles(); }
    int GetMaxVehiclesWithReserve() { return m_vehicleReserve.Max.value + GetMaxVehicles(); }
    // A new vehicle of the prototype's "Vehicles" on the ground 2 m up near
    // the deployment location (else the settlement), of the settlement's
    // belong, in no team; null without a prototype (logged) or room.
    Obj* SpawnVehicle();

    // ---- locations
    // The first location added of the kind; null when none.
    Location* GetLocationOfKind(int kind) const;
    // A "genericLocation" named the settlement's name + suffix, of radius
    // 50; defence, attack and unknown kinds start inactive. Nothing when a
    // location of the kind exists or none can be made.
    void CreateLocation(int kind, const CStr& suffix, const CVector& position);
    CVector GetEnterPosition();
    CVector GetDeployPosition();
    // The location's position, else 50, 70 and 100 m ahead.
    CVector GetDefendPosition();
    CVector GetCaravanPosition();
    CVector GetAttackPosition();

    // ---- parts
    Team* GetPart(const CStr& name) const;
    // The old team of the name (if any) is let go, staying in the world;
    // the new one (if any) is attached to the settlement.
    void SetPart(const CStr& name, Team* team);

    const GunList& GetGuns() const { return m_guns; }
    const LocationList& GetLocations() const { return m_locations; }
    const TeamList& GetCaravanTeams() const { return m_caravanTeams; }
    const PartMap& GetParts() const { return m_parts; }
    IntRange& GetVehicleReserve() { return m_vehicleReserve; }

protected:
    // The position of the location of the kind, else the fallback.
    CVector PositionOfKind(int kind, const CVector& fallback) const;

    IntRange m_vehicleReserve;  // (5, 0, 5): vehicles still to spawn, of at most Max

private:
    GunList m_guns;
    LocationList m_locations;
    TeamList m_caravanTeams;
    PartMap m_parts;
    bool m_releasingChild = false;  // inside RemoveChild's own SetParent
};
