#pragma once
// InfectionZone: a polygon on the ground in which enemies are sent against
// the player. While the player's vehicle is inside, the zone drops its
// infection team out at one or two of its drop-out points ahead of the
// player, sized by the player's worth less that of the enemies already
// near him, and sends it against him. The next drop-out waits until that
// team has lost every vehicle, and each one lengthens the wait by the
// global "ZoneRespawnTimeOutIncreaseCoeff"; leaving the zone restores it.
//
// Lifetime: the team is made once and reused; the zone holds it and its
// infection lair by id, looked up at every use. Points are (x, z) pairs.
//
// Errors: a zone without drop-out points is logged when loaded and never
// drops a team out; a team prototype that names no prototype makes none.
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "core/CVector.h"
#include "core/KernelAlloc.h"
#include "landscape/Vector2.h"

#include <vector>

class InfectionLair;
class InfectionTeam;

typedef std::vector<CVector2, KernelAllocator<CVector2>> GroundPolygon;

// The tolerance of the ground-plane tests.
const float kGroundPolygonEps = 1e-4f;
// Whether the segments a0-a1 and b0-b1 meet, ends and touching included.
bool SegmentsIntersect(const CVector2& a0, const CVector2& a1, const CVector2& b0, const CVector2& b1);
// Inside, or on an edge, of the polygon (closed from the last point back to
// the first) by crossings of the segment to the far point (50000, 49999).
// Nothing is inside a polygon without points.
bool PolygonContains(const GroundPolygon& polygon, const CVector2& point);

class InfectionZonePrototypeInfo : public PrototypeInfo
{
public:
    // The base keys, then the six attributes, each read when present.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    float m_minDistToPlayer = 100.0f;     // "MinDistToPlayer": nearest drop-out to the player, metres
    float m_criticalTeamDist = 1e6f;      // "CriticalTeamDist": metres
    float m_criticalTeamTime = 0.0f;      // "CriticalTeamTime": seconds
    float m_blindTeamDist = 1e6f;         // "BlindTeamDist": metres
    float m_blindTeamTime = 0.0f;         // "BlindTeamTime": seconds
    int m_dropOutSegmentAngle = 180;      // "DropOutSegmentAngle": degrees of the sector ahead, 0..360
};

class InfectionZone : public Obj
{
    DECLARE_RTCLASS(InfectionZone)
public:
    static const ScriptMethodBinding s_scriptMethods[];
    static constexpr float kDefaultDropOutTimeOut = 30.0f;  // seconds

    explicit InfectionZone(const InfectionZonePrototypeInfo* info);
    ~InfectionZone() override;
    Object* Clone() override;
    InfectionZonePrototypeInfo* GetPrototypeInfo() const override;
    // The team goes too.
    void Remove() override;

    // ---- properties: "MinDistToPlayer" 70, "CriticalTeamDist" 71,
    // "CriticalTeamTime" 72, "InfectionTeamPrototypeName" 73,
    // "DropOutTimeOut" 74
    static void RegisterPropertyNames();
    static PropertyTable s_properties;
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }
    bool SetPropertyById(int id, const AIParam& value) override;
    bool GetPropertyValueById(int id, AIParam& value) override;
    bool GetDefaultPropertyValueById(int id, AIParam& value) override;

    // The inside check and the drop-out cycle.
    void Update(float frameTime, int updateMode) override;

    // ---- children: its infection team and lair, by id
    bool AddChild(Obj* child) override;
    bool CanHaveChild(const rtClass* childClass) const override;
    bool RemoveChild(Obj* child) override;
    void SetBelong(int belong) override;
    // The team gets the zone's distances and times again.
    void PostLoadStep1() override;

    // ---- XML: the "Polygon" and "DropOut" points and three attributes;
    // the run-time wait, count and inside flag.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveToXML(XmlDocument* doc, XmlNode* element) override;
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    // The edges in white 2 m above the ground, the drop-out points as
    // yellow crosses 50 m above it.
    void SyncNode() override;

    bool IsPlayerInside() const;
    // The next update tries a drop-out.
    void ResetTimeOut() { m_dropOutTime = m_currentDropOutTimeOut; }
    InfectionTeam* GetInfectionTeam() const;
    InfectionLair* GetInfectionLair() const;
    // The worth of the enemy vehicles the player's vehicle has linked.
    unsigned GetEnemyStrengthNearPlayer() const;
    // Up to two ground points ahead of the player, farther than the
    // minimum distance and in no spawn-blocked cell, nearest first.
    void ChooseDropOutPoints(std::vector<CVector>& out) const;
    void GenerateTeam(int budget);
    void TryDropOut(float frameTime);

    // ---- editing
    void SetPolygonPoint(int index, float x, float z);
    void InsertPolygonPoint(int index, float x, float z);
    void RemovePolygonPoint(int index);
    void AddDropOutPoint(float x, float z);
    void RemoveDropOutPoint(int index);

    const GroundPolygon& GetPolygon() const { return m_polygon; }
    const GroundPolygon& GetDropOutPoints() const { return m_dropOutPoints; }
    const CStr& GetInfectionTeamPrototypeName() const { return m_infectionTeamPrototypeName; }
    const CStr& GetInfectionLairName() const { return m_infectionLairName; }
    int GetInfectionTeamId() const { return m_infectionTeamId; }
    int GetInfectionLairId() const { return m_infectionLairId; }
    bool HadPlayerInside() const { return m_hadPlayerInside; }
    float GetDropOutTimeOut() const { return m_dropOutTimeOut; }
    float GetCurrentDropOutTimeOut() const { return m_currentDropOutTimeOut; }
    float GetDropOutTime() const { return m_dropOutTime; }
    float GetSegmentCosine() const { return m_segmentCosine; }

private:
    // The team when it is alive and has vehicles.
    bool IsTeamOut() const;

    GroundPolygon m_polygon;
    GroundPolygon m_dropOutPoints;
    CStr m_infectionTeamPrototypeName;
    int m_infectionTeamId = -1;
    CStr m_infectionLairName;  // kept and saved only
    int m_infectionLairId = -1;
    float m_minDistToPlayer;
    float m_criticalTeamDist;
    float m_criticalTeamTime;
    float m_blindTeamDist;
    float m_blindTeamTime;
    bool m_hadPlayerInside = false;
    float m_dropOutTimeOut = kDefaultDropOutTimeOut;         // the base wait, seconds
    float m_currentDropOutTimeOut = kDefaultDropOutTimeOut;  // grows after each drop-out
    float m_dropOutTime = 0.0f;                              // counted towards the next drop-out
    float m_segmentCosine;                                   // of half the sector's angle
};
