// RoadManager: construction, roadsets and the road-node file.
#include "landscape/roads/RoadManager.h"

#include "models/AnimatedModel.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/NumberText.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "landscape/Landscape.h"

#include <cmath>
#include <cstring>

namespace {

// Reports a failed check to the kernel's assertion hook and returns, so each caller has to handle
// the bad state itself afterwards. Before a kernel exists the report is dropped.
void Assert(const char* expression, int line)
{
    if (g_Kernel)
        g_Kernel->OnAssert(CStr(__FILE__) + ":" + CStr(line), CStr(expression));
}

// The sort coordinate of an edge list: x along the ends, z along the sides.
float SortCoordinate(const CVector& p, int edge)
{
    // Edge numbers 0 and 1 are the two ends and 2 and 3 the two sides; the sorting in
    // BuildEdgeTables and the end swap in GetEdgeVertex both rest on this numbering.
    return edge < 2 ? p.x : p.z;
}

}  // namespace

// Yields the origin when k is out of range, the mesh has no vertex data, or a vertex is shorter
// than the 12 bytes of three floats, so a caller that must tell these cases apart checks k first.
CVector RoadVertexPosition(const ModelMesh& mesh, int k)
{
    const uint8_t* data = mesh.m_vertices ? mesh.m_vertices : mesh.m_drawVertices;
    float p[3] = {0, 0, 0};
    if (data && k >= 0 && k < mesh.m_vertexCount && mesh.m_stride >= 12)
        memcpy(p, data + size_t(k) * mesh.m_stride, sizeof p);
    return CVector(p[0], p[1], p[2]);
}

// ---------------------------------------------------------------------------
// Roadset

Roadset::Roadset()
{
    // The client's skid texture is the starting value. Clear leaves it alone, so it is still there
    // when ReadRoadset goes on to read the WheelTrace attribute.
    if (g_Kernel && g_Kernel->GetClient())
        m_wheelTraceName = g_Kernel->GetClient()->skidTexName.GetText();
}

Roadset::~Roadset()
{
    Clear();
}

void Roadset::Clear()
{
    // The three lists of a type go together because m_edges and m_coincident are indexed by the
    // model's place in m_models. The extents, name and scale are not reset here.
    for (int t = 0; t < ROAD_TYPE_COUNT; ++t)
    {
        for (AnimatedModel* model : m_models[t])
        {
            model->Clear();
            delete model;
        }
        m_models[t].clear();
        m_edges[t].clear();
        m_coincident[t].clear();
    }
}

// Ownership passes to the roadset only when the type is in range and the model is not null;
// otherwise the call does nothing and the caller still holds the model.
void Roadset::AddModel(int type, AnimatedModel* model)
{
    if (type < 0 || type >= ROAD_TYPE_COUNT || !model)
        return;
    m_models[type].push_back(model);
    if (m_models[type].size() != 1)
        return;
    // The type's outline is the first model's; later ones must share it.
    float minX = 10000, minZ = 10000, maxX = -10000, maxZ = -10000;
    // Only the first mesh is measured, the same one BuildEdgeTables reads. Vertices with x from -8
    // to 8 and z from -16 to 16 give a width of 16 and a length of 32.
    if (model->GetMeshCount() > 0)
    {
        const ModelMesh& mesh = model->m_meshes[0];
        for (int k = 0; k < mesh.m_vertexCount; ++k)
        {
            CVector p = RoadVertexPosition(mesh, k);
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minZ = std::min(minZ, p.z);
            maxZ = std::max(maxZ, p.z);
        }
    }
    m_minX[type] = minX;
    m_minZ[type] = minZ;
    m_maxX[type] = maxX;
    m_maxZ[type] = maxZ;
    m_length[type] = maxZ - minZ;
    m_width[type] = maxX - minX;
}

// Rebuilds the tables from scratch, so it can be run again after more AddModel calls. Each vertex
// within 0.1 of an extent goes to one edge, and each edge list is kept in ascending order by
// insertion, which lets two pieces pair their seam vertices by position in the list.
void Roadset::BuildEdgeTables()
{
    for (int t = 0; t < ROAD_TYPE_COUNT; ++t)
    {
        m_edges[t].clear();
        m_coincident[t].clear();
        for (AnimatedModel* model : m_models[t])
        {
            // The entries are added before the test for an empty model, so a model without meshes
            // still gets its pair of empty lists and the indices stay in step with m_models.
            m_edges[t].emplace_back();
            m_coincident[t].emplace_back();
            RoadEdgeLists& edges = m_edges[t].back();
            RoadEdgeLists& coincident = m_coincident[t].back();
            if (model->GetMeshCount() == 0)
                continue;
            const ModelMesh& mesh = model->m_meshes[0];
            for (int v = 0; v < mesh.m_vertexCount; ++v)
            {
                CVector p = RoadVertexPosition(mesh, v);
                int edge = -1;
                // The ends are tested before the sides, so a corner belongs to an end. With
                // extents of -8 to 8 in x and -16 to 16 in z, the vertex at (-8, -16) goes to
                // ROAD_BACK_Z and not to ROAD_FWD_X.
                if (std::fabs(p.z - m_minZ[t]) < 0.1f)
                    edge = ROAD_BACK_Z;
                else if (std::fabs(p.z - m_maxZ[t]) < 0.1f)
                    edge = ROAD_FWD_Z;
                else if (std::fabs(p.x - m_minX[t]) < 0.1f)
                    edge = ROAD_FWD_X;
                else if (std::fabs(p.x - m_maxX[t]) < 0.1f)
                    edge = ROAD_BACK_X;
                // Interior vertices are in no list and take part in no weld.
                if (edge < 0)
                    continue;
                RoadVector<int32_t>& list = edges.lists[edge];
                const float near = edge == ROAD_FWD_Z ? 0.01f : 0.1f;
                const float key = SortCoordinate(p, edge);
                size_t at = 0;
                bool repeat = false;
                for (; at < list.size(); ++at)
                {
                    CVector q = RoadVertexPosition(mesh, list[at]);
                    // The list is ascending, so the first larger key marks the insertion place.
                    // With keys -8, 0 and 8, a new key of 4 stops at 8 and is inserted at index 2.
                    if (SortCoordinate(q, edge) > key)
                        break;
                    // The full distance is compared, not just the key, so two vertices at the same
                    // x but at different heights both stay in the list.
                    if ((p - q).Length() < near)
                    {
                        repeat = true;
                        break;
                    }
                }
                // A repeat is kept out of the main list because an extra entry would shift the
                // later positions and pair the wrong vertices across a seam. BuildNodeGeometry
                // copies the placed position to it afterwards.
                if (repeat)
                    coincident.lists[edge].push_back(v);
                else
                    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), v);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// RoadManager

RoadManager::RoadManager() {}

RoadManager::~RoadManager()
{
    // The collision meshes are released while the nodes, the cell table and the landscape link
    // still exist, since releasing unlinks them from the landscape's cells. The roadsets go last.
    ReleaseGeoms();
    if (m_landscape && m_landscape->GetRoadManager() == this)
        m_landscape->SetRoadManager(nullptr);
    delete[] m_coveredCells;
    m_coveredCells = nullptr;
    delete m_roadRoot;
    m_roadRoot = nullptr;
    ClearRoadsets();
}

void RoadManager::Clear()
{
    ReleaseGeoms();
    delete[] m_coveredCells;
    m_coveredCells = nullptr;
    m_coveredSize = 0;
    delete m_roadRoot;
    m_roadRoot = nullptr;
}

void RoadManager::SetLandscape(Landscape* landscape)
{
    // The old landscape is cleared only if it still names this manager; another manager may have
    // taken the place since.
    if (m_landscape && m_landscape->GetRoadManager() == this)
        m_landscape->SetRoadManager(nullptr);
    m_landscape = landscape;
    // The landscape hands the collision meshes back before its grid goes.
    if (landscape)
        landscape->SetRoadManager(this);
}

void RoadManager::Init()
{
    if (m_roadRoot != nullptr)
        Assert("m_roadRoot == NULL", __LINE__);
    // The kernel is asked for the class by name. If it returns nothing or an object of another
    // type, that object is deleted and a plain RoadNode is made, so the root is set in either
    // case.
    Object* root = g_Kernel ? g_Kernel->New(CStr("RoadNode")) : nullptr;
    RoadNode* node = dynamic_cast<RoadNode*>(root);
    if (!node)
    {
        delete root;
        node = new RoadNode;
    }
    if (m_roadRoot)
    {
        // The old nodes go: their meshes leave the cells first, and the
        // covered-cell table, which points at them, goes with them.
        ReleaseGeoms();
        delete m_roadRoot;
    }
    m_roadRoot = node;
    if (m_coveredCells != nullptr)
    {
        Assert("m_coveredCells == NULL", __LINE__);
        delete[] m_coveredCells;
        m_coveredCells = nullptr;
        m_coveredSize = 0;
    }
}

int RoadManager::FindRoadset(const CStr& name) const
{
    // Length and bytes must both match, so the comparison is case-sensitive. With two roadsets of
    // one name the first wins; -1 means none, and GetRoadset turns that into null.
    for (size_t i = 0; i < m_roadsets.size(); ++i)
        if (m_roadsets[i]->m_name.length() == name.length() &&
            memcmp(m_roadsets[i]->m_name.c_str(), name.c_str(), size_t(name.length())) == 0)
            return static_cast<int>(i);
    return -1;
}

Roadset* RoadManager::GetRoadset(int index) const
{
    return index >= 0 && index < GetRoadsetCount() ? m_roadsets[size_t(index)] : nullptr;
}

CStr RoadManager::GetRoadsetName(int index) const
{
    Roadset* set = GetRoadset(index);
    return set ? set->m_name : CStr();
}

void RoadManager::GetTypeExtentX(int roadset, int type, float& min, float& max) const
{
    Roadset* set = GetRoadset(roadset);
    // On a bad roadset or type the outputs are left as they were, so the caller gives them values
    // beforehand. A type that has had no model yet reports 0 and 0.
    if (!set || type < 0 || type >= ROAD_TYPE_COUNT)
        return;
    min = set->m_minX[type];
    max = set->m_maxX[type];
}

void RoadManager::GetTypeExtentZ(int roadset, int type, float& min, float& max) const
{
    Roadset* set = GetRoadset(roadset);
    if (!set || type < 0 || type >= ROAD_TYPE_COUNT)
        return;
    min = set->m_minZ[type];
    max = set->m_maxZ[type];
}

// Nodes refer to roadsets by index, not by pointer. Indices resolved before this call have no
// roadset behind them until the list is filled again, and then mean whatever stands at that place.
void RoadManager::ClearRoadsets()
{
    for (Roadset* set : m_roadsets)
        delete set;
    m_roadsets.clear();
}

void RoadManager::AddRoadset(Roadset* set)
{
    if (set)
        m_roadsets.push_back(set);
}

bool RoadManager::LoadFromXml(const char* path)
{
    ref_ptr<XmlDocument> document(ReadXmlFile(path));
    if (!document)
    {
        KLOG(18, CStr("Can't read roadset file: ") + path);
        ref_ptr<XmlDocument> fallback(ReadXmlFile("data/Roads.xml"));
        if (fallback)
            KLOG(18, CStr("Can't read RoadConfig file: ") + path);
        else
            KLOG(18, "Can't read roadset file: data/Roads.xml");
        return false;
    }
    // The old roadsets go only after the new document has been read, so an unreadable file leaves
    // them in place.
    ClearRoadsets();
    ref_ptr<XmlNode> root(document->CreateNode(XML_NODE_NONE, ""));
    ref_ptr<XmlNode> set(document->CreateNode(XML_NODE_NONE, ""));
    if (!root || !set || !document->FirstChild(root.get(), "Roads"))
        return true;
    // One node object serves as the cursor: FirstChild points it at a Set and NextSibling moves it
    // on, so nothing may keep it past the current pass.
    for (bool more = root->FirstChild(set.get(), "Set"); more; more = set->NextSibling(set.get(), "Set"))
    {
        if (!set->IsType(XML_NODE_ELEMENT))
            continue;
        Roadset* roadset = new Roadset;
        ReadRoadset(*roadset, document.get(), set.get());
        m_roadsets.push_back(roadset);
    }
    return true;
}

bool RoadManager::ReadRoadset(Roadset& set, XmlDocument* document, XmlNode* element)
{
    set.Clear();
    if (const char* scale = element->GetAttribute("scale"))
    {
        float* fields[3] = {&set.m_scale.x, &set.m_scale.y, &set.m_scale.z};
        const char* at = scale;
        for (float* field : fields)
        {
            float value = 0;
            // The number is scanned into a temporary and stored on success. If only two numbers
            // can be read, x and y change and z keeps its value.
            if (ScanFloat(at, value, &at) != 1)
                break;
            *field = value;
        }
    }
    XmlGetAttributeString(set.m_name, element, "name");
    XmlGetAttributeString(set.m_wheelTraceName, element, "WheelTrace");
    const bool fromGam = g_Kernel->GetClient()->loadFromGAM.GetBool();
    ref_ptr<XmlNode> item(document->CreateNode(XML_NODE_NONE, ""));
    for (bool more = element->FirstChild(item.get(), "Item"); more; more = item->NextSibling(item.get(), "Item"))
    {
        if (!item->IsType(XML_NODE_ELEMENT))
            continue;
        CStr file;
        XmlGetAttributeString(file, item.get(), "model");
        int type = 0;
        ReadIntAttribute(type, item.get(), "type");
        // The range is checked before the model is made, so an item with a bad type costs no load.
        if (type < 0 || type >= ROAD_TYPE_COUNT)
            continue;
        AnimatedModel* model = new AnimatedModel;
        bool loaded = fromGam ? model->LoadGAM(file, false) : model->LoadFromDraft(file, false);
        if (!loaded)
        {
            KLOG(18, CStr("RoadManager error( model not loaded ): ") + file);
            model->Clear();
            delete model;
            // A failed model leaves no gap: the type's following models take lower numbers, and
            // the first one that loads sets the extents.
            continue;
        }
        set.AddModel(type, model);
    }
    // The tables need the extents and the complete model lists, so they are built after the last
    // item.
    set.BuildEdgeTables();
    return true;
}

// Call Init first for the root and LoadFromXml first for the roadsets, as names are resolved to
// indices while the nodes are read. New nodes are added to those the root already holds.
bool RoadManager::LoadRoadNodes(const char* path)
{
    if (!m_roadRoot)
    {
        Assert("m_roadRoot", __LINE__);
        return false;
    }
    XmlDocument* read = nullptr;
    CStr reason;
    XmlFileResult result = LoadXmlFile(path, read, &reason);
    if (result == XML_FILE_NOT_OPENED)
    {
        KLOG(18, CStr("Error: RoadManager can't read the file: ") + path);
        return false;
    }
    if (result == XML_FILE_NOT_PARSED)
    {
        KLOG(18, CStr("Error: RoadManager: error in parsing: ") + path + " (" + reason + ") ");
        return false;
    }
    ref_ptr<XmlDocument> document(read);
    ref_ptr<XmlNode> root(document->CreateNode(XML_NODE_NONE, ""));
    if (!document->FirstChild(root.get(), "Roads") || !root->IsType(XML_NODE_ELEMENT))
    {
        KLOG(18, CStr("Error: RoadManager can't find Root node in ") + path);
        return false;
    }
    ref_ptr<XmlNode> element(document->CreateNode(XML_NODE_NONE, ""));
    for (bool more = root->FirstChild(element.get(), "RoadNode"); more;
         more = element->NextSibling(element.get(), "RoadNode"))
    {
        if (!element->IsType(XML_NODE_ELEMENT))
            continue;
        RoadNode* node = CreateNodeOfClass(element->GetAttribute("class"));
        if (!node)
            continue;
        // The manager is known while reading: a cliff node reads its
        // roadset's model height.
        node->m_manager = this;
        if (node->ReadFromXmlNode(document.get(), element.get()))
        {
            node->m_roadsetIndex = FindRoadset(node->m_roadsetName);
            m_roadRoot->AddChild(node);
        }
        else
            delete node;
    }
    // Run once, after the last node, because a link can join a node to one that comes later in the
    // file.
    BuildAll();
    return true;
}

RoadNode* RoadManager::CreateNodeOfClass(const char* className) const
{
    // Only road nodes are made: level data must not build other classes
    // (a landscape would load shaders and make buffers).
    rtClass* record = className ? g_Kernel->FindClass(CStr(className)) : nullptr;
    if (!record || !record->IsDerivedFrom(RoadNode::GetStaticClass()))
    {
        KLOG(18, CStr("RoadManager: a road node of class \"") + (className ? className : "") + "\" is skipped");
        return nullptr;
    }
    Object* object = g_Kernel->CreateObject(record);
    RoadNode* node = dynamic_cast<RoadNode*>(object);
    if (!node)
        delete object;
    // If the object made was no RoadNode it has been deleted and the result is null, which
    // LoadRoadNodes skips. Otherwise the caller owns the node until it is added to the root.
    return node;
}

bool RoadManager::SaveRoadNodes(const char* path)
{
    ref_ptr<XmlDocument> document(g_Kernel->NewXmlDocument());
    if (!document)
        return false;
    ref_ptr<XmlNode> roads(document->CreateNode(XML_NODE_ELEMENT, "Roads"));
    // Without a root the loop is empty and a file with a bare Roads element is written.
    for (Object* child = m_roadRoot ? m_roadRoot->GetFirstChild() : nullptr; child; child = child->GetNextSibling())
    {
        ref_ptr<XmlNode> element(document->CreateNode(XML_NODE_ELEMENT, "RoadNode"));
        child->SaveToXmlNode(document.get(), element.get());
        roads->AppendChild(element.get());
    }
    document->AppendChild(roads.get());
    CStr error;
    if (!path || !WriteXmlFile(path, document.get(), error))
    {
        KLOG(18, CStr("Write roads level: could not save servers into file ") + path);
        if (!error.empty())
            KLOG(18, error);
        return false;
    }
    return true;
}
