#include "Server/ParticleLineCheck.h"

#include "Objects/Base/PhysicTestSupport.h"
#include "scene/SgNode.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

class ParticleLineCheckTest : public ::testing::Test
{
protected:
    ParticleLineCheckTest() { SetCollisionRayEnabled(true); }
    ~ParticleLineCheckTest() override
    {
        SetCollisionRayEnabled(false);
        delete node;
    }

    // A box in the middle of the line from (10, 5, 64) to (110, 5, 64).
    GeomObj* Wall()
    {
        GeomObj* box = level.CreateBox(CVector(4, 4, 4), 1, CVector(60, 5, 64));
        box->LinkToCells();
        return box;
    }
    // The effect's node, owned by the object as a body's node names it.
    SgNode* NodeOf(Obj* owner)
    {
        node = new SgNode;
        intptr_t word = reinterpret_cast<intptr_t>(static_cast<Object*>(owner));
        node->SetPropertyRaw(SGNODE_PROP_OWNER, &word);
        return node;
    }

    test::PhysicsLevel level;
    SgNode* node = nullptr;
    const CVector from{10, 5, 64};
    const CVector to{110, 5, 64};
};

TEST_F(ParticleLineCheckTest, AnObjectOnTheLineBlocksItAndALineBesideItIsFree)
{
    EXPECT_FALSE(ParticleLineCheck(nullptr, from, to));
    Wall();
    EXPECT_TRUE(ParticleLineCheck(nullptr, from, to));
    EXPECT_FALSE(ParticleLineCheck(nullptr, from + CVector(0, 0, 20), to + CVector(0, 0, 20)));
    // A line that stops short of the box.
    EXPECT_FALSE(ParticleLineCheck(nullptr, from, CVector(50, 5, 64)));
}

TEST_F(ParticleLineCheckTest, TheEffectsOwnObjectDoesNotBlockIt)
{
    GeomObj* wall = Wall();
    EXPECT_FALSE(ParticleLineCheck(NodeOf(wall), from, to));
    // A child node of the owner's node stands for the same object.
    SgNode* child = new SgNode;
    node->AddChild(child);
    EXPECT_FALSE(ParticleLineCheck(child, from, to));
    node->RemoveChild(child);
    delete child;
    // Another object's effect is hidden by the wall.
    GeomObj* other = level.CreateBox(CVector(1, 1, 1), 1, CVector(200, 5, 200));
    delete node;
    EXPECT_TRUE(ParticleLineCheck(NodeOf(other), from, to));
}

TEST_F(ParticleLineCheckTest, WithoutTheSharedRayNothingIsBlocked)
{
    Wall();
    SetCollisionRayEnabled(false);
    EXPECT_FALSE(IsCollisionRayEnabled());
    EXPECT_FALSE(ParticleLineCheck(nullptr, from, to));
    SetCollisionRayEnabled(true);
    SetCollisionRayEnabled(true);
    EXPECT_TRUE(IsCollisionRayEnabled());
    EXPECT_TRUE(ParticleLineCheck(nullptr, from, to));
}

TEST_F(ParticleLineCheckTest, ADegenerateLineIsFree)
{
    Wall();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(ParticleLineCheck(nullptr, CVector(60, 5, 64), CVector(60, 5, 64)));
    EXPECT_FALSE(ParticleLineCheck(nullptr, from, CVector(nan, 5, 64)));
}

}  // namespace
