/*
 * Checks how a chest ages, holds its items and goes away. Prototypes with and without a model and
 * a life time cover the aging, which is driven frame by frame through a helper that marks the
 * chest's node as drawn or leaves it unmarked. The item tests compare two records that have to
 * agree: the parent id of each object and the contents of the chest's repository. The rest covers
 * where a chest comes to lie, a chest made without a repository, and the refusal to create or
 * clone one directly.
 */
#include "LocationObjectsSupport.h"

#include "../RepositoryTestSupport.h"
#include "Server/Objects/Base/CompositeSupport.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "scene/SgAnimatedModelNode.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

namespace {

using test::LocationObjectsTest;

// The chests differ in what aging depends on: someChest has a model and a life of 1, bareChest has
// no model and so no node to be drawn, and keepChest names no life time and does not expire.
const char kChestPrototypes[] =
    "<Prototype Class=\"Chest\" Name=\"someChest\" ModelFile=\"pole\" LifeTime=\"1\" Size=\"1 1 1\" />\n"
    "<Prototype Class=\"Chest\" Name=\"bareChest\" LifeTime=\"1\" Size=\"1 1 1\" />\n"
    "<Prototype Class=\"Chest\" Name=\"keepChest\" ModelFile=\"pole\" Size=\"1 1 1\" />\n"
    "<Prototype Class=\"TestThing\" Name=\"small\" ResourceType=\"SMALL\" />\n";

class ChestTest : public LocationObjectsTest
{
protected:
    ChestTest()
    {
        // The classes are registered before the prototypes that name them are loaded.
        RegisterRepositoryClasses();
        LoadPrototypes(kChestPrototypes);
    }
    // Returns null when the prototype yields no chest, so the position is set just on success.
    Chest* MakeChest(const char* prototype = "someChest")
    {
        Chest* chest = level->Create<Chest>(prototype);
        if (chest)
            chest->SetPosition(CVector(64, 0, 64));
        return chest;
    }
    Obj* Item() { return level->Create<Obj>("small"); }
    // One frame: the node drawn in it or not, then the update of dt.
    void Frame(Chest* chest, bool drawn, float dt)
    {
        // A chest without a body or node is skipped, which is why the drawn flags of bareChest
        // have no effect.
        if (drawn && chest->GetPhysicBody() && chest->GetPhysicBody()->GetNode())
            chest->GetPhysicBody()->GetNode()->m_drawnFrame = composite::CurrentFrame();
        // The clock moves by the same step whatever dt is; the life of the chest runs down by dt.
        clock.Advance(100);
        chest->Update(dt, 0);
    }

    test::FakeClock clock;
    test::ResourceTypesScope types;
};

// With a life of 1 and frames of 0.4, what is left goes 0.6, 0.2, -0.2, so frame 3 is the first in
// which a chest can go. Drawn frames put that off: in the second row frame 3 is still drawn and
// frame 4 removes it. Two frames leave 0.2, so the fourth row keeps its chest.
TEST_F(ChestTest, ALimitedChestGoesTheFirstFrameItIsNotDrawnAfterItsLife)
{
    struct Row
    {
        const char* prototype;
        std::vector<bool> drawn;  // per frame of 0.4 s
        int removedAt;            // the frame (1-based) that removes it; 0 never
    } rows[] = {
        {"someChest", {true, true, true, true, true, true}, 0},
        {"someChest", {true, true, true, false, true}, 4},
        {"someChest", {false, false, false, false}, 3},
        {"someChest", {false, false}, 0},
        {"bareChest", {true, true, true}, 3},  // no node: at once
        {"keepChest", {false, false, false, false, false}, 0},
    };
    int n = 0;
    for (const Row& row : rows)
    {
        Chest* chest = MakeChest(row.prototype);
        ASSERT_NE(nullptr, chest);
        int removedAt = 0;
        // Stops at the first removal, so a removed chest is not updated again.
        for (size_t f = 0; f < row.drawn.size() && !removedAt; ++f)
        {
            Frame(chest, row.drawn[f], 0.4f);
            if (chest->IsRemoved())
                removedAt = int(f) + 1;
        }
        EXPECT_EQ(row.removedAt, removedAt) << "row " << n;
        ++n;
    }
}

// Without a life time the count starts at -1 and still runs down, to -2.5 after three frames of
// 0.5. Below zero from the start, it does not count as expired.
TEST_F(ChestTest, AnUnlimitedChestSavesItsNegativeLife)
{
    Chest* chest = MakeChest("keepChest");
    for (int i = 0; i < 3; ++i)
        Frame(chest, false, 0.5f);
    EXPECT_FALSE(chest->IsRemoved());
    EXPECT_FLOAT_EQ(-2.5f, chest->GetLifeLeft());

    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
    doc->AppendChild(element.get());
    ASSERT_TRUE(chest->SaveRuntimeToXML(doc.get(), element.get()));
    EXPECT_STREQ("-2.500", element->GetAttribute("ChestLifeTime"));
    Chest* copy = MakeChest("keepChest");
    // A fresh keepChest would report -1, so -2.5 can come only from the saved attribute.
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_FLOAT_EQ(-2.5f, copy->GetLifeLeft());
}

// An item moves if the chest is already its parent, or if it has no parent and orphans are wanted.
// One that belongs to another object stays in the source with its parent unchanged.
TEST_F(ChestTest, TakingItemsMovesOwnAndOrphanObjectsButNotForeignOnes)
{
    struct Row
    {
        bool takeOrphans;
        bool ownMoves, orphanMoves;
    } rows[] = {{true, true, true}, {false, true, false}};
    for (const Row& row : rows)
    {
        Chest* chest = MakeChest();
        Obj* stranger = Item();
        GeomRepository source(8, 8);
        Obj* own = Item();
        Obj* orphan = Item();
        Obj* foreign = Item();
        // Sets the parent link alone; the chest's repository does not hold the item until the
        // transfer.
        own->SetParent(chest->GetId(), false);
        foreign->SetParent(stranger->GetId(), false);
        for (Obj* object : {own, orphan, foreign})
        {
            GeomRepositoryItem item(object->GetId());
            ASSERT_TRUE(source.AddItem(item, 0));
        }
        chest->TakeItemsFrom(&source, row.takeOrphans);
        GeomRepository* held = chest->GetRepository();
        ASSERT_NE(nullptr, held);
        EXPECT_EQ(row.ownMoves, held->FindObjectItem(own->GetId()) != -1) << row.takeOrphans;
        EXPECT_EQ(row.orphanMoves, held->FindObjectItem(orphan->GetId()) != -1) << row.takeOrphans;
        EXPECT_EQ(-1, held->FindObjectItem(foreign->GetId()));
        EXPECT_EQ(chest->GetId(), own->GetParentId());
        EXPECT_EQ(row.orphanMoves ? chest->GetId() : -1, orphan->GetParentId());
        EXPECT_EQ(stranger->GetId(), foreign->GetParentId());
        // The source was tidied: only what stayed is left.
        EXPECT_EQ(row.orphanMoves ? 1 : 2, source.GetNumItems());
        EXPECT_NE(-1, source.FindObjectItem(foreign->GetId()));
        EXPECT_FALSE(chest->IsRemoved());
        source.Clear(false);
    }
}

// The one item on offer has another parent, so even with orphans allowed nothing moves. The chest
// is still empty after the transfer and removes itself.
TEST_F(ChestTest, ATransferThatMovesNothingRemovesAnEmptyChest)
{
    Chest* chest = MakeChest();
    GeomRepository source(8, 8);
    Obj* foreign = Item();
    foreign->SetParent(Item()->GetId(), false);
    GeomRepositoryItem item(foreign->GetId());
    ASSERT_TRUE(source.AddItem(item, 0));
    chest->TakeItemsFrom(&source, true);
    EXPECT_TRUE(chest->IsRemoved());
    EXPECT_EQ(1, source.GetNumItems());
    source.Clear(false);
}

TEST_F(ChestTest, ChildrenAreHeldReleasedAndRemoved)
{
    Chest* chest = MakeChest();
    Obj* a = Item();
    Obj* b = Item();
    ASSERT_TRUE(chest->AddChild(a));
    ASSERT_TRUE(chest->AddChild(b));
    GeomRepository* held = chest->GetRepository();
    EXPECT_EQ(2, held->GetNumItems());
    EXPECT_EQ(chest->GetId(), a->GetParentId());

    // Released: the item stays in place, empty; the parent stays.
    ASSERT_TRUE(chest->ReleaseChild(a));
    EXPECT_EQ(2, held->GetNumItems());
    EXPECT_EQ(-1, held->FindObjectItem(a->GetId()));
    // A second release fails, because the item left in place no longer refers to the object.
    EXPECT_FALSE(chest->ReleaseChild(a));

    // Removed: the item goes and the parent is cleared.
    ASSERT_TRUE(chest->RemoveChild(b));
    EXPECT_EQ(-1, b->GetParentId());
    EXPECT_EQ(-1, held->FindObjectItem(b->GetId()));
    // Both the item and the parent link are gone, so there is nothing left to remove.
    EXPECT_FALSE(chest->RemoveChild(b));
    EXPECT_TRUE(chest->CanHaveChild(Chest::GetStaticClass()));
}

// The same position is set twice. With the body enabled the height of 12 is kept; with it disabled
// the height becomes that of the ground, 0 here, while x and z stay as given.
TEST_F(ChestTest, ADisabledChestLiesOnTheGroundAndAnEnabledOneWhereItIsPut)
{
    Chest* chest = MakeChest();
    ASSERT_NE(nullptr, chest);
    chest->EnableBody();
    chest->SetPosition(CVector(70, 12, 60));
    EXPECT_FLOAT_EQ(12.0f, chest->GetPosition().y);
    chest->DisableBody();
    chest->SetPosition(CVector(70, 12, 60));
    EXPECT_FLOAT_EQ(0.0f, chest->GetPosition().y);
    EXPECT_FLOAT_EQ(70.0f, chest->GetPosition().x);
    EXPECT_FLOAT_EQ(60.0f, chest->GetPosition().z);
}

// A chest gets its repository while it is being made, through the class registered in the kernel.
// Taking the class away for that moment gives a chest that has none.
TEST_F(ChestTest, WithoutTheRepositoryClassChildrenAreParentedButNotStored)
{
    rtClass* repository = g_Kernel->FindClass(CStr("GeomRepository"));
    ASSERT_NE(nullptr, repository);
    g_Kernel->UnregisterClass(repository);
    Chest* chest = MakeChest();
    // Comes before the assertion below, which would leave the test on failure and let later tests
    // run without the class.
    g_Kernel->RegisterClass(repository);
    ASSERT_NE(nullptr, chest);
    EXPECT_EQ(nullptr, chest->GetRepository());
    Obj* a = Item();
    EXPECT_TRUE(chest->AddChild(a));
    EXPECT_EQ(chest->GetId(), a->GetParentId());
    // No item was ever stored for the child, so the removal reports failure although the parent
    // link exists.
    EXPECT_FALSE(chest->RemoveChild(a));
    GeomRepository source(4, 4);
    chest->TakeItemsFrom(&source, true);
    // Without a repository the transfer does nothing, so it does not remove the chest the way a
    // fruitless transfer to an empty one does.
    EXPECT_FALSE(chest->IsRemoved());
}

// Creating through the class and cloning both assert and return null. The recorder has to exist
// before these calls to catch the assertions.
TEST_F(ChestTest, TheChestIsMadeOnlyFromItsPrototype)
{
    test::AssertRecorder asserts;
    EXPECT_EQ(nullptr, Chest::GetStaticClass()->CreateObject());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be created directly\""));
    Chest* chest = MakeChest();
    EXPECT_EQ(nullptr, chest->Clone());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be cloned\""));
    EXPECT_FLOAT_EQ(1.0f, chest->GetPrototypeInfo()->m_lifeTime);
    EXPECT_EQ(SIMPLE_COLLISION_BOX, chest->GetPrototypeInfo()->m_collisionKind);
}

}  // namespace
