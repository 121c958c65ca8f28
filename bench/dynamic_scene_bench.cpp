// 100, 1,000 and 5,000 geometric objects (1 m boxes, each in its own space)
// falling onto a plane: the dynamic scene's collision pass and step against
// the physics layer's own collide and step with a bare near callback (space
// pairs, 32 contacts, the default surface, joints on the contact bodies) on
// the same scene in the same run. Prints the milliseconds per step, the
// ratio at each size and its growth. Target: within 1.5x at 5,000.
#include "BenchTiming.h"
#include "Server/AIFrameTime.h"
#include "Server/Colliders/CollisionCallbackTable.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Base/GeomObj.h"
#include "ode/OdeLayer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const float kH = 0.01f;
const int kSteps = 60;
const int kRuns = 3;

void BareNear(void* data, dGeomID a, dGeomID b)
{
    if (dGeomIsSpace(a) || dGeomIsSpace(b))
    {
        if (a != b)
            dSpaceCollide2(a, b, data, BareNear);
        return;
    }
    dContact c[32];
    const int n = dCollide(a, b, 32, &c[0].geom, sizeof(dContact));
    if (n <= 0)
        return;
    dBodyID ba = OdeLayer::dGeomGetContactBody(a);
    dBodyID bb = OdeLayer::dGeomGetContactBody(b);
    for (int i = 0; i < n; ++i)
    {
        ApplyDefaultContactSurface(c[i]);
        dJointAttach(OdeLayer::dJointCreateContact(GetPhysicsWorld(), GetContactGroup(), &c[i]), ba, bb);
    }
}

// Milliseconds per step with the dynamic scene (or the bare pass).
double TimeScene(int count, bool scene)
{
    InitPhysicsWorld();
    double perStep = 0;
    {
        DynamicScene dynamicScene;
        dGeomID plane = dCreatePlane(GetRootCollisionSpace(), 0, 1, 0, 0);
        GeomObjPrototypeInfo info;
        std::vector<GeomObj*> boxes;
        int side = 1;
        while (side * side < count)
            ++side;
        for (int i = 0; i < count; ++i)
        {
            GeomObj* box = new GeomObj(&info);
            box->SetBox(CVector(1, 1, 1), 10, 1, true);
            box->SetPosition(CVector(float(i % side) * 2.5f, 0.6f + float(i % 7) * 0.3f, float(i / side) * 2.5f));
            boxes.push_back(box);
        }
        const double start = bench::Now();
        for (int step = 0; step < kSteps; ++step)
        {
            if (scene)
            {
                dynamicScene.Collide(kH);
                dynamicScene.PhysicsStep(kH);
            }
            else
            {
                dSpaceCollide(GetRootCollisionSpace(), nullptr, BareNear);
                OdeLayer::dWorldQuickStep(GetPhysicsWorld(), kH);
                dJointGroupEmpty(GetContactGroup());
            }
        }
        perStep = (bench::Now() - start) / kSteps;
        for (GeomObj* box : boxes)
            delete box;
        OdeLayer::dGeomDestroy(plane);
    }
    DestroyPhysicsWorld();
    return perStep;
}

// The best of the runs of each, taken in turns so that neither side always
// meets the machine first.
void Best(int count, double& scene, double& bare)
{
    scene = bare = 1e30;
    for (int run = 0; run < kRuns; ++run)
    {
        scene = std::min(scene, TimeScene(count, true));
        bare = std::min(bare, TimeScene(count, false));
    }
}

}  // namespace

int main()
{
    RegisterPhysicObjectClasses();
    AIFrameTime::Set(kH, 0);
    const int sizes[] = {100, 1000, 5000};
    double firstRatio = 0, lastRatio = 0;
    for (int count : sizes)
    {
        double ours = 0, bare = 0;
        Best(count, ours, bare);
        const double ratio = ours / bare;
        if (count == sizes[0])
            firstRatio = ratio;
        lastRatio = ratio;
        std::printf("%5d boxes: dynamic scene %.3f ms/step, bare layer %.3f ms/step, ratio %.2fx\n", count, ours, bare,
                    ratio);
    }
    std::printf("ratio growth from 100 to 5000 boxes: %.2fx (target: within 1.5x at 5000)\n", lastRatio / firstRatio);
    return 0;
}
