/*
 * Checks the reply model on its own, with no window. A manager holds named replies, and each reply
 * lists by name the replies that may follow it. Most tests build a small graph through Add, change
 * it, and compare list order and links as space-joined strings. Validate runs after most changes,
 * so a state it finds inconsistent fails the test even when those strings look right.
 */
#include "ModelTest.h"
#include "PvRepliesManager.h"

#include "core/clazz.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Names in list order with single spaces between them, such as "b c a"; an empty manager gives "".
std::string Order(PvRepliesManager& m)
{
    std::string s;
    for (PvReply* r : m.GetReplies())
        s += std::string(s.empty() ? "" : " ") + r->GetName().c_str();
    return s;
}

// Followers are names, not pointers, so duplicates and names without a reply appear here too.
std::string Next(PvReply* r)
{
    std::string s;
    for (const CStr& n : r->GetNextReplies())
        s += std::string(s.empty() ? "" : " ") + n.c_str();
    return s;
}

void ExpectValid(PvRepliesManager& m)
{
    CStr why;
    EXPECT_TRUE(m.Validate(&why)) << why.c_str();
}

// The role and folder are set first, because a new reply starts as ROLE_INVALID. A listed reply
// belongs to the manager; a refused one is still the caller's, so it is deleted here and null is
// returned.
PvReply* Add(PvRepliesManager& m, const char* name, const char* parent = "")
{
    PvReply* r = new PvReply;
    r->SetRole(NPC);
    r->SetFolder(m.GetFolderList()->GetRootFolder());
    if (!m.AddReply(r, name, parent))
    {
        delete r;
        return nullptr;
    }
    return r;
}

TEST(Replies, AddPlacesRepliesAndRefusesUnstorableNames)
{
    PvRepliesManager m;
    // The list grows from "a" to "b a" to "b c a".
    PvReply* a = Add(m, "a");
    Add(m, "b");
    Add(m, "c", "a");
    EXPECT_EQ(Order(m), "b c a") << "front without a parent, before the parent with one";
    EXPECT_EQ(Next(a), "c");
    ExpectValid(m);

    const char* refused[][2] = {{"", ""}, {"with space", ""}, {"b", ""}, {"d", "nobody"}};
    for (auto& r : refused)
    {
        EXPECT_FALSE(Add(m, r[0], r[1])) << r[0] << " under " << r[1];
        EXPECT_EQ(Order(m), "b c a");
    }
    EXPECT_FALSE(m.AddReply(nullptr, "x", ""));
    EXPECT_TRUE(m.AddReply(a, "a2", "b")) << "a listed reply is renamed, the parent ignored";
    EXPECT_EQ(Order(m), "b c a2");
    // Empty because renaming a to a2 gave b no link.
    EXPECT_EQ(Next(m.FindReply("b")), "");
    ExpectValid(m);
}

TEST(Replies, RenameRewritesEveryParentAndKeepsNamesUnique)
{
    PvRepliesManager m;
    PvReply* x = Add(m, "x");
    PvReply* p1 = Add(m, "p1");
    PvReply* p2 = Add(m, "p2");
    // No reply is called y, and x stands twice: the rename must change both places and leave y
    // alone.
    p1->SetNextReplies({"x", "y", "x"});
    p2->AddNextReply("x");
    x->AddNextReply("x");  // a loop onto itself
    ASSERT_TRUE(m.RenameReply(x, "z"));
    EXPECT_EQ(Next(p1), "z y z");
    EXPECT_EQ(Next(p2), "z");
    EXPECT_EQ(Next(x), "z");
    // Parents come in list order, newest first here, and p1 counts once despite its two links.
    EXPECT_EQ(m.GetParents("z"), (std::vector<CStr>{"p2", "p1", "z"}));
    EXPECT_TRUE(m.GetParents("x").empty());
    ExpectValid(m);

    EXPECT_FALSE(m.RenameReply(x, "p1")) << "another reply has the name";
    EXPECT_FALSE(m.RenameReply(x, "has space"));
    EXPECT_FALSE(m.RenameReply(x, ""));
    PvReply loose;
    EXPECT_FALSE(m.RenameReply(&loose, "free"));
    // Its own name is no clash, so the uniqueness test must leave out the reply being renamed.
    EXPECT_TRUE(m.RenameReply(x, "z"));
    EXPECT_EQ(std::string(x->GetName().c_str()), "z");
    ExpectValid(m);
}

TEST(Replies, RemoveUnlinksFromEveryParentAndLeavesFollowers)
{
    PvRepliesManager m;
    PvReply* r = Add(m, "r");
    Add(m, "follower");
    PvReply* p1 = Add(m, "p1");
    PvReply* p2 = Add(m, "p2");
    r->AddNextReply("follower");
    p1->SetNextReplies({"r", "r"});
    p2->AddNextReply("r");
    // With false the object is handed back, not deleted, which is why r can still be used and is
    // deleted below.
    EXPECT_TRUE(m.RemoveReplyByName("r", false));
    EXPECT_EQ(Next(p1), "");
    EXPECT_EQ(Next(p2), "");
    EXPECT_TRUE(m.FindReply("follower"));
    EXPECT_EQ(r->GetManager(), nullptr);
    ExpectValid(m);
    r->AddNextReply("p1");  // a reply handed back is the caller's; the manager does not see it
    ExpectValid(m);
    delete r;
    EXPECT_FALSE(m.RemoveReplyByName("r", true));
}

TEST(Replies, ReachabilityEndsOnLoops)
{
    PvRepliesManager m;
    PvReply* a = Add(m, "a");
    PvReply* b = Add(m, "b");
    Add(m, "c");
    a->AddNextReply("b");
    b->AddNextReply("a");
    b->AddNextReply("c");
    EXPECT_TRUE(m.IsReachable("a", a)) << "a lies on a loop";
    EXPECT_TRUE(m.IsReachable("c", a));
    // A name that is not there makes the search exhaust the loop a, b, a, so it ends only if
    // visited replies are not entered again.
    EXPECT_FALSE(m.IsReachable("nowhere", a));
    EXPECT_FALSE(m.IsReachable("", a));
    EXPECT_FALSE(m.IsReachable("a", nullptr));
}

TEST(Replies, MoveTakesTheFollowersThatHangOnlyUnderTheReply)
{
    // b follows both a and c. While c stays in the old folder it holds b there; with c already in
    // the target, nothing in the old folder leads to b once a has gone.
    struct Case
    {
        bool cInTarget;
        bool bMoves;
    } cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases)
    {
        PvRepliesManager m;
        Object* old = m.GetFolderList()->AddFolder(CStr("Root/old"));
        Object* target = m.GetFolderList()->AddFolder(CStr("Root/target"));
        PvReply* a = Add(m, "a");
        PvReply* b = Add(m, "b");
        PvReply* cc = Add(m, "c");
        a->SetFolder(old);
        b->SetFolder(old);
        cc->SetFolder(c.cInTarget ? target : old);
        a->AddNextReply("b");
        cc->AddNextReply("b");
        m.MoveToFolder(a, nullptr, target);
        EXPECT_EQ(a->GetFolder(), target);
        EXPECT_EQ(b->GetFolder() == target, c.bMoves) << "c in target: " << c.cInTarget;
        ExpectValid(m);
    }
    PvRepliesManager m;
    Object* target = m.GetFolderList()->AddFolder(CStr("Root/target"));
    PvReply* a = Add(m, "a");
    PvReply* b = Add(m, "b");
    a->AddNextReply("b");
    b->AddNextReply("a");
    m.MoveToFolder(a, nullptr, target);
    EXPECT_EQ(a->GetFolder(), target);
    EXPECT_EQ(b->GetFolder(), target) << "a loop moves whole and ends";
    EXPECT_TRUE(m.HasParentInSameFolder(b));
}

TEST(Replies, CopyingFieldsIntoAHeldReplyKeepsTheIndexes)
{
    PvRepliesManager m;
    PvReply* held = Add(m, "held");
    Add(m, "other");
    PvReply edited(*held);
    edited.SetNextReplies({"other"});
    edited.SetText("new");
    *held = edited;
    // One entry only: the assignment registered held's new link, and the copy, which has the same
    // name and link, is not counted.
    EXPECT_EQ(m.GetParents("other"), (std::vector<CStr>{"held"}));
    EXPECT_TRUE(*held == edited);
    ExpectValid(m);
    held->Invalidate();
    EXPECT_FALSE(held->IsValid());
    ExpectValid(m);
}

TEST(Replies, FollowingListRefusals)
{
    PvReply r;
    // AddNextReply refuses empty names and duplicates, while SetNextReplies above takes a list
    // with repeats.
    EXPECT_FALSE(r.AddNextReply(""));
    EXPECT_TRUE(r.AddNextReply("x"));
    EXPECT_FALSE(r.AddNextReply("x"));
    EXPECT_FALSE(r.RemoveNextReply("y"));
    EXPECT_FALSE(r.RemoveNextReply(""));
    EXPECT_TRUE(r.RemoveNextReply("x"));
    EXPECT_EQ(r.GetRole(), ROLE_INVALID);
    // Role names are case-sensitive, and a number that is no role prints as an empty string.
    EXPECT_EQ(StringToRole("npc"), ROLE_INVALID);
    EXPECT_EQ(std::string(RoleToString(NPC).c_str()), "NPC");
    EXPECT_EQ(std::string(RoleToString(7).c_str()), "");
}

}  // namespace
