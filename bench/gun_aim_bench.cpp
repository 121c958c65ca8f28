// Guns mounted on vehicles turning towards a target and testing their line
// of fire each frame (TurnToPoint, then CanShootAt: the ray query over the
// collision cells past the level's static boxes and the other carriers),
// for 100 and 1,000 guns over 200 frames, against bare ODE colliding the
// same lines (from each gun's fire point to the target) with the same geoms
// (the boxes and every carrier's, the shooter's own passed over), keeping
// the nearest contact of each line as the query does over the cell's, in
// the same run. Prints the microseconds per gun and frame of both, their ratio
// at each size and its growth from 100 guns. Target: within 3x.
#include "../tests/Server/Objects/Base/CompositeTestSupport.h"
#include "../tests/Server/Objects/PhysicBodies/PartModelSupport.h"
#include "BenchTiming.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/SimplePhysicObj.h"
#include "Server/Objects/Chassis.h"
#include "Server/Objects/Guns/Gun.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Server.h"
#include "core/GeomRay.h"
#include "core/Kernel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const int kFrames = 200;
const float kFrameTime = 0.02f;
const int kBoxes = 64;

class BenchGun : public Gun
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"BenchGun", sizeof(BenchGun), nullptr, &Gun::GetStaticClass, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit BenchGun(const GunPrototypeInfo* info) : Gun(info) {}
    void Fire() override {}
};

class BenchGunInfo : public GunPrototypeInfo
{
public:
    Obj* CreateObject() override { return new BenchGun(this); }
};

PrototypeInfo* CreateBenchInfo(const CStr& className)
{
    if (className == "BenchGun")
        return new BenchGunInfo;
    return Server::CreatePrototypeInfo(className);
}

const char kGunPrototypes[] =
    "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
    "<Prototype Class=\"Chassis\" Name=\"chassis\" ModelFile=\"bench_chassis\" Mass=\"2500\" MaxHealth=\"100\" "
    "LoadPoints=\"NO_LP\" />\n"
    "<Prototype Class=\"BenchGun\" Name=\"gun\" ModelFile=\"bench_gun\" Mass=\"5\" FiringType=\"Cannon\" "
    "FiringRange=\"400\" TurningSpeed=\"90\" />\n"
    "<Prototype Class=\"Vehicle\" Name=\"carrier\">\n"
    "  <MainPartDescription id=\"CHASSIS\"><PartDescription id=\"GUN\" lpName=\"NO_LP\" /></MainPartDescription>\n"
    "  <Parts><Part id=\"CHASSIS\" Prototype=\"chassis\" /><Part id=\"GUN\" Prototype=\"gun\" /></Parts>\n"
    "</Prototype>\n</Prototypes>\n";

void BuildGunModels(test::PiecesLevel& level)
{
    test::BuildGroupModel(level.AddModel("bench_chassis"), {1});
    AnimatedModel& gun = level.AddModel("bench_gun");
    test::BuildGroupModel(gun, {1}, {"root", "LP_GUN"});
    gun.m_bones[1].position = CVector(0, 0.5f, 0);
    AnimatedModel& barrel = level.AddModel("bench_gunGun");
    test::BuildGroupModel(barrel, {1}, {"root", "LP_FIRE01"});
    const float h = std::sqrt(0.5f);
    barrel.m_bones[1].rotation = Quaternion(h, 0, 0, h);
    barrel.m_bones[1].position = CVector(0, 0, 1);
}

struct Figures
{
    double guns = 0, bare = 0;  // microseconds per gun and frame
    int free = 0, freeBare = 0;
};

Figures TimeAiming(test::PiecesLevel& level, const std::vector<dGeomID>& boxes, int count)
{
    const int prototype = level.level.prototypes.GetPrototypeId(CStr("carrier"));
    const int side = int(std::ceil(std::sqrt(double(count))));
    std::vector<Gun*> guns;
    for (int i = 0; i < count; ++i)
    {
        const int id = level.Container().CreateNewObject(prototype, CStr(), -1, OBJ_DEFAULT_BELONG);
        Vehicle* vehicle = dynamic_cast<Vehicle*>(level.Container().GetEntityByObjId(id));
        if (!vehicle)
            continue;
        vehicle->SetPosition(CVector(4.0f + 3.0f * float(i % side), 1.0f, 4.0f + 3.0f * float(i / side)));
        if (Gun* gun = dynamic_cast<Gun*>(vehicle->GetPart(CStr("GUN"))))
        {
            gun->SetStopAngles(-4, 4);
            guns.push_back(gun);
        }
    }
    level.Container().ProcessQueues();
    // The bare pass meets what the ray query meets: the boxes and every
    // carrier's geoms.
    std::vector<dGeomID> geoms(boxes);
    for (Gun* gun : guns)
        if (ComplexPhysicObj* carrier = dynamic_cast<ComplexPhysicObj*>(gun->GetOwner()))
        {
            ComplexPhysicObj::GeomIdList ids;
            carrier->CollectGeomIds(ids);
            geoms.insert(geoms.end(), ids.begin(), ids.end());
        }
    Figures figures;
    const CVector target(120, 1.5f, 120);
    const double calls = double(kFrames) * double(guns.size());
    double start = bench::Now();
    for (int frame = 0; frame < kFrames; ++frame)
        for (Gun* gun : guns)
        {
            gun->TurnToPoint(target, kFrameTime);
            figures.free += gun->CanShootAt(target, {}) ? 1 : 0;
        }
    figures.guns = (bench::Now() - start) * 1000.0 / calls;
    GeomRay* ray = CreateGeomRay(nullptr, nullptr, 1000.0f);
    std::vector<CVector> from;
    std::vector<ComplexPhysicObj*> owners;
    for (Gun* gun : guns)
    {
        from.push_back(gun->GetFirePosition());
        owners.push_back(dynamic_cast<ComplexPhysicObj*>(gun->GetOwner()));
    }
    start = bench::Now();
    for (int frame = 0; frame < kFrames; ++frame)
        for (size_t g = 0; g < from.size(); ++g)
        {
            const CVector& f = from[g];
            const CVector d = target - f;
            const float length = d.Length();
            OdeLayer::dGeomSetPosition(ray->GetGeom(), f.x, f.y, f.z);
            ray->SetDirection(d * (1.0f / length));
            ray->SetLength(length);
            // The nearest contact over every geom, as the query keeps over
            // the cell's: the line is free when none lies short of the
            // target.
            double nearest = 1.0e30;
            for (dGeomID geom : geoms)
            {
                // The shooter's own geoms are passed over, as the query's
                // ignore list does.
                if (owners[g] && dGeomGetBody(geom) == owners[g]->GetBody() && dGeomGetBody(geom))
                    continue;
                dContactGeom contact;
                if (dCollide(ray->GetGeom(), geom, 1, &contact, sizeof contact) > 0)
                {
                    const double dx = contact.pos[0] - f.x, dy = contact.pos[1] - f.y, dz = contact.pos[2] - f.z;
                    nearest = std::min(nearest, dx * dx + dy * dy + dz * dz);
                }
            }
            figures.freeBare += nearest + 0.01 > double(length) * double(length) ? 1 : 0;
        }
    figures.bare = (bench::Now() - start) * 1000.0 / calls;
    delete ray;
    level.Container().RemoveAllObjects(true);
    return figures;
}

}  // namespace

int main()
{
    test::PiecesLevel level;
    RegisterComplexObjectClasses();
    for (rtClass* record : {VehiclePart::GetStaticClass(), Chassis::GetStaticClass(), Vehicle::GetStaticClass(),
                            Gun::GetStaticClass(), BenchGun::GetStaticClass()})
        if (!g_Kernel->FindClass(CStr(record->m_name)))
            g_Kernel->RegisterClass(record);
    SimplePhysicObj::RegisterPropertyNames();
    VehiclePart::RegisterPropertyNames();
    Chassis::RegisterPropertyNames();
    Vehicle::RegisterPropertyNames();
    Gun::RegisterPropertyNames();
    PrototypeManager::SetInfoFactory(&CreateBenchInfo);
    BuildGunModels(level);
    test::LoadPrototypeText(level.level.prototypes, kGunPrototypes);
    // Still boxes scattered over the first cell, held by it.
    std::vector<dGeomID> boxes;
    for (int i = 0; i < kBoxes; ++i)
    {
        const CVector at(10.0f + float((i * 37) % 100), 1.0f, 10.0f + float((i * 53) % 100));
        boxes.push_back(level.level.AddStaticBox(CVector(1, 2, 1), at, 0, 0)->GetGeom());
    }
    level.level.RunCellPass();
    double first = 0;
    for (int count : {100, 1000})
    {
        const Figures f = TimeAiming(level, boxes, count);
        const double ratio = f.bare > 0 ? f.guns / f.bare : 0;
        if (count == 100)
            first = ratio;
        printf("%5d guns: %8.3f us a gun and frame (bare ODE %8.3f): ratio %.2f, growth from 100 guns %.2f "
               "(free lines %d, bare %d)\n",
               count, f.guns, f.bare, ratio, first > 0 ? ratio / first : 0, f.free, f.freeBare);
    }
    printf("target: within 3x of bare ODE\n");
    Gun::ShutdownRays();
    return 0;
}
