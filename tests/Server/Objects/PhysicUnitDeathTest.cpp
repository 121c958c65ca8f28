// A walking unit's death on a model with a skeleton: the rag doll takes the
// unit's node, model, pose and mass, gets the blast push and its 60 s
// timer, and the unit goes.
#include "Base/CompositeTestSupport.h"

#include "Server/AIFrameTime.h"
#include "Server/Objects/Base/JointedObj.h"
#include "Server/Objects/PhysicUnit.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "scene/SgAnimatedModelNode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Adds the walking unit to the classes the pieces fixture knows; any other class name is passed on
// to that factory.
PrototypeInfo* CreateDeathInfo(const CStr& className)
{
    if (className == "PhysicUnit")
        return new PhysicUnitPrototypeInfo;
    return test::CreatePiecesInfo(className);
}

class PhysicUnitDeathTest : public ::testing::Test
{
protected:
    PhysicUnitDeathTest()
    {
        // The kernel's class table outlasts a single test, so the class is registered only if it
        // is not there yet.
        if (!g_Kernel->FindClass(CStr("PhysicUnit")))
            g_Kernel->RegisterClass(PhysicUnit::GetStaticClass());
        // Two bones, the spine hanging from the pelvis, with one part on each: this is what gives
        // the rag doll its two members.
        test::ModelBuilder(level.AddModel("doll"))
            .Bone("pelvis", -1, CVector(0, 1, 0))
            .Bone("spine", 0, CVector(0, 0.5f, 0))
            .Part(0, CVector(0, 0, 0), CVector(0.4f, 0.3f, 0.2f))
            .Part(1, CVector(0, 0.3f, 0), CVector(0.4f, 0.6f, 0.2f))
            .Box(CVector(-0.5f, 0, -0.5f), CVector(0.5f, 2, 0.5f));
        // Must come before the text is loaded, since loading asks the factory for the info of
        // class "PhysicUnit".
        PrototypeManager::SetInfoFactory(CreateDeathInfo);
        test::LoadPrototypeText(level.level.prototypes,
                                "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
                                "<Prototype Class=\"PhysicUnit\" Name=\"walker\" ModelFile=\"doll\" Mass=\"70\" />\n"
                                "</Prototypes>\n");
    }
    // The factory is global, so the fixture's own one is put back for the tests that follow.
    ~PhysicUnitDeathTest() override { PrototypeManager::SetInfoFactory(test::CreatePiecesInfo); }

    test::PiecesLevel level;
};

TEST_F(PhysicUnitDeathTest, TheRagDollTakesTheNodeTheMassTheBlastAndItsTimer)
{
    AIFrameTime::Set(0.01f, 0);  // impulses act only with a frame time
    PhysicUnit* unit = level.Create<PhysicUnit>("walker");
    ASSERT_NE(unit, nullptr);
    unit->SetPosition(CVector(100, 0, 100));
    // Node and mass are read before the death, because the body gives its node away in SetState.
    SgAnimatedModelNode* node = unit->GetPhysicBody()->GetNode();
    ASSERT_NE(node, nullptr);
    const float mass = unit->GetMass();
    // The blast lies 3 units towards negative x, so the push must point along positive x.
    unit->SetBlastCenter(unit->GetPosition() + CVector(-3, 0, 0));
    unit->SetBlastForce(40);
    unit->SetHitByBlast(true);
    // State 1 is the death; the blast centre, force and flag have to be set before it.
    unit->SetState(1);
    EXPECT_TRUE(unit->IsRemoved());
    EXPECT_EQ(unit->GetPhysicBody()->GetNode(), nullptr) << "the body let the node go";
    JointedObj* doll = nullptr;
    // The doll is not handed back to the caller, so it is searched for by type among the used
    // slots of the container.
    const ObjSlotTable& table = level.Container().GetAllObjects();
    for (int slot = 0; slot < ObjSlotTable::kSlots; ++slot)
        if (table.IsUsed(slot))
            if (JointedObj* found = dynamic_cast<JointedObj*>(table.GetRecord(slot).m_object))
                doll = found;
    ASSERT_NE(doll, nullptr);
    EXPECT_TRUE(doll->IsAlive());
    EXPECT_EQ(doll->GetNode(), node);
    EXPECT_NEAR(doll->GetMass(), mass, 1e-3f);
    EXPECT_NEAR(doll->GetDeadTimer(), 60.0f, 1e-3f);
    ASSERT_EQ(doll->GetMemberCount(), 2u);
    GeomObj* member = doll->GetMember(0);
    ASSERT_NE(member, nullptr);
    // The push may still be waiting as a force or already show as a velocity, so either one along
    // x is accepted.
    const dReal* force = dBodyGetForce(member->GetBody());
    const dReal* velocity = dBodyGetLinearVel(member->GetBody());
    EXPECT_TRUE(force[0] > 0 || velocity[0] > 0) << "pushed away from the blast";
}

}  // namespace
