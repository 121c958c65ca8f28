// A vehicle part's hit search (FindHitLocation: a box test per drawn mesh,
// then the ray against the triangle meshes of the boxes it touches) on
// models of 8, 32 and 128 drawn meshes, unit cubes 4 m apart in a row,
// against a brute-force pass in the same run that collides the same ray
// with every drawn mesh's triangle mesh and keeps the contact nearest the
// far point. 1,000 shots straight down onto random cubes per size. Prints
// the microseconds per shot of both, the ratio at each size and the growth
// from 8 to 128 meshes. Target: at least 3x faster at 32 meshes.
#include "../tests/Server/Objects/PhysicBodies/ModelItemServer.h"
#include "../tests/Server/Objects/PhysicBodies/PartModelSupport.h"
#include "BenchHosts.h"
#include "BenchTiming.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "core/GeomRay.h"
#include "core/Random.h"
#include "models/AnimatedModelInstance.h"
#include "scene/NodeRecords.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Passed to bench::Best for the hit search and the brute force alike, so both times come from the
// same number of runs.
const int kRuns = 3;
const int kShots = 1000;

// Serves the bench models by item number. An item's number is its index in models, so main adds a
// model and its item together and in the same order. The pointers are borrowed from main's array,
// which has to outlive the lookups.
class OneModelServer : public test::ModelItemServer
{
public:
    std::vector<AnimatedModel*> models;  // by item

protected:
    bool FindModel(int id, AnimatedModel*& model) override
    {
        // The id is used as an index with no range check, so it must belong to an item whose model
        // was pushed.
        model = models[size_t(id)];
        return true;
    }
};

// Factory that the prototype manager gets from main. A class name other than VehiclePart yields a
// null info, so a new class in the XML needs a case here.
PrototypeInfo* CreateBenchInfo(const CStr& className)
{
    return className == "VehiclePart" ? new VehiclePartPrototypeInfo : nullptr;
}

std::vector<PartHitInfo> Shots(int meshes)
{
    std::vector<PartHitInfo> shots;
    for (int i = 0; i < kShots; ++i)
    {
        PartHitInfo hit;
        const int target = EngineRand() % meshes;
        // The remainder 0 to 99 becomes an offset of -0.2 to 0.196 m, small against the 4 m
        // between cubes, so a shot stays with its target. With target 2 and remainder 75, dx is
        // 0.1 and the hit point's x is 8.1.
        const float dx = float(EngineRand() % 100) / 250.0f - 0.2f;
        hit.m_hitPoint = CVector(4.0f * float(target) + dx, 0.5f, 0.1f);
        hit.m_hitDirection = CVector(0, -1, 0);
        hit.m_hitAxis = CVector(0, 1, 0);
        shots.push_back(hit);
    }
    return shots;
}

// The same ray against every drawn mesh's triangle mesh, no box test; the
// part's model space is the world's here (the node stands at the origin).
int BruteForce(const VehiclePartPrototypeInfo& info, const SkinSelection& drawn, GeomRay* ray, const PartHitInfo& hit)
{
    // The small term keeps the division finite for a zero direction and barely changes a unit one.
    const CVector d = hit.m_hitDirection * (1.0f / std::sqrt(hit.m_hitDirection.LengthSq() + 1.1920929e-7f));
    // Backs the ray up 4 m before the hit point. For these shots it starts at y 4.5 and, being 8 m
    // long, ends at y -3.5, so the hit point is its middle.
    const CVector start = hit.m_hitPoint - 4.0f * d;
    // With a hit point at y 0.5 this lies at y 100.5, straight above, so the contact nearest to it
    // is the topmost one on the ray. The up vector equals the m_hitAxis that Shots sets, but is
    // written out here.
    const CVector far = hit.m_hitPoint + 100.0f * CVector(0, 1, 0);
    OdeLayer::dGeomSetPosition(ray->GetGeom(), start.x, start.y, start.z);
    ray->SetDirection(d);
    int found = -1;
    float best = 100000.0f;
    for (const ModelMesh* mesh : drawn.meshes)
    {
        // The 3 passed to dCollide caps the contacts it writes and must not exceed this array's
        // size. The last argument is the stride from one contact to the next.
        dContactGeom contacts[3];
        const int count =
            dCollide(ray->GetGeom(), info.m_collisionMeshes[size_t(mesh->m_index)]->GetGeom(), 3, contacts, sizeof(dContactGeom));
        for (int k = 0; k < count; ++k)
        {
            const CVector p(float(contacts[k].pos[0]), float(contacts[k].pos[1]), float(contacts[k].pos[2]));
            // The strict comparison below keeps the earlier mesh when two contacts are equally
            // far. With no contact at all, found stays -1.
            const float distance = (p - far).Length();
            if (distance < best)
                best = distance, found = mesh->m_index;
        }
    }
    return found;
}

// Best times in milliseconds for the whole set of kShots shots, not for a single shot.
struct Result
{
    double part;
    double brute;
};

Result Measure(int meshes, PrototypeManager& prototypes)
{
    // The name must match the one main builds, such as "part32" for 32 meshes.
    const int id = prototypes.GetPrototypeId(CStr("part") + CStr(meshes));
    VehiclePartPrototypeInfo& info = *static_cast<VehiclePartPrototypeInfo*>(prototypes.GetPrototypeInfo(id));
    const int item = GetServerHost()->GetServers().animatedModels->GetItemByName(info.m_modelFile.c_str(), true);
    Result result{0, 0};
    // BruteForce indexes the collision meshes by a drawn mesh's m_index, so a count that differs
    // from the model's ends the measurement with zero times.
    if (info.m_collisionMeshes.size() != size_t(meshes))
    {
        printf("no collision data for the model\n");
        return result;
    }
    {
        VehiclePart part(&info);
        part.SetPrototypeId(id);
        SgAnimatedModelNode* node = new SgAnimatedModelNode;
        // SetPropertyRaw takes the address of the value, so the item number is put in a 32-bit
        // variable of its own first.
        int32_t word = item;
        node->SetPropertyRaw(SGNODE_PROP_ITEM_ID, &word);
        part.SetNode(node);
        part.SetCfg(0);
        const std::vector<PartHitInfo> shots = Shots(meshes);
        int agree = 0;
        GeomRay* ray = CreateGeomRay(nullptr, nullptr, 8.0f);
        // Both searches run once over the shots outside the timing to compare the mesh each one
        // finds. A disagreement only prints a warning, and the timing still follows.
        for (const PartHitInfo& hit : shots)
        {
            PartHitQuery query;
            part.FindHitLocation(hit, query);
            const int brute = BruteForce(info, node->m_skinState, ray, hit);
            agree += query.m_mesh == brute;
        }
        if (agree != kShots)
            printf("warning: the two searches disagree on %d shots\n", kShots - agree);
        result.part = bench::Best(kRuns, [&] {
            for (const PartHitInfo& hit : shots)
            {
                PartHitQuery query;
                part.FindHitLocation(hit, query);
            }
        });
        result.brute = bench::Best(kRuns, [&] {
            for (const PartHitInfo& hit : shots)
                BruteForce(info, node->m_skinState, ray, hit);
        });
        delete ray;
    }
    return result;
}

}  // namespace

int main()
{
    InitPhysicsWorld();
    bench::ServersHost host;
    OneModelServer server;
    host.servers.animatedModels = &server;
    SetServerHost(&host);
    const int sizes[] = {8, 32, 128};
    AnimatedModel models[3];
    std::string text = "<Prototypes>";
    for (int k = 0; k < 3; ++k)
    {
        const std::string name = "part" + std::to_string(sizes[k]);
        test::BuildGroupModel(models[k], std::vector<int>(size_t(sizes[k]), 1));
        // Pushed right before AddItem so that the model's index equals its item number. The shared
        // name lets Measure find both the prototype and the model.
        server.models.push_back(&models[k]);
        server.AddItem("", name.c_str());
        text += "<Prototype Class=\"VehiclePart\" Name=\"" + name + "\" ModelFile=\"" + name + "\" Durability=\"100\"/>";
    }
    text += "</Prototypes>";
    const std::string path = (std::filesystem::temp_directory_path() / ("pv_part_hit_bench_" + std::to_string(getpid()) + ".xml")).string();
    {
        // The inner block closes the stream, which flushes the text to disk before LoadPrototypes
        // opens the file.
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    PrototypeManager prototypes;
    // Installed before loading, because the infos are created through the factory. The previous
    // one is put back at the end.
    PrototypeManager::InfoFactory previous = PrototypeManager::SetInfoFactory(&CreateBenchInfo);
    G_PROTOTYPE_MANAGER = &prototypes;
    prototypes.LoadPrototypes(path.c_str());
    prototypes.RefreshPrototypes(path.c_str());
    std::remove(path.c_str());
    Result first{0, 0};
    for (int meshes : sizes)
    {
        const Result r = Measure(meshes, prototypes);
        // Turns milliseconds per set into microseconds per shot: 1000 / 1000 shots is 1, so 2.5 ms
        // for the set prints as 2.5 us.
        const double per = 1000.0 / kShots;
        printf("%4d meshes: %8.3f us per shot (brute force %8.3f): ratio %.2f\n", meshes, r.part * per, r.brute * per,
               r.brute / r.part);
        // The growth line needs the 8-mesh result as its base, so 8 has to come before 128 in
        // sizes.
        if (meshes == 8)
            first = r;
        else if (meshes == 128)
            printf("growth from 8 to 128 meshes: hit search %.2f, brute force %.2f (target: at least 3x faster at 32)\n",
                   r.part / first.part, r.brute / first.brute);
    }
    G_PROTOTYPE_MANAGER = nullptr;
    // The manager is a local that outlives DestroyPhysicsWorld, so it is emptied here, while the
    // server host and the physics world still stand.
    prototypes.Clear();
    PrototypeManager::SetInfoFactory(previous);
    SetServerHost(nullptr);
    DestroyPhysicsWorld();
    return 0;
}
