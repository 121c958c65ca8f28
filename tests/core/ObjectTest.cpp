/*
 * Checks how Object keeps its tree: default names, reference counts, sibling links, change flags,
 * cloning and deletion. Tracked raises the global g_destroyed in its destructor, so a test that
 * reads the counter sets it to zero first. ChildNames turns a parent's sibling chain into a list
 * that can be compared with the expected order. Objects on the stack are taken out of their parent
 * with RemoveChild, which does not delete them, whereas RemoveAllChildren and a parent's
 * destructor delete children that nobody holds.
 */
#include "core/clazz.h"

#include "core/Kernel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts destructions so tests see who was deleted.
int g_destroyed = 0;
class Tracked : public Object
{
public:
    explicit Tracked(const char* name) { SetName(name); }
    // Object's copy constructor does the work of copying the children; clones count in g_destroyed
    // like any other Tracked.
    Tracked(const Tracked& o) : Object(o) {}
    ~Tracked() override { ++g_destroyed; }
    Object* Clone() override { return new Tracked(*this); }
};

std::vector<std::string> ChildNames(const Object& o)
{
    std::vector<std::string> names;
    // Follows the forward links alone, so a wrong previous link does not show here; tests that
    // care also call Validate.
    for (Object* c = o.GetFirstChild(); c; c = c->GetNextSibling())
        names.push_back(c->GetName().c_str());
    return names;
}

TEST(Object, DefaultNamesCountUp)
{
    // The call itself uses up a number. If it returns 7, a becomes Object8 and b Object9. The
    // counter is shared by the whole process, so the test cannot assume a starting value.
    int n = Object::NextObjectNumber();
    Object a, b;
    EXPECT_EQ(std::string(a.GetName().c_str()), "Object" + std::to_string(n + 1));
    EXPECT_EQ(std::string(b.GetName().c_str()), "Object" + std::to_string(n + 2));
    Object copy(a);
    EXPECT_EQ(copy.GetName(), a.GetName()) << "a copy keeps the source's name";
}

TEST(Object, ReferenceCounting)
{
    g_destroyed = 0;
    // A new object starts with a count of zero, so the first AddRef answers 1. The Release that
    // reaches zero deletes t, which must not be used afterwards.
    Tracked* t = new Tracked("t");
    EXPECT_EQ(t->AddRef(), 1);
    EXPECT_EQ(t->AddRef(), 2);
    EXPECT_EQ(t->Release(), 1);
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(t->Release(), 0);
    EXPECT_EQ(g_destroyed, 1);
}

TEST(Object, ChangedFlagsGoToTheAncestorsOfTheReceiver)
{
    Object a, b, c;
    a.AddChild(&b);
    EXPECT_FALSE(a.GetChangedFlag()) << "adding to a root sets no flag";
    // The receiver is b, so its parent a gets the flag and b itself does not.
    b.AddChild(&c);
    EXPECT_TRUE(a.GetChangedFlag());
    EXPECT_FALSE(b.GetChangedFlag());
    b.RemoveChild(&c);
    a.RemoveChild(&b);
}

struct UnlinkCase
{
    const char* name;
    int removed;  // index of the child to unlink among a, b, c
    std::vector<std::string> rest;
};

class ObjectUnlink : public ::testing::TestWithParam<UnlinkCase> {};

TEST_P(ObjectUnlink, LeavesTheOthersLinked)
{
    Object parent, a, b, c;
    a.SetName("a");
    b.SetName("b");
    c.SetName("c");
    Object* kids[] = {&a, &b, &c};
    for (Object* k : kids)
        parent.AddChild(k);
    Object* gone = kids[GetParam().removed];
    // The result is the number of children left, which is 2 of 3 whichever position is unlinked.
    EXPECT_EQ(parent.UnlinkChild(gone), 2);
    EXPECT_EQ(ChildNames(parent), GetParam().rest);
    EXPECT_TRUE(parent.Validate());
    EXPECT_EQ(gone->GetParent(), nullptr);
    EXPECT_EQ(gone->GetNextSibling(), nullptr);
    EXPECT_EQ(gone->GetPrevSibling(), nullptr);
    EXPECT_EQ(parent.GetFirstChild()->GetPrevSibling(), nullptr);
    EXPECT_EQ(parent.GetLastChild()->GetNextSibling(), nullptr);
    // Two children remain, so two removals empty the list and both end pointers must return to
    // null.
    parent.RemoveChild(parent.GetFirstChild());
    parent.RemoveChild(parent.GetFirstChild());
    EXPECT_EQ(parent.GetChildCount(), 0);
    EXPECT_EQ(parent.GetFirstChild(), nullptr);
    EXPECT_EQ(parent.GetLastChild(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Positions, ObjectUnlink,
                         ::testing::Values(UnlinkCase{"first", 0, {"b", "c"}}, UnlinkCase{"middle", 1, {"a", "c"}},
                                           UnlinkCase{"last", 2, {"a", "b"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Object, RemoveAllChildrenDeletesOnlyUnheldChildren)
{
    g_destroyed = 0;
    Object root;
    Tracked* owned = new Tracked("owned");
    Tracked* held = new Tracked("held");
    // This reference is what lets held survive the removal; owned and its child have none.
    held->AddRef();
    root.AddChild(owned);
    root.AddChild(held);
    owned->AddChild(new Tracked("grandchild"));
    EXPECT_TRUE(root.RemoveAllChildren());
    EXPECT_EQ(g_destroyed, 2) << "owned and its grandchild";
    EXPECT_EQ(root.GetChildCount(), 0);
    EXPECT_EQ(held->GetParent(), nullptr);
    // Drops the last reference, which brings the count of destroyed objects from 2 to 3.
    held->Release();
    EXPECT_EQ(g_destroyed, 3);
}

TEST(Object, DestructionLeavesNoDanglingLinks)
{
    g_destroyed = 0;
    Object root;
    Tracked* mid = new Tracked("mid");
    Tracked* held = new Tracked("held");
    held->AddRef();
    root.AddChild(mid);
    mid->AddChild(new Tracked("leaf"));
    mid->AddChild(held);
    // The destructor has to unlink mid from root, delete the unheld leaf and detach held, or one
    // of them would keep a pointer to freed memory.
    delete mid;  // still in root's tree
    EXPECT_EQ(root.GetChildCount(), 0);
    EXPECT_EQ(root.GetFirstChild(), nullptr);
    EXPECT_TRUE(root.Validate());
    EXPECT_EQ(g_destroyed, 2) << "mid and its unheld leaf";
    EXPECT_EQ(held->GetParent(), nullptr);
    held->Release();
}

TEST(Object, AddChildMovesAChildOutOfItsOldTree)
{
    Object a, b, c;
    a.AddChild(&c);
    // No RemoveChild comes first: AddChild itself takes c out of a.
    b.AddChild(&c);
    EXPECT_EQ(a.GetChildCount(), 0);
    EXPECT_EQ(c.GetParent(), &b);
    EXPECT_TRUE(a.Validate());
    EXPECT_TRUE(b.Validate());
    b.RemoveChild(&c);
}

TEST(Object, LoopsAreRefused)
{
    // Both refused calls below raise an assertion, and the recorder collects them so that they can
    // be counted.
    test::AssertRecorder asserts;
    Object a, b;
    a.AddChild(&b);
    EXPECT_FALSE(b.AddChild(&a));
    EXPECT_FALSE(a.AddChild(&a));
    EXPECT_EQ(asserts.expressions().size(), 2u);
    EXPECT_TRUE(a.Validate());
    a.RemoveChild(&b);
}

TEST(Object, FindAndAncestry)
{
    Object root, child, grand;
    // The name differs from "root" in case alone, which is what the failed lookup below depends
    // on.
    child.SetName("Root");
    root.AddChild(&child);
    child.AddChild(&grand);
    EXPECT_EQ(root.FindChild("Root"), &child);
    EXPECT_EQ(root.FindChild("root"), nullptr) << "case-sensitive";
    EXPECT_EQ(root.FindChild(grand.GetName()), nullptr) << "direct children only";
    EXPECT_TRUE(root.HasChild(&child));
    EXPECT_FALSE(root.HasChild(&grand));
    EXPECT_TRUE(grand.IsDescendantOf(&root));
    EXPECT_FALSE(root.IsDescendantOf(&grand));
    EXPECT_FALSE(root.IsDescendantOf(&root));
    child.RemoveChild(&grand);
    root.RemoveChild(&child);
}

TEST(Object, CloneCopiesTheSubtree)
{
    Tracked root("root");
    Tracked* a = new Tracked("a");
    root.AddChild(a);
    a->AddChild(new Tracked("a1"));
    root.AddChild(new Tracked("b"));
    // The flag is true by default, so false in the clone proves that it was copied.
    root.SetSaveFlag(false);
    Object* copy = root.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ChildNames(*copy), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ChildNames(*copy->GetFirstChild()), (std::vector<std::string>{"a1"}));
    EXPECT_FALSE(copy->GetSaveFlag());
    EXPECT_EQ(copy->GetParent(), nullptr);
    EXPECT_TRUE(copy->Validate());
    delete copy;
    // The children came from new and nobody holds them, so this deletes them.
    root.RemoveAllChildren();
}

TEST(Object, RootDefaults)
{
    Object o;
    int raw = 0;
    std::set<int> ids;
    // A plain Object knows no property ids, so both raw calls fail, while listing the ids succeeds
    // with an empty set.
    EXPECT_FALSE(o.SetPropertyRaw(1, &raw));
    EXPECT_FALSE(o.GetPropertyRaw(1, &raw));
    EXPECT_TRUE(o.GetPropertyIds(ids));
    EXPECT_TRUE(ids.empty());
    EXPECT_STREQ(o.GetClassName(), "Object");
    EXPECT_TRUE(o.GetSaveFlag());
    EXPECT_EQ(o.ReservedQuery1() + o.ReservedQuery2() + o.ReservedQuery3(), 0);
}

}  // namespace
