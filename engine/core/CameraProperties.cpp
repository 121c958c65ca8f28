#include "core/CameraProperties.h"

#include "core/Xml.h"
#include "core/stringqel.h"

#include <cstdio>
#include <cstdlib>

void CameraProperties::LoadFromXml(XmlNode* node)
{
    if (!node)
        return;
    if (const char* origin = node->GetAttribute("WorldOrigin"))
    {
        CVector v = WorldOrigin;
        if (sscanf(origin, "%f %f %f", &v.x, &v.y, &v.z) == 3)
            WorldOrigin = v;
    }
    if (const char* yaw = node->GetAttribute("RotYaw"))
        RotYaw = static_cast<float>(atof(yaw));
    if (const char* pitch = node->GetAttribute("RotPitch"))
        RotPitch = static_cast<float>(atof(pitch));
    if (const char* roll = node->GetAttribute("RotRoll"))
        RotRoll = static_cast<float>(atof(roll));
}

void CameraProperties::SaveToXml(XmlNode* node) const
{
    if (!node)
        return;
    node->SetAttribute("WorldOrigin", StrFormat("%.3f %.3f %.3f", WorldOrigin.x, WorldOrigin.y, WorldOrigin.z).c_str());
    node->SetAttribute("RotYaw", StrFormat("%.3f", RotYaw).c_str());
    node->SetAttribute("RotPitch", StrFormat("%.3f", RotPitch).c_str());
    node->SetAttribute("RotRoll", StrFormat("%.3f", RotRoll).c_str());
}

void CameraProperties::SetFov(float angle, float width, float height)
{
    if (width > height)
    {
        FovX = angle / height * width;
        FovY = angle;
    }
    else
    {
        FovX = angle;
        FovY = angle / height * width;
    }
}
