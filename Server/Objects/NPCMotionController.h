#pragma once
// NPCMotionController: makes one non-player vehicle keep company with the
// player's vehicle. It sends the vehicle to points around the player's
// vehicle in the player's frame (forward along its heading, lateral to its
// right) by a motion style, and now and then draws a new style, distance D
// and period T. Idle while the vehicle has a role or there is no player
// vehicle (the state time still runs then); removes itself when the
// vehicle dies (it subscribes to the vehicle's GE_OBJECT_DIE) and passes to
// another map with the vehicle (or the vehicle's team).
//
// The vehicle is kept by id and resolved at every use. Made only through
// the prototype (the class record's create function and Clone refuse with
// an assertion).
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "core/CVector.h"

class NPCMotionControllerPrototypeInfo : public PrototypeInfo
{
public:
    Obj* CreateObject() override;
};

class NPCMotionController : public Obj, public INPCMotionController
{
    DECLARE_RTCLASS(NPCMotionController)
public:
    static const ScriptMethodBinding s_scriptMethods[];

    // The motion styles: where the vehicle is sent, (lateral, forward) in
    // units of D, s = sin(state time / T).
    enum Style
    {
        STYLE_ON_PLAYER = 0,  // (0, 0)
        STYLE_CIRCLING = 1,   // 30 degrees further round a circle of radius D each update
        STYLE_LEFT = 2,       // (-1, s)
        STYLE_RIGHT = 3,      // (1, s)
        STYLE_AHEAD_WEAVING = 4,   // (s, 1)
        STYLE_BEHIND_WEAVING = 5,  // (s, -1)
        STYLE_AHEAD = 6,           // (0, 1)
        STYLE_AHEAD_NARROW = 7,    // (s / 3, 1)
    };

    explicit NPCMotionController(const PrototypeInfo* info);

    Object* Clone() override;
    NPCMotionControllerPrototypeInfo* GetPrototypeInfo() const override;
    // GE_OBJECT_DIE from the controlled vehicle removes the controller.
    int ProcessEvent(const GameEventRecord& event) override;
    // While the vehicle exists: the controller itself, then the vehicle's
    // team when it is in one, else the vehicle.
    void SetPassed() override;
    void Update(float frameTime, int updateMode) override;
    // "VehicleUnderControl", "Style", "ElapsedStateTime", "TimeForState"
    // and "CharacteristicDist"; the period is not kept.
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    // A blue cross at the last target point.
    void SyncNode() override;

    // A null vehicle asserts "vehicle" and changes nothing. Otherwise the
    // old vehicle's GE_OBJECT_DIE is unsubscribed, the new one's subscribed
    // and the new vehicle is told the controller's id.
    void setVehicleUnderControl(Obj* vehicle);
    // Null for an id that no longer resolves.
    Obj* getVehicleUnderControl() const;
    Obj* GetControlledObject() const override { return getVehicleUnderControl(); }

    // Sends the vehicle to the point (lateral a, forward b) in the player's
    // frame, level with the player's vehicle; nothing without either
    // vehicle.
    void MoveTo(float lateral, float forward);
    // The controlled vehicle's mass centre from the player's, (lateral,
    // forward) in the player's frame; (0, 0) without either vehicle.
    void RelativeOffset(float& lateral, float& forward) const;

    int GetStyle() const { return m_style; }
    float GetElapsedStateTime() const { return m_elapsedStateTime; }
    float GetTimeForState() const { return m_timeForState; }
    const CVector& GetTargetPoint() const { return m_targetPoint; }
    float GetCharacteristicDist() const { return m_characteristicDist; }
    float GetPeriod() const { return m_period; }

private:
    void StartNewState();

    int m_vehicleUnderControl = -1;
    int m_style = STYLE_ON_PLAYER;
    float m_elapsedStateTime = 0.0f;    // seconds in the current style
    float m_timeForState = 0.0f;        // seconds the current style lasts
    CVector m_targetPoint{0, 0, 0};     // the last point sent to
    float m_characteristicDist = 10.0f; // D, metres
    float m_period = 5.0f;              // T, seconds
};
