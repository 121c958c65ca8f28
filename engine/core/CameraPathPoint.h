#pragma once
// CameraPathPoint: one control point of a camera's flight (position,
// rotation, zoom, relative speed and the time the flight reaches it). The
// cinematic player's paths are made of them, and the game logic hands the
// application's cinematic its keys as a list of them.
#include "core/CVector.h"
#include "core/Quaternion.h"

class XmlNode;

struct CameraPathPoint
{
    CameraPathPoint() = default;
    // flyTime is set by the next BuildSpline.
    CameraPathPoint(const CVector& position, const Quaternion& turn, float zoomValue, float speedValue)
        : coord(position), rotation(turn), zoom(zoomValue), speed(speedValue)
    {
    }

    // Each of "coord", "rotation", "zoom", "speed", "flyTime" that is
    // present and a finite value replaces its field; one that is not (a
    // rotation also of no length) keeps it, with its warning line, and the
    // answer is false: a path leaves such a point out. False for an empty
    // node.
    bool LoadFromXml(XmlNode* node);

    CVector coord{0, 0, 0};  // world position, y up
    Quaternion rotation;     // orientation; identity by default
    float zoom = 1;          // handed to the application here; 1 is none
    float speed = 1;         // relative speed; only ratios between points count
    float flyTime = 0;       // seconds from the start, set by BuildSpline
};
