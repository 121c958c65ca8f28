/*
 * Runs an AIManager against a test world whose scripts build decision matrices, and checks what
 * the manager remembers between calls. A matrix name leads to an index and the index to a matrix
 * that may be null, while the world's read count tells a script that was read from an answer out
 * of the table. Native functions have their own table, also addressed by index. Error paths are
 * judged by kernel log text, so a log recorder has to exist before the call it watches.
 */
#include "AITestSupport.h"

#include "Server/AIFrameTime.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

class AIManagerTest : public ::testing::Test
{
protected:
    test::AIWorld world;
    AIManager& manager = *world.manager;
};

TEST_F(AIManagerTest, AMatrixFileIsReadOnceAndItsScriptBuildsTheMatrix)
{
    DecisionMatrix* m = manager.LoadMatrix(CStr("fixture.lua"));
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(m, manager.LoadMatrix(CStr("fixture.lua")));
    EXPECT_EQ(1, world.ReadCount());
    EXPECT_EQ(1, manager.GetMatrixCount());
    EXPECT_STREQ("fixture.lua", manager.GetMatrixName(0).c_str());
    // Two loads have handed the pointer out, yet the count is 1: LoadMatrix returns a borrowed
    // pointer and adds no reference for the caller.
    EXPECT_EQ(1, m->GetRefCount());
    EXPECT_EQ(3, m->GetNumStates());
    EXPECT_EQ(2, m->GetNumSignals());
    const MatrixState* attack = m->GetState(2);
    ASSERT_TRUE(attack && attack->sublevel);
    EXPECT_EQ(3, attack->sublevel->GetNumStates());
    EXPECT_EQ(1, attack->sublevel->GetRefCount());
    // Names are compared byte for byte: another case is another file.
    test::KernelLog log;
    EXPECT_EQ(nullptr, manager.LoadMatrix(CStr("FIXTURE.lua")));
    EXPECT_EQ(2, world.ReadCount());
    EXPECT_EQ(1, manager.FindMatrix(CStr("FIXTURE.lua")));
    EXPECT_TRUE(log.Contains("Error in return results: invalid number of return values"));
}

TEST_F(AIManagerTest, OnlyALuaExtensionAfterTheFirstDotIsRead)
{
    const char* const kOldStyle = "Error: old-style matrices in *.ai are not supportted.";
    // Everything after the first dot has to equal lua: a.b.lua yields b.lua, ..\x.lua a rest that
    // starts with the second dot, fixture has no dot, and fixture.LUA differs in case. The read
    // count of 0 below shows that the name is judged before a file is read.
    for (const char* name : {"fixture.LUA", "a.b.lua", "fixture", "..\\x.lua", "fixture.ai"})
    {
        SCOPED_TRACE(name);
        test::KernelLog log;
        EXPECT_EQ(nullptr, manager.ReadMatrixFile(CStr(name)));
        EXPECT_EQ((Texts{kOldStyle}), test::LogMessages(log));
    }
    EXPECT_EQ(0, world.ReadCount());
    EXPECT_NE(nullptr, manager.ReadMatrixFile(CStr("fixture.lua")));
    EXPECT_EQ(1, world.ReadCount());
}

TEST_F(AIManagerTest, WrongResultsGiveNullOnceAndTheFailureIsKept)
{
    struct Case
    {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"two_values.lua", "Error in return results: invalid number of return values"},
        {"number.lua", "Error in return results: invalid type of return value"},
        {"not_matrix.lua", "Error in return results: invalid type of return value"},
        {"broken.lua", "Error in return results: invalid number of return values"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        // The cases share one world, so the count is compared with its value at the start of the
        // case: 0 to 1, then 1 to 2.
        int reads = world.ReadCount();
        test::KernelLog log;
        EXPECT_EQ(nullptr, manager.LoadMatrix(CStr(c.file)));
        EXPECT_TRUE(log.Contains(c.message));
        EXPECT_EQ(reads + 1, world.ReadCount());
        EXPECT_EQ(nullptr, manager.LoadMatrix(CStr(c.file)));
        EXPECT_EQ(reads + 1, world.ReadCount());
        // The failure is stored as an entry without a matrix. That is why the second load gives
        // null without another read, and FindMatrix is what tells a failed name from one never
        // asked for.
        EXPECT_NE(AI_NONE, manager.FindMatrix(CStr(c.file)));
    }
}

TEST_F(AIManagerTest, AScriptErrorIsLoggedBeforeTheResultCheck)
{
    test::KernelLog log;
    EXPECT_EQ(nullptr, manager.LoadMatrix(CStr("broken.lua")));
    Texts lines = test::LogMessages(log);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ("Error in return results: invalid number of return values", lines.back());
    // The script server's error text names the function that failed.
    EXPECT_EQ(0u, lines[0].find("(ReadMatrix/")) << lines[0];
}

TEST_F(AIManagerTest, FunctionsKeepTheirIndexWhenRegisteredAgain)
{
    int before = manager.GetFunctionCount();
    int index = manager.FindFunction(CStr("SigGo"));
    ASSERT_NE(AI_NONE, index);
    // Registering a known name swaps the function but keeps the slot: SigGo stays at its index,
    // yet calling that index now records SigFight, the name behind RecordedNative<7>. Stored
    // indices therefore stay valid.
    EXPECT_EQ(index, manager.AddFunction(CStr("SigGo"), &test::RecordedNative<7>));
    EXPECT_EQ(before, manager.GetFunctionCount());
    manager.CallFunction(index, nullptr);
    EXPECT_EQ((Texts{"SigFight"}), test::Natives().calls);
    EXPECT_EQ(before, manager.AddFunction(CStr("sigGo"), &test::RecordedNative<6>));
    EXPECT_EQ(AI_NONE, manager.FindFunction(CStr("Nothing")));
    EXPECT_EQ(AIPARAM_UNDEFINE, manager.CallFunction(AI_NONE, nullptr).GetType());
    EXPECT_EQ(AIPARAM_UNDEFINE, manager.CallFunction(-1, nullptr).GetType());
}

TEST_F(AIManagerTest, ExternSignalNamesAreExact)
{
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(n, manager.FindExternSignal(StrFormat("S%d", n)));
    for (const char* name : {"s1", "S16", "S01", "S", "", " S1", "S1 "})
        EXPECT_EQ(AI_NONE, manager.FindExternSignal(CStr(name))) << name;
}

// What the server's initialisation does first: "void" becomes entry 0.
TEST_F(AIManagerTest, TheVoidEntryIsTheFirstAndSetMatrixReplacesByName)
{
    // A null matrix still makes an entry, so a hit from FindMatrix does not promise that GetMatrix
    // returns an object.
    manager.SetMatrix(CStr("void"), nullptr);
    EXPECT_EQ(0, manager.FindMatrix(CStr("void")));
    EXPECT_EQ(nullptr, manager.GetMatrix(0));
    int fixture = world.LoadFixture();
    EXPECT_EQ(1, fixture);
    DecisionMatrix* first = manager.GetMatrix(fixture);
    // The test holds its own reference to the replacement. In contrast, first is a bare pointer
    // taken before the swap, so the count of 1 checked below is held by something other than this
    // test.
    ref_ptr<DecisionMatrix> second(CreateDecisionMatrixByName());
    manager.SetMatrix(CStr("fixture.lua"), second.get());
    EXPECT_EQ(second.get(), manager.GetMatrix(fixture));
    EXPECT_EQ(2, manager.GetMatrixCount());
    // A record that still borrows the replaced matrix keeps reading it.
    EXPECT_EQ(1, first->GetRefCount());
    EXPECT_EQ(3, first->GetNumStates());
    EXPECT_EQ(AI_NONE, manager.FindMatrix(CStr("Void")));
    EXPECT_STREQ("", manager.GetMatrixName(7).c_str());
}

TEST_F(AIManagerTest, TheObjectsTimeOutCountsDownByTheManagersFrameTime)
{
    test::AIOwner owner;
    manager.m_frameTime = 0.25f;
    EXPECT_FLOAT_EQ(0.25f, AIFrameTime::GetFrameTime());
    owner.SetTimeOut(0.5f);
    owner.SetFlags(owner.GetFlags() | OBJ_FLAG_TIME_OUT);
    EXPECT_FALSE(owner.TickTimeOut());
    EXPECT_FLOAT_EQ(0.25f, owner.GetTimeOut());
    // The server's write lands in the manager.
    AIFrameTime::Set(0.5f, 0);
    EXPECT_FLOAT_EQ(0.5f, manager.m_frameTime);
    // A 0.5 frame uses up the remaining 0.25, but this tick still returns false. The expiry is
    // reported by the next call, after which the time-out is inactive.
    EXPECT_FALSE(owner.TickTimeOut());
    EXPECT_TRUE(owner.TickTimeOut());
    EXPECT_FALSE(owner.IsTimeOutActive());
    SetGlobalAIManager(nullptr);
    EXPECT_FLOAT_EQ(0.0f, AIFrameTime::GetFrameTime());
    SetGlobalAIManager(&manager);
}

TEST_F(AIManagerTest, ScriptsReachTheManagerAndItsMethods)
{
    // The chunk folds its three checks into a global number, because its locals are out of reach
    // when C++ calls aiResult separately.
    ASSERT_EQ(0, world.scripts->ExecuteString("local ai = GET_GLOBAL_OBJECT('g_AIManager')\n"
                                              "local a = ai:LoadMatrix('fixture.lua')\n"
                                              "local b = ai:LoadMatrix('fixture.lua')\n"
                                              "aiSame = (a == b and a:GetClassName() == 'DecisionMatrix' and "
                                              "ai:LoadMatrix('number.lua') == nil) and 1 or 0\n"
                                              "function aiResult() return aiSame end",
                                              "ai test"));
    FuncStack stack;
    ASSERT_EQ(0, world.scripts->CallFunction("aiResult", stack, 1));
    EXPECT_FLOAT_EQ(1.0f, stack.NextOutArg().GetFloat());
    EXPECT_EQ(2, world.ReadCount());
    EXPECT_EQ(2, manager.GetMatrixCount());
}

TEST_F(AIManagerTest, TheDumpNamesEveryFunction)
{
    test::KernelLog log;
    manager.Dump();
    Texts lines = test::LogMessages(log);
    // Two heading lines come first, so function i is on line i + 2, as with Action[6] on lines[8].
    // Asserting the size keeps those indices in range.
    ASSERT_EQ(test::NativeNames().size() + 2, lines.size());
    EXPECT_EQ("AIManager dump:", lines[0]);
    EXPECT_EQ("Registered functions:", lines[1]);
    EXPECT_EQ(" Action[0] StateIdle", lines[2]);
    EXPECT_EQ(" Action[6] SigGo", lines[8]);
}

TEST_F(AIManagerTest, ACopyIsRefusedAndTheClassesAreRegisteredOnce)
{
    test::AssertRecorder asserts;
    EXPECT_EQ(nullptr, manager.Clone());
    EXPECT_TRUE(asserts.Saw("0"));
    RegisterAIClasses();
    EXPECT_EQ(DecisionMatrix::GetStaticClass(), g_Kernel->FindClass(CStr("DecisionMatrix")));
    EXPECT_EQ(AIManager::GetStaticClass(), g_Kernel->FindClass(CStr("AIManager")));
    EXPECT_TRUE(asserts.expressions().size() == 1u);
}

// A file of the test's own: the builder's failures do not stop its script.
TEST_F(AIManagerTest, AFaultyBuilderCallLogsAndTheScriptGoesOn)
{
    test::TempDir dir;
    test::WriteFile(dir.file("faulty.lua"),
                    "local ai = GET_GLOBAL_OBJECT('g_AIManager')\n"
                    "local m = ai:CreateNewDecisionMatrix()\n"
                    "m:AddState('A', 'StateIdle')\n"
                    "m:AddSignal('g', 'S0', '')\n"
                    "m:FitMatrix()\n"
                    "m:AddSublevel('A', ai)\n"
                    "m:AddSublevel('A', nil)\n"
                    "m:AddTemporaryParam('ParamOne')\n"
                    "m:ClearTemporaryParams()\n"
                    "m:AddCommand('A', 'g', 'A')\n"
                    "m:AddState('B', 'Missing')\n"
                    "return m\n");
    world.SetFolder(dir.path());
    test::KernelLog log;
    DecisionMatrix* m = manager.LoadMatrix(CStr("faulty.lua"));
    ASSERT_NE(nullptr, m);
    // The two object errors come from ai, which is not a matrix, and from nil; state B fails on
    // its function name. None of them stops the Lua script, so it reaches its return.
    EXPECT_EQ((Texts{"Error: Unexpected object in AddSublevel", "Error: Unexpected object in AddSublevel",
                     "Unexpected token: Missing"}),
              test::LogMessages(log));
    EXPECT_EQ(1, m->GetStateCount());
    // State A by signal g holds the one decision made by AddCommand. Its values are empty because
    // ClearTemporaryParams dropped ParamOne before the command was added.
    ASSERT_NE(nullptr, m->GetCell(0, 0));
    ASSERT_EQ(1u, m->GetCell(0, 0)->decisions.size());
    EXPECT_TRUE(m->GetCell(0, 0)->decisions[0].params.empty());
    EXPECT_FALSE(m->GetState(0)->sublevel);
}

TEST_F(AIManagerTest, ThePrintListsFunctionsAndEntries)
{
    manager.SetMatrix(CStr("void"), nullptr);
    std::string expected = "Registered functions:\n";
    for (size_t i = 0; i < test::NativeNames().size(); ++i)
        expected += "Action[" + std::to_string(i) + "] = " + test::NativeNames()[i] + " \n";
    expected += "m_Matrix[0] = void \nMATRIX void \nEND MATRIX\n";
    // Print writes to standard output, so capturing has to start before the call. The null matrix
    // of void still prints its MATRIX and END MATRIX lines, with nothing between them.
    testing::internal::CaptureStdout();
    manager.Print();
    EXPECT_EQ(expected, testing::internal::GetCapturedStdout());
}

}  // namespace
