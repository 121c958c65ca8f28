// SgAnimatedModelNode's XML form: "skin", "cfg" and "CastShadow" with the
// element, "ndmAction" and "passable" in the link pass.
#include "scene/SgAnimatedModelNode.h"

#include "models/AnimatedModel.h"
#include "core/Xml.h"
#include "core/XmlFile.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Reads and writes the node's XML attributes, leaving out values that equal the defaults the
// reading side falls back to. ReadFromXmlNode sends the skins through SetPropertyRaw so that they
// are clamped, and Link later settles the passable flag and starts the action. SaveToXmlNode has
// to use the same defaults as those two.
int32_t DecimalAttribute(XmlNode* node, const char* name, int32_t fallback)
{
    const char* text = node->GetAttribute(name);
    // The fallback covers a missing or empty attribute; text that is no number gives 0, and
    // "12abc" gives 12.
    return text && *text ? static_cast<int32_t>(strtol(text, nullptr, 10)) : fallback;
}

void SetUnsigned(XmlNode* node, const char* name, uint32_t value)
{
    char text[16];
    snprintf(text, sizeof text, "%u", value);
    node->SetAttribute(name, text);
}

}  // namespace

bool SgAnimatedModelNode::ReadFromXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!SgNode::ReadFromXmlNode(doc, node))
        return false;
    int32_t skin = DecimalAttribute(node, "skin", 0);
    int32_t config = DecimalAttribute(node, "cfg", 0);
    SetPropertyRaw(ANODE_PROP_SKIN, &skin);
    SetPropertyRaw(ANODE_PROP_SKIN_CONFIG, &config);
    XmlGetAttributeBool(m_castShadow, node, "CastShadow");
    return true;
}

bool SgAnimatedModelNode::Link(XmlDocument* doc, XmlNode* node)
{
    if (!SgNode::Link(doc, node))
        return false;
    m_action = DecimalAttribute(node, "ndmAction", 0);
    // The model's own flag is the default and the attribute overrides it. SaveToXmlNode relies on
    // this when it omits a flag that matches the model.
    if (AnimatedModel* model = GetModel())
        m_passable = model->m_passable;
    XmlGetAttributeBool(m_passable, node, "passable");
    int32_t action = m_action;
    // Going through the property also resets the sequence list to this one action and tells the
    // server.
    SetPropertyRaw(ANODE_PROP_ACTION, &action);
    return true;
}

bool SgAnimatedModelNode::SaveToXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!SgNode::SaveToXmlNode(doc, node))
        return false;
    node->SetAttribute("ndmAction", CStr(m_action).c_str());
    AnimatedModel* model = GetModel();
    // Without a model there is no default to compare with, so the flag is written out.
    if (!model || model->m_passable != m_passable)
        node->SetAttribute("passable", m_passable ? "1" : "0");
    if (m_skin != 0)
        SetUnsigned(node, "skin", static_cast<uint32_t>(m_skin));
    if (m_skinState.skinNumber != 0)
        SetUnsigned(node, "cfg", m_skinState.skinNumber);
    if (!m_castShadow)
        node->SetAttribute("CastShadow", "no");
    return true;
}
