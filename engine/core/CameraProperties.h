#pragma once
// CameraProperties: the application's camera record: where the camera
// stands, how it is turned and how wide it sees. The level description
// fills it with a level's start camera; the application keeps its own
// record, which adds its field of view to the XML form.
#include "core/CVector.h"
#include "core/KernelAlloc.h"

class XmlNode;

class CameraProperties
{
public:
    KERNEL_ALLOCATED

    CameraProperties() = default;
    virtual ~CameraProperties() {}

    // "WorldOrigin" ("%f %f %f") and "RotYaw", "RotPitch", "RotRoll", each
    // only when present; a null node reads nothing. Numbers in the C locale.
    virtual void LoadFromXml(XmlNode* node);
    // "WorldOrigin" as "%.3f %.3f %.3f", then the three angles as "%.3f".
    virtual void SaveToXml(XmlNode* node);
    // The angle spans the shorter side of the screen; the longer side gets
    // the angle scaled by the aspect ratio.
    void SetFov(float angle, float width, float height);
    // Turns the camera to look from WorldOrigin at the point with +y up:
    // the three angles of the look-at rotation (CMatrix::LookAt), as
    // MatrixFromEulerAngles takes them back. A point on WorldOrigin gives
    // whatever the look-at matrix of a zero direction gives (no NaN).
    void LookAt(const CVector& point);

    CVector WorldOrigin{0, 0, 0};
    float RotYaw = 0;    // degrees
    float RotPitch = 0;  // degrees
    float RotRoll = 0;   // degrees
    float FovX = 0;      // degrees
    float FovY = 0;      // degrees
};
