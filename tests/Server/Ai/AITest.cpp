// The AI's steps as transcripts: the native calls of each step and both
// stacks after it, on the fixture matrix (fixture.lua) unless a test builds
// its own. Fixture states: Idle 0, Move 1, Attack 2 (sublevel: SubIdle 0,
// SubWork 1, SubExit 2); signals go (S0), fight (S1); sublevel signals
// step (S0), finish (S1).
#include "AITestSupport.h"

#include "core/XmlTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Steps the record embedded in owner on a matrix held by the world. A test queues commands or
// messages or scripts a native's answer, calls Step, and compares the recorded calls and then both
// stacks as text.
class AITest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fixture = world.LoadFixture();
        ASSERT_NE(AI_NONE, fixture);
        ai.SetDecisionMatrix(fixture);
        ASSERT_NE(nullptr, ai.GetDecisionMatrix());
        natives.Fix("ParamOne", 1);
        natives.Fix("ParamTwo", 2);
    }

    // The native calls of one step.
    Texts Step()
    {
        natives.calls.clear();
        ai.AIAction(&owner);
        return natives.calls;
    }
    // "2:[a(1;2) b()] 1:[...]": both stacks bottom to top, each state by
    // name with its values as numbers.
    std::string Stacks() const
    {
        const DecisionMatrix* matrix = ai.GetDecisionMatrix();
        // State numbers on stack 1 belong to the sublevel of the state on top of stack 2. When
        // that state has no sublevel, StackText gets null and prints bare numbers.
        const DecisionMatrix* sublevel = ai.GetCurrentState().sublevel.get();
        return "2:" + StackText(ai.GetStateStack2(), matrix) + " 1:" + StackText(ai.GetStateStack1(), sublevel);
    }
    static std::string StackText(const AI::StateStack& stack, const DecisionMatrix* matrix)
    {
        std::string out = "[";
        for (size_t i = 0; i < stack.size(); ++i)
        {
            const MatrixState* state = matrix ? matrix->GetState(stack[i].stateNum) : nullptr;
            out += (i ? " " : "") + (state ? std::string(state->name.c_str()) : std::to_string(stack[i].stateNum)) + "(";
            for (size_t p = 0; p < stack[i].params.size(); ++p)
                out += (p ? ";" : "") + std::to_string(stack[i].params[p].AsInt());
            out += ")";
        }
        return out + "]";
    }
    // Reads the record from an "AI" element's text.
    void Load(const std::string& text)
    {
        ref_ptr<XmlDocument> doc = test::Parse(text);
        ref_ptr<XmlNode> root = test::Cursor(doc.get());
        ASSERT_TRUE(doc->FirstChild(root.get(), "AI"));
        ASSERT_TRUE(ai.LoadFromXml(doc.get(), root.get()));
    }
    static AICommand Message(int num)
    {
        AICommand message;
        message.num = num;
        return message;
    }
    // A matrix of the test's own, bound to the record.
    DecisionMatrix& OwnMatrix()
    {
        DecisionMatrix* m = CreateDecisionMatrixByName();
        world.manager->SetMatrix(CStr("own"), m);
        // Resetting the record drops stacks and commands that were numbered for the fixture
        // matrix. The new matrix is bound while still empty, so the caller adds its states through
        // the returned reference before the next step.
        ai = AI();
        ai.SetDecisionMatrix(world.manager->FindMatrix(CStr("own")));
        return *m;
    }

    test::AIWorld world;
    test::NativeRecord& natives = test::Natives();
    test::AIOwner owner;
    // Refers into owner, so owner must be declared first, and assigning a fresh AI to it
    // overwrites the record the owner carries.
    AI& ai = owner.ai;
    int fixture = AI_NONE;
};

TEST_F(AITest, TheFirstStepEntersTheDefaultStateWithItsValues)
{
    // ParamOne is evaluated as Idle is entered and its result is stored on the stack. The second
    // step runs StateIdle alone, so the value 1 is not computed again.
    EXPECT_EQ((Texts{"ParamOne", "StateIdle"}), Step());
    EXPECT_EQ("2:[Idle(1)] 1:[]", Stacks());
    EXPECT_STREQ("Idle", ai.GetCurrentState().name.c_str());
    EXPECT_EQ((Texts{"StateIdle"}), Step());
    EXPECT_EQ("2:[Idle(1)] 1:[]", Stacks());
}

TEST_F(AITest, AChainEndsWithItsFirstStateOnTopOrIsPushedOverTheStack)
{
    Step();
    ai.SetCommand(1);
    // Cleared first, then Idle, Move, Attack pushed: Attack on top runs its
    // sublevel, which starts at its default.
    EXPECT_EQ((Texts{"SigFight", "SubIdle"}), Step());
    EXPECT_EQ("2:[Idle() Move() Attack()] 1:[SubIdle()]", Stacks());
    EXPECT_TRUE(ai.IsCommandProcessed());

    AI fresh;
    ai = fresh;
    ai.SetDecisionMatrix(fixture);
    Step();
    // Here go replaces Idle by Move, whose values are worked out on entry; fight on Move then
    // pushes Attack over it and leaves Move(1;2) as it was. From Idle the same fight cleared the
    // stack, so the cell of the current state decides.
    ai.SetCommand(0);
    EXPECT_EQ((Texts{"SigGo", "ParamOne", "ParamTwo"}), Step());
    EXPECT_EQ("2:[Move(1;2)] 1:[]", Stacks());
    ai.SetCommand(1);
    EXPECT_EQ((Texts{"SigFight", "SubIdle"}), Step());
    EXPECT_EQ("2:[Move(1;2) Attack()] 1:[SubIdle()]", Stacks());
}

TEST_F(AITest, APopLeavesTheStateBelowWithItsOldValues)
{
    Load("<AI><Stack2Element_0 StateNum=\"0\"><Param_0 GAIParam_Type=\"AIPARAM_FLOAT\" GAIParam_Value=\"5\"/>"
         "</Stack2Element_0><Stack2Element_1 StateNum=\"1\"/></AI>");
    // StateMove's answer of 1 is interpreted as a pop. ParamOne is not among the calls: Idle comes
    // back with its loaded 5 instead of a newly computed 1.
    natives.Fix("StateMove", 1);
    EXPECT_EQ((Texts{"StateMove"}), Step());
    EXPECT_EQ("2:[Idle(5)] 1:[]", Stacks());
}

TEST_F(AITest, AStateFunctionAnsweringZeroRaisesNothing)
{
    Step();
    ai.SetCommand(1);
    Step();
    ASSERT_TRUE(ai.IsCommandProcessed());
    // With no command waiting, a step runs Attack's own function and then that of its current sub
    // state. The issued command stays current at index 0 while the answers are zero; the 4
    // scripted below ends it.
    EXPECT_EQ((Texts{"StateAttack", "SubIdle"}), Step());
    EXPECT_EQ("2:[Idle() Move() Attack()] 1:[SubIdle()]", Stacks());
    EXPECT_TRUE(ai.IsCommandProcessed());
    EXPECT_EQ(0, ai.GetCurCommandIndex());
    // An answer without an interpretation ends the command.
    natives.Script("StateAttack", {4});
    Step();
    EXPECT_FALSE(ai.IsCommandProcessed());
}

TEST_F(AITest, AnOpenStackWithALoopRepeatsItsCommands)
{
    DecisionMatrix& m = OwnMatrix();
    m.AddState("Idle", "StateA");
    m.AddSignal("a", "S1", "SigA");
    m.AddSignal("b", "S2", "SigB");
    m.FitMatrix();
    m.SetDefaultState("Idle");
    m.AddCommand("Idle", "a", "Idle");
    m.AddCommand("Idle", "b", "Idle");
    ai.OpenStack();
    ai.SetCommand(1);
    ai.SetCommand(2);
    ai.SetCommand(AI_COMMAND_LOOP);
    ai.CloseStack();
    ASSERT_EQ(3u, ai.GetCommands().size());
    Texts issued;
    for (int i = 0; i < 5; ++i)
        for (const std::string& call : Step())
            issued.push_back(call);
    // Five steps give five signal calls and none of StateA: a step that issues a command does not
    // run the state's function, and the loop marker takes no step of its own. Repeating leaves the
    // 3 entries in the list.
    EXPECT_EQ((Texts{"SigA", "SigB", "SigA", "SigB", "SigA"}), issued);
    EXPECT_EQ(3u, ai.GetCommands().size());
}

TEST_F(AITest, AListStartingWithALoopIsDiscarded)
{
    Step();
    ai.OpenStack();
    ai.SetCommand(AI_COMMAND_LOOP);
    ai.SetCommand(0);
    // A marker at the head has nothing before it to repeat. The list is dropped whole, command 0
    // included, so SigGo is missing here and the step goes on to the state's function.
    EXPECT_EQ((Texts{"StateIdle"}), Step());
    EXPECT_TRUE(ai.GetCommands().empty());
    EXPECT_EQ("2:[Idle(1)] 1:[]", Stacks());
}

TEST_F(AITest, AddingTheCurrentOrderAgainIssuesItAgain)
{
    Step();
    ai.AddCommand(1);
    Step();
    ASSERT_TRUE(ai.IsCommandProcessed());
    // Adding the number that is already current queues no second entry; it clears the processed
    // mark so that the next step issues the command again.
    ai.AddCommand(1);
    EXPECT_EQ(1u, ai.GetCommands().size());
    EXPECT_FALSE(ai.IsCommandProcessed());
    // Issued again on Attack, whose cell for fight is empty: done, and an
    // added command goes once done.
    EXPECT_EQ((Texts{"SigFight", "SubIdle"}), Step());
    EXPECT_TRUE(ai.GetCommands().empty());
    // Another order goes in front of the current one.
    AIParam target;
    target.SetId(42);
    ai.AddCommand(0);
    // The later order lands at index 0, ahead of command 0, and becomes the one whose values
    // GetCommandParam reads, hence 42.
    ai.AddCommand(1, target);
    ASSERT_EQ(2u, ai.GetCommands().size());
    EXPECT_EQ(1, ai.GetCommands()[0].num);
    EXPECT_EQ(42, ai.GetCommandParam(0).GetId());
    EXPECT_EQ(0, ai.GetCommands()[1].num);
}

TEST_F(AITest, DrainingTakesEveryMessageAndMapsTheOldestValidOne)
{
    Step();
    ai.PushMessage1(Message(0));
    ai.PushMessage1(Message(20));
    ai.PushMessage1(Message(1));
    // The queue is drained from the newest message to the oldest. Message 1 runs SigFight, 20 is
    // out of range and skipped, and 0 runs SigGo last; the signal left at the end is go, so Move
    // is entered and fight moves nothing.
    EXPECT_EQ((Texts{"StateIdle", "SigFight", "SigGo", "ParamOne", "ParamTwo"}), Step());
    EXPECT_EQ("2:[Move(1;2)] 1:[]", Stacks());
    EXPECT_TRUE(ai.GetMessages1().empty());

    ai.PushMessage1(Message(16));
    ai.PushMessage1(Message(-1));
    EXPECT_EQ((Texts{"StateMove"}), Step());
    EXPECT_TRUE(ai.GetMessages1().empty());
    EXPECT_EQ("2:[Move(1;2)] 1:[]", Stacks());
}

TEST_F(AITest, ASignalFromACommandOrAStateLeavesTheMessagesAlone)
{
    Step();
    ai.PushMessage1(Message(1));
    ai.SetCommand(0);
    EXPECT_EQ((Texts{"SigGo", "ParamOne", "ParamTwo"}), Step());
    EXPECT_EQ(1u, ai.GetMessages1().size());

    AI fresh;
    ai = fresh;
    ai.SetDecisionMatrix(fixture);
    Step();
    ai.PushMessage1(Message(1));
    natives.Script("StateIdle", {1});
    // StateIdle's answer of 1 leads to Move as go does, but SigGo is not called: a signal raised
    // by an answer skips the signal's function.
    EXPECT_EQ((Texts{"StateIdle", "ParamOne", "ParamTwo"}), Step());
    EXPECT_EQ("2:[Move(1;2)] 1:[]", Stacks());
    EXPECT_EQ(1u, ai.GetMessages1().size());
}

TEST_F(AITest, TheSublevelsExitPopsItsOwnerAndStackOneGoesNextStep)
{
    Load("<AI><Stack2Element_0 StateNum=\"0\"/><Stack2Element_1 StateNum=\"2\"/>"
         "<Stack1Element_0 StateNum=\"0\"/></AI>");
    owner.SetTimeOut(3.0f);
    owner.SetFlags(owner.GetFlags() | OBJ_FLAG_TIME_OUT);
    natives.Script("SubIdle", {1});
    natives.Script("SubWork", {1});
    // StateAttack raises nothing, so the sublevel acts: SubIdle's 1 moves it to SubWork. The state
    // entered by that answer runs its function in the following step.
    EXPECT_EQ((Texts{"StateAttack", "SubIdle"}), Step());
    EXPECT_EQ("2:[Idle() Attack()] 1:[SubWork()]", Stacks());
    // A fired sublevel cell ends the owner's time-out.
    EXPECT_FALSE(owner.IsTimeOutActive());
    EXPECT_FLOAT_EQ(-1.0f, owner.GetTimeOut());

    EXPECT_EQ((Texts{"StateAttack", "SubWork"}), Step());
    EXPECT_EQ("2:[Idle() Attack()] 1:[SubExit()]", Stacks());
    EXPECT_EQ((Texts{"StateAttack", "SubExit"}), Step());
    // SubExit has popped Attack, so Stacks would have no sublevel to name stack 1 from, and sizes
    // are compared instead. The leftover stack 1 entry goes in the next step, which runs Idle.
    EXPECT_EQ(1u, ai.GetStateStack2().size());
    EXPECT_EQ(1u, ai.GetStateStack1().size());
    EXPECT_EQ((Texts{"StateIdle"}), Step());
    EXPECT_EQ("2:[Idle()] 1:[]", Stacks());
}

TEST_F(AITest, TheSublevelDrainsItsOwnMessagesAndPops)
{
    Load("<AI><Stack2Element_0 StateNum=\"2\"/><Stack1Element_0 StateNum=\"0\"/></AI>");
    ai.PushMessage2(Message(0));
    ai.PushMessage2(Message(1));
    ai.PushMessage1(Message(7));
    // S0 (step) is the oldest: SubIdle -> SubWork; finish's function runs
    // while draining. S7 maps to nothing on the top level.
    EXPECT_EQ((Texts{"StateAttack", "SubIdle", "SigFinish"}), Step());
    EXPECT_EQ("2:[Attack()] 1:[SubWork()]", Stacks());
    EXPECT_TRUE(ai.GetMessages2().empty());
    EXPECT_TRUE(ai.GetMessages1().empty());
    natives.Script("SubWork", {2});
    Step();
    EXPECT_EQ("2:[Attack()] 1:[]", Stacks());
}

TEST_F(AITest, AnUnsupportedCommandIsLoggedAndDone)
{
    Step();
    for (int num : {5, 16, -2})
    {
        SCOPED_TRACE(num);
        ai.SetCommand(num);
        test::KernelLog log;
        EXPECT_EQ((Texts{"StateIdle"}), Step());
        EXPECT_EQ((Texts{"warning: unsupported command S" + std::to_string(num) + " in AIAction for owner Unknown"}),
                  test::LogMessages(log));
        EXPECT_EQ(1, ai.GetCurCommandIndex());
    }
}

TEST_F(AITest, NumbersTheMatrixDoesNotHoldAreNeverReadThrough)
{
    // A stack loaded for another matrix.
    Load("<AI><Stack2Element_0 StateNum=\"0\"/><Stack2Element_1 StateNum=\"9\"/><Stack2Element_2/></AI>");
    {
        test::KernelLog log;
        EXPECT_EQ((Texts{"StateIdle"}), Step());
        // Checked from the top down: the element without a StateNum reads as 65535 and goes first,
        // then 9. Idle at 0 is the first state found in the matrix, and it runs in the same step.
        EXPECT_EQ((Texts{"AI Error: state 65535 on stack 2 is not in the matrix, dropped",
                         "AI Error: state 9 on stack 2 is not in the matrix, dropped"}),
                  test::LogMessages(log));
        EXPECT_EQ("2:[Idle()] 1:[]", Stacks());
    }

    // No default state: the stack stays empty, logged once per record.
    DecisionMatrix& m = OwnMatrix();
    m.AddState("Idle", "StateA");
    m.AddSignal("a", "S0", "SigA");
    m.FitMatrix();
    {
        test::KernelLog log;
        EXPECT_TRUE(Step().empty());
        EXPECT_TRUE(Step().empty());
        EXPECT_EQ((Texts{"AI Error: the matrix has no default state, the AI stays idle"}), test::LogMessages(log));
        EXPECT_TRUE(ai.GetStateStack2().empty());
    }

    // A signal added after the fit fires nothing, and its command is done.
    m.SetDefaultState("Idle");
    m.AddCommand("Idle", "a", "Idle");
    m.AddSignal("late", "S1", "SigB");
    // Answer 2 of Idle is tied to the late signal, which has no cell, so the step with StateA
    // below leaves the stack alone.
    m.SetRetValueInterpretation("Idle", "S2", "late");
    Step();
    ai.SetCommand(1);
    EXPECT_EQ((Texts{"SigB"}), Step());
    EXPECT_EQ(1, ai.GetCurCommandIndex());
    EXPECT_FALSE(ai.IsCommandProcessed());
    natives.Script("StateA", {2});
    EXPECT_EQ((Texts{"StateA"}), Step());
    EXPECT_EQ("2:[Idle()] 1:[]", Stacks());
}

TEST_F(AITest, ARecordWithoutAMatrixDoesNothing)
{
    AI bare;
    bare.SetDecisionMatrix(AI_NONE);
    bare.SetCommand(0);
    natives.calls.clear();
    // With no matrix bound the step calls no native and leaves the queued command in place, and
    // the getters below answer with null, an empty name or an undefined value instead of failing.
    bare.AIAction(&owner);
    EXPECT_TRUE(natives.calls.empty());
    EXPECT_EQ(nullptr, bare.GetDecisionMatrix());
    EXPECT_STREQ("", bare.GetCurrentState().name.c_str());
    EXPECT_EQ(AI_NONE, bare.GetTopState2());
    EXPECT_EQ(AIPARAM_UNDEFINE, bare.GetState2Param(0).GetType());
    EXPECT_EQ(1u, bare.GetCommands().size());
}

TEST_F(AITest, CommandsPackTheirDefinedValues)
{
    AIParam a, b;
    a.SetId(3);
    b.SetFloat(1.5f);
    // The undefined first argument is left out, so a moves to index 0 and b to index 1; reading
    // index 2 gives an undefined value.
    ai.SetCommand(4, AIParam(), a, b);
    ASSERT_EQ(1u, ai.GetCommands().size());
    EXPECT_EQ(2u, ai.GetCommands()[0].params.size());
    EXPECT_EQ(3, ai.GetCommandParam(0).GetId());
    EXPECT_FLOAT_EQ(1.5f, ai.GetCommandParam(1).GetFloat());
    EXPECT_EQ(AIPARAM_UNDEFINE, ai.GetCommandParam(2).GetType());
    EXPECT_FALSE(ai.GetCommands()[0].remove);
    // A closed stack replaces.
    ai.SetCommand(6);
    EXPECT_EQ(1u, ai.GetCommands().size());
    // Rewrites the current entry in place and sets its remove flag, which SetCommand had left
    // clear.
    ai.ReplaceCurrentCommand(7, a);
    EXPECT_EQ(7, ai.GetCommands()[0].num);
    EXPECT_TRUE(ai.GetCommands()[0].remove);
    EXPECT_EQ(3, ai.GetCommandParam(0).GetId());

    AI empty;
    test::AssertRecorder asserts;
    empty.ReplaceCurrentCommand(1);
    EXPECT_TRUE(asserts.Saw("m_numCurCommand < (int) m_Commands.size()"));
    EXPECT_TRUE(empty.GetCommands().empty());
}

TEST_F(AITest, StateParametersAreReadAndGrownOnTheTop)
{
    Step();
    EXPECT_EQ(1, ai.GetState2Param(0).AsInt());
    AIParam v;
    v.SetId(9);
    // Idle has one value, so writing index 2 grows the list to three and leaves index 1 undefined.
    ai.SetState2Param(2, v);
    ASSERT_EQ(3u, ai.GetStateStack2().back().params.size());
    EXPECT_EQ(AIPARAM_UNDEFINE, ai.GetState2Param(1).GetType());
    EXPECT_EQ(9, ai.GetState2Param(2).GetId());
    ai.SetState1Param(0, v);
    EXPECT_TRUE(ai.GetStateStack1().empty());
    EXPECT_EQ(0, ai.GetTopState2());
    EXPECT_EQ(0, ai.GetStack2Top());
    EXPECT_EQ(AI_NONE, ai.GetTopState1());
    ai.PushMessage2(Message(3));
    EXPECT_EQ(3, ai.GetLastMessage2Num());
}

// The game objects reach the record through Obj::GetAI.
TEST_F(AITest, TheObjectsScriptQueueAndAccessorsWorkOnTheEmbeddedRecord)
{
    Step();
    owner.StackOpen();
    EXPECT_TRUE(ai.IsCommandStackOpen());
    AIParam where;
    where.SetVector(CVector(1, 2, 3));
    ai.SetCommand(0, where);
    owner.StackLoop();
    owner.StackClose();
    EXPECT_FALSE(ai.IsCommandStackOpen());
    ASSERT_EQ(2u, ai.GetCommands().size());
    EXPECT_EQ(AI_COMMAND_LOOP, ai.GetCommands()[1].num);
    EXPECT_TRUE(Obj::AIGetCmdParam(&owner, 0) == where);
    // The middle argument picks the stack: 2 reads Idle's stored 1, while stack 1 is empty and
    // gives an undefined value.
    EXPECT_EQ(1, Obj::AIGetStateParam(&owner, 2, 0).AsInt());
    EXPECT_EQ(AIPARAM_UNDEFINE, Obj::AIGetStateParam(&owner, 1, 0).GetType());
}

TEST_F(AITest, TheCurrentSubStateIsTheSublevelsTop)
{
    EXPECT_STREQ("", ai.GetCurrentSubState().name.c_str());
    Load("<AI><Stack2Element_0 StateNum=\"2\"/><Stack1Element_0 StateNum=\"1\"/></AI>");
    EXPECT_STREQ("Attack", ai.GetCurrentState().name.c_str());
    // Number 1 is looked up in Attack's sublevel, giving SubWork; in the top matrix the same
    // number is Move.
    EXPECT_STREQ("SubWork", ai.GetCurrentSubState().name.c_str());
}

}  // namespace
