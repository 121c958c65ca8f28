/*
 * Lets the game logic's mover fly camera paths by wrapping one CameraPath in the fly path
 * interface. A path gets its points by a copy of a named one through the server host, by loading
 * XML, or by a start from a given position; Evaluate then answers position and rotation for a
 * time. Both kinds of start set FullTime before they build the spline.
 */
#include "app/ApplicationFlyPaths.h"

#include "core/XmlAttributes.h"
#include "scene/servers/ServerHost.h"

#include <cmath>

void ApplicationFlyPath::StartFrom(const CVector& position, const Quaternion& rotation, float totalTime)
{
    m_path.SetPoint(0, CameraPathPoint(position, rotation, 1.0f, 1.0f));
    m_path.FullTime = totalTime;
    m_path.BuildSpline(1, true);
}

void ApplicationFlyPath::Evaluate(float time, CVector& position, Quaternion& rotation) const
{
    // The fly path interface has no zoom, so what the camera path writes here is dropped.
    float zoom = 1.0f;
    m_path.Evaluate(time, position, rotation, zoom);
}

bool ApplicationFlyPath::SaveToXml(XmlDocument* doc, XmlNode* node) const
{
    return m_path.SaveToXml(doc, node);
}

bool ApplicationFlyPath::LoadFromXml(XmlNode* node)
{
    if (!m_path.LoadFromXml(node))
        return false;
    ReadFloatAttribute(m_path.FullTime, node, "FullTime");
    ReadFloatAttribute(m_path.FullLength, node, "FullLength");
    // A saved path with a number that is not one would fly the object
    // nowhere: it is refused whole.
    bool finite = std::isfinite(m_path.FullTime) && std::isfinite(m_path.FullLength);
    for (const CameraPathPoint& point : m_path.points)
        for (float value : {point.coord.x, point.coord.y, point.coord.z, point.rotation.x, point.rotation.y,
                            point.rotation.z, point.rotation.w, point.zoom, point.speed, point.flyTime})
            finite = finite && std::isfinite(value);
    if (!finite)
        m_path = CameraPath();
    return finite;
}

void ApplicationFlyPath::StartAtSpeed(const CVector& position, const Quaternion& rotation, float speed)
{
    // The start goes in ahead of the existing points, where StartFrom sets point 0 itself.
    m_path.InsertPoint(0, CameraPathPoint(position, rotation, 1.0f, 1.0f));
    TimeBySpeed(speed);
    m_path.BuildSpline(1, false);
}

void ApplicationFlyPath::TimeBySpeed(float speed)
{
    // The length comes first because the division below reads FullLength: 30 units at speed 10
    // last 3.
    m_path.ComputeLength(1);
    // A speed that is not positive would give no time or an infinite one:
    // the path then lasts no time and its flyer stays where it is.
    m_path.FullTime = speed > 0.0f ? m_path.FullLength / speed : 0.0f;
    // A tiny positive speed can still overflow the division, as 1e30 over 1e-20 does in a float.
    if (!std::isfinite(m_path.FullTime))
        m_path.FullTime = 0.0f;
}

CinematicFlyPath* ApplicationFlyPaths::CopyPath(const CStr& name)
{
    ServerHost* host = GetServerHost();
    if (!host)
        return nullptr;
    ApplicationFlyPath* copy = new ApplicationFlyPath;
    if (!host->CopyCameraPath(name, copy->GetCameraPath()))
    {
        delete copy;
        return nullptr;
    }
    // The caller receives the raw pointer; nothing here keeps it.
    return copy;
}

CinematicFlyPath* ApplicationFlyPaths::NewPath()
{
    return new ApplicationFlyPath;
}

ApplicationFlyPaths& ApplicationFlyPaths::Shared()
{
    // Built on the first call and at one address from then on, which ClearHosts relies on when it
    // compares pointers.
    static ApplicationFlyPaths paths;
    return paths;
}
