// Bullets per frame (100, 1,000 and 10,000): each made from its prototype
// through the container, aimed, traced through the collision cells by its
// update and removed at the frame's end, against bare ODE colliding the
// same rays with the same geoms (the level's static boxes), in the same
// run. Prints the microseconds per bullet of both (each the best of a few
// runs), their ratio at each size and its growth from 100. Target: within
// 4x at 10,000.
#include "../tests/Server/Objects/Base/CompositeTestSupport.h"
#include "BenchTiming.h"
#include "Server/AIFrameTime.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Guns/Bullet.h"
#include "Server/Server.h"
#include "core/GeomRay.h"
#include "core/Kernel.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const int kFrames = 5;
const int kRuns = 5;
const int kBoxes = 64;
const float kRange = 150.0f;

const char kBulletPrototypes[] =
    "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
    "<Prototype Class=\"Bullet\" Name=\"bullet\" />\n</Prototypes>\n";

PrototypeInfo* CreateBenchInfo(const CStr& className)
{
    return Server::CreatePrototypeInfo(className);
}

// The ray of bullet i: from a ring round the middle of the first cell
// towards its centre.
void BulletRay(int i, int count, CVector& from, CVector& direction)
{
    const float angle = 6.2831853f * float(i) / float(count);
    from = CVector(64 + 60 * std::sin(angle), 1.0f + float(i % 5) * 0.2f, 64 + 60 * std::cos(angle));
    direction = CVector(64, 1, 64) - from;
    direction = direction * (1.0f / direction.Length());
}

struct Figures
{
    double bullets = 0, bare = 0;  // microseconds a bullet
    int bareHits = 0;
};

Figures TimeBullets(test::PiecesLevel& level, const std::vector<dGeomID>& boxes, int count)
{
    const int prototype = level.level.prototypes.GetPrototypeId(CStr("bullet"));
    Figures figures;
    // Each the best of a few runs of kFrames frames: one slow run on a
    // shared machine stays out of the figures.
    const double bullets = bench::Best(kRuns, [&] {
        for (int frame = 0; frame < kFrames; ++frame)
        {
            for (int i = 0; i < count; ++i)
            {
                const int id = level.Container().CreateNewObject(prototype, CStr(), -1, OBJ_DEFAULT_BELONG);
                Bullet* bullet = dynamic_cast<Bullet*>(level.Container().GetEntityByObjId(id));
                if (!bullet)
                    continue;
                CVector from, direction;
                BulletRay(i, count, from, direction);
                bullet->SetPosition(from);
                bullet->SetDirection(direction);
                bullet->SetRayLength(kRange);
                bullet->Update(0.02f, 0);
            }
            level.Container().ProcessQueues();
            // The frame's physics step ends by emptying the contacts the
            // hits made; without it they would pile up frame after frame.
            EmptyContactGroup();
            // The recording host keeps every message for the tests to read,
            // where the game's hands each on at once: emptied each frame,
            // its log does not grow (and reallocate) through the runs.
            level.host.messages.clear();
        }
    });
    figures.bullets = bullets * 1000.0 / (double(kFrames) * count);
    GeomRay* ray = CreateGeomRay(nullptr, nullptr, kRange);
    const double bare = bench::Best(kRuns, [&] {
        figures.bareHits = 0;
        for (int frame = 0; frame < kFrames; ++frame)
            for (int i = 0; i < count; ++i)
            {
                CVector from, direction;
                BulletRay(i, count, from, direction);
                OdeLayer::dGeomSetPosition(ray->GetGeom(), from.x, from.y, from.z);
                ray->SetDirection(direction);
                ray->SetLength(kRange);
                double best = 1e30;
                for (dGeomID geom : boxes)
                {
                    dContactGeom contact;
                    // The nearest contact, as the bullet's hit test keeps.
                    if (dCollide(ray->GetGeom(), geom, 1, &contact, sizeof contact) > 0 && contact.depth < best)
                        best = contact.depth;
                }
                figures.bareHits += best < 1e30 ? 1 : 0;
            }
    });
    figures.bare = bare * 1000.0 / (double(kFrames) * count);
    delete ray;
    return figures;
}

}  // namespace

int main()
{
    test::PiecesLevel level;
    RegisterPhysicObjectClasses();
    for (rtClass* record : {Bullet::GetStaticClass()})
        if (!g_Kernel->FindClass(CStr(record->m_name)))
            g_Kernel->RegisterClass(record);
    SimplePhysicObj::RegisterPropertyNames();
    PrototypeManager::SetInfoFactory(&CreateBenchInfo);
    test::LoadPrototypeText(level.level.prototypes, kBulletPrototypes);
    std::vector<dGeomID> boxes;
    for (int i = 0; i < kBoxes; ++i)
    {
        const CVector at(10.0f + float((i * 37) % 100), 1.0f, 10.0f + float((i * 53) % 100));
        boxes.push_back(level.level.AddStaticBox(CVector(1, 2, 1), at, 0, 0)->GetGeom());
    }
    level.level.RunCellPass();
    AIFrameTime::Set(0.02f, 0);
    DynamicScene scene;
    double first = 0;
    for (int count : {100, 1000, 10000})
    {
        const Figures f = TimeBullets(level, boxes, count);
        const double ratio = f.bare > 0 ? f.bullets / f.bare : 0;
        if (count == 100)
            first = ratio;
        printf("%6d bullets a frame: %8.3f us a bullet (bare ODE %8.3f): ratio %.2f, growth from 100 %.2f "
               "(bare hits %d)\n",
               count, f.bullets, f.bare, ratio, first > 0 ? ratio / first : 0, f.bareHits);
    }
    printf("target: within 4x of bare ODE at 10,000\n");
    return 0;
}
