// SgNode's XML form: the transform attributes over Object's element, and
// the item id resolved through the node's server in the link pass.
#include "scene/SgNode.h"

#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Serialization.h"
#include "core/Xml.h"
#include "scene/servers/ResourceServer.h"

#include <cstdlib>

// Writes the fields directly and not through the setters, because SetPosition would clear the
// ground flag that is read here.
bool SgNode::ReadFromXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!Object::ReadFromXmlNode(doc, node))
        return false;
    m_position = StrToVector(node->GetAttribute("org"));
    m_onGround = StrToIntFlag(node->GetAttribute("orgRel"));
    m_rotation = StrToQuaternion(node->GetAttribute("rot"));
    m_scale = StrToVector(node->GetAttribute("scale"));
    // Only x is tested, and a zero there replaces the whole scale: "0 2 2" becomes 1, 1, 1.
    if (m_scale.x == 0.0f)
        m_scale = CVector(1, 1, 1);
    // One bit is enough, since UpdateXForms rebuilds the matrix from position, rotation and scale
    // whenever m_changes is not 0.
    m_changes = SGNODE_CHANGED_SCALE;
    m_boxDirty = true;
    return true;
}

bool SgNode::Link(XmlDocument* doc, XmlNode* node)
{
    if (!Object::Link(doc, node))
        return false;
    const char* id = node->GetAttribute("id");
    // An element without an id is valid and leaves the item as it was.
    if (!id)
        return true;
    ResourceServer* server = GetServer();
    if (!server)
    {
        // With no server to look up names the text is read as a number: "12" gives 12, and text
        // without leading digits gives 0.
        m_itemId = static_cast<int32_t>(strtol(id, nullptr, 10));
        return true;
    }
    int32_t itemId = server->GetItemByName(id, true);
    if (itemId == -1)
    {
        KLOG(LOG_LEVEL_INFO, CStr("ReadFromXmlNode: GetItemByName for name = ") + id + " failed for node " + m_name +
                                 ". Taking a 0 model.");
        itemId = 0;
    }
    // Set as a property so that a derived class can react; SgParticlesNode, for one, registers
    // again with its server.
    SetPropertyRaw(SGNODE_PROP_ITEM_ID, &itemId);
    return true;
}

// Values equal to the defaults are left out, so an unscaled, unrotated node gets neither
// attribute.
bool SgNode::SaveToXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!Object::SaveToXmlNode(doc, node))
        return false;
    CStr text;
    if (m_position.x != 0.0f || m_position.y != 0.0f || m_position.z != 0.0f)
    {
        VectorToStr(text, m_position);
        node->SetAttribute("org", text.c_str());
        node->SetAttribute("orgRel", m_onGround ? "1" : "0");
    }
    if (m_rotation.x != 0.0f || m_rotation.y != 0.0f || m_rotation.z != 0.0f || m_rotation.w != 1.0f)
    {
        QuaternionToStr(text, m_rotation);
        node->SetAttribute("rot", text.c_str());
    }
    if (m_scale.x != 1.0f || m_scale.y != 1.0f || m_scale.z != 1.0f)
    {
        VectorToStr(text, m_scale);
        node->SetAttribute("scale", text.c_str());
    }
    if (m_itemId != -1)
    {
        ResourceServer* server = GetServer();
        // A name can be asked for only within the server's item range. Any other id is saved as a
        // number, and -1 is not saved at all.
        if (server && m_itemId >= 0 && m_itemId < server->GetItemCount())
            node->SetAttribute("id", server->GetItemName(m_itemId).c_str());
        else
            node->SetAttribute("id", CStr(m_itemId).c_str());
    }
    return true;
}
