// The road graph: BuildGraph on 100, 1,000 and 10,000 nodes (chains along
// z with a junction of three in every chain, and every chain's first node
// doubled half a unit away as a twin) against a brute-force build that does
// the pairwise twin search over every ordered pair and a linear name look-up
// per link, as the rules read. Both must give equal twins, links and types.
// Also prints BuildAll's time per node (pieces, buffers, collision meshes).
// Target: the graph at least 10x faster than the brute force at 10,000.
#include "models/AnimatedModel.h"
#include "BenchHosts.h"
#include "BenchLevel.h"
#include "BenchTiming.h"
#include "landscape/Landscape.h"
#include "landscape/roads/RoadManager.h"
#include "landscape/WorldHost.h"

#include <ode/ode.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int kChain = 20;  // nodes per chain

class BenchWorld : public WorldHost
{
public:
    dSpaceID GetRootSpace() override { return space; }
    dSpaceID space = nullptr;
};

AnimatedModel* StripModel(float halfWidth)
{
    AnimatedModel* model = new AnimatedModel;
    model->m_noRenderResources = true;
    model->m_staticMeshCount = 1;
    model->m_meshes = new ModelMesh[1];
    model->m_meshCount = 1;
    model->m_skins.resize(1);
    model->m_skins[0].resize(1);
    ModelMesh& mesh = model->m_meshes[0];
    mesh.m_type = MESH_STATIC;
    mesh.m_materialSets = &model->m_skins;
    mesh.m_stride = 24;
    mesh.m_vertexFormat = 31;
    const float xs[4] = {-halfWidth, -halfWidth / 3, halfWidth / 3, halfWidth};
    mesh.m_vertexCount = 8;
    mesh.m_vertices = static_cast<uint8_t*>(KAlloc(8 * 24));
    for (int k = 0; k < 8; ++k)
    {
        const float v[6] = {xs[k % 4], 0, k < 4 ? -5.0f : 5.0f, 0, 1, 0};
        memcpy(mesh.m_vertices + k * 24, v, 24);
    }
    mesh.m_drawVertices = mesh.m_vertices;
    mesh.m_drawVertexCount = 8;
    mesh.m_triangleCount = 6;
    mesh.m_triangles = static_cast<uint16_t*>(KAlloc(36));
    uint16_t* t = mesh.m_triangles;
    for (uint16_t i = 0; i < 3; ++i)
    {
        const uint16_t quad[6] = {i, uint16_t(4 + i), uint16_t(i + 1), uint16_t(i + 1), uint16_t(4 + i), uint16_t(5 + i)};
        memcpy(t + 6 * i, quad, sizeof quad);
    }
    mesh.m_drawIndices = mesh.m_triangles;
    mesh.m_drawIndexCount = 18;
    return model;
}

// The nodes' roadset "bench": a strip of its own width for every piece type.
void AddRoadset(RoadManager& manager)
{
    Roadset* set = new Roadset;
    set->m_name = "bench";
    const float halves[4] = {4, 6, 6, 4};
    for (int t = 0; t < ROAD_TYPE_COUNT; ++t)
        set->AddModel(t, StripModel(halves[t]));
    set->BuildEdgeTables();
    manager.AddRoadset(set);
}

// Chains along z, 20 units apart, each with a junction in its middle whose
// side links reach the neighbouring chains; every chain's first node has a
// twin half a unit away.
void MakeNodes(RoadManager& manager, int count)
{
    const int chains = (count + kChain - 1) / kChain;
    const int perRow = 64;
    int made = 0;
    auto name = [](int chain, int i) { return "r" + std::to_string(chain) + "_" + std::to_string(i); };
    for (int chain = 0; chain < chains && made < count; ++chain)
    {
        float x0 = 120.0f * float(chain % perRow) + 10.0f;
        float z0 = 420.0f * float(chain / perRow) + 10.0f;
        for (int i = 0; i < kChain && made < count; ++i, ++made)
        {
            RoadNode* node = new RoadNode;
            node->SetName(CStr(name(chain, i).c_str()));
            node->m_roadsetName = "bench";
            node->m_roadsetIndex = 0;
            if (i == 0 && made + 1 < count)
            {
                // The twin, half a unit beside the chain's first node.
                node->m_org = CVector(x0 + 0.5f, 0, z0 - 0.5f);
                node->m_linkNames[ROAD_FWD_Z] = CStr(name(chain, 1).c_str());
                manager.GetRoot()->AddChild(node);
                node = new RoadNode;
                node->SetName(CStr((name(chain, 0) + "t").c_str()));
                node->m_roadsetName = "bench";
                node->m_roadsetIndex = 0;
                ++made;
            }
            node->m_org = CVector(x0, 0, z0 + 20.0f * float(i));
            if (i + 1 < kChain)
                node->m_linkNames[ROAD_FWD_Z] = CStr(name(chain, i + 1).c_str());
            if (i > 0)
                node->m_linkNames[ROAD_BACK_Z] = CStr(name(chain, i - 1).c_str());
            if (i == kChain / 2)
                node->m_linkNames[ROAD_FWD_X] = CStr(name(chain + 1, kChain / 2).c_str());
            manager.GetRoot()->AddChild(node);
        }
    }
}

struct GraphState
{
    std::vector<const RoadNode*> twins;
    std::vector<const RoadNode*> links;
    std::vector<int> types;
    bool operator==(const GraphState& o) const { return twins == o.twins && links == o.links && types == o.types; }
};

GraphState Capture(const std::vector<RoadNode*>& nodes)
{
    GraphState s;
    for (RoadNode* n : nodes)
    {
        s.twins.push_back(n->m_twin);
        for (RoadNode* l : n->m_links)
            s.links.push_back(l);
        s.types.push_back(n->m_type);
    }
    return s;
}

// The rules as they read: every ordered pair for the twins, a linear
// search of the children for every link name.
void BruteGraph(const std::vector<RoadNode*>& nodes)
{
    for (RoadNode* n : nodes)
        n->m_twin = nullptr;
    for (RoadNode* p : nodes)
        for (RoadNode* q : nodes)
        {
            if (p == q)
                continue;
            float dx = p->m_org.x - q->m_org.x, dy = p->m_org.y - q->m_org.y, dz = p->m_org.z - q->m_org.z;
            if (dx * dx + dy * dy + dz * dz < 1.0f)
            {
                q->m_twin = p;
                p->m_twin = q;
            }
        }
    for (RoadNode* q : nodes)
    {
        int count = 0;
        for (int k = 0; k < ROAD_LINK_COUNT; ++k)
        {
            q->m_links[k] = nullptr;
            if (q->m_linkNames[k].empty())
                continue;
            for (RoadNode* c : nodes)
                if (c->GetName() == q->m_linkNames[k])
                {
                    q->m_links[k] = c;
                    ++count;
                    break;
                }
        }
        RoadNode* f = q->m_links[ROAD_FWD_Z];
        if (f && f->m_linkNames[ROAD_FWD_Z].empty())
            --count;
        q->m_reversed = false;
        q->m_type = count == 1 ? ROAD_END : count == 2 ? ROAD_STRAIGHT : count == 3 ? ROAD_JUNCTION3
                    : count == 4 ? ROAD_JUNCTION4 : ROAD_END;
        if (count == 1)
            q->m_reversed = f && q->m_links[ROAD_BACK_Z];
        if (count == 3)
        {
            RoadNode* s = q->m_links[ROAD_BACK_Z] ? f : q;
            RoadNode* c = q->m_links[ROAD_FWD_X];
            RoadNode* d = q->m_links[ROAD_BACK_X];
            if (c && d && s &&
                (d->m_org.z - c->m_org.z) * (s->m_org.x - c->m_org.x) -
                        (s->m_org.z - c->m_org.z) * (d->m_org.x - c->m_org.x) <
                    0)
                q->m_reversed = true;
        }
        if (q->m_twin || (f && f->m_twin))
        {
            q->m_type = ROAD_STRAIGHT;
            q->m_reversed = false;
        }
    }
}

void Run(int count)
{
    RoadManager manager;
    manager.Init();
    AddRoadset(manager);
    MakeNodes(manager, count);
    std::vector<RoadNode*> nodes;
    for (Object* c = manager.GetRoot()->GetFirstChild(); c; c = c->GetNextSibling())
        nodes.push_back(static_cast<RoadNode*>(c));

    double ours = bench::Best(3, [&] { manager.BuildGraph(); });
    GraphState fast = Capture(nodes);
    double brute = bench::Best(count >= 10000 ? 1 : 3, [&] { BruteGraph(nodes); });
    GraphState slow = Capture(nodes);
    std::printf("BuildGraph, %6d nodes: %.3f ms, brute force %.3f ms, ratio %.1fx, %s\n", int(nodes.size()), ours,
                brute, brute / ours, fast == slow ? "equal twins, links and types" : "RESULTS DIFFER");
}

void RunBuildAll(int count)
{
    BenchWorld world;
    world.space = dHashSpaceCreate(nullptr);
    dSpaceSetCleanup(world.space, 0);
    WorldHost* previousWorld = SetWorldHost(&world);
    bench::SceneHost host;
    host.device.SetRecording(false);
    host.device.SetFormatStride(31, 24);
    ServerHost* previousHost = SetServerHost(&host);
    RegisterLandscapeClasses();
    bench::FlatLevel level;
    Landscape* land = new Landscape;
    land->SetHost(&level);
    land->PrepareGrids(bench::kLevelCells);
    land->InitCollision();
    {
        RoadManager manager;
        manager.SetLandscape(land);
        manager.Init();
        AddRoadset(manager);
        MakeNodes(manager, count);
        double t = bench::Best(3, [&] { manager.BuildAll(); });
        int pieces = 0;
        for (Object* c = manager.GetRoot()->GetFirstChild(); c; c = c->GetNextSibling())
            pieces += static_cast<RoadNode*>(c)->m_geom ? 1 : 0;
        std::printf("BuildAll, %6d nodes (%d pieces): %.3f ms, %.2f us per node\n", count, pieces, t,
                    1000.0 * t / count);
    }
    delete land;
    SetServerHost(previousHost);
    SetWorldHost(previousWorld);
    dSpaceDestroy(world.space);
}

}  // namespace

int main()
{
    dInitODE();
    for (int count : {100, 1000, 10000})
        Run(count);
    for (int count : {100, 1000, 10000})
        RunBuildAll(count);
    dCloseODE();
    return 0;
}
