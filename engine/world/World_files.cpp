/*
 * Reads the scene's nodes from a world file, ties them into the scene and the landscape, and
 * writes them back. LoadWorld works in a fixed order: nodes are read under the scene root, then
 * optional static obstacles and the player's pass map go to the landscape, and last the root's
 * direct children are linked to cells. The counter m_lastNodeId is worked out at the end of a
 * load; SaveWorld stores it as LastId, which the next load takes as a lower bound.
 */
#include "world/World.h"

#include "core/Client.h"
#include "core/DataSources.h"
#include "core/OrientedBox.h"
#include "core/Serialization.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "landscape/Landscape.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/SgNode.h"
#include "landscape/WorldHost.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The decimal number of a node name's digits ("A1B2" is 12), 0 without any.
// Saturates rather than overflowing on a long run of digits.
int NameNumber(const CStr& name)
{
    int64_t value = 0;
    bool any = false;
    for (const char* p = name.c_str(); *p; ++p)
        if (*p >= '0' && *p <= '9')
        {
            any = true;
            // The value is at most INT32_MAX before this step, so ten times it plus nine still
            // fits the 64-bit type.
            value = value * 10 + (*p - '0');
            if (value > INT32_MAX)
                value = INT32_MAX;
        }
    return any ? static_cast<int>(value) : 0;
}

}  // namespace

// Returns false only when the document can't be read. A document without a World element skips the
// reading of nodes, yet the later steps run and the load counts as done.
bool World::LoadWorld(const CStr& path)
{
    KLOG(LOG_LEVEL_INFO, "LoadWorld begin...");
    uint32_t start = Now();
    CStr error;
    ref_ptr<XmlDocument> doc(ReadXmlFile(path.c_str(), &error));
    if (!doc)
    {
        KLOG(LOG_LEVEL_INFO, CStr("LoadWorld: ") + error);
        return false;
    }
    KLOGF(LOG_LEVEL_INFO, "%%%%%%%% read/parse xml: %u", Now() - start);

    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_NONE, nullptr));
    int64_t lastId = 0;
    SgNode* sceneRoot = m_scene.GetRoot();
    start = Now();
    if (root && doc->FirstChild(root.get(), "World"))
    {
        if (!XmlGetAttributeInt64(lastId, root.get(), "LastId"))
            lastId = 0;
        sceneRoot->ReadFromXmlNode(doc.get(), root.get());
    }
    KLOGF(LOG_LEVEL_INFO, "%%%%%%%% read from xml: %u", Now() - start);

    start = Now();
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    // This setting governs both the obstacles of single nodes and the level's box file; the pass
    // map further down doesn't depend on it.
    if (client && client->ai_static_obstacles_enabled.GetBool())
    {
        // Depth first with an explicit stack of the nodes that have children.
        std::vector<Object*, KernelAllocator<Object*>> stack;
        stack.push_back(sceneRoot);
        while (!stack.empty())
        {
            Object* parent = stack.back();
            stack.pop_back();
            // Only children are examined, so the scene root itself gets no obstacle here. An
            // object that isn't an SgNode is passed over, but its own children are still visited.
            for (Object* child = parent->GetFirstChild(); child; child = child->GetNextSibling())
            {
                SgNode* node = dynamic_cast<SgNode*>(child);
                bool passable = false;
                if (node && node->GetPropertyRaw(ANODE_PROP_PASSABLE, &passable))
                {
                    node->UpdateXForms(false, true);
                    // Storing the value back builds a blocking node's
                    // obstacle record.
                    node->SetPropertyRaw(ANODE_PROP_PASSABLE, &passable);
                    // Must follow the store above, which makes the record that a blocking node
                    // needs.
                    m_landscape->LinkNodeObstacle(node);
                }
                if (child->GetChildCount() > 0)
                    stack.push_back(child);
            }
        }
        WorldHost* host = GetWorldHost();
        CStr obstacles = host ? host->MakeLevelFilePath("STATIC_OBSTACLES") : CStr();
        if (!obstacles.empty())
            LoadStaticObstacles(obstacles);
    }

    // Every cell the player's pass map leaves unmarked blocks the player.
    if (WorldHost* host = GetWorldHost())
    {
        CStr passMap = host->GetLevelText("PLAYER_PASSMAP");
        if (!passMap.empty())
        {
            if (host->LoadPlayerPassMap(host->GetLevelFolder() + "\\" + passMap))
            {
                // The pass map has two cells for each grid step along a side: a grid size of 100
                // gives 200 by 200 cells to test.
                int cells = 2 * m_landscape->GetCellGridSize();
                for (int i = 0; i < cells; ++i)
                    for (int j = 0; j < cells; ++j)
                        if (!host->IsPlayerPassable(i, j))
                            m_landscape->CreatePassCell(i, j);
            }
            host->FreePlayerPassMap();
        }
    }

    int largestNumber = 0;
    int children = 0;
    for (Object* child = sceneRoot->GetFirstChild(); child; child = child->GetNextSibling())
    {
        ++children;
        if (SgNode* node = dynamic_cast<SgNode*>(child))
        {
            // Transforms are refreshed first, so that both links below work from the node's
            // current place. Deeper descendants are not linked by this loop.
            node->UpdateXForms(false, true);
            m_scene.LinkNodeToCells(node);
            m_landscape->LinkNodeToCollisionCells(node);
        }
        int number = NameNumber(child->GetName());
        if (number > largestNumber)
            largestNumber = number;
    }
    int fromFile = lastId > INT32_MAX ? INT32_MAX : lastId < 0 ? 0 : static_cast<int>(lastId);
    // The largest of the three wins: with 3 children, a LastId of 7 and a node named Tree12 the
    // counter becomes 12. A missing or outdated LastId thus can't put it below a number in a
    // direct child's name.
    m_lastNodeId = std::max(children, std::max(fromFile, largestNumber));
    KLOGF(LOG_LEVEL_INFO, "%%%%%%%% link nodes: %u", Now() - start);
    return true;
}

bool World::SaveWorld(const CStr& path)
{
    ref_ptr<XmlDocument> doc(g_Kernel ? g_Kernel->NewXmlDocument() : nullptr);
    if (!doc)
        return false;
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "World"));
    if (!element)
        return false;
    m_scene.GetRoot()->SaveToXmlNode(doc.get(), element.get());
    doc->AppendChild(element.get());
    element->SetAttribute("LastId", StrFormat("%d", m_lastNodeId).c_str());
    CStr error;
    if (!WriteXmlFile(path.c_str(), doc.get(), error))
    {
        KLOG(LOG_LEVEL_INFO, error);
        return false;
    }
    return true;
}

void World::RefreshNodesInSquare(float x, float z, float radius)
{
    const float cell = 128.0f;
    // World units become cell indices by dividing by 128 and cutting the fraction: x 300 with
    // radius 100 spans 200 to 400, or 1.56 to 3.13, so columns 1 to 3 are invalidated.
    m_scene.InvalidateCellRect(static_cast<int>((x - radius) / cell), static_cast<int>((z - radius) / cell),
                               static_cast<int>((x + radius) / cell), static_cast<int>((z + radius) / cell));
}

void World::LoadStaticObstacles(const CStr& fileName)
{
    CStr error;
    ref_ptr<XmlDocument> doc(ReadXmlFile(fileName.c_str(), &error));
    if (!doc)
    {
        // A level without obstacles has no file: only a broken one is told.
        DataSources* sources = g_Kernel ? g_Kernel->GetDataSources() : nullptr;
        if (sources && sources->FileExists(fileName.c_str()))
            KLOG(LOG_LEVEL_ERROR, CStr("Error!!!! Bad static obstacles file: ") + fileName);
        return;
    }
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!root || !doc->FirstChild(root.get(), "Boxes"))
        return;
    ref_ptr<XmlNode> box(doc->CreateNode(XML_NODE_NONE, nullptr));
    // One handle walks the list: each NextSibling call moves box itself on to the next Box
    // element. A null handle makes found false before it is used.
    for (bool found = box && root->FirstChild(box.get(), "Box"); found; found = box->NextSibling(box.get(), "Box"))
    {
        CVector boxMin = StrToVector(box->GetAttribute("min"));
        CVector boxMax = StrToVector(box->GetAttribute("max"));
        CVector origin = StrToVector(box->GetAttribute("origin"));
        Quaternion q = StrToQuaternion(box->GetAttribute("rotation"));
        CMatrix m;
        m.SetFromQuaternionAndPosition(q, origin);
        OrientedBox oriented;
        // The corners are in the box's own axes; the matrix built from rotation and origin places
        // them in the world.
        oriented.Set(boxMin, boxMax, m, false);
        m_landscape->AddStaticObstacleBox(oriented);
    }
}
