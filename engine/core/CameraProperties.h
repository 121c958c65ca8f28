#pragma once
// CameraProperties: a camera's place and angles with its fields of view,
// read from and written to an XML node. The level description, the
// cinematic player and the game logic pass it around; the application
// holds the one of the running game.
#include "core/CVector.h"

class XmlNode;

class CameraProperties
{
public:
    CameraProperties() = default;
    virtual ~CameraProperties() {}

    // "WorldOrigin" ("%f %f %f"), "RotYaw", "RotPitch", "RotRoll", each only
    // when present; a null node reads nothing.
    virtual void LoadFromXml(XmlNode* node);
    // "WorldOrigin" as "%.3f %.3f %.3f", the angles as "%.3f".
    virtual void SaveToXml(XmlNode* node) const;
    // The angle covers the shorter side; the longer side's field grows
    // with the aspect.
    void SetFov(float angle, float width, float height);

    CVector WorldOrigin = CVector(0.0f, 0.0f, 0.0f);
    float RotYaw = 0.0f;
    float RotPitch = 0.0f;
    float RotRoll = 0.0f;
    float FovX = 0.0f;
    float FovY = 0.0f;
};
