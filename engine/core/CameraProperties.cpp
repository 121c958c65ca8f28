#include "core/CameraProperties.h"

#include "core/CMatrix.h"
#include "core/NumberText.h"
#include "core/Xml.h"

namespace {

void ReadAngle(XmlNode* node, const char* name, float& out)
{
    if (const char* text = node->GetAttribute(name))
        out = static_cast<float>(TextToDouble(text));
}

CStr Fixed(float value)
{
    char buffer[64];
    FormatFixed(buffer, sizeof buffer, value, 3);
    return CStr(buffer);
}

}  // namespace

void CameraProperties::LoadFromXml(XmlNode* node)
{
    if (!node || node->IsNull())
        return;
    if (const char* origin = node->GetAttribute("WorldOrigin"))
    {
        // Like "%f %f %f": the components read up to the first that is not
        // a number keep their values, the rest stay as they were.
        float* parts[3] = {&WorldOrigin.x, &WorldOrigin.y, &WorldOrigin.z};
        const char* cursor = origin;
        for (float* part : parts)
            if (ScanFloat(cursor, *part, &cursor) != 1)
                break;
    }
    ReadAngle(node, "RotYaw", RotYaw);
    ReadAngle(node, "RotPitch", RotPitch);
    ReadAngle(node, "RotRoll", RotRoll);
}

void CameraProperties::SaveToXml(XmlNode* node)
{
    if (!node || node->IsNull())
        return;
    CStr origin = Fixed(WorldOrigin.x) + " " + Fixed(WorldOrigin.y) + " " + Fixed(WorldOrigin.z);
    node->SetAttribute("WorldOrigin", origin.c_str());
    node->SetAttribute("RotYaw", Fixed(RotYaw).c_str());
    node->SetAttribute("RotPitch", Fixed(RotPitch).c_str());
    node->SetAttribute("RotRoll", Fixed(RotRoll).c_str());
}

void CameraProperties::SetFov(float angle, float width, float height)
{
    // No height to scale by (a window not yet sized): the angle both ways.
    if (!(height > 0))
    {
        FovX = FovY = angle;
        return;
    }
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

void CameraProperties::LookAt(const CVector& point)
{
    CMatrix view;
    view.LookAt(WorldOrigin, point, CVector(0, 1, 0)); // +y up, as the game's cameras stand
    view.GetEulerAngles(RotYaw, RotPitch, RotRoll);
}
