// 10, 100 and 1,000 ragdolls of 11 members on one root bone: the jointed
// objects' update (bounds, node, bones from the members, skinning, rest
// test) against the physics step of the same bodies and joints, in the
// same run. Prints the milliseconds per frame of each and their ratio.
// Target: the update costs at most half the step at 1,000.
#include "../tests/Server/Objects/Base/CompositeTestSupport.h"
#include "BenchTiming.h"
#include "Server/AIFrameTime.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Base/JointedObj.h"
#include "core/Timer.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const int kFrames = 40;
const int kRuns = 3;
const float kH = 0.01f;

void BuildRagdollModel(test::PiecesLevel& level)
{
    test::ModelBuilder doll(level.AddModel("doll11"));
    doll.Bone("pelvis", -1, CVector(0, 1, 0));
    for (int b = 1; b <= 11; ++b)
        doll.Bone(("bone" + std::to_string(b)).c_str(), b == 1 ? 0 : (b - 1) / 2, CVector(0.1f, 0.2f, 0));
    for (int p = 0; p < 11; ++p)
        doll.Part(p + 1, CVector(0, 0.1f, 0), CVector(0.2f, 0.2f, 0.2f));
}

struct Figures
{
    double update = 0, step = 0;
};

Figures Measure(int count)
{
    test::PiecesLevel level;
    BuildRagdollModel(level);
    AIFrameTime::Set(kH, 0);
    std::vector<JointedObj*> dolls;
    int side = 1;
    while (side * side < count)
        ++side;
    for (int i = 0; i < count; ++i)
    {
        JointedObj* doll = level.Create<JointedObj>("RagDoll");
        const CVector at(8.0f + 15.0f * float(i % side), 50, 8.0f + 15.0f * float(i / side));
        doll->CreateMembers("doll11", at, Quaternion(), 70, nullptr, 1);
        doll->FlushDeferredState();
        dolls.push_back(doll);
    }
    DynamicScene scene;
    Figures figures;
    figures.step = bench::Best(kRuns, [&] {
        for (int f = 0; f < kFrames; ++f)
            scene.PhysicsStep(kH);
    }) / kFrames;
    figures.update = bench::Best(kRuns, [&] {
        for (int f = 0; f < kFrames; ++f)
        {
            g_Kernel->GetTimer()->m_frameCount += 1;
            for (JointedObj* doll : dolls)
                doll->Update(kH, 0);
        }
    }) / kFrames;
    return figures;
}

}  // namespace

int main()
{
    printf("jointed objects: update against the physics step of the same ragdolls (11 members each)\n");
    double last = 0;
    for (int count : {10, 100, 1000})
    {
        const Figures f = Measure(count);
        last = f.update / f.step;
        printf("%5d ragdolls: update %.3f ms, step %.3f ms per frame, ratio %.3f\n", count, f.update, f.step, last);
    }
    printf("target: ratio at most 0.5 at 1000 ragdolls: %s\n", last <= 0.5 ? "met" : "missed");
    return 0;
}
