// The level's waypoints: ways of scene nodes read from and written to the
// waypoint file, and the nearest node of a way.
#include "Server/DynamicScene.h"

#include "Server/DataFile.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/XmlFile.h"
#include "scene/SgNode.h"

namespace {

// Beyond this squared distance no node is near.
const float kFarthestSquared = 9999800320.0f;

// A new root node read from the element, held by the caller; null when it
// cannot be made or read (what it read is freed).
SgNode* ReadWayRoot(XmlDocument* doc, XmlNode* element)
{
    SgNode* root = dynamic_cast<SgNode*>(g_Kernel->New(CStr("SgNode")));
    if (!root)
        return nullptr;
    root->AddRef();
    if (!root->ReadFromXmlNode(doc, element) || !root->Link(doc, element))
    {
        root->Release();
        return nullptr;
    }
    // Without a scene graph nothing else places the tree: its world
    // positions are what the nearest-node search measures.
    root->UpdateXForms(false, true);
    return root;
}

void Nearest(const Object* parent, const CVector& point, SgNode*& best, float& bestDistance)
{
    for (Object* child = parent->GetFirstChild(); child; child = child->GetNextSibling())
    {
        if (SgNode* node = dynamic_cast<SgNode*>(child))
        {
            const CVector d = node->m_worldPosition - point;
            const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
            if (distance < bestDistance)
            {
                bestDistance = distance;
                best = node;
            }
        }
        Nearest(child, point, best, bestDistance);
    }
}

}  // namespace

bool DynamicScene::LoadWaypoints(const char* path)
{
    ref_ptr<XmlDocument> doc = ReadXmlFileOrLog(path, "No Waypoint file: ", LOG_LEVEL_INFO);
    if (!doc)
        return false;
    ref_ptr<XmlNode> ways = FindRootElement(doc.get(), "Ways");
    ForEachChildElement(doc.get(), ways.get(), "Node", [&](XmlNode* element) {
        SgNode* root = ReadWayRoot(doc.get(), element);
        if (!root)
            return;
        Way way;
        way.m_root = root;
        for (Object* child = root->GetFirstChild(); child; child = child->GetNextSibling())
            if (SgNode* node = dynamic_cast<SgNode*>(child))
                way.m_nodes.push_back(node);
        m_ways.push_back(way);
    });
    return true;
}

bool DynamicScene::SaveWaypoints(const char* path)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> ways(doc ? doc->CreateNode(XML_NODE_ELEMENT, "Ways") : nullptr);
    if (!path || !ways || !doc->AppendChild(ways.get()))
        return false;
    for (const Way& way : m_ways)
    {
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Node"));
        if (element && ways->AppendChild(element.get()))
            way.m_root->SaveToXmlNode(doc.get(), element.get());
    }
    CStr error;
    if (WriteXmlFile(path, doc.get(), error) != 1)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: cannot save Waypoint file ") + path + ": " + error);
        return false;
    }
    return true;
}

const DynamicScene::Way* DynamicScene::FindWay(const CStr& name) const
{
    for (const Way& way : m_ways)
        if (way.m_root->GetName() == name)
            return &way;
    return nullptr;
}

SgNode* DynamicScene::FindNearestWaypointNode(const CStr& wayName, const CVector& point) const
{
    const Way* way = FindWay(wayName);
    if (!way)
        return nullptr;
    SgNode* best = nullptr;
    float bestDistance = kFarthestSquared;
    Nearest(way->m_root, point, best, bestDistance);
    return best;
}

void DynamicScene::ClearWaypoints()
{
    for (Way& way : m_ways)
        way.m_root->Release();
    m_ways.clear();
}
