// Complex objects of 10, 30 and 100 parts, each part on its own load point
// of the root part's model: RebuildParts (every part placed on its load
// point, the mass, mass offset and cell radius re-applied, the nodes
// updated) against setting the same geoms' positions and rotations
// directly through ODE, in the same run. Prints the microseconds per
// object of each, their ratio and its growth from 10 parts.
// Target: the rebuild within 4x the direct placement at 30 parts.
#include "../tests/Server/Objects/Base/CompositeTestSupport.h"
#include "../tests/Server/Objects/Base/ComplexTestClasses.h"
#include "../tests/Server/Objects/PhysicBodies/PartModelSupport.h"
#include "BenchTiming.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "core/GeomTransform.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

const int kObjects = 20;
const int kRounds = 20;
const int kRuns = 3;

PrototypeInfo* CreateBenchInfo(const CStr& className)
{
    PrototypeInfo* info = test::CreateComplexClassInfo(className);
    return info ? info : test::CreatePiecesInfo(className);
}

// The root part's model carries a load point per other part, in a ring.
void BuildModels(test::PiecesLevel& level, int parts)
{
    std::vector<std::string> bones = {"root"};
    for (int p = 1; p < parts; ++p)
        bones.push_back("LP_" + std::to_string(p));
    AnimatedModel& root = level.AddModel("bench_root");
    test::BuildGroupModel(root, {1}, bones);
    for (size_t b = 0; b < root.m_bones.size(); ++b)
    {
        const float angle = 0.3f * float(b);
        root.m_bones[b].position = CVector(3.0f * std::cos(angle), 1, 3.0f * std::sin(angle));
        root.m_bones[b].rotation.FromAxisAngle(CVector(0, 1, 0), angle);
    }
    test::BuildGroupModel(level.AddModel("bench_piece"), {1});
}

std::string PrototypeText(int parts)
{
    std::string loadPoints, descriptions, defaults = "<Part id=\"ROOT\" Prototype=\"bench_root_part\" />";
    for (int p = 1; p < parts; ++p)
    {
        const std::string name = "P" + std::to_string(p), lp = "LP_" + std::to_string(p);
        loadPoints += (p > 1 ? ", " : "") + lp;
        descriptions += "<PartDescription id=\"" + name + "\" lpName=\"" + lp + "\" />";
        defaults += "<Part id=\"" + name + "\" Prototype=\"bench_piece_part\" />";
    }
    return "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
           "<Prototype Class=\"VehiclePart\" Name=\"bench_root_part\" ModelFile=\"bench_root\" Mass=\"100\" "
           "LoadPoints=\"" + loadPoints + "\" />\n"
           "<Prototype Class=\"VehiclePart\" Name=\"bench_piece_part\" ModelFile=\"bench_piece\" Mass=\"5\" />\n"
           "<Prototype Class=\"TestComplex\" Name=\"bench_complex\" MassSize=\"2 2 4\" MassTranslation=\"0 -0.3 0\">"
           "<MainPartDescription id=\"ROOT\">" + descriptions + "</MainPartDescription>"
           "<Parts>" + defaults + "</Parts></Prototype>\n</Prototypes>\n";
}

struct Figures
{
    double rebuild = 0, direct = 0;  // microseconds per object
};

// What the direct placement writes: each inner geom's place as the rebuild
// left it.
struct GeomPlace
{
    dGeomID geom;
    dReal position[3];
    dQuaternion rotation;
};

Figures Measure(int parts)
{
    test::PiecesLevel level;
    test::RegisterComplexTestClasses();
    VehiclePart::RegisterPropertyNames();
    PrototypeManager::InfoFactory previous = PrototypeManager::SetInfoFactory(CreateBenchInfo);
    BuildModels(level, parts);
    // Both passes: the parts' geoms come from their models in the second.
    const std::string path = "/tmp/pv_complex_bench_" + std::to_string(getpid()) + ".xml";
    {
        std::ofstream out(path, std::ios::binary);
        out << PrototypeText(parts);
    }
    level.level.prototypes.LoadPrototypes(path.c_str());
    level.level.prototypes.RefreshPrototypes(path.c_str());
    std::remove(path.c_str());
    std::vector<ComplexPhysicObj*> objects;
    for (int i = 0; i < kObjects; ++i)
    {
        ComplexPhysicObj* object = level.Create<ComplexPhysicObj>("bench_complex");
        if (!object)
            break;
        object->SetPosition(CVector(20.0f + 20.0f * float(i % 5), 2, 20.0f + 20.0f * float(i / 5)));
        objects.push_back(object);
    }
    PrototypeManager::SetInfoFactory(previous);
    Figures figures;
    if (objects.empty() || int(objects.front()->GetParts().size()) != parts ||
        objects.front()->GetParts().begin()->second->GetGeoms().empty())
    {
        printf("could not build objects of %d parts\n", parts);
        return figures;
    }
    std::vector<GeomPlace> places;
    for (ComplexPhysicObj* object : objects)
        for (const auto& entry : object->GetParts())
            for (GeomTransform* transform : entry.second->GetGeoms())
                if (transform && transform->GetInner())
                {
                    GeomPlace place;
                    place.geom = transform->GetInner()->GetGeom();
                    const dReal* p = dGeomGetPosition(place.geom);
                    for (int k = 0; k < 3; ++k)
                        place.position[k] = p[k];
                    dGeomGetQuaternion(place.geom, place.rotation);
                    places.push_back(place);
                }
    const double count = double(objects.size()) * kRounds;
    figures.rebuild = bench::Best(kRuns, [&] {
        for (int r = 0; r < kRounds; ++r)
            for (ComplexPhysicObj* object : objects)
                object->RebuildParts(false);
    }) * 1000.0 / count;
    figures.direct = bench::Best(kRuns, [&] {
        for (int r = 0; r < kRounds; ++r)
            for (const GeomPlace& place : places)
            {
                dGeomSetPosition(place.geom, place.position[0], place.position[1], place.position[2]);
                dGeomSetQuaternion(place.geom, place.rotation);
            }
    }) * 1000.0 / count;
    return figures;
}

}  // namespace

int main()
{
    printf("complex objects: RebuildParts against setting the same geoms directly through ODE\n");
    double first = 0, atThirty = 0;
    for (int parts : {10, 30, 100})
    {
        const Figures f = Measure(parts);
        const double ratio = f.direct > 0 ? f.rebuild / f.direct : 0;
        if (parts == 10)
            first = ratio;
        if (parts == 30)
            atThirty = ratio;
        printf("%4d parts: rebuild %.2f us, direct %.2f us per object, ratio %.2f, growth from 10 parts %.2f\n",
               parts, f.rebuild, f.direct, ratio, first > 0 ? ratio / first : 0);
    }
    printf("target: ratio within 4 at 30 parts: %s\n", atThirty > 0 && atThirty <= 4 ? "met" : "missed");
    return 0;
}
