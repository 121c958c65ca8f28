// Scene graph at scale: trees of 1,000, 10,000 and 100,000 nodes. The
// per-frame Update with 1 % of the nodes moved, against a full transform
// pass from the root; and linking every node into the cells.
#include "BenchHosts.h"
#include "core/Kernel.h"
#include "scene/SceneClasses.h"
#include "scene/SceneGraph.h"
#include "landscape/Landscape.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// A leaf whose bounding box is a constant, so the timings carry no cost of working a box out from
// a model.
class BenchBox : public SgNode
{
    DECLARE_RTCLASS(BenchBox)
public:
    void UpdateBoundingBox() override { m_box = NodeBox{{-2, -2, -2, 2, 2, 2}}; }
};
IMPLEMENT_RTCLASS(BenchBox, SgNode, nullptr)

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Groups of 99 boxes spread over the level, each group under one node.
std::vector<SgNode*> BuildTree(SceneGraph& scene, int count)
{
    std::vector<SgNode*> leaves;
    SgNode* group = nullptr;
    for (int i = 0; i < count; ++i)
    {
        float x = static_cast<float>((i * 7919) % 8000), z = static_cast<float>((i * 104729) % 8000);
        // The first index, 0, makes a group, so a box always has one to go under. A count of 1000
        // gives 10 groups and 990 boxes; only the boxes are returned.
        if (i % 100 == 0)
        {
            group = new SgNode;
            scene.GetRoot()->AddChild(group);
            group->SetPosition(CVector(x, 0, z));
            continue;
        }
        SgNode* box = new BenchBox;
        group->AddChild(box);
        box->SetPosition(CVector(static_cast<float>(i % 50), 0, static_cast<float>(i % 37)));
        leaves.push_back(box);
    }
    // Settles the new tree before timing starts, so no measured round pays for building it.
    scene.Update();
    return leaves;
}

// Update and the full pass each keep their best of 20 rounds. The count must be at least 2: with 1
// there is a group but no box, and the index below would divide by zero.
void Run(bench::SceneHost& host, bench::LevelWorld& world, int count)
{
    SceneGraph* scene = new SceneGraph;
    world.scene = scene;
    std::vector<SgNode*> leaves = BuildTree(*scene, count);
    const int rounds = 20;

    double full = 1e9;
    for (int r = 0; r < rounds; ++r)
    {
        auto start = std::chrono::steady_clock::now();
        scene->GetRoot()->UpdateXForms(false, true);
        full = std::min(full, Seconds(start));
        // Done after the time is taken, so the reset is not measured.
        host.statistics.ResetLines();
    }

    double incremental = 1e9;
    size_t moved = std::max<size_t>(1, static_cast<size_t>(count) / 100);
    for (int r = 0; r < rounds; ++r)
    {
        for (size_t k = 0; k < moved; ++k)
        {
            // With 1000 nodes, round 1 moves boxes 13, 110, 207 and so on up to 886. The step of
            // 97 shares no factor with 990, 9900 or 99000 boxes, so no box is picked twice in a
            // round and the full 1 % moves.
            SgNode* node = leaves[(k * 97 + static_cast<size_t>(r) * 13) % leaves.size()];
            node->SetPosition(node->GetPosition() + CVector(0.5f, 0, 0.25f));
        }
        // The clock starts after the moves, so the cost of SetPosition itself is left out.
        auto start = std::chrono::steady_clock::now();
        scene->Update();
        incremental = std::min(incremental, Seconds(start));
    }

    // Linking and unlinking are timed in a single pass each, over the boxes without their groups;
    // the time per node is therefore divided by the number of boxes, not by count.
    auto start = std::chrono::steady_clock::now();
    for (SgNode* node : leaves)
        scene->LinkNodeToCells(node);
    double link = Seconds(start);
    start = std::chrono::steady_clock::now();
    for (SgNode* node : leaves)
        scene->UnlinkNodeFromCells(node);
    double unlink = Seconds(start);

    std::printf("%7d nodes: full pass %8.3f ms, update with %zu moved %7.3f ms (%.1fx); "
                "link %7.3f ms (%.0f ns a node), unlink %7.3f ms\n",
                count, full * 1e3, moved, incremental * 1e3, full / incremental, link * 1e3,
                link * 1e9 / static_cast<double>(leaves.size()), unlink * 1e3);
    delete scene;
    // The world outlives this run, so it must not keep a pointer to the deleted scene.
    world.scene = nullptr;
}

}  // namespace

int main()
{
    SetSceneTerrainClass(Landscape::GetStaticClass());
    RegisterSceneClasses();
    g_Kernel->RegisterClass(BenchBox::GetStaticClass());
    bench::SceneHost host;
    host.counting = true;
    host.device.SetRecording(false);
    bench::LevelWorld world;
    host.world = &world;
    SetServerHost(&host);
    std::printf("scene_bench: Update with 1%% moved against a full transform pass from the root "
                "(target: 20x at 100k)\n");
    for (int count : {1000, 10000, 100000})
        Run(host, world, count);
    // The host is a local of main, so it is detached before it goes out of scope.
    SetServerHost(nullptr);
    return 0;
}
