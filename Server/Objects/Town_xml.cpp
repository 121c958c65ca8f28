// Town: the object XML (paths, the town view's offset, the caravans'
// destination, the ruin flag) and the runtime XML (the set-up and quest
// flags, the gate and the drawn coefficients).
#include "Server/Objects/Town.h"

#include "Server/DataFile.h"
#include "Server/ResourceManager.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

namespace {

// Moves a town's settings and its running state between members and XML. Each of the four Town
// methods calls its Settlement counterpart first and gives up if that fails, before touching any
// town data. The paths go through a pair of helpers that give each path a child element of its
// own, while the plain values are attributes of the town's element. Attribute and element names
// are repeated as literals on the load and save sides and have to stay the same in both.
void LoadTownPath(const CStr& owner, CinematicPath& path, XmlDocument* doc, XmlNode* element, const char* name)
{
    ref_ptr<XmlNode> node = FirstChildElement(doc, element, name);
    if (!node)
        return;
    // Emptied only once the element is found: without it the path keeps its points, and with it
    // the loaded points replace the old ones.
    path.GetVehiclePoints().clear();
    path.GetCameraPoints().clear();
    path.LoadFromXml(owner, doc, node.get());
    // One point is no path to drive along.
    if (path.GetVehiclePoints().size() < 2)
    {
        // Both lists go together, so camera points never stay behind without a drive: one vehicle
        // point with three camera points ends as an empty path.
        path.GetVehiclePoints().clear();
        path.GetCameraPoints().clear();
    }
}

void SaveTownPath(const CinematicPath& path, XmlDocument* doc, XmlNode* element, const char* name)
{
    ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_ELEMENT, name));
    // The node is attached before it is filled, and a node that cannot be attached is dropped
    // without failing the save.
    if (node && element->AppendChild(node.get()))
        path.SaveToXml(doc, node.get());
}

}  // namespace

bool Town::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Settlement::LoadFromXML(doc, element))
        return false;
    LoadTownPath(Describe(), m_entryPath, doc, element, "EntryPath");
    LoadTownPath(Describe(), m_exitPath, doc, element, "ExitPath");
    XmlGetAttributeVector(element, "PointOfViewInInterface", m_pointOfView);
    XmlGetAttributeString(m_caravansDest, element, "CaravansDest");
    XmlGetAttributeBool(m_ruined, element, "IsRuined");
    return true;
}

bool Town::SaveToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Settlement::SaveToXML(doc, element))
        return false;
    SaveTownPath(m_entryPath, doc, element, "EntryPath");
    SaveTownPath(m_exitPath, doc, element, "ExitPath");
    WriteVectorAttribute(element, "PointOfViewInInterface", m_pointOfView);
    WriteStringAttribute(element, "CaravansDest", m_caravansDest);
    // Written only for a ruined town, so the XML of an intact one has no such attribute.
    if (m_ruined)
        WriteBoolAttribute(element, "IsRuined", true);
    return true;
}

bool Town::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Settlement::LoadRuntimeFromXML(doc, element))
        return false;
    XmlGetAttributeBool(m_shouldInitializeWorkshops, element, "ShouldInitializeWorkshops");
    XmlGetAttributeBool(m_questsGenerated, element, "QuestsGenerated");
    ReadIntAttribute(m_gateState, element, "GateState");
    float gateTime = 0.0f;
    // The timer is set only when the read succeeds; otherwise it keeps its value instead of being
    // set to 0.
    if (ReadFloatAttribute(gateTime, element, "GateTime"))
        m_gateTimer.Value.Set(gateTime);
    // The saved coefficients replace the ones held so far instead of mixing with them.
    m_resourceCoeffs.clear();
    ForEachChildElement(doc, element, "ResourceCoeff", [this](XmlNode* node) {
        CStr resource;
        XmlGetAttributeString(resource, node, "Resource");
        // Without a resource manager the id is -1 as well, so every entry is then logged and
        // skipped.
        const int id = g_ResourceManager ? g_ResourceManager->GetResourceId(resource) : -1;
        if (id == -1)
        {
            KLOG(LOG_LEVEL_INFO, "Unknown resource name " + resource);
            // Leaves only the lambda: this entry is lost, and the load goes on with the next one.
            return;
        }
        float coefficient = 1.0f;
        ReadFloatAttribute(coefficient, node, "Coeff");
        m_resourceCoeffs.insert(std::make_pair(id, coefficient));
    });
    return true;
}

bool Town::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Settlement::SaveRuntimeToXML(doc, element))
        return false;
    WriteBoolAttribute(element, "ShouldInitializeWorkshops", m_shouldInitializeWorkshops);
    WriteBoolAttribute(element, "QuestsGenerated", m_questsGenerated);
    WriteIntAttribute(element, "GateState", m_gateState);
    WriteFloatAttribute(element, "GateTime", m_gateTimer.Value.value);
    for (const auto& entry : m_resourceCoeffs)
    {
        ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_ELEMENT, "ResourceCoeff"));
        if (!node || !element->AppendChild(node.get()))
            continue;
        // The resource is written by name, and loading turns the name back into an id, so a save
        // does not depend on how the ids are numbered.
        WriteStringAttribute(node.get(), "Resource",
                             g_ResourceManager ? g_ResourceManager->GetResourceName(entry.first) : CStr());
        WriteFloatAttribute(node.get(), "Coeff", entry.second);
    }
    return true;
}
