#pragma once
// InfectionTeam: the team an infection zone drops out against the player.
// It fills itself with vehicles at the points it is given (from its
// prototype's vehicle records and its vehicles generator) and gives up when
// the player stays away: past its blind distance for longer than its blind
// time it is told to leave (command 3), once until the player comes back
// within that distance; past its critical distance for its critical time
// its vehicles are removed. It never removes itself when empty.
//
// The distances and times are not saved: the zone hands them over again
// after a load.
#include "Server/Objects/Team.h"
#include "core/CVector.h"
#include "core/KernelAlloc.h"

#include <vector>

class InfectionTeamPrototypeInfo : public TeamPrototypeInfo
{
public:
    struct VehicleRecord
    {
        CStr prototypeName;  // "PrototypeName"
        int count = 0;       // "Count": vehicles of the prototype, 0 or more
    };

    // The team's keys, then "VehiclesGenerator" and the "Vehicles"
    // element's "Vehicle" records.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The generator's name to its id; neither a generator nor a record is
    // a critical error.
    void PostLoad() override;
    Obj* CreateObject() override;

    std::vector<VehicleRecord, KernelAllocator<VehicleRecord>> m_vehicleRecords;  // in document order
    int m_generatorId = -1;                       // resolved at PostLoad
    CStr m_generatorName;                         // "VehiclesGenerator": a vehicles generator prototype
};

class InfectionTeam : public Team
{
    DECLARE_RTCLASS(InfectionTeam)
public:
    explicit InfectionTeam(const InfectionTeamPrototypeInfo* info);
    ~InfectionTeam() override;
    Object* Clone() override;
    InfectionTeamPrototypeInfo* GetPrototypeInfo() const override;

    // "Generated", "TimeBeyondCriticalDist" and "TimeBeyondBlindDist"
    // after the team's keys.
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    // The team's step, then the blind and critical give-ups.
    void UpdateBehaviour(float frameTime, int updateMode) override;

    // The records' vehicles at the first point (split drawn: the later
    // half at the last), then the generator's for the budget; each is
    // skinned and joins the team.
    void GenerateVehicles(const std::vector<CVector>& points, int budget);
    void SetCriticalDistAndTime(float distance, float time);
    void SetBlindDistAndTime(float distance, float time);

    bool IsGenerated() const { return m_generated; }
    float GetTimeBeyondCriticalDist() const { return m_timeBeyondCriticalDist; }
    float GetTimeBeyondBlindDist() const { return m_timeBeyondBlindDist; }
    float GetCriticalDist() const { return m_criticalDist; }
    float GetCriticalTime() const { return m_criticalTime; }
    float GetBlindDist() const { return m_blindDist; }
    float GetBlindTime() const { return m_blindTime; }

private:
    // The nearest of the vehicles to the point; 1e6 without vehicles.
    float DistanceToNearestVehicle(const CVector& point) const;

    bool m_generated = false;
    float m_criticalDist = 1e6f;  // metres
    float m_criticalTime = 0.0f;  // seconds
    float m_timeBeyondCriticalDist = 0.0f;
    float m_blindDist = 1e6f;     // metres
    float m_blindTime = 0.0f;     // seconds
    float m_timeBeyondBlindDist = 0.0f;
};
