#include "core/CameraPathPoint.h"

#include "core/Xml.h"
#include "core/XmlAttributes.h"

bool CameraPathPoint::LoadFromXml(XmlNode* node)
{
    if (!node || node->IsNull())
        return false;
    XmlGetAttributeVector(node, "coord", coord);
    XmlGetAttributeQuaternion(node, "rotation", rotation);
    ReadFloatAttribute(zoom, node, "zoom");
    ReadFloatAttribute(speed, node, "speed");
    ReadFloatAttribute(flyTime, node, "flyTime");
    return true;
}
