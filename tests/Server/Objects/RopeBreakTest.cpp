// A rope breaking on a rope model with a skeleton: each end of the broken
// rope is tied to the breaker's body, to the world or left free, and an end
// tied to the world moves to the body of its holder when that one breaks.
#include "Base/CompositeTestSupport.h"

#include "Server/Objects/Base/JointedObj.h"
#include "Server/Objects/BreakableObject.h"
#include "Server/Objects/RopeObj.h"

#include <gtest/gtest.h>

#include <string>

namespace {

PrototypeInfo* CreateRopeBreakInfo(const CStr& className)
{
    if (className == "RopeObj")
        return new RopeObjPrototypeInfo;
    if (className == "BreakableObject")
        return new BreakableObjectPrototypeInfo;
    return test::CreatePiecesInfo(className);
}

class RopeBreakTest : public ::testing::Test
{
protected:
    RopeBreakTest()
    {
        for (rtClass* record : {RopeObj::GetStaticClass(), BreakableObject::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        // Three bones along z, the two ends carrying a part each.
        test::ModelBuilder(level.AddModel("wire"))
            .Bone("root", -1, CVector(0, 0, 0))
            .Bone("LP_PART01", 0, CVector(0, 0, 0.5f))
            .Bone("LP_PART02", 0, CVector(0, 0, 3.5f))
            .Part(1, CVector(0, 0, 0), CVector(0.1f, 0.1f, 0.8f))
            .Part(2, CVector(0, 0, 0), CVector(0.1f, 0.1f, 0.8f))
            .Box(CVector(0, 0, 0), CVector(0.1f, 0.1f, 4));
        PrototypeManager::SetInfoFactory(CreateRopeBreakInfo);
        test::LoadPrototypeText(level.level.prototypes,
                                "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
                                "<Prototype Class=\"RopeObj\" Name=\"rope\" ModelFile=\"wire\" BrokenModel=\"wire\""
                                " Size=\"0.1 0.1 1\" />\n"
                                "<Prototype Class=\"BreakableObject\" Name=\"post\" Size=\"0.5 4 0.5\" />\n"
                                "</Prototypes>\n");
    }
    ~RopeBreakTest() override { PrototypeManager::SetInfoFactory(test::CreatePiecesInfo); }

    BreakableObject* Post(const CVector& at)
    {
        BreakableObject* post = level.Create<BreakableObject>("post");
        post->SetPosition(at);
        return post;
    }
    // A rope whose ends are held by the objects of the ids (-1: a scene
    // node or nothing).
    RopeObj* Rope(int first, int second)
    {
        RopeObj* rope = level.Create<RopeObj>("rope");
        RopePost a, b;
        a.m_tiedObjectId = first;
        a.m_postTiePos = CVector(100, 5, 100);
        b.m_tiedObjectId = second;
        b.m_postTiePos = CVector(100, 5, 104);
        rope->GetPosts() = {a, b};
        return rope;
    }
    JointedObj* BrokenRope()
    {
        JointedObj* found = nullptr;
        const ObjSlotTable& table = level.Container().GetAllObjects();
        for (int slot = 0; slot < ObjSlotTable::kSlots; ++slot)
            if (table.IsUsed(slot))
                if (JointedObj* broken = dynamic_cast<JointedObj*>(table.GetRecord(slot).m_object))
                    if (broken->IsAlive())
                        found = broken;
        return found;
    }
    // "world", "body" or "free" for the end of the bone.
    static std::string TieOf(JointedObj* broken, const char* bone, dBodyID body)
    {
        const std::vector<ExtraJointInfo>& infos = broken->GetExtraJointInfos();
        for (size_t i = 0; i < infos.size(); ++i)
            if (infos[i].boneName == CStr(bone))
            {
                dJointID joint = broken->GetExtraJoints()[i];
                if (dJointGetBody(joint, 0) == nullptr && dJointGetBody(joint, 1) != nullptr)
                    return "world";
                return dJointGetBody(joint, 0) == body ? "body" : "other";
            }
        return "free";
    }

    test::PiecesLevel level;
};

TEST_F(RopeBreakTest, EachEndIsTiedAsItsHolderAsks)
{
    struct Row
    {
        bool breakerFirst;  // the breaker holds end 1, another post end 2
        bool otherPost;     // end 2 is held by a post (else by a scene node)
        bool keepTie;
        const char* first;
        const char* second;
    } rows[] = {
        {true, true, true, "body", "world"},
        {true, true, false, "free", "world"},
        {false, false, true, "world", "world"},  // no holder, a scene node
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.first) + " " + row.second);
        BreakableObject* breaker = Post(CVector(100, 0, 100));
        BreakableObject* other = Post(CVector(100, 0, 104));
        RopeObj* rope = Rope(row.breakerFirst ? breaker->GetId() : -1, row.otherPost ? other->GetId() : -1);
        rope->Break(breaker->GetId(), row.keepTie);
        EXPECT_TRUE(rope->IsRemoved());
        JointedObj* broken = BrokenRope();
        ASSERT_NE(broken, nullptr);
        EXPECT_TRUE(broken->IsRope());
        EXPECT_NEAR(broken->GetDeadTimer(), 60.0f, 1e-3f);
        EXPECT_EQ(TieOf(broken, "LP_PART01", breaker->GetBody()), row.first);
        EXPECT_EQ(TieOf(broken, "LP_PART02", breaker->GetBody()), row.second);
        EXPECT_EQ(other->GetConnectedRopes().count(broken->GetId()), row.otherPost ? 1u : 0u);
        EXPECT_EQ(breaker->GetConnectedRopes().count(broken->GetId()), 0u);
        level.Container().RemoveAllObjects(true);
    }
}

TEST_F(RopeBreakTest, AnEndOnTheWorldMovesToItsHolderWhenThatBreaks)
{
    BreakableObject* breaker = Post(CVector(100, 0, 100));
    BreakableObject* other = Post(CVector(100, 0, 104));
    RopeObj* rope = Rope(breaker->GetId(), other->GetId());
    rope->Break(breaker->GetId(), true);
    JointedObj* broken = BrokenRope();
    ASSERT_NE(broken, nullptr);
    ASSERT_EQ(TieOf(broken, "LP_PART02", other->GetBody()), "world");
    other->SetEnabled();
    EXPECT_TRUE(other->GetConnectedRopes().empty());
    EXPECT_EQ(TieOf(broken, "LP_PART02", other->GetBody()), "body");
}

}  // namespace
