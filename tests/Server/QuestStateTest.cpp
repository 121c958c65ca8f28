/*
 * Drives the quest state machine through its public calls and checks how one change spreads to
 * parents, sub-quests, mutually exclusive quests and dependent quests. Each test describes its
 * quests as XML, which the fixture loads into fresh states, and then takes, completes or fails
 * some of them. Results are read from the states, from the messages posted to the fake host and
 * from a Lua trace that the quests' scripts write to. Posted() empties the message list, so a bare
 * call to it marks the point from which messages count. Time comes from the fake host's clock,
 * which the tests set themselves.
 */
#include "QuestStateFixture.h"
#include "Server/PassageData.h"

namespace {

using test::QuestStateTest;
using test::Texts;

// A parent over three sub-quests; the steps complete ("+") or fail ("-")
// sub-quests in order; then the parent's status.
struct ParentCase
{
    // Text for the SubQuestsCondition attribute: "and", "or" or "xor".
    const char* condition;
    // Written to the CheckAll attribute. With "and" and "or" it makes the parent wait until each
    // sub-quest is finished.
    bool checkAll;
    // A sign followed by the sub-quest's name, so "-a" fails "a".
    std::vector<std::string> steps;
    // Expected after the last step; the statuses in between are not checked.
    QuestCompleteStatus parent;
};

TEST_F(QuestStateTest, ParentFollowsItsSubQuests)
{
    // Check-all changes when a parent is decided. After "-a" an "and" parent fails at once without
    // it, but with it stays open until "b" and "c" are finished too. An "or" parent waits in the
    // same way after "+a". The xor case completes on "+b" alone although check-all is on.
    const ParentCase cases[] = {
        {"and", false, {"-a"}, QUEST_FAILED},
        {"and", false, {"+a", "+b"}, QUEST_NOT_COMPLETE},
        {"and", false, {"+a", "+b", "+c"}, QUEST_COMPLETE},
        {"and", true, {"-a"}, QUEST_NOT_COMPLETE},
        {"and", true, {"-a", "+b", "+c"}, QUEST_FAILED},
        {"and", true, {"+c", "+b", "+a"}, QUEST_COMPLETE},
        {"or", false, {"+b"}, QUEST_COMPLETE},
        {"or", false, {"-a", "-b"}, QUEST_NOT_COMPLETE},
        {"or", false, {"-a", "-b", "-c"}, QUEST_FAILED},
        {"or", true, {"+a"}, QUEST_NOT_COMPLETE},
        {"or", true, {"+a", "-b", "-c"}, QUEST_COMPLETE},
        {"xor", true, {"+b"}, QUEST_COMPLETE},
        {"xor", false, {"-a", "-b", "-c"}, QUEST_FAILED},
    };
    for (const ParentCase& c : cases)
    {
        std::string what = std::string(c.condition) + (c.checkAll ? " check-all" : "");
        // Each case loads its quests anew, so the same names can be used again without statuses
        // left from the case before.
        Quests(std::string("<quest Name=\"P\" SubQuestsCondition=\"") + c.condition + "\" CheckAll=\"" +
               (c.checkAll ? "1" : "0") + "\">\n<quest Name=\"a\"/><quest Name=\"b\"/><quest Name=\"c\"/>\n</quest>\n");
        for (const std::string& step : c.steps)
        {
            if (step[0] == '+')
                m_states->CompleteQuest(step.c_str() + 1);
            else
                m_states->FailQuest(step.c_str() + 1);
        }
        EXPECT_EQ(c.parent, Status("P")) << what;
    }
}

TEST_F(QuestStateTest, CompleteXorParentFailsTheOtherSubQuests)
{
    Quests("<quest Name=\"P\" SubQuestsCondition=\"xor\"><quest Name=\"a\"/><quest Name=\"b\"/><quest Name=\"c\"/>"
           "</quest>\n");
    m_states->FailQuest("c");
    // Drops the message about "c", so that the list below starts with the completion of "a".
    Posted();
    m_states->CompleteQuest("a");
    EXPECT_EQ(QUEST_COMPLETE, Status("P"));
    EXPECT_EQ(QUEST_FAILED, Status("b"));
    // Guards the index below. The raw messages must be read before Posted(), which clears them.
    ASSERT_FALSE(m_host.m_posted.empty());
    // The number is spelled out to pin the value of APPMSG_QUEST_STATUS_CHANGED, which Posted()
    // translates to "status:" further down.
    EXPECT_EQ(66539, m_host.m_posted[0].type);
    EXPECT_EQ(Id("a"), m_host.m_posted[0].questId);
    // The order is part of the check: the quest itself, then its parent, then the sibling that the
    // parent fails. "c" is missing because it had failed before.
    EXPECT_EQ(Texts({"status:a", "status:P", "status:b"}), Posted());
}

TEST_F(QuestStateTest, FailedParentFailsOnlyItsDirectSubQuests)
{
    Quests("<quest Name=\"P\"><quest Name=\"child\"><quest Name=\"grandchild\"/></quest>"
           "<quest Name=\"done\"/></quest>\n");
    // Finished before the parent fails, to show that a completed sub-quest keeps its status.
    m_states->CompleteQuest("done");
    m_states->FailQuest("P");
    EXPECT_EQ(QUEST_FAILED, Status("child"));
    EXPECT_EQ(QUEST_COMPLETE, Status("done"));
    // Failing "child" through its parent does not go a level deeper, so "grandchild" stays open.
    EXPECT_EQ(QUEST_NOT_COMPLETE, Status("grandchild"));
}

TEST_F(QuestStateTest, CompletingAMutexQuestFailsTheOpenOthers)
{
    // "m4" sits under the parent "G" and has the dependent "after4", so failing it through the
    // mutex has to be visible in both places.
    Quests("<quest Name=\"m1\"/><quest Name=\"m2\"/><quest Name=\"m3\"/>"
           "<quest Name=\"G\"><quest Name=\"m4\"/></quest>\n"
           "<quest Name=\"after4\" PrecedingQuests=\"m4\" ConditionToGive=\"all failed\" OnCanBeGiven=\"note('after4')\"/>\n"
           "<MutuallyExclusives><mutex quests=\"m1 m2 m3 m4\"/></MutuallyExclusives>\n");
    m_states->CompleteQuest("m3");
    EXPECT_EQ(QUEST_FAILED, Status("m1"));
    Posted();
    m_states->CompleteQuest("m2");  // already failed: nothing
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(QUEST_FAILED, Status("m4"));
    // The failed member was recalculated: its parent and its dependent follow.
    EXPECT_EQ(QUEST_FAILED, Status("G"));
    // The condition "all failed" is met because "m4" is the single preceding quest.
    EXPECT_TRUE(S("after4").m_bCanBeGiven);
    EXPECT_EQ("after4", Trace());
}

TEST_F(QuestStateTest, AFinishedMutexMemberStaysAsItIs)
{
    Quests("<quest Name=\"m1\" OnFail=\"note('fail m1')\"/><quest Name=\"m2\" OnComplete=\"note('complete m2')\"/>\n"
           "<MutuallyExclusives><mutex quests=\"m1 m2\"/></MutuallyExclusives>\n");
    // Finished before its rival completes, so there is nothing left for the mutex to fail.
    m_states->FailQuest("m1");
    EXPECT_EQ(Texts({"status:m1"}), Posted());
    m_states->CompleteQuest("m2");
    // Only the second member's status is posted; the first's fail script ran
    // once, at its own failure.
    EXPECT_EQ(Texts({"status:m2"}), Posted());
    EXPECT_EQ("fail m1,complete m2", Trace());
    EXPECT_EQ(QUEST_FAILED, Status("m1"));
    EXPECT_EQ(QUEST_COMPLETE, Status("m2"));
}

TEST_F(QuestStateTest, AnOpenSubQuestOfACompletedOrParentStaysOpen)
{
    Quests("<quest Name=\"P\" SubQuestsCondition=\"or\"><quest Name=\"a\"/><quest Name=\"b\"/></quest>\n");
    m_states->CompleteQuest("a");
    ASSERT_EQ(QUEST_COMPLETE, Status("P"));
    // Sub-quests fail only under a failed parent or a completed xor parent.
    EXPECT_EQ(QUEST_NOT_COMPLETE, Status("b"));
    // A completed parent does not stop an open sub-quest from being given, and the steps below
    // take and complete it as usual.
    EXPECT_TRUE(m_states->CanQuestBeQiven("b"));
    Posted();
    m_states->TakeQuest("b");
    EXPECT_TRUE(m_states->IsQuestTaken("b"));
    EXPECT_EQ(QUEST_NOT_COMPLETE, Status("b"));
    EXPECT_EQ(Texts({"taken:b"}), Posted());
    m_states->CompleteQuest("b");
    EXPECT_EQ(QUEST_COMPLETE, Status("b"));
    EXPECT_EQ(Texts({"status:b"}), Posted()) << "the parent is finished already";
}

TEST_F(QuestStateTest, DirectChangesAreCheckedByName)
{
    Quests("<quest Name=\"P\"><quest Name=\"leaf\"/></quest><quest Name=\"later\" PrecedingQuests=\"P\"/>\n");
    test::KernelLog log;
    // Completion of a parent has to come from its sub-quests, so the direct call is logged and
    // refused.
    m_states->CompleteQuest("P");
    EXPECT_TRUE(log.Contains("Error: the status COMPLETE is set directly for the non-leaf quest: 'P'"));
    EXPECT_EQ(QUEST_NOT_COMPLETE, Status("P"));

    // "later" waits for "P", which is still open after the refused call above.
    m_states->TakeQuest("later");
    EXPECT_TRUE(log.Contains("Error: attempt to take a quest which cannot be given: 'later'"));
    EXPECT_FALSE(S("later").m_bIsTaken);

    // Neither call has an effect here, because "leaf" has not been taken yet.
    m_states->CompleteQuestIfTaken("leaf");
    m_states->FailQuestIfTaken("leaf");
    EXPECT_EQ(QUEST_NOT_COMPLETE, Status("leaf"));

    // The host's clock at the moment of taking is what GetTakeTime() returns.
    m_host.m_now = 777;
    m_states->TakeQuest("leaf");
    EXPECT_TRUE(S("leaf").m_bIsTaken);
    EXPECT_EQ(777, S("leaf").GetTakeTime());
    // A new log, because the first one already holds the errors provoked above. Taking a quest
    // that is already taken is silently ignored.
    test::KernelLog quiet;
    m_states->TakeQuest("leaf");
    EXPECT_FALSE(quiet.Contains("Error"));
    // The list has not been emptied since the quests were loaded, so this also shows that the
    // refused calls posted nothing.
    EXPECT_EQ(Texts({"taken:leaf"}), Posted());

    // Unlike completion, failure may be set directly on a parent, and it takes the open "leaf"
    // down with it.
    m_states->FailQuest("P");
    EXPECT_EQ(QUEST_FAILED, Status("P"));
    EXPECT_EQ(QUEST_FAILED, Status("leaf"));
}

TEST_F(QuestStateTest, FinishedQuestCannotBeTaken)
{
    Quests("<quest Name=\"q\"/>\n");
    // A quest can fail without having been taken; after that it is finished and can no longer be
    // given.
    m_states->FailQuest("q");
    test::KernelLog log;
    m_states->TakeQuest("q");
    EXPECT_FALSE(S("q").m_bIsTaken);
    EXPECT_TRUE(log.Contains("Error: attempt to take a quest which is already finished: 'q'"));
    EXPECT_FALSE(m_states->CanQuestBeQiven("q"));
}

// One call with an unknown quest name and the text it must log.
struct NameErrorCase
{
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*call)(QuestStateManager&);
    // Part of the expected log line. The IfTaken calls log the name of the plain call, so
    // CompleteQuestIfTaken is matched by "Error in CompleteQuest()".
    const char* logged;
};

TEST_F(QuestStateTest, UnknownNamesAreReported)
{
    Quests("<quest Name=\"q\"/>\n");
    const NameErrorCase cases[] = {
        {[](QuestStateManager& m) { m.TakeQuest("nope"); }, "Error in TakeQuest(): invalid quest name: 'nope'"},
        {[](QuestStateManager& m) { m.CompleteQuest("nope"); }, "Error in CompleteQuest(): invalid quest name: 'nope'"},
        {[](QuestStateManager& m) { m.CompleteQuestIfTaken("nope"); }, "Error in CompleteQuest(): invalid quest name"},
        {[](QuestStateManager& m) { m.FailQuest("nope"); }, "Error in FailQuest(): invalid quest name: 'nope'"},
        {[](QuestStateManager& m) { m.FailQuestIfTaken("nope"); }, "Error in FailQuest(): invalid quest name"},
        {[](QuestStateManager& m) { EXPECT_FALSE(m.IsQuestTaken("nope")); }, "Error in IsQuestTaken(): invalid"},
        {[](QuestStateManager& m) { EXPECT_FALSE(m.IsQuestComplete("nope")); }, "Error in IsQuestComplete(): invalid"},
        {[](QuestStateManager& m) { EXPECT_FALSE(m.IsQuestFailed("nope")); }, "Error in IsQuestFailed(): invalid"},
        {[](QuestStateManager& m) { EXPECT_FALSE(m.CanQuestBeQiven("nope")); }, "Error in CanQuestBeQiven(): invalid"},
    };
    for (const NameErrorCase& c : cases)
    {
        // A new log for each case: CompleteQuest and CompleteQuestIfTaken share their text, and
        // with one common log the first would hide a silent second.
        test::KernelLog log;
        c.call(*m_states);
        EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
    }
    EXPECT_TRUE(Posted().empty());
}

TEST_F(QuestStateTest, GivableQuestsFollowTheirPrecedingQuests)
{
    // Three links of a chain: "first" has no condition, "auto" needs it complete and is taken
    // without a call, and "either" opens as soon as one of the two is taken.
    Quests("<quest Name=\"first\" OnCanBeGiven=\"note('can first')\"/>\n"
           "<quest Name=\"auto\" Automatic=\"yes\" PrecedingQuests=\"first\" ConditionToGive=\"all complete\" "
           "OnTake=\"note('take auto')\" OnCanBeGiven=\"note('can auto')\"/>\n"
           "<quest Name=\"either\" PrecedingQuests=\"first auto\" ConditionToGive=\"any taken\"/>\n");
    // A quest without preceding quests becomes givable while the states are loaded, and its script
    // runs then.
    EXPECT_EQ("can first", Trace());
    EXPECT_TRUE(m_states->CanQuestBeQiven("first"));
    EXPECT_FALSE(S("auto").m_bCanBeGiven);
    m_states->CompleteQuest("first");
    EXPECT_TRUE(S("auto").m_bIsTaken);
    // "first" was completed without being taken, so it is the automatic taking of "auto" that
    // meets "any taken".
    EXPECT_TRUE(S("either").m_bCanBeGiven);
    EXPECT_EQ("can first,can auto,take auto", Trace());
    // Becoming givable posts no message; it shows only in the state and through the script.
    EXPECT_EQ(Texts({"status:first", "taken:auto"}), Posted());
}

TEST_F(QuestStateTest, CyclicPrecedingQuestsEnd)
{
    // "a" and "b" each wait for the other, with "root" as the way in. Taking "root" takes "a",
    // which takes "b", which leads back to "a"; that one is already taken, so the chain stops.
    Quests("<quest Name=\"root\"/>\n"
           "<quest Name=\"a\" Automatic=\"1\" PrecedingQuests=\"root b\" ConditionToGive=\"any taken\"/>\n"
           "<quest Name=\"b\" Automatic=\"1\" PrecedingQuests=\"a\" ConditionToGive=\"any taken\"/>\n");
    m_states->TakeQuest("root");
    EXPECT_TRUE(S("a").m_bIsTaken);
    EXPECT_TRUE(S("b").m_bIsTaken);
    EXPECT_EQ(Texts({"taken:root", "taken:a", "taken:b"}), Posted());
}

TEST_F(QuestStateTest, TimeOutFailsAtTheFirstCheckPastTheLimit)
{
    // One hour in this calendar is 60 * 60000 = 3600000 milliseconds.
    const int64_t hour = test::GameTime(0, 0, 0, 1, 0);
    Quests("<quest Name=\"P\"><quest Name=\"timed\" TimeForComplete=\"" + std::to_string(hour) + "\"/>"
           "<quest Name=\"other\"/></quest>\n"
           "<quest Name=\"rival\"/><quest Name=\"consolation\" PrecedingQuests=\"timed\" ConditionToGive=\"all failed\"/>\n"
           "<quest Name=\"untimed\" TimeForComplete=\"0\"/>\n"
           "<MutuallyExclusives><mutex quests=\"timed rival\"/></MutuallyExclusives>\n");
    // Taken at 23:30 on the last day of a month; the next day starts the next month.
    m_host.m_now = test::GameTime(1012, 5, 31, 23, 30);
    m_states->TakeQuest("timed");
    m_states->TakeQuest("untimed");
    m_host.m_now = test::GameTime(1012, 6, 0, 0, 30);  // exactly one hour later
    // Enough calls for two time checks. Reaching the limit exactly is not yet a failure.
    for (int i = 0; i < 300; ++i)
        m_states->Update(0.f);
    EXPECT_EQ(QUEST_NOT_COMPLETE, Status("timed"));

    m_host.m_now = test::GameTime(1012, 6, 0, 0, 31);
    int calls = 0;
    // The cap of 200 ends the loop should the quest not fail at all; the count check below then
    // reports it.
    while (Status("timed") == QUEST_NOT_COMPLETE && calls < 200)
    {
        m_states->Update(0.f);
        ++calls;
    }
    // 300 calls so far: the checks ran on calls 102, 203 and 304.
    EXPECT_EQ(4, calls);
    // Taken at the same moment as "timed"; a TimeForComplete of 0 means there is no limit.
    EXPECT_EQ(QUEST_NOT_COMPLETE, Status("untimed"));
    // A time-out is a failure like any other.
    EXPECT_EQ(QUEST_FAILED, Status("P"));
    EXPECT_EQ(QUEST_FAILED, Status("other"));
    EXPECT_TRUE(S("consolation").m_bCanBeGiven);
    // Failing a mutex member leaves its rivals alone; it is completing one that fails them.
    EXPECT_EQ(QUEST_NOT_COMPLETE, Status("rival"));
}

TEST_F(QuestStateTest, PassageFailsTakenQuestsOfOtherMaps)
{
    // "here" and "untaken" both list map_a, so they differ in being taken; "anywhere" will be
    // taken but lists no levels.
    Quests("<quest Name=\"P\"><quest Name=\"here\" Levels=\"map_a map_b\"/></quest>\n"
           "<quest Name=\"untaken\" Levels=\"map_a\"/><quest Name=\"anywhere\"/>\n");
    m_states->TakeQuest("here");
    m_states->TakeQuest("anywhere");
    m_states->OnPassage(PassageData{"map_b"});
    EXPECT_EQ(QUEST_NOT_COMPLETE, Status("here"));
    // Map names are compared with case, so "MAP_A" is not in the list "map_a map_b" and the quest
    // fails.
    m_states->OnPassage(PassageData{"MAP_A"});
    EXPECT_EQ(QUEST_FAILED, Status("here"));
    EXPECT_EQ(QUEST_FAILED, Status("P"));
    EXPECT_EQ(QUEST_NOT_COMPLETE, Status("untaken"));
    EXPECT_EQ(QUEST_NOT_COMPLETE, Status("anywhere"));
}

TEST_F(QuestStateTest, ScriptsRunAsChunksOrGlobalFunctions)
{
    // Defined before the quests so that OnComplete can name it. A script may be a bare function
    // name, as here, or a piece of Lua code such as the OnTake text.
    ASSERT_EQ(0, Lua("function OnWin() note('win') end"));
    Quests("<quest Name=\"a\" OnComplete=\"OnWin\" OnTake=\"note('take a')\" "
           "OnFail=\"GET_GLOBAL_OBJECT('g_QuestStateManager'):CompleteQuest('b')\"/>\n"
           "<quest Name=\"b\" OnComplete=\"note(GET_GLOBAL_OBJECT('g_QuestStateManager'):IsQuestFailed('a') and 'b after a' or 'b alone')\"/>\n"
           "<quest Name=\"broken\" OnComplete=\"no_such_function\"/>\n");
    m_states->TakeQuest("a");
    // The OnFail script calls back into the manager while "a" is still being failed. The note "b
    // after a" shows that the failed status was already set when the script ran.
    m_states->FailQuest("a");
    EXPECT_EQ("take a,b after a", Trace());
    EXPECT_EQ(QUEST_COMPLETE, Status("b"));

    test::KernelLog log;
    m_states->CompleteQuest("broken");
    // A script that cannot be run is logged, but the quest's status change stands.
    EXPECT_EQ(QUEST_COMPLETE, Status("broken"));
    EXPECT_TRUE(log.Contains("Quest 'broken' is complete"));
    EXPECT_TRUE(log.Contains("no such function"));
}

TEST_F(QuestStateTest, ScriptMethodsReachTheManager)
{
    Quests("<quest Name=\"q\"/><quest Name=\"n\" PrecedingQuests=\"q\"/>\n");
    // Lua sees the method as CanQuestBeGiven, while the C++ one is spelled CanQuestBeQiven. Truth
    // comes back as 1 and falsehood as nil, so "q" givable and "n" not yet givable gives "1nil".
    // "n" opens once "q" is complete, which is why the last line can take it and then fail it.
    ASSERT_EQ(0, Lua("local m = GET_GLOBAL_OBJECT('g_QuestStateManager')\n"
                     "note(tostring(m:CanQuestBeGiven('q')) .. tostring(m:CanQuestBeGiven('n')))\n"
                     "m:TakeQuest('q') note(tostring(m:IsQuestTaken('q')))\n"
                     "m:CompleteQuestIfTaken('q') note(tostring(m:IsQuestComplete('q')))\n"
                     "m:FailQuestIfTaken('n') note(tostring(m:IsQuestFailed('n')))\n"
                     "m:TakeQuest('n') m:FailQuest('n') note(tostring(m:IsQuestFailed('n')))"));
    EXPECT_EQ("1nil,1,1,nil,1", Trace());
}

}  // namespace
