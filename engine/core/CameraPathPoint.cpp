/*
 * Fills a path point from XML attributes through the checked readers, telling a key that is absent
 * from one that is refused.
 */
#include "core/CameraPathPoint.h"

#include "core/CheckedAttributes.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"

bool CameraPathPoint::LoadFromXml(XmlNode* node)
{
    if (!node || node->IsNull())
        return false;
    // Every key is read, so each bad one leaves its line.
    const char* owner = "CameraPathPoint";
    bool usable = true;
    // The readers also answer false for a missing key, so only a key that is present yet unread
    // counts as refused.
    auto refused = [node](const char* name, bool read) { return node->GetAttribute(name) && !read; };
    // The read stands left of &&, so an earlier refusal cannot short-circuit it.
    usable = !refused("coord", ReadFiniteVector(coord, node, "coord", owner)) && usable;
    usable = !refused("rotation", ReadFiniteQuaternion(rotation, node, "rotation", owner)) && usable;
    usable = !refused("zoom", ReadFiniteFloat(zoom, node, "zoom", owner)) && usable;
    usable = !refused("speed", ReadFiniteFloat(speed, node, "speed", owner)) && usable;
    usable = !refused("flyTime", ReadFiniteFloat(flyTime, node, "flyTime", owner)) && usable;
    return usable;
}
