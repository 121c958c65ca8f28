/*
 * Builds decision matrices call by call and checks the tables, log lines and printed texts that
 * come out. The order of calls matters: states and signals are added first, FitMatrix then makes
 * one cell for each pair of them, and a command or save flag given before that is refused.
 * Parameters gathered with AddTemporaryParam go into the decision that the next successful
 * AddCommand appends to its cell. Native functions are kept as indices of the fixture's manager,
 * so expected values are looked up by name instead of written as numbers. The remaining tests
 * cover growing a matrix, shared ownership of sublevels and the text output.
 */
#include "AITestSupport.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// The matrices in these tests are made without being handed a manager. AIWorld sets its own as the
// global one, and that is where their function names are looked up, so world has to exist before a
// state is added.
class DecisionMatrixTest : public ::testing::Test
{
protected:
    test::AIWorld world;

    int Function(const char* name) { return world.manager->FindFunction(CStr(name)); }
    // A number that has no state gives "?" instead of a null pointer being followed.
    std::string StateName(const DecisionMatrix& m, int n) { return m.GetState(n) ? m.GetState(n)->name.c_str() : "?"; }
    // "target(params)" of each decision of the cell.
    Texts Chain(const DecisionMatrix& m, int state, int signal)
    {
        Texts out;
        const MatrixCell* cell = m.GetCell(state, signal);
        // A pair outside the matrix gives "no cell", which keeps it apart from a cell without
        // decisions, whose list is empty.
        if (!cell)
            return {"no cell"};
        for (const MatrixDecision& d : cell->decisions)
        {
            std::string text = StateName(m, d.newState) + "(";
            for (int p : d.params)
                text += std::to_string(p) + ";";
            out.push_back(text + ")");
        }
        return out;
    }
    static Texts Messages(const test::KernelLog& log) { return test::LogMessages(log); }
};

// A class derived from the matrix: not a matrix for AddSublevel.
class DerivedMatrix : public DecisionMatrix
{
public:
    // The function-local static gives each caller the same record address, and the record names
    // DecisionMatrix as its base through Base.
    static rtClass* Record()
    {
        static rtClass record = {"DerivedMatrix", sizeof(DerivedMatrix), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    // With this override an instance reports a class of its own, although C++ still accepts it
    // wherever a DecisionMatrix pointer is wanted. That is what brings it as far as the check
    // inside AddSublevel.
    rtClass* GetClass() const override { return Record(); }

private:
    static rtClass* Base() { return DecisionMatrix::GetStaticClass(); }
};

// Call sequences that go wrong: what each logs, and that the matrix keeps
// only what came before.
struct BuilderCase
{
    const char* what;
    std::function<void(DecisionMatrix&)> calls;
    Texts log;
    // How many states and signals must be left afterwards, that is, those added before the faulty
    // call.
    int states, signals;
};

TEST_F(DecisionMatrixTest, FaultyCallsAreLoggedAndChangeNothing)
{
    // An extern signal is written as a capital S and a number from 0 to 15 without a leading zero,
    // so "s1", "S16" and "S01" are refused together with the signal they came with. An empty
    // extern name or signal function is allowed, but a state needs a function.
    const std::vector<BuilderCase> cases = {
        {"state without function", [](DecisionMatrix& m) { m.AddState("A", ""); }, {"Unexpected token: "}, 0, 0},
        {"unknown function", [](DecisionMatrix& m) { m.AddState("A", "Nope"); }, {"Unexpected token: Nope"}, 0, 0},
        {"duplicate state",
         [](DecisionMatrix& m) {
             m.AddState("A", "StateIdle");
             m.AddState("A", "StateMove");
         },
         {"AI Error: state already present"},
         1,
         0},
        {"lower-case extern", [](DecisionMatrix& m) { m.AddSignal("g", "s1", ""); }, {"Unexpected token: s1"}, 0, 0},
        {"extern above 15", [](DecisionMatrix& m) { m.AddSignal("g", "S16", ""); }, {"Unexpected token: S16"}, 0, 0},
        {"leading zero", [](DecisionMatrix& m) { m.AddSignal("g", "S01", ""); }, {"Unexpected token: S01"}, 0, 0},
        {"unknown signal function", [](DecisionMatrix& m) { m.AddSignal("g", "S1", "Nope"); },
         {"Unexpected token: Nope"}, 0, 0},
        {"command before the fit",
         [](DecisionMatrix& m) {
             // All three names are known here, but no cell exists yet for the pair. The parameter
             // gathered before the command is still dropped, unlike after an unknown name, where
             // it stays for the next command.
             m.AddState("A", "StateIdle");
             m.AddSignal("g", "", "");
             m.AddTemporaryParam("ParamOne");
             m.AddCommand("A", "g", "A");
         },
         {"AI Error: state or Signal absent"},
         1,
         1},
        {"save flag before the fit",
         [](DecisionMatrix& m) {
             m.AddState("A", "StateIdle");
             m.AddSignal("g", "", "");
             m.SetSaveStackFlag("A", "g");
         },
         {"AI Error: state or Signal absent"},
         1,
         1},
        {"unknown names of a command",
         [](DecisionMatrix& m) {
             // One unknown name in each position in turn: the state, the signal and the target.
             // Each call logs the name it could not find.
             m.AddState("A", "StateIdle");
             m.AddSignal("g", "", "");
             m.FitMatrix();
             m.AddCommand("B", "g", "A");
             m.AddCommand("A", "h", "A");
             m.AddCommand("A", "g", "C");
         },
         {"Unexpected token: B", "Unexpected token: h", "Unexpected token: C"},
         1,
         1},
        {"sublevel of another class",
         [](DecisionMatrix& m) {
             // Three kinds of wrong object: another class, null and a derived matrix. The derived
             // one is a local of this lambda, so a matrix that accepted it would be left with a
             // reference to a destroyed object.
             m.AddState("A", "StateIdle");
             DerivedMatrix derived;
             m.AddSublevel("A", g_AIManager);
             m.AddSublevel("A", nullptr);
             m.AddSublevel("A", &derived);
         },
         {"Error: Unexpected object in AddSublevel", "Error: Unexpected object in AddSublevel",
          "Error: Unexpected object in AddSublevel"},
         1,
         0},
        {"unknown default, exit and interpretation",
         [](DecisionMatrix& m) {
             m.AddState("A", "StateIdle");
             m.SetDefaultState("X");
             m.SetExitState("Y");
             m.SetRetValueInterpretation("A", "S1", "Z");
             m.AddDefaultStateParam("Nope");
             m.AddTemporaryParam("Nope2");
         },
         {"Unexpected token: X", "Unexpected token: Y", "Unexpected token: Z", "Unexpected token: Nope",
          "Unexpected token: Nope2"},
         1,
         0},
    };
    for (const BuilderCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        DecisionMatrix m;
        test::KernelLog log;
        c.calls(m);
        EXPECT_EQ(c.log, Messages(log));
        EXPECT_EQ(c.states, m.GetStateCount());
        EXPECT_EQ(c.signals, m.GetSignalCount());
        // These checks serve the whole table because no case gives a valid default, exit state,
        // default parameter or sublevel. The one valid temporary parameter belongs to the command
        // before the fit and must be gone as well.
        EXPECT_EQ(AI_NONE, m.GetDefaultState());
        EXPECT_EQ(AI_NONE, m.GetExitState());
        EXPECT_TRUE(m.GetDefaultParams().empty());
        EXPECT_TRUE(m.GetTemporaryParams().empty());
        for (const MatrixState& s : m.GetStates())
            EXPECT_FALSE(s.sublevel);
    }
}

TEST_F(DecisionMatrixTest, ADuplicateSignalKeepsTheFirstAndStillMapsTheExternSignal)
{
    DecisionMatrix m;
    m.AddSignal("go", "S0", "SigGo");
    test::KernelLog log;
    // The signal keeps index 0 and its function SigGo, but S3 is now mapped to 0 just as S0 is.
    // S1, which was not named, stays at AI_NONE.
    m.AddSignal("go", "S3", "SigFight");
    EXPECT_EQ((Texts{"AI Error: Signal already present"}), Messages(log));
    ASSERT_EQ(1, m.GetSignalCount());
    EXPECT_EQ(Function("SigGo"), m.GetSignal(0)->function);
    EXPECT_EQ(0, m.GetExternSignal(0));
    EXPECT_EQ(0, m.GetExternSignal(3));
    EXPECT_EQ(AI_NONE, m.GetExternSignal(1));
    // A signal may go without a function and then holds AI_NONE; the same empty name given to
    // AddState is an error.
    m.AddSignal("quiet", "", "");
    EXPECT_EQ(AI_NONE, m.GetSignal(1)->function);
}

TEST_F(DecisionMatrixTest, CommandsChainInCallOrderWithTheirOwnParameters)
{
    DecisionMatrix m;
    m.AddState("A", "StateIdle");
    m.AddState("B", "StateMove");
    m.AddSignal("g", "S0", "");
    m.FitMatrix();
    // The first command takes both parameters and leaves the temporary list empty, so the second
    // gets just the ParamTwo added after it and the third gets none.
    m.AddTemporaryParam("ParamOne");
    m.AddTemporaryParam("ParamTwo");
    m.AddCommand("A", "g", "B");
    m.AddTemporaryParam("ParamTwo");
    m.AddCommand("A", "g", "A");
    m.AddCommand("A", "g", "B");
    int one = Function("ParamOne"), two = Function("ParamTwo");
    EXPECT_EQ((Texts{"B(" + std::to_string(one) + ";" + std::to_string(two) + ";)", "A(" + std::to_string(two) + ";)",
                     "B()"}),
              Chain(m, 0, 0));
    // A cell clears the stack until SetSaveStackFlag is called on it. The flag belongs to the cell
    // and not to a decision, so it can be set after the commands, as at the end of this test.
    EXPECT_TRUE(m.GetCell(0, 0)->IsClearStack());
    EXPECT_EQ(1, m.GetFirstTarget(0, 0));
    EXPECT_EQ(AI_NONE, m.GetFirstTarget(1, 0));
    // A failed name leaves the temporary parameters for the next command.
    m.AddTemporaryParam("ParamOne");
    m.AddCommand("A", "nope", "B");
    EXPECT_EQ(1u, m.GetTemporaryParams().size());
    m.ClearTemporaryParams();
    EXPECT_TRUE(m.GetTemporaryParams().empty());
    m.SetSaveStackFlag("A", "g");
    EXPECT_FALSE(m.GetCell(0, 0)->IsClearStack());
}

TEST_F(DecisionMatrixTest, StackPopWinsOverASignalOfThatName)
{
    DecisionMatrix m;
    m.AddSignal("go", "S0", "");
    m.AddSignal("STACK_POP", "S1", "");
    m.AddState("A", "StateIdle");
    // STACK_POP is also signal 1 here, yet the entry for S2 must hold the special value and not 1.
    // "go" is an ordinary signal and gives its index 0, while S16 is out of range and changes
    // nothing.
    m.SetRetValueInterpretation("A", "S2", "STACK_POP");
    m.SetRetValueInterpretation("A", "S3", "go");
    m.SetRetValueInterpretation("A", "S16", "go");
    const MatrixState* a = m.GetState(0);
    EXPECT_EQ(STACK_POP, a->retValueInterpretation[2]);
    EXPECT_EQ(0, a->retValueInterpretation[3]);
    for (int n : {0, 1, 4, 15})
        EXPECT_EQ(AI_NONE, a->retValueInterpretation[n]);
    // Return value 16 and state 5 are both out of range, so neither call may write; entry 1 of the
    // existing state shows that the second one was not redirected to it.
    m.SetStateInterpretation(0, 16, 1);
    m.SetStateInterpretation(5, 1, 1);
    EXPECT_EQ(AI_NONE, a->retValueInterpretation[1]);
}

TEST_F(DecisionMatrixTest, DefaultAndExitStates)
{
    DecisionMatrix m;
    m.AddState("A", "StateIdle");
    m.AddState("B", "StateMove");
    m.SetDefaultState("B");
    m.AddDefaultStateParam("ParamOne");
    m.AddDefaultStateParam("ParamTwo");
    m.SetExitState("A");
    EXPECT_EQ(1, m.GetDefaultState());
    EXPECT_EQ(2u, m.GetDefaultParams().size());
    EXPECT_EQ(0, m.GetExitState());
    // The default decision joins the state and its parameters in the order they were added, so
    // params[1] is ParamTwo.
    MatrixDecision d = m.GetDefaultDecision();
    EXPECT_EQ(1, d.newState);
    EXPECT_EQ(Function("ParamTwo"), d.params[1]);
    // Setting the default again empties its parameters.
    m.SetDefaultState("A");
    EXPECT_TRUE(m.GetDefaultParams().empty());
}

TEST_F(DecisionMatrixTest, ARefitKeepsEveryDecisionOnItsPair)
{
    DecisionMatrix m;
    m.AddState("A", "StateIdle");
    m.AddState("B", "StateMove");
    m.AddSignal("g", "", "");
    m.AddSignal("h", "", "");
    m.FitMatrix();
    m.AddCommand("A", "h", "B");
    m.AddCommand("B", "g", "A");
    m.AddCommand("B", "h", "B");
    m.SetSaveStackFlag("B", "h");
    // The table grows from 2 by 2 to 3 by 3. Both dimensions change, so the place of a pair such
    // as (1, 0) in the flat list of cells moves, and the second fit has to carry cells over by
    // pair and not by position.
    m.AddState("C", "StateAttack");
    m.AddSignal("k", "", "");
    m.FitMatrix();
    ASSERT_EQ(3, m.GetNumStates());
    ASSERT_EQ(3, m.GetNumSignals());
    ASSERT_EQ(9u, m.GetCells().size());
    EXPECT_EQ(1, m.GetFirstTarget(0, 1));
    EXPECT_EQ(0, m.GetFirstTarget(1, 0));
    EXPECT_EQ(1, m.GetFirstTarget(1, 1));
    EXPECT_FALSE(m.GetCell(1, 1)->IsClearStack());
    // Pairs without a command, old or new, must be empty and clear the stack. A save flag that had
    // slipped from (1, 1) to one of them would show here.
    for (auto pair : {std::make_pair(0, 0), std::make_pair(2, 0), std::make_pair(2, 1), std::make_pair(0, 2),
                      std::make_pair(2, 2)})
    {
        EXPECT_TRUE(m.GetCell(pair.first, pair.second)->decisions.empty());
        EXPECT_TRUE(m.GetCell(pair.first, pair.second)->IsClearStack());
    }
    m.AddCommand("C", "k", "A");
    EXPECT_EQ(0, m.GetFirstTarget(2, 2));
    // A state or signal outside the table gives null, so callers have to test the cell before
    // using it.
    EXPECT_EQ(nullptr, m.GetCell(3, 0));
    EXPECT_EQ(nullptr, m.GetCell(0, -1));
}

TEST_F(DecisionMatrixTest, ResizeSetsTheCountsDirectly)
{
    DecisionMatrix m;
    // No state or signal has been added: the dimensions and the 2 * 3 = 6 cells come from this
    // call alone.
    m.Resize(2, 3);
    EXPECT_EQ(2, m.GetNumStates());
    EXPECT_EQ(3, m.GetNumSignals());
    EXPECT_EQ(6u, m.GetCells().size());
    // State 1 and signal 2 form the last valid pair. SetSaveStack answers with null for state 2,
    // which is one past the end.
    ASSERT_NE(nullptr, m.SetSaveStack(1, 2));
    EXPECT_FALSE(m.GetCell(1, 2)->IsClearStack());
    EXPECT_EQ(nullptr, m.SetSaveStack(2, 0));
}

TEST_F(DecisionMatrixTest, SublevelsAreHeldByReferenceAndDestroyedOnceByTheLastHolder)
{
    ref_ptr<DecisionMatrix> main(CreateDecisionMatrixByName());
    // A new matrix comes without a reference of its own. The count of 3 below is made up of state
    // A, state B and the manager.
    DecisionMatrix* shared = CreateDecisionMatrixByName();
    DecisionMatrix* other = CreateDecisionMatrixByName();
    ASSERT_TRUE(main && shared && other);
    main->AddState("A", "StateIdle");
    main->AddState("B", "StateMove");
    main->AddSublevel("A", shared);
    main->AddSublevel("B", shared);
    world.manager->SetMatrix(CStr("shared"), shared);
    EXPECT_EQ(3, shared->GetRefCount());
    // Replacing a sublevel only lets go of that state's reference.
    main->AddSublevel("A", other);
    EXPECT_EQ(2, shared->GetRefCount());
    EXPECT_EQ(1, other->GetRefCount());
    EXPECT_EQ(other, main->GetState(0)->sublevel.get());
    // This destroys main and with it the last reference to other, so other must not be touched
    // from here on. For shared, B's reference goes and the manager's remains.
    main.reset();
    EXPECT_EQ(1, shared->GetRefCount());
    EXPECT_EQ(shared, world.manager->GetMatrix(world.manager->FindMatrix(CStr("shared"))));
    // The manager's going takes the last reference (ASan sees any second
    // destruction).
}

TEST_F(DecisionMatrixTest, ACopyIsRefused)
{
    DecisionMatrix m;
    // The recorder takes the assertion that Clone raises, so the test can go on and look at the
    // null result.
    test::AssertRecorder asserts;
    EXPECT_EQ(nullptr, m.Clone());
    EXPECT_TRUE(asserts.Saw("0"));
}

TEST_F(DecisionMatrixTest, TheDumpWritesTheTablesLineByLine)
{
    ASSERT_NE(-1, world.LoadFixture());
    DecisionMatrix* m = world.manager->LoadMatrix(CStr("fixture.lua"));
    ASSERT_NE(nullptr, m);
    // Started after loading, so the comparison holds nothing but the lines of the dump.
    test::KernelLog log;
    m->Dump();
    // Pairs without decisions are left out: of the 3 * 2 = 6 pairs, Move with go and Attack with
    // fight have no line. A chain is written on one line in the order it was built.
    EXPECT_EQ((Texts{"SIGNALS:", "SIGNAL[0] = go", "SIGNAL[1] = fight", "STATES:", "state[0] = Idle",
                     "state[1] = Move", "state[2] = Attack", "default = Idle", "exit = Attack", "DECISIONS:",
                     "Idle, go, Move", "Idle, fight, Attack -> Move -> Idle", "Move, fight, STACK_PUSH -> Attack",
                     "Attack, go, Idle", "EXTERN:", "S0 = go", "S1 = fight"}),
              Messages(log));
}

TEST_F(DecisionMatrixTest, TheCellAndStateTexts)
{
    DecisionMatrix m;
    m.AddState("A", "StateIdle");
    m.AddState("B", "StateMove");
    m.AddSignal("g", "", "");
    m.FitMatrix();
    EXPECT_STREQ("", m.GetCell(0, 0)->Print().c_str());
    m.AddTemporaryParam("ParamOne");
    m.AddCommand("A", "g", "B");
    m.AddCommand("A", "g", "A");
    int one = Function("ParamOne");
    // The cell's text shows indices, not names: 1 is B with its parameter function and 0 is A
    // without parameters. Saving the stack takes away the word "ClearStack" but leaves the space
    // after it.
    EXPECT_EQ("ClearStack 1( " + std::to_string(one) + " ) -> 0(  ) ", std::string(m.GetCell(0, 0)->Print().c_str()));
    m.SetSaveStackFlag("A", "g");
    EXPECT_EQ(" 1( " + std::to_string(one) + " ) -> 0(  ) ", std::string(m.GetCell(0, 0)->Print().c_str()));
    m.SetRetValueInterpretation("A", "S2", "STACK_POP");
    m.AddSublevel("A", CreateDecisionMatrixByName());
    EXPECT_EQ("A(  ) = " + std::to_string(Function("StateIdle")) + ", S2 = 65534 Sublevel present",
              std::string(m.GetState(0)->Print().c_str()));
}

TEST_F(DecisionMatrixTest, ThePrintShowsTablesDecisionsAndSublevels)
{
    DecisionMatrix m;
    m.AddSignal("g", "S0", "");
    m.AddState("A", "StateIdle");
    m.AddState("B", "StateMove");
    m.FitMatrix();
    m.SetRetValueInterpretation("A", "S2", "STACK_POP");
    m.SetDefaultState("A");
    m.AddDefaultStateParam("ParamOne");
    m.SetExitState("B");
    m.AddTemporaryParam("ParamOne");
    m.AddCommand("A", "g", "B");
    m.AddCommand("A", "g", "A");
    m.AddSublevel("B", CreateDecisionMatrixByName());
    std::string one = std::to_string(Function("ParamOne"));
    std::string idle = std::to_string(Function("StateIdle"));
    std::string move = std::to_string(Function("StateMove"));
    // Print writes to standard output, not to the log as Dump does, so the stream is captured from
    // just before the call.
    testing::internal::CaptureStdout();
    m.Print();
    // State B has no decisions but keeps its heading, unlike in the dump. Its empty sublevel
    // follows with headings of its own and without default or exit lines, since neither was set.
    EXPECT_EQ("SIGNALS:\nSIGNAL[0] g\nSTATES:\nstate[0] A(  ) = " + idle + ", S2 = 65534\nstate[1] B(  ) = " + move +
                  " Sublevel present\ndefault = A( " + one + " )\nexit = B\nDECISIONS:\nstate[0] A\ng B( " + one +
                  " ) -> A\nstate[1] B\nSUBLEVEL state[1] B\nSIGNALS:\nSTATES:\nDECISIONS:\n",
              testing::internal::GetCapturedStdout());
}

}  // namespace
