#pragma once
// Boss04Drone: the small flyer the fourth boss launches. Its part "MAIN" is
// its gun and its life. It flies its own copy of a named camera path of the
// application (through CinematicMover's fly-path source), begun where the
// drone stood and flown at the prototype's constant speed, starts the path
// again from where it is at every end, always faces the player's vehicle
// and fires at it. When "MAIN" is down to its minimum durability the drone
// breaks it off and removes itself.
//
// A path name the application does not know is asked for once: the drone
// then holds its place without asking again; so does a drone whose
// prototype gives no positive speed, its path lasting no time. Damage is queued as a "dur"
// modifier on the part; the mesh groups take it only while the physics
// moves the drone. Made only from its prototype; it takes no children.
#include "Server/Objects/Base/ComplexPhysicObj.h"
#include "core/scoped_ptr.h"

class CinematicFlyPath;

class Boss04DronePrototypeInfo : public ComplexPhysicObjPrototypeInfo
{
public:
    ~Boss04DronePrototypeInfo() override;
    // The complex object's keys, then "MaxLinearVelocity"; a speed of 0 or
    // less (the default) is warned about: such drones stay where they are.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    float m_maxLinearVelocity = 0.0f;  // "MaxLinearVelocity", world units per second
};

class Boss04Drone : public ComplexPhysicObj
{
    DECLARE_RTCLASS(Boss04Drone)
public:
    explicit Boss04Drone(const Boss04DronePrototypeInfo* info);
    ~Boss04Drone() override;

    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    Boss04DronePrototypeInfo* GetPrototypeInfo() const override;
    // The flight, the death at the minimum durability of "MAIN", the turn
    // to the player and the fire; the physical update is not run.
    void Update(float frameTime, int updateMode) override;
    // A "dur" loss queued on the named part; an empty or unknown name is
    // logged.
    void Damage(const DamageInfo& damage) override;
    bool CanHaveChild(const rtClass* childClass) const override;
    // The complex object's keys, then "FlyPathName", "CurrentFlyTime" and
    // the "CurrentFlyPath" child, whose length and time are measured again
    // from its points (the file keeps them, but not for the drone's speed).
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;

    // The name, then a new flight along it.
    void SetFlyPath(const CStr& name);
    // A new copy of the named path, begun at the drone's pose and timed by
    // the speed; the flown time back to 0.
    void LoadFlyPath();
    // The drone turned towards the player's vehicle, when there is one.
    void FacePlayer();

    const CStr& GetFlyPathName() const { return m_flyPathName; }
    float GetCurrentFlyTime() const { return m_currentFlyTime; }
    const CinematicFlyPath* GetCurrentFlyPath() const { return m_currentFlyPath.get(); }
    // The path's total time; 0 without a path.
    float GetFullTime() const;
    float GetFullLength() const;

private:
    float Speed() const;
    // The guns turned to the player's vehicle and fired within their reach;
    // stopped without a live target.
    void FireAtTarget(bool fire, float dt, Obj* target);

    CStr m_flyPathName;                          // "FlyPathName"
    scoped_ptr<CinematicFlyPath> m_currentFlyPath;  // "CurrentFlyPath"
    float m_currentFlyTime = 0.0f;               // "CurrentFlyTime", seconds
    bool m_noGunLogged = false;
};
