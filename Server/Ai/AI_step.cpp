// AI: one step of the machine (AIAction).
//
// The order is the behaviour: a command's signal is handled before the top
// state's function and before the messages, and in that step neither of
// the other two is consulted; the sublevel runs after the transition on
// stack 2. Native functions may change the record while they run, so no
// reference into a list is held across a call.
#include "Server/Ai/AI.h"

#include "Server/Ai/AIManager.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "core/Assert.h"
#include "core/Log.h"

namespace {

AIParam CallNative(int function, Obj* owner)
{
    return g_AIManager ? g_AIManager->CallFunction(function, owner) : AIParam();
}

// The signal a state-function result raises; AI_NONE when it raises none.
int Interpretation(const MatrixState& state, int result)
{
    if (result < 1 || result >= AI_NUM_EXTERN_SIGNALS)
        return AI_NONE;
    return state.retValueInterpretation[result];
}

CStr PrototypeName(const Obj* owner)
{
    return G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeName(owner->GetPrototypeId()) : CStr("Unknown");
}

}  // namespace

void AI::PushState(StateStack& stack, const MatrixDecision& decision, Obj* owner)
{
    AIStateElement element;
    element.stateNum = decision.newState;
    for (int function : decision.params)
        element.params.push_back(CallNative(function, owner));
    stack.push_back(element);
}

bool AI::HasDefault(const DecisionMatrix& matrix)
{
    if (matrix.GetState(matrix.GetDefaultState()))
        return true;
    if (!m_reportedNoDefault)
        KLOG(LOG_LEVEL_ERROR, "AI Error: the matrix has no default state, the AI stays idle");
    m_reportedNoDefault = true;
    return false;
}

void AI::FireCell(StateStack& stack, const MatrixCell& cell, Obj* owner)
{
    // The cell is the matrix's, which stays as it is while the AI runs.
    if (cell.IsClearStack())
        stack.clear();
    for (size_t i = cell.decisions.size(); i-- > 0;)
        PushState(stack, cell.decisions[i], owner);
}

void AI::DropStrayStates(StateStack& stack, const DecisionMatrix& matrix, const char* stackName)
{
    for (size_t i = stack.size(); i-- > 0;)
        if (!matrix.GetState(stack[i].stateNum))
        {
            KLOG(LOG_LEVEL_ERROR, CStr("AI Error: state ") + CStr(stack[i].stateNum) + " on " + stackName +
                                      " is not in the matrix, dropped");
            stack.erase(stack.begin() + long(i));
        }
}

int AI::CallStateFunction(const DecisionMatrix& matrix, int state, Obj* owner) const
{
    const MatrixState* record = matrix.GetState(state);
    return record ? EvaluateStateFunction(*record, owner) : 0;
}

int AI::DrainMessages(CommandList& messages, const DecisionMatrix& matrix, Obj* owner)
{
    int candidate = AI_NONE;
    while (!messages.empty())
    {
        int num = messages.back().num;
        messages.pop_back();
        if (num < 0 || num >= AI_NUM_EXTERN_SIGNALS)
            continue;
        candidate = matrix.GetExternSignal(num);
        const MatrixSignal* signal = matrix.GetSignal(candidate);
        if (signal && signal->function != AI_NONE)
            CallNative(signal->function, owner);
    }
    return candidate;
}

// The current command, looked at while none is in progress. True when it
// raised a signal (sig), which skips the state function and the messages.
bool AI::ReadCommand(Obj* owner, int& sig)
{
    if (size_t(m_numCurCommand) >= m_Commands.size())
    {
        m_Commands.clear();
        m_numCurCommand = 0;
        return false;
    }
    if (m_Commands[size_t(m_numCurCommand)].num == AI_COMMAND_LOOP)
        m_numCurCommand = 0;
    if (m_Commands.front().num == AI_COMMAND_LOOP)
    {
        m_Commands.clear();
        return false;
    }
    m_commandProcessed = true;
    int num = m_Commands[size_t(m_numCurCommand)].num;
    int mapped = m_matrix->GetExternSignal(num);
    if (mapped == AI_NONE)
    {
        KLOG(LOG_LEVEL_INFO, CStr("warning: unsupported command S") + CStr(num) + " in AIAction for " +
                                 (owner ? owner->GetName() : CStr()) + " " +
                                 (owner ? PrototypeName(owner) : CStr("Unknown")));
        m_commandProcessed = false;
        return false;
    }
    sig = mapped;
    const MatrixSignal* signal = m_matrix->GetSignal(sig);
    if (signal && signal->function != AI_NONE && CallNative(signal->function, owner).AsInt() != 0)
        m_commandProcessed = false;
    return true;
}

// The sublevel of the state on top of stack 2, on stack 1.
void AI::RunSublevel(const DecisionMatrix& sublevel, Obj* owner)
{
    DropStrayStates(m_stateStack1, sublevel, "stack 1");
    if (m_stateStack1.empty())
    {
        if (!HasDefault(sublevel))
            return;
        PushState(m_stateStack1, sublevel.GetDefaultDecision(), owner);
    }
    int top = m_stateStack1.back().stateNum;
    int result = CallStateFunction(sublevel, top, owner);
    int sig = AI_NONE;
    if (top == sublevel.GetExitState())
    {
        if (!m_stateStack2.empty())
            m_stateStack2.pop_back();
        m_stateStack2Changed = true;
        m_commandProcessed = false;
    }
    else if (const MatrixState* state = sublevel.GetState(top))
        sig = Interpretation(*state, result);
    if (sig == AI_NONE)
        sig = DrainMessages(m_messages2, sublevel, owner);
    if (sig == AI_NONE || m_stateStack1.empty())
        return;
    if (sig == STACK_POP)
    {
        m_stateStack1.pop_back();
        return;
    }
    const MatrixCell* cell = sublevel.GetCell(m_stateStack1.back().stateNum, sig);
    if (!cell || cell->decisions.empty())
        return;
    FireCell(m_stateStack1, *cell, owner);
    if (owner)
    {
        owner->SetFlags(owner->GetFlags() & ~uint32_t(OBJ_FLAG_TIME_OUT));
        owner->SetTimeOut(-1.0f);
    }
}

// The top state's function, then the messages of stack 1: the signal they
// raise, AI_NONE for none.
int AI::StateSignal(const DecisionMatrix& matrix, Obj* owner)
{
    if (m_stateStack2.empty())
        return AI_NONE;
    int topNum = m_stateStack2.back().stateNum;
    int result = CallStateFunction(matrix, topNum, owner);
    const MatrixState* state = matrix.GetState(topNum);
    int sig = AI_NONE;
    if (result != 0)
    {
        sig = state ? Interpretation(*state, result) : AI_NONE;
        if (sig == AI_NONE)
            m_commandProcessed = false;
    }
    return sig != AI_NONE ? sig : DrainMessages(m_messages1, matrix, owner);
}

// The signal's transition on stack 2; a cell without decisions (or none in
// the table) ends the command.
void AI::TransitionStack2(const DecisionMatrix& matrix, int sig, Obj* owner)
{
    if (sig == STACK_POP)
    {
        if (!m_stateStack2.empty())
            m_stateStack2.pop_back();
        m_stateStack2Changed = true;
        return;
    }
    const MatrixCell* cell = m_stateStack2.empty() ? nullptr : matrix.GetCell(m_stateStack2.back().stateNum, sig);
    if (cell && !cell->decisions.empty())
    {
        FireCell(m_stateStack2, *cell, owner);
        m_stateStack2Changed = true;
    }
    else
        m_commandProcessed = false;
}

// A done command is erased when it was added, else stepped over.
void AI::FinishCommand()
{
    if (m_commandProcessed)
        return;
    if (size_t(m_numCurCommand) < m_Commands.size() && m_Commands[size_t(m_numCurCommand)].remove)
        m_Commands.erase(m_Commands.begin() + m_numCurCommand);
    else
        ++m_numCurCommand;
}

void AI::AIAction(Obj* owner)
{
    AssertCommandIndex();
    if (!m_matrix)
        return;
    // The owner's functions may rebind the record: the matrix of this step
    // is held for the whole step.
    ref_ptr<DecisionMatrix> hold(m_matrix);
    const DecisionMatrix& matrix = *m_matrix;
    DropStrayStates(m_stateStack2, matrix, "stack 2");
    if (m_stateStack2.empty())
    {
        if (!HasDefault(matrix))
            return;
        PushState(m_stateStack2, matrix.GetDefaultDecision(), owner);
        m_stateStack2Changed = true;
    }

    int sig = AI_NONE;
    // A command that raised a signal keeps the state function and the
    // messages out of this step.
    bool raised = !m_commandProcessed && ReadCommand(owner, sig);
    if (!raised)
        sig = StateSignal(matrix, owner);
    if (sig != AI_NONE)
        TransitionStack2(matrix, sig, owner);

    if (m_stateStack2Changed)
    {
        m_stateStack1.clear();
        m_stateStack2Changed = false;
    }

    const MatrixState* top = m_stateStack2.empty() ? nullptr : matrix.GetState(m_stateStack2.back().stateNum);
    if (top && top->sublevel)
    {
        ref_ptr<DecisionMatrix> sublevel(top->sublevel);
        RunSublevel(*sublevel, owner);
    }
    else
        m_commandProcessed = false;
    FinishCommand();
}
