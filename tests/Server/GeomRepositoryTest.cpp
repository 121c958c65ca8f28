// The grid inventory: first fit, stacks, sort styles, sizes, the trial by
// prototype, XML, the change notices, chests and the script methods.
#include "RepositoryTestSupport.h"

#include "core/XmlTestSupport.h"
#include "core/Random.h"
#include "script/ScriptServer.h"
#include "script/funcStack.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using test::RepositoryWorld;

// Column first, then row: (1, 0) is the second cell of the top row.
typedef std::pair<int, int> Cell;

// Gives each test a fresh world in level. The repositories are mostly locals of the test body, so
// those are destroyed before level and the objects in it. An object's id holds across
// rearrangements and moves between repositories, so the cases follow an item by that id rather
// than by its index.
class GeomRepositoryTest : public ::testing::Test
{
protected:
    // Adds an item of a new object of the prototype; its id, -1 when refused.
    int Add(GeomRepository& repository, const char* prototype)
    {
        GeomRepositoryItem item = level.ObjectItem(prototype);
        // The id is read before AddItem, which takes the item by reference and may alter it.
        const int id = item.GetObjectId();
        return repository.AddItem(item, 0) ? id : -1;
    }
    static Cell Place(const GeomRepository& repository, int objId)
    {
        const GeomRepositoryItem item = repository.GetItem(repository.FindObjectItem(objId));
        return Cell(item.m_posX, item.m_posY);
    }
    // Positions in index order. This lets a test compare a whole layout at once and also covers
    // stacks, which have no object id to search for.
    static std::vector<Cell> Places(const GeomRepository& repository)
    {
        std::vector<Cell> cells;
        for (const GeomRepositoryItem& item : repository.GetItems())
            cells.push_back(Cell(item.m_posX, item.m_posY));
        return cells;
    }
    // Counts the recorded change notices whose first parameter is this handle, so changes to other
    // repositories are left out.
    int Messages(int handle) const
    {
        int n = 0;
        for (const test::RecordingGameHost::Message& m : level.world.host.messages)
            n += m.type == APPMSG_REPOSITORY_CHANGED && m.p1 == handle;
        return n;
    }

    RepositoryWorld level;
};

TEST_F(GeomRepositoryTest, FirstFitFillsRowsFromTheTopAndCellsFromTheLeft)
{
    GeomRepository square(2, 2);
    const int a = Add(square, "small"), b = Add(square, "small"), c = Add(square, "small");
    EXPECT_EQ(Cell(0, 0), Place(square, a));
    EXPECT_EQ(Cell(1, 0), Place(square, b));
    EXPECT_EQ(Cell(0, 1), Place(square, c));
    EXPECT_TRUE(square.Validate());
    // (1, 0) overlaps the first wide item, so the second goes a row down.
    GeomRepository wide(3, 2);
    const int d = Add(wide, "wide"), e = Add(wide, "wide");
    EXPECT_EQ(Cell(0, 0), Place(wide, d));
    EXPECT_EQ(Cell(0, 1), Place(wide, e));
    // Cell 2 is still free in both rows, yet a wide item needs two neighbouring cells in one row,
    // so the third is refused.
    EXPECT_EQ(-1, Add(wide, "wide"));
    EXPECT_TRUE(wide.Validate());
    // A held object names the repository and no longer updates.
    Obj* held = level.Object(a);
    EXPECT_EQ(&square, held->GetParentRepository());
    EXPECT_FALSE(held->IsAlive());
    EXPECT_EQ(0u, held->GetFlags() & OBJ_FLAG_UPDATING);
}

// An object lies in one repository: a copy takes the stacks and leaves
// each object item to the source, with a line for each.
TEST_F(GeomRepositoryTest, ACopyTakesTheStacksAndLeavesTheObjectsToTheSource)
{
    GeomRepository source(3, 2);
    const int held = Add(source, "small");
    GeomRepositoryItem food = RepositoryWorld::Stack(test::TYPE_FOOD, 3);
    ASSERT_TRUE(source.AddItem(food, 0));
    const std::string line = "object id = " + std::to_string(held) + " stays in its own repository";
    struct Row
    {
        const char* how;
        std::function<GeomRepository*()> copy;
    } rows[] = {
        {"construction", [&] { return new GeomRepository(source); }},
        {"clone", [&] { return static_cast<GeomRepository*>(source.Clone()); }},
        {"assignment",
         [&] {
             GeomRepository* target = new GeomRepository(1, 1);
             *target = source;
             return target;
         }},
    };
    for (const Row& row : rows)
    {
        test::KernelLog log;
        ref_ptr<GeomRepository> copy(row.copy());
        EXPECT_EQ(1, copy->GetNumItems()) << row.how;
        EXPECT_EQ(-1, copy->FindObjectItem(held)) << row.how;
        EXPECT_EQ(3, copy->GetAmountOfResource(test::TYPE_FOOD)) << row.how;
        EXPECT_TRUE(copy->Validate()) << row.how;
        EXPECT_TRUE(log.Contains(line)) << row.how;
    }
    EXPECT_EQ(2, source.GetNumItems());
    EXPECT_EQ(&source, level.Object(held)->GetParentRepository());
    EXPECT_TRUE(source.Validate());
}

TEST_F(GeomRepositoryTest, StacksTakeUpToFiveUnitsAndTheRestFindsItsOwnPlace)
{
    GeomRepository repository(3, 1);
    GeomRepositoryItem three = RepositoryWorld::Stack(test::TYPE_SMALL, 3);
    ASSERT_TRUE(repository.AddItem(three, 0));
    GeomRepositoryItem four = RepositoryWorld::Stack(test::TYPE_SMALL, 4);
    // The stack holds 3 of at most 5 units, so 2 of the 4 offered can merge. AddItem then puts
    // these 2 into item 0 and the other 2 into a new stack at the next free cell, (1, 0).
    EXPECT_EQ(2u, repository.GetItem(0).CanMerge(four));
    ASSERT_TRUE(repository.AddItem(four, 0));
    ASSERT_EQ(2, repository.GetNumItems());
    EXPECT_EQ(5u, repository.GetItemAmount(0));
    EXPECT_EQ(2u, repository.GetItemAmount(1));
    EXPECT_EQ(Cell(1, 0), Places(repository)[1]);
    // A full stack takes nothing: the new units make a stack of their own.
    GeomRepository full(3, 1);
    GeomRepositoryItem five = RepositoryWorld::Stack(test::TYPE_SMALL, 5);
    ASSERT_TRUE(full.AddItem(five, 0));
    GeomRepositoryItem one = RepositoryWorld::Stack(test::TYPE_SMALL, 1);
    EXPECT_EQ(0u, full.GetItem(0).CanMerge(one));
    // -1 means that no held stack has room. AddItem then looks for a free cell, and the 5 + 1
    // units end up in two stacks.
    EXPECT_EQ(-1, full.FindMergeTarget(one));
    ASSERT_TRUE(full.AddItem(one, 0));
    EXPECT_EQ(2, full.GetNumItems());
    EXPECT_EQ(5u, full.GetItemAmount(0));
    EXPECT_EQ(6, full.GetAmountOfResource(test::TYPE_SMALL));
    // A free place takes a whole stack even above five.
    GeomRepository big(1, 1);
    GeomRepositoryItem seven = RepositoryWorld::Stack(test::TYPE_GUN, 7);
    ASSERT_TRUE(big.AddItem(seven, 0));
    EXPECT_EQ(7u, big.GetItemAmount(0));
    EXPECT_TRUE(repository.Validate() && full.Validate() && big.Validate());
}

// The trial counts a stack's room once: the rest of the units needs a place
// of its own, which a full repository does not have.
TEST_F(GeomRepositoryTest, TheTrialCountsAStacksRoomOnce)
{
    GeomRepository repository(1, 1);
    GeomRepositoryItem three = RepositoryWorld::Stack(test::TYPE_SMALL, 3);
    ASSERT_TRUE(repository.AddItem(three, 0));
    EXPECT_TRUE(repository.CanAddItem(RepositoryWorld::Stack(test::TYPE_SMALL, 2)));
    GeomRepositoryItem four = RepositoryWorld::Stack(test::TYPE_SMALL, 4);
    EXPECT_FALSE(repository.CanAddItem(four));
    // A false result does not mean that nothing happened: 2 of the 4 units merged, while the other
    // 2 found no cell and stay in the offered item. A caller has to go on with what is left in the
    // item, not with the amount it first offered.
    EXPECT_FALSE(repository.AddItem(four, 0));
    // What the stack took is gone from the offered item.
    EXPECT_EQ(5u, repository.GetItemAmount(0));
    EXPECT_EQ(2u, four.GetAmount());
    EXPECT_FALSE(repository.CanAddItem(RepositoryWorld::Stack(test::TYPE_GUN, 1)));
}

// A square covers 2 by 2 cells, so in the 4 by 3 grid its top left cell can be at most at column 2
// and row 1. The rows step one cell past that limit on the right and at the bottom, and one cell
// before 0 on the left and at the top.
TEST_F(GeomRepositoryTest, AnItemLeavingTheAreaByOneCellIsRefused)
{
    GeomRepository repository(4, 3);
    const GeomRepositoryItem square = RepositoryWorld::Stack(test::TYPE_SQUARE, 1);
    const GeomRepositoryItem flat = RepositoryWorld::Stack(test::TYPE_FLAT, 1);
    struct Row
    {
        const GeomRepositoryItem* item;
        int x, y;
        unsigned fits;
    } rows[] = {
        {&square, 2, 1, 1}, {&square, 3, 1, 0}, {&square, 2, 2, 0}, {&square, -1, 0, 0},
        {&square, 0, -1, 0}, {&square, 0, 0, 1}, {&flat, 0, 0, 0},  // no size, no place
    };
    for (const Row& row : rows)
    {
        // Starts at 7 so that the -1 below shows that CanPlaceAt wrote it, on refusal as well as
        // on success.
        int index = 7;
        EXPECT_EQ(row.fits, repository.CanPlaceAt(*row.item, row.x, row.y, &index)) << row.x << "," << row.y;
        EXPECT_EQ(-1, index);
    }
    GeomRepositoryItem item = square;
    EXPECT_FALSE(repository.AddItemAt(item, 3, 1));
    EXPECT_EQ(0, repository.GetNumItems());
    EXPECT_TRUE(item.IsValid());
}

TEST_F(GeomRepositoryTest, SortStyleOneGroupsTypesRowByRow)
{
    GeomRepository repository(3, 3);
    const int first = Add(repository, "spare");  // type 7
    const int wide = Add(repository, "wide");     // type 3
    const int second = Add(repository, "spare");  // type 7
    // First fit put the wide item beside the first spare. The style orders by type number, 3
    // before 7, and begins a new row when the type changes, so wide gets row 0 and both spares
    // share row 1.
    ASSERT_TRUE(repository.SetSortStyle(GeomRepository::SORT_BY_TYPE, true));
    EXPECT_EQ(Cell(0, 0), Place(repository, wide));
    EXPECT_EQ(Cell(0, 1), Place(repository, first));
    EXPECT_EQ(Cell(1, 1), Place(repository, second));
    EXPECT_TRUE(repository.Validate());
    // A new item of the first type joins its row again.
    const int third = Add(repository, "wide");
    EXPECT_EQ(Cell(0, 1), Place(repository, third));
    EXPECT_EQ(Cell(0, 2), Place(repository, first));
    EXPECT_EQ(Cell(1, 2), Place(repository, second));
    EXPECT_TRUE(repository.Validate());
}

TEST_F(GeomRepositoryTest, ASizeThatCannotHoldTheItemsChangesNothing)
{
    GeomRepository repository(5, 2);
    ASSERT_NE(-1, Add(repository, "wide"));
    ASSERT_NE(-1, Add(repository, "small"));
    ASSERT_NE(-1, Add(repository, "square"));
    const std::vector<Cell> before = Places(repository);
    ASSERT_EQ((std::vector<Cell>{Cell(0, 0), Cell(2, 0), Cell(3, 0)}), before);
    // The items cover 2 + 1 + 4 = 7 cells and a 4 by 2 grid has 8, but with wide at (0, 0) and
    // small at (2, 0) no 2 by 2 block is free. Enough free cells are therefore no proof of a fit,
    // and the refusal has to leave both the old size and the old places.
    EXPECT_FALSE(repository.SetSize(4, 2));
    EXPECT_EQ(5, repository.GetWidth());
    EXPECT_EQ(2, repository.GetHeight());
    EXPECT_EQ(before, Places(repository));
    EXPECT_TRUE(repository.Validate());
    // A size that holds them places them first fit.
    EXPECT_TRUE(repository.SetSize(3, 3));
    EXPECT_EQ((std::vector<Cell>{Cell(0, 0), Cell(2, 0), Cell(0, 1)}), Places(repository));
    EXPECT_TRUE(repository.Validate());
}

// Sorting by type cannot place the second wide item: the arrangement stays
// whole instead of losing it, and its object still names the repository.
TEST_F(GeomRepositoryTest, AFailedRearrangementKeepsEveryItemInItsPlace)
{
    GeomRepository repository(3, 2);
    GeomRepositoryItem items[] = {level.ObjectItem("small"), level.ObjectItem("wide"), level.ObjectItem("small"),
                                  level.ObjectItem("wide")};
    // These places fill the 6 cells of the 3 by 2 grid, with a small and a wide item in each row.
    // Grouped by type, each wide item needs a row to itself and the small ones need a third row,
    // which the grid does not have.
    const Cell at[] = {Cell(0, 0), Cell(1, 0), Cell(0, 1), Cell(1, 1)};
    std::vector<int> ids;
    for (int i = 0; i < 4; ++i)
    {
        ids.push_back(items[i].GetObjectId());
        ASSERT_TRUE(repository.AddItemAt(items[i], at[i].first, at[i].second));
    }
    // The number 9 is refused with the same outcome as a style that does not fit: false, and each
    // item where it was.
    for (int style : {int(GeomRepository::SORT_BY_TYPE), 9})
    {
        EXPECT_FALSE(repository.Rearrange(style)) << style;
        ASSERT_EQ(4, repository.GetNumItems());
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(at[i], Place(repository, ids[i])) << style << " " << i;
            EXPECT_EQ(&repository, level.Object(ids[i])->GetParentRepository());
        }
        EXPECT_TRUE(repository.Validate());
    }
    // The style is kept; a later change tries it again and keeps all too.
    EXPECT_FALSE(repository.SetSortStyle(GeomRepository::SORT_BY_TYPE, true));
    // Taking one unit of an object item takes the whole item, so 4 items become 3.
    EXPECT_EQ(1u, repository.TakeAmountAt(0, 1));
    EXPECT_EQ(3, repository.GetNumItems());
    EXPECT_TRUE(repository.Validate());
}

// The 2 by 1 grid takes two small objects but not three, and no square, which needs two rows. A
// count of 0 fits, and prototype -1 is answered with false.
TEST_F(GeomRepositoryTest, ATrialLeavesNoObjectBehind)
{
    GeomRepository repository(2, 1);
    const int before = level.Count();
    EXPECT_TRUE(repository.CanPlaceItems(CStr("small"), 0));
    EXPECT_TRUE(repository.CanPlaceItems(CStr("small"), 2));
    EXPECT_FALSE(repository.CanPlaceItems(CStr("small"), 3));
    EXPECT_FALSE(repository.CanPlaceItems(CStr("square"), 1));
    EXPECT_FALSE(repository.CanPlaceItemsOfPrototype(-1, 1));
    EXPECT_EQ(0, repository.GetNumItems());
    // The container's queues are worked off before counting, so objects still waiting for removal
    // cannot distort the comparison.
    level.world.container->ProcessQueues();
    EXPECT_EQ(before, level.Count());
    EXPECT_TRUE(level.world.container->Validate());
    // Adding by prototype keeps what it made.
    EXPECT_TRUE(repository.AddItems(CStr("small"), 2));
    EXPECT_FALSE(repository.AddItems(CStr("small"), 1));
    level.world.container->ProcessQueues();
    EXPECT_EQ(before + 2, level.Count());
    EXPECT_EQ(2, repository.GetAmountOfItems(level.world.Prototype("small")));
}

TEST_F(GeomRepositoryTest, RemovingMoreThanHeldRemovesNothing)
{
    GeomRepository repository(4, 4);
    const int a = Add(repository, "small");
    Add(repository, "small");
    Add(repository, "wide");
    EXPECT_TRUE(repository.HasAmountOfItems(CStr("small"), 2));
    // Two small ones are held, so asking for three fails as a whole, without taking the two that
    // are there.
    EXPECT_FALSE(repository.RemoveItems(CStr("small"), 3));
    EXPECT_EQ(3, repository.GetNumItems());
    EXPECT_TRUE(repository.RemoveItems(CStr("small"), 1));
    EXPECT_EQ(2, repository.GetNumItems());
    // The first one in index order left, and it is no longer held.
    EXPECT_EQ(-1, repository.FindObjectItem(a));
    EXPECT_EQ(nullptr, level.Object(a)->GetParentRepository());
    EXPECT_TRUE(repository.Validate());
}

TEST_F(GeomRepositoryTest, ClearForgetsItemsAndChests)
{
    GeomRepository repository(4, 4);
    const int a = Add(repository, "small");
    test::TestChest* chest = level.As<test::TestChest>(level.Make("someChest"));
    ASSERT_NE(nullptr, chest);
    ASSERT_TRUE(repository.AttachChest(chest));
    EXPECT_EQ(1u, repository.GetChestIds().count(chest->GetId()));
    // With false, the objects lose their link to the repository; with true, further down, they
    // keep it and the repository alone forgets its items.
    repository.Clear(false);
    EXPECT_EQ(0, repository.GetNumItems());
    EXPECT_TRUE(repository.GetChestIds().empty());
    EXPECT_EQ(nullptr, level.Object(a)->GetParentRepository());
    // Kept links: the object still names the repository.
    const int b = Add(repository, "small");
    repository.Clear(true);
    EXPECT_EQ(&repository, level.Object(b)->GetParentRepository());
}

// Every change posts the message with a handle that finds the repository,
// and the owner recomputes its mass from what it holds.
TEST_F(GeomRepositoryTest, ChangesReachTheOwnerAndTheApplication)
{
    test::TestOwner* owner = level.As<test::TestOwner>(level.Make("owner"));
    ASSERT_NE(nullptr, owner);
    GeomRepository repository(4, 4);
    // Both directions are linked before the first item goes in, so that both additions reach the
    // owner.
    owner->m_repository = &repository;
    repository.SetOwner(owner);
    EXPECT_EQ(owner, repository.GetOwner());
    GeomObj* crate = level.As<GeomObj>(level.Make("crate"));
    ASSERT_NE(nullptr, crate);
    crate->SetBox(CVector(1, 1, 1), 3.5f, 1.0f, true);
    GeomRepositoryItem item(crate->GetId());
    ASSERT_TRUE(repository.AddItem(item, 0));
    Add(repository, "small");  // no physics: no mass
    EXPECT_NEAR(3.5f, repository.GetTotalMass(), 1e-4);
    EXPECT_EQ(2, owner->m_massShapes);
    EXPECT_NEAR(3.5f, owner->m_lastMass, 1e-4);
    const int handle = repository.GetHandle();
    EXPECT_NE(0, handle);
    EXPECT_EQ(&repository, GeomRepository::FromHandle(handle));
    // Two additions, two notices; setting the owner posts none.
    EXPECT_EQ(2, Messages(handle));
    EXPECT_TRUE(repository.IsChanged());
    // A handle outlives its repository without resolving, also after its
    // slot is taken again.
    int stale = 0;
    {
        // The inner scope destroys this repository before next is made, which may then take over
        // its slot. The new handle must differ even so, or an old handle would find the wrong
        // repository.
        GeomRepository gone(1, 1);
        stale = gone.GetHandle();
    }
    GeomRepository next(1, 1);
    EXPECT_EQ(nullptr, GeomRepository::FromHandle(stale));
    EXPECT_NE(stale, next.GetHandle());
    EXPECT_EQ(&next, GeomRepository::FromHandle(next.GetHandle()));
    EXPECT_EQ(nullptr, GeomRepository::FromHandle(0));
}

TEST_F(GeomRepositoryTest, DamageSkipsGoods)
{
    GeomRepository repository(4, 4);
    const int gun = Add(repository, "pistol"), bread = Add(repository, "bread");
    GeomRepositoryItem stack = RepositoryWorld::Stack(test::TYPE_SMALL, 2);
    ASSERT_TRUE(repository.AddItem(stack, 0));
    // Damage is not applied on the spot: the gun gets a queued modifier that subtracts 12.5 from
    // dur. The bread object gets none, and the stack has no object that could take one.
    repository.DamageItems(12.5f);
    const Obj::ModifierQueue& queued = level.Object(gun)->GetModifiers();
    ASSERT_EQ(1u, queued.size());
    EXPECT_EQ(MO_SUB, queued[0].m_operation);
    EXPECT_STREQ("dur", queued[0].m_PropertyName.c_str());
    EXPECT_FLOAT_EQ(12.5f, queued[0].m_value.AsFloat());
    EXPECT_TRUE(level.Object(bread)->GetModifiers().empty());
}

// An item may not unlink an object that another repository holds.
TEST_F(GeomRepositoryTest, AnObjectOfAnotherRepositoryIsNotUnlinked)
{
    GeomRepository mine(2, 2), other(2, 2);
    const int id = Add(other, "small");
    GeomRepositoryItem stray(id);
    // The item claims mine as its repository while its object names other. RemoveAmount and
    // DetachObject leave the item and the link as they were, and the mismatch shows up as a failed
    // assertion. Otherwise other would list an object that no longer names it.
    stray.m_parentRepository = &mine;
    test::AssertRecorder asserts;
    EXPECT_EQ(0u, stray.RemoveAmount(1));
    EXPECT_FALSE(stray.DetachObject(false));
    EXPECT_TRUE(asserts.Saw("pObj->GetParentRepository() == m_parentRepository"));
    EXPECT_EQ(id, stray.GetObjectId());
    EXPECT_EQ(&other, level.Object(id)->GetParentRepository());
    EXPECT_TRUE(other.Validate());
}

TEST_F(GeomRepositoryTest, InvalidAmountsAndItemQueries)
{
    test::KernelLog log;
    // An amount of 0 is logged as an error and yields an item equal to a default one, which both
    // the trial and the addition refuse.
    GeomRepositoryItem item = RepositoryWorld::Stack(test::TYPE_SMALL, 0);
    EXPECT_TRUE(log.Contains("Error: amount of resource is invalid: 0"));
    EXPECT_FALSE(item.IsValid());
    EXPECT_EQ(GeomRepositoryItem(), item);
    EXPECT_EQ(CStr("INVALID ITEM"), item.GetDescription());
    GeomRepository repository(2, 2);
    EXPECT_FALSE(repository.AddItem(item, 0));
    EXPECT_FALSE(repository.CanAddItem(item));
    const GeomRepositoryItem stack = RepositoryWorld::Stack(test::TYPE_WIDE, 2);
    EXPECT_EQ(CStr("resource WIDE"), stack.GetDescription());
    EXPECT_EQ(CStr("WIDE"), stack.GetTypeName());
    const GeomRepositoryItem object = level.ObjectItem("square");
    EXPECT_EQ(test::TYPE_SQUARE, object.GetResourceType());
    EXPECT_EQ(CStr("square"), object.GetTypeName());
    EXPECT_EQ(1u, object.GetAmount());
    // An object item counts as one unit and is already full, so a stack cannot merge into it.
    EXPECT_TRUE(object.IsFull());
    EXPECT_EQ(0u, object.CanMerge(stack));
    EXPECT_EQ(GeomRepositoryItem(), repository.GetItem(3));
    EXPECT_EQ(0u, repository.GetItemAmount(-1));
    EXPECT_EQ(0, repository.GetFirstFreeRow());
}

// ---- moves and chests

TEST_F(GeomRepositoryTest, MovesBetweenRepositoriesKeepWhatTheTargetRefuses)
{
    GeomRepository source(3, 3), target(2, 1);
    const int square = Add(source, "square");
    const int a = Add(source, "small");
    GeomRepositoryItem stack = RepositoryWorld::Stack(test::TYPE_GUN, 3);
    ASSERT_TRUE(source.AddItem(stack, 0));
    const Cell squareAt = Place(source, square);
    // In source the square covers (0, 0) to (1, 1), with the small object at (2, 0) and the stack
    // at (2, 1). The target is one row of two cells: the small object and the stack fill it, and
    // the square is put back at its old place.
    source.MoveItemsTo(&target);
    // The small object and the stack fit; the square comes back.
    EXPECT_EQ(1, source.GetNumItems());
    EXPECT_EQ(squareAt, Place(source, square));
    EXPECT_EQ(&source, level.Object(square)->GetParentRepository());
    EXPECT_EQ(&target, level.Object(a)->GetParentRepository());
    EXPECT_EQ(3, target.GetAmountOfResource(test::TYPE_GUN));
    EXPECT_TRUE(source.Validate() && target.Validate());
    // All objects from another repository: what does not fit goes back.
    GeomRepository small(1, 1);
    // The 1 by 1 grid takes the small object and is full. The result is true although the gun
    // stack stays in target; for source below, where the square cannot be moved, it is false.
    EXPECT_TRUE(small.MoveAllItemsFrom(&target, nullptr));
    EXPECT_EQ(&small, level.Object(a)->GetParentRepository());
    EXPECT_EQ(3, target.GetAmountOfResource(test::TYPE_GUN));
    EXPECT_EQ(1, target.GetNumItems());
    EXPECT_FALSE(small.MoveAllItemsFrom(&source, nullptr));
    EXPECT_EQ(1, source.GetNumItems());
    EXPECT_EQ(&source, level.Object(square)->GetParentRepository());
    EXPECT_TRUE(source.Validate() && target.Validate() && small.Validate());
    EXPECT_FALSE(small.MoveAllItemsFrom(nullptr, nullptr));
}

TEST_F(GeomRepositoryTest, AttachedChestsGiveTheirObjectsAndTakeThemBack)
{
    test::TestChest* chest = level.As<test::TestChest>(level.Make("someChest"));
    ASSERT_NE(nullptr, chest);
    const int a = level.Make("small"), b = level.Make("square");
    // Adding a child to the chest also enters it in the chest's own repository, as the count of 2
    // shows.
    chest->AddChild(level.Object(a));
    chest->AddChild(level.Object(b));
    ASSERT_EQ(2, chest->m_repository.GetNumItems());
    GeomRepository repository(2, 1);
    // The square does not fit and goes back into the chest.
    ASSERT_TRUE(repository.AttachChest(chest));
    EXPECT_EQ(&repository, level.Object(a)->GetParentRepository());
    EXPECT_EQ(-1, level.Object(a)->GetParentId());
    EXPECT_EQ(&chest->m_repository, level.Object(b)->GetParentRepository());
    EXPECT_EQ(chest->GetId(), level.Object(b)->GetParentId());
    EXPECT_TRUE(repository.Validate() && chest->m_repository.Validate());
    EXPECT_FALSE(repository.AttachChest(nullptr));
    EXPECT_FALSE(repository.AttachChest(level.Object(a)));
    // Dropping hands the parentless object to the attached chest.
    repository.DropToChest(CVector(10, 0, 10));
    // The attached chest takes the object back into its own repository, so no new chest is needed.
    // The link to the chest ends with the drop.
    EXPECT_EQ(&chest->m_repository, level.Object(a)->GetParentRepository());
    EXPECT_EQ(0, repository.GetNumItems());
    EXPECT_TRUE(repository.GetChestIds().empty());
    EXPECT_FALSE(chest->IsRemoved());
}

TEST_F(GeomRepositoryTest, DroppingWithoutChestsMakesOneAtAFreePlace)
{
    GeomRepository repository(3, 3);
    const int a = Add(repository, "small"), b = Add(repository, "wide");
    GeomRepositoryItem stack = RepositoryWorld::Stack(test::TYPE_GUN, 2);
    ASSERT_TRUE(repository.AddItem(stack, 0));
    const int before = level.Count();
    repository.DropToChest(CVector(20, 1, 30));
    ASSERT_EQ(before + 1, level.Count());
    // The new chest is found as the parent of a dropped object. The extra object counted above is
    // this chest, and both dropped objects must share it.
    test::TestChest* chest = level.As<test::TestChest>(level.Object(a)->GetParentId());
    ASSERT_NE(nullptr, chest);
    EXPECT_EQ(chest->GetId(), level.Object(b)->GetParentId());
    EXPECT_EQ(&chest->m_repository, level.Object(b)->GetParentRepository());
    EXPECT_NEAR(20.0f, chest->GetPosition().x, 1e-4);
    EXPECT_NEAR(30.0f, chest->GetPosition().z, 1e-4);
    // Stacks stay behind.
    EXPECT_EQ(1, repository.GetNumItems());
    EXPECT_EQ(2, repository.GetAmountOfResource(test::TYPE_GUN));
    // A repository of stacks only makes no chest.
    repository.DropToChest(CVector(20, 1, 30));
    EXPECT_EQ(before + 1, level.Count());
}

TEST_F(GeomRepositoryTest, ScriptMethodsAnswerByPrototypeName)
{
    ref_ptr<GeomRepository> repository(static_cast<GeomRepository*>(g_Kernel->New(CStr("GeomRepository"))));
    ASSERT_TRUE(repository);
    repository->SetSize(2, 1);
    // The script looks the repository up by this name. The kernel is global, so the name is taken
    // out again at the end, before the local reference goes.
    g_Kernel->RegisterObject(repository.get(), CStr("testRepository"));
    ScriptServer* scripts = g_Kernel->GetScriptServer();
    // The calls run in order on a 2 by 1 grid: two small ones fit (1), three do not (nil), two are
    // added (1), two are held (1), one is removed (1), two are no longer held (nil). True reaches
    // the script as 1 and false as nil. The text goes into a global variable because the local r
    // ends with the chunk, and repoText hands it to CallFunction.
    ASSERT_EQ(0, scripts->ExecuteString(
                     "local r = GET_GLOBAL_OBJECT('testRepository')\n"
                     "repoResult = tostring(r:CanPlaceItems('small', 2)) .. ',' .. tostring(r:CanPlaceItems('small', 3))"
                     " .. ',' .. tostring(r:AddItems('small', 2)) .. ',' .. tostring(r:HasAmountOfItems('small', 2))"
                     " .. ',' .. tostring(r:RemoveItems('small', 1)) .. ',' .. tostring(r:HasAmountOfItems('small', 2))"
                     "\nfunction repoText() return repoResult end",
                     "test"));
    FuncStack stack;
    ASSERT_EQ(0, scripts->CallFunction("repoText", stack, 1));
    EXPECT_STREQ("1,nil,1,1,1,nil", stack.NextOutArg().GetString());
    EXPECT_EQ(1, repository->GetNumItems());
    g_Kernel->UnregisterObject(CStr("testRepository"));
}

}  // namespace
