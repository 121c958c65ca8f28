// Visible nodes and trace lines at scale: 1,000, 10,000 and 50,000 boxes
// over a 64 x 64 level. GatherVisibleNodes with a camera that sees about a
// tenth of the level, against testing every node's sphere against the same
// volume; TraceLine of 1,000-unit segments against ray-testing every node.
#include "BenchHosts.h"
#include "BenchTiming.h"
#include "core/Kernel.h"
#include "core/Random.h"
#include "scene/ConvexVolume.h"
#include "scene/SceneClasses.h"
#include "scene/SceneGraph.h"
#include "landscape/Landscape.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Four kinds of box, so that the visible ones fit their class lists.
class BenchBox : public SgNode
{
    DECLARE_RTCLASS(BenchBox)
public:
    // The box stands on its position: with half = 2 it reaches from -2 to 2 across and from 0 to 4
    // in height.
    void UpdateBoundingBox() override { m_box = NodeBox{{-half, 0, -half, half, 2 * half, half}}; }
    float half = 2;
};
IMPLEMENT_RTCLASS(BenchBox, SgNode, nullptr)

#define BENCH_KIND(Kind)                  \
    class Kind : public BenchBox          \
    {                                     \
        DECLARE_RTCLASS(Kind)             \
    };                                    \
    IMPLEMENT_RTCLASS(Kind, BenchBox, nullptr)
BENCH_KIND(BenchRock)
BENCH_KIND(BenchTree)
BENCH_KIND(BenchHut)

BenchBox* NewBox(int kind)
{
    switch (kind)
    {
    case 1:
        return new BenchRock;
    case 2:
        return new BenchTree;
    case 3:
        return new BenchHut;
    default:
        return new BenchBox;
    }
}

float Unit()
{
    return static_cast<float>(EngineRand()) / static_cast<float>(ENGINE_RAND_MAX);
}

// 64 cells of 128 units, 8,192 units along each side.
const float kLevel = 64 * 128.0f;

std::vector<SgNode*> Populate(SceneGraph& scene, int count)
{
    std::vector<SgNode*> nodes;
    for (int i = 0; i < count; ++i)
    {
        BenchBox* box = NewBox(i % 4);
        // Gives half sizes from 1 to 8, so the boxes are 2 to 16 units high.
        box->half = 1.0f + 7.0f * Unit();
        scene.GetRoot()->AddChild(box);
        // Keeps every centre at least 4 units inside the level's edge, between 4 and 8,188.
        box->SetPosition(CVector(4 + (kLevel - 8) * Unit(), 0, 4 + (kLevel - 8) * Unit()));
        nodes.push_back(box);
    }
    scene.Update();
    // Linking waits until all boxes are placed and the scene has been updated.
    for (SgNode* node : nodes)
        scene.LinkNodeToCells(node);
    return nodes;
}

// Measures one node count: builds the scene, sets the camera, times gathering against a test of
// every sphere, then tracing against a test of every ray. The scene lives only for this call, and
// the world points at it meanwhile.
void Run(bench::SceneHost& host, bench::LevelWorld& world, int count)
{
    SceneGraph* scene = new SceneGraph;
    world.scene = scene;
    // Every count is placed from the generator's first numbers.
    EngineSrand(1);
    std::vector<SgNode*> nodes = Populate(*scene, count);

    // The camera 1800 units above the middle, looking down with 60° of view.
    CMatrix view;
    CVector eye(kLevel / 2, 1800, kLevel / 2);
    // The view goes almost straight down, so the up vector lies along z; the y axis would be
    // nearly parallel to the view and could not fix the camera's roll.
    view.LookAt(eye, eye + CVector(0, -100, 0.01f), CVector(0, 0, 1));
    host.device.SetViewMatrix(view);
    ConvexVolume volume;
    volume.SetFrustumFromCamera(3000, 1, 1, 3.14159265f / 3);
    scene->GatherVisibleNodes(true, volume, true);
    scene->MarkVisibleCells(volume, 1);
    // Counts the cells whose lowest mask bit is set, out of 64 * 64 = 4,096.
    int visibleCells = 0;
    for (int x = 0; x < 64; ++x)
        for (int z = 0; z < 64; ++z)
            visibleCells += scene->GetVisibleMask(x, z) & 1;

    // Repeats the work inside each timed run; the printed times are divided by this number again.
    const int gathers = 50;
    int listed = 0;
    double gather = bench::Best(5, [&] {
        for (int r = 0; r < gathers; ++r)
            scene->GatherVisibleNodes(false, volume, true);
    });
    // The counts left by the last gather, so this is the total of one gather and needs no
    // division.
    for (int id = 0; id < SCENE_CELL_CLASS_LISTS; ++id)
        listed += scene->m_drawCounts[id];
    listed += scene->m_nearCount;
    int inside = 0;
    double brute = bench::Best(5, [&] {
        inside = 0;
        for (int r = 0; r < gathers; ++r)
            for (SgNode* node : nodes)
                inside += volume.IntersectsSphere(node->m_boundCentre, node->m_boundRadius);
    });
    // The sum ran over all repeats of a run, so dividing by their number gives the nodes inside
    // for a single pass.
    inside /= gathers;

    // 1,000-unit segments just above the ground, in every direction.
    const int traces = 2000;
    std::vector<CVector> starts, ends;
    for (int i = 0; i < traces; ++i)
    {
        float angle = 6.2831853f * Unit();
        // Starts lie between 1,000 and 7,192 on both axes, so a 1,000-unit segment in any
        // direction ends inside the level. At height 3 a line can meet only boxes with a half size
        // of at least 1.5.
        CVector a(1000 + (kLevel - 2000) * Unit(), 3, 1000 + (kLevel - 2000) * Unit());
        starts.push_back(a);
        ends.push_back(a + CVector(1000 * std::cos(angle), 0, 1000 * std::sin(angle)));
    }
    // Names all four classes, so that TraceLine looks for the same boxes the loop over every node
    // tests.
    TraceKindSet kinds{BenchBox::GetStaticClass(), BenchRock::GetStaticClass(), BenchTree::GetStaticClass(),
                       BenchHut::GetStaticClass()};
    int traced = 0, rayHits = 0;
    double trace = bench::Best(3, [&] {
        // Reset in every run, so the count printed is that of one run and not of all three.
        traced = 0;
        CVector out;
        for (int i = 0; i < traces; ++i)
            traced += scene->TraceLine(out, starts[i], ends[i], kinds, 0) != nullptr;
    });
    double rays = bench::Best(3, [&] {
        rayHits = 0;
        for (int i = 0; i < traces; ++i)
        {
            CVector delta = ends[i] - starts[i];
            float length = std::sqrt(delta.LengthSq());
            CVector d = delta * (1.0f / length);
            // -1 stands for no hit yet. The direction has length 1, so t is a distance and can be
            // compared with the segment's length; the nearest hit within it is kept.
            float best = -1;
            for (SgNode* node : nodes)
            {
                SgNode* hit = nullptr;
                float t = node->IntersectRay(starts[i], d, &hit, nullptr);
                if (t >= 0 && t <= length && (best < 0 || t < best))
                    best = t;
            }
            rayHits += best >= 0;
        }
    });

    // The gather times are printed in milliseconds per gather and the trace times in microseconds
    // per line: a run of 10 ms gives 10 * 1000 / 2000 = 5 us.
    std::printf("%6d nodes, %4d of 4096 cells visible: gather %7.3f ms (%d listed) vs every sphere %7.3f ms "
                "(%d inside): %5.1fx; trace %7.3f us (%d hits) vs every ray %8.3f us (%d hits): %6.1fx\n",
                count, visibleCells, gather / gathers, listed, brute / gathers, inside, brute / gather,
                trace * 1e3 / traces, traced, rays * 1e3 / traces, rayHits, rays / trace);
    delete scene;
    // Cleared with the delete, so the world does not point at a freed scene before the next count
    // sets its own.
    world.scene = nullptr;
}

}  // namespace

int main()
{
    SetSceneTerrainClass(Landscape::GetStaticClass());
    RegisterSceneClasses();
    for (rtClass* record : {BenchBox::GetStaticClass(), BenchRock::GetStaticClass(), BenchTree::GetStaticClass(),
                            BenchHut::GetStaticClass()})
        g_Kernel->RegisterClass(record);
    bench::SceneHost host;
    host.counting = true;
    host.device.SetRecording(false);
    host.device.SetScreenSize(1024, 768);
    bench::LevelWorld world;
    host.world = &world;
    SetServerHost(&host);
    std::printf("visibility_bench: GatherVisibleNodes against every node's sphere, TraceLine against every "
                "node's ray test (targets at 50k: 3x and 20x)\n");
    for (int count : {1000, 10000, 50000})
        Run(host, world, count);
    // The host and the world are locals of main, so the server lets go of the host before they are
    // destroyed.
    SetServerHost(nullptr);
    return 0;
}
