#pragma once
// CinematicPath: the two paths a cut-scene needs: the ground path a vehicle
// drives ((x, z) in world metres) and the 3-D path the camera flies. The
// objects that stage cut-scenes keep it in their XML as "Point" and
// "CameraPoint" children with a "Pos" attribute each. A "Pos" that cannot
// be read is one log line (level 24) naming the owner; the point is left
// out.
#include "core/CVector.h"
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <vector>

class XmlDocument;
class XmlNode;

class CinematicPath
{
public:
    KERNEL_ALLOCATED

    struct GroundPoint
    {
        float x = 0;
        float z = 0;
    };
    typedef std::vector<GroundPoint, KernelAllocator<GroundPoint>> VehiclePoints;
    typedef std::vector<CVector, KernelAllocator<CVector>> CameraPoints;

    VehiclePoints& GetVehiclePoints() { return m_vehiclePoints; }
    const VehiclePoints& GetVehiclePoints() const { return m_vehiclePoints; }
    CameraPoints& GetCameraPoints() { return m_cameraPoints; }
    const CameraPoints& GetCameraPoints() const { return m_cameraPoints; }

    // One "Point" per vehicle point ("%.3f %.3f"), then one "CameraPoint"
    // per camera point ("%.3f %.3f %.3f"), appended to the owner's node.
    void SaveToXml(XmlDocument* doc, XmlNode* owner) const;
    // Appends the points of the node's children; a vehicle point 0.1 m or
    // less from the last one is dropped.
    void LoadFromXml(const CStr& ownerName, XmlDocument* doc, XmlNode* node);
    // Moves the camera path only.
    void Translate(const CVector& offset);
    // Both paths as crosses joined by lines through the server host, the
    // vehicle path 10 m above the ground.
    void DrawDebug() const;

private:
    VehiclePoints m_vehiclePoints;
    CameraPoints m_cameraPoints;
};
