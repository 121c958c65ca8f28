#pragma once
// Formation: the moving point a vehicle team drives around. The point
// follows a found path (a SearchPath the team owns) in straight lines from
// point to point while its direction turns toward the movement at its own
// pace; its speed adapts so that the slowest vehicle keeps up (halved while
// one lags, else grown by a fifth up to twice the slowest cruising speed).
//
// Around the point lie the slots: the prototype's polyline, in units of the
// distance between vehicles, with one slot per vehicle spaced one unit
// apart, centred on the polyline's origin (0, 0) and pushed inwards so they
// stay on the line, turned with the formation's direction. A vehicle's slot
// is the one of its index in its team; an index the polyline yields no slot
// for stands on the formation point.
//
// The formation owns neither its path nor its vehicles. It takes at most
// the prototype's number of vehicles; one more is logged and refused.
// Formations are made only from their prototype; direct creation and
// cloning raise their assertions and answer null.
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "core/CVector.h"
#include "core/KernelAlloc.h"

#include <list>
#include <vector>

class IFormationVehicle;
class SearchPath;

// A point of the slot line: lateral offset, offset along the direction.
struct FormationPoint
{
    float x = 0.0f, y = 0.0f;
};
typedef std::vector<FormationPoint, KernelAllocator<FormationPoint>> FormationPointList;

class FormationPrototypeInfo : public PrototypeInfo
{
public:
    FormationPrototypeInfo();
    ~FormationPrototypeInfo() override;

    // The base keys first (false when they fail), then "LinearVelocity",
    // "AngularVelocity" and the "Polyline" element.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The polyline's length and the length up to its origin.
    void PostLoad() override;
    Obj* CreateObject() override;

    // The "Point" children's "Coord" values in order; a point without one
    // repeats the previous point.
    void ReadPolyline(XmlDocument* doc, XmlNode* element);

    int m_maxVehicles = 5;
    FormationPointList m_polyline;
    float m_polylineLength = 0.0f;
    float m_originDistance = 0.0f;
    int m_originIndex = 0;
    float m_linearVelocity = 100.0f;  // "LinearVelocity"
    float m_angularVelocity = 0.5f;   // "AngularVelocity"
};

class Formation : public Obj
{
    DECLARE_RTCLASS(Formation)
public:
    typedef std::list<IFormationVehicle*, KernelAllocator<IFormationVehicle*>> VehicleList;

    explicit Formation(const FormationPrototypeInfo* info);
    ~Formation() override;

    Object* Clone() override;
    FormationPrototypeInfo* GetPrototypeInfo() const override;

    // Heads for the current path point; does not run Obj's update.
    void Update(float dt, int updateMode) override;
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveToXML(XmlDocument* doc, XmlNode* element) override;
    // The scene step draws the slots.
    void SyncNode() override { DrawSlots(); }

    // The height is dropped.
    void SetPosition(const CVector& position) { m_position = CVector(position.x, 0.0f, position.z); }
    CVector GetPosition() const { return m_position; }
    void SetDirection(const CVector& direction) { m_direction = direction; }
    CVector GetDirection() const { return m_direction; }
    void SetLinearVelocity(float v) { m_linearVelocity = v; }
    float GetLinearVelocity() const { return m_linearVelocity; }
    void SetAngularVelocity(float v) { m_angularVelocity = v; }
    float GetAngularVelocity() const { return m_angularVelocity; }
    void SetDistBetweenVehicles(float d) { m_distBetweenVehicles = d; }
    float GetDistBetweenVehicles() const { return m_distBetweenVehicles; }
    // The prototype's limit (5 without a prototype).
    int GetMaxVehicles() const;

    // restart (or no point held) heads for point 1, point 0 being where the
    // search started; otherwise the held point is kept, so a loaded
    // formation resumes. A path of fewer than two points gives no target.
    void SetPath(SearchPath* path, bool restart);
    bool HasPath() const { return m_path != nullptr; }
    int GetCurPathPoint() const { return m_curPathPoint; }

    // False, with the error line, when the formation is full (or for null).
    bool AddVehicle(IFormationVehicle* vehicle);
    void RemoveVehicle(IFormationVehicle* vehicle);
    const VehicleList& GetVehicles() const { return m_vehicles; }

    // The slot's world position and the formation's direction; the slot
    // table is rebuilt for another count. An index without a slot answers
    // the formation point.
    void GetSlotPosition(int index, int count, CVector& position, CVector& direction);
    void ComputeSlots(int count);
    const FormationPointList& GetSlots() const { return m_slots; }

    // The steps of Update, each toward the unit vector moveDir.
    void AdjustSpeed(float dt, const CVector& moveDir);
    void TurnDirection(float dt, const CVector& target);
    void MoveToPoint(float dt, const CVector& moveDir, const CVector& target);
    // A debug circle at every slot.
    void DrawSlots();

private:
    float m_distBetweenVehicles = 30.0f;
    unsigned m_maxVehicles = 5;
    float m_linearVelocity = 100.0f;
    float m_angularVelocity = 0.5f;
    CVector m_position{0.0f, 0.0f, 0.0f};
    CVector m_direction{0.0f, 0.0f, 1.0f};
    FormationPointList m_slots;
    SearchPath* m_path = nullptr;
    int m_curPathPoint = -1;
    VehicleList m_vehicles;
};
