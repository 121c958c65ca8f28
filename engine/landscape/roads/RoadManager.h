#pragma once
// RoadManager: the world's road network.
//
// Owns the roadsets (families of road models with their edge tables), the
// root of the level's road nodes, and the table of the nodes whose pieces
// cover each 128-unit collision cell. It loads and saves the road-node file,
// links the nodes into a graph and classifies them, builds every piece
// (bent model, seams welded to the neighbours, render buffers, collision
// mesh in the root collision space), finds the pieces visible each frame and
// draws them in the main pass and the scene graph's special passes.
//
// Lifetime: the world owns one manager; Init makes the root, LoadFromXml the
// roadsets, LoadRoadNodes the nodes and their pieces. The collision meshes
// go with ReleaseGeoms (the landscape calls it when its collision grid is
// torn down); a node's render buffers go with the node; the roadsets with
// ClearRoadsets, the next successful LoadFromXml or the destructor.
//
// Errors: unreadable files are logged (level 18) and answered false with
// nothing of them kept; a node whose roadset or model is missing is skipped
// with one log line and gets no piece; a failed internal check goes to the
// kernel's assertion hook and execution goes on.
//
// Sections: RoadManager.cpp (roadsets, node files), RoadManager_graph.cpp
// (links, types, covered cells), RoadManager_geometry.cpp (pieces and
// seams), RoadManager_draw.cpp (visibility and drawing).
#include "core/CVector.h"
#include "core/KernelAlloc.h"
#include "core/stringqel.h"
#include "landscape/roads/RoadNode.h"

#include <cstdint>
#include <vector>

class AnimatedModel;
class Landscape;
class ModelMesh;
class SphereFilter;
class XmlDocument;
class XmlNode;

template <class T>
using RoadVector = std::vector<T, KernelAllocator<T>>;

// Vertex numbers of a model's first mesh on each of its four edges.
struct RoadEdgeLists
{
    RoadVector<int32_t> lists[ROAD_LINK_COUNT];
};

class Roadset
{
public:
    KERNEL_ALLOCATED

    Roadset();
    ~Roadset();
    Roadset(const Roadset&) = delete;
    Roadset& operator=(const Roadset&) = delete;

    // Destroys the models and the tables.
    void Clear();
    // Takes the model into the type's list; the type's first model sets
    // the type's extents. The edge tables are built by BuildEdgeTables.
    void AddModel(int type, AnimatedModel* model);
    // The edge and coincident lists of every model, from the extents.
    void BuildEdgeTables();

    CStr m_name;
    RoadVector<AnimatedModel*> m_models[ROAD_TYPE_COUNT];  // owned, file order
    RoadVector<RoadEdgeLists> m_edges[ROAD_TYPE_COUNT];       // one per model
    RoadVector<RoadEdgeLists> m_coincident[ROAD_TYPE_COUNT];  // one per model
    float m_minX[ROAD_TYPE_COUNT] = {};
    float m_minZ[ROAD_TYPE_COUNT] = {};
    float m_maxX[ROAD_TYPE_COUNT] = {};
    float m_maxZ[ROAD_TYPE_COUNT] = {};
    float m_length[ROAD_TYPE_COUNT] = {};  // maxZ - minZ
    float m_width[ROAD_TYPE_COUNT] = {};   // maxX - minX
    CVector m_scale{0, 0, 0};              // as read; unused
    CStr m_wheelTraceName;                 // skid-mark texture
    int32_t m_wheelTraceIndex = -1;        // among the skid-mark textures, -1 until set
};

// The model position of vertex k of a road mesh (its first three floats).
CVector RoadVertexPosition(const ModelMesh& mesh, int k);

class RoadManager
{
public:
    KERNEL_ALLOCATED

    RoadManager();
    // Releases the collision meshes, the covered-cell table, the nodes and
    // the roadsets.
    ~RoadManager();
    RoadManager(const RoadManager&) = delete;
    RoadManager& operator=(const RoadManager&) = delete;

    // The landscape whose cells hold the collision meshes; it must outlive
    // the manager, or be replaced (null) before it goes.
    void SetLandscape(Landscape* landscape);
    Landscape* GetLandscape() const { return m_landscape; }

    // ---- roadsets and files (RoadManager.cpp)
    // Makes the root of the nodes. A second call is asserted; the old nodes
    // and their pieces are released.
    void Init();
    // Level teardown: the collision meshes, the nodes with their root and
    // the covered-cell table go; the roadsets stay for the next level.
    void Clear();
    bool LoadFromXml(const char* path);
    bool LoadRoadNodes(const char* path);
    // Written through a temporary file; a failed write keeps the old file.
    bool SaveRoadNodes(const char* path);
    int FindRoadset(const CStr& name) const;
    CStr GetRoadsetName(int index) const;
    void GetTypeExtentX(int roadset, int type, float& min, float& max) const;
    void GetTypeExtentZ(int roadset, int type, float& min, float& max) const;
    void ClearRoadsets();
    // Appends a roadset built elsewhere (its edge tables built), taking it
    // over.
    void AddRoadset(Roadset* set);
    int GetRoadsetCount() const { return static_cast<int>(m_roadsets.size()); }
    Roadset* GetRoadset(int index) const;
    RoadNode* GetRoot() const { return m_roadRoot; }

    // ---- graph and cells (RoadManager_graph.cpp)
    void BuildGraph();
    void BuildAll();
    void RebuildNodes(const RoadVector<RoadNode*>& nodes, bool relink);
    void BuildCoveredCells();
    void UnlinkGeomFromCells(RoadNode* node);
    // Unlinks every collision mesh from its cells, then releases it.
    void ReleaseGeoms();
    // The nodes whose pieces cover cell (col, row); null outside or before
    // the first build.
    const RoadVector<RoadNode*>* GetCoveredCell(int col, int row) const;
    // The model a node is built from; null (with no indexing) when its
    // roadset is unknown, its type has no model or the model has no edge
    // tables.
    AnimatedModel* GetNodeModel(const RoadNode* node) const;
    // Checks the graph: links and twins point at other nodes of the root,
    // types lie in range, every piece has its model and its mesh's owner.
    // False on the first disagreement.
    bool Validate() const;

    // ---- pieces (RoadManager_geometry.cpp)
    void BuildNodeGeometry(RoadNode* node);
    bool GetJoinVertex(const RoadNode* node, int i, int edge, CVector& out) const;
    bool GetEdgeVertex(const RoadNode* node, int i, int edge, CVector& out) const;
    void ProjectToRoadSide(const RoadNode* node, float& x, float& z) const;

    // ---- visibility and drawing (RoadManager_draw.cpp)
    void UpdateVisibility();
    // cells: keys (row << 16) | column; pass 0 main, 1 ... 5 the scene
    // graph's special passes. False when nothing can be drawn.
    bool DrawRoads(const int32_t* cells, int count, int pass, const SphereFilter* filter, bool plain);

private:
    bool ReadRoadset(Roadset& set, XmlDocument* document, XmlNode* element);
    RoadNode* CreateNodeOfClass(const char* className) const;
    void ReleaseNodeGeom(RoadNode* node);
    int LandSize() const;
    // Whether a node can have a piece: a known roadset with a model of its
    // type; one log line the first time it cannot.
    bool HasModel(const RoadNode* node) const;

    Landscape* m_landscape = nullptr;
    RoadVector<RoadNode*>* m_coveredCells = nullptr;  // L x L lists, col + row x L
    int m_coveredSize = 0;                            // L of the table
    RoadNode* m_roadRoot = nullptr;
    RoadVector<Roadset*> m_roadsets;
    RoadVector<RoadNode*> m_drawnNodes;
};
