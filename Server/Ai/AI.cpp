// AI: binding, the queries, the debugging texts and the game objects' host.
#include "Server/Ai/AI.h"

#include "Server/Ai/AIManager.h"
#include "Server/Objects/Base/Obj.h"
#include "core/Assert.h"
#include "core/Log.h"

namespace {

// Fallback for queries that return a reference: the caller needs a record that outlives the call
// even when there is no matrix, no stack entry or no such state.
const MatrixState& EmptyState()
{
    static const MatrixState state;
    return state;
}

// Answers a copy, and an undefined AIParam for an index outside the list. With two values, n = 0
// and n = 1 answer, while n = 2 and n = -1 come back undefined.
AIParam ParamOf(const AIParamList& params, int n)
{
    return n >= 0 && size_t(n) < params.size() ? params[size_t(n)] : AIParam();
}

// A template because state stacks and message lists hold different element types that both carry
// params. The element at the back is the top of a stack, or the message pushed last.
template <class List>
AIParam LastParam(const List& list, int n)
{
    return list.empty() ? AIParam() : ParamOf(list.back().params, n);
}

void SetTopParam(AI::StateStack& stack, int n, const AIParam& value)
{
    if (stack.empty() || n < 0)
        return;
    AIParamList& params = stack.back().params;
    // Writing past the end fills the gap with undefined values: with one value stored and n = 3
    // the list grows to four, 1 and 2 stay undefined and 3 is set below. Existing values are kept,
    // as the list is never shortened here.
    if (params.size() < size_t(n) + 1)
        params.resize(size_t(n) + 1);
    params[size_t(n)] = value;
}

CStr JoinValues(const AIParamList& params)
{
    CStr out;
    for (size_t i = 0; i < params.size(); ++i)
    {
        if (i)
            out += ",";
        out += params[i].ToString();
    }
    return out;
}

// What the game objects ask of the record they embed.
class AIObjectHost : public ObjAIHost
{
public:
    AIParam GetCommandParam(AI* ai, int index) override { return ai->GetCommandParam(index); }
    AIParam GetStateParam(AI* ai, int state, int index) override
    {
        // Only state 1 selects stack 1; every other number reads stack 2.
        return state == 1 ? ai->GetState1Param(index) : ai->GetState2Param(index);
    }
    void SetCommandQueueOpen(AI* ai, bool open) override { open ? ai->OpenStack() : ai->CloseStack(); }
    void AddLoopCommand(AI* ai) override { ai->SetCommand(AI_COMMAND_LOOP); }
};

}  // namespace

ObjAIHost* GetAIObjectHost()
{
    // One host serves all records, since it keeps no data and receives the record with each call.
    static AIObjectHost host;
    return &host;
}

AI::AI() = default;

void AI::SetDecisionMatrix(int index)
{
    // Only the pointer changes. Entries already on the two stacks stay and are from then on looked
    // up in the new matrix.
    m_matrix = g_AIManager ? g_AIManager->GetMatrix(index) : nullptr;
}

// ---- queries

AIParam AI::GetCommandParam(int n) const
{
    // The index may stand past the last command, which counts as no current command. The sign is
    // tested before the cast to size_t.
    if (m_numCurCommand < 0 || size_t(m_numCurCommand) >= m_Commands.size())
        return AIParam();
    return ParamOf(m_Commands[size_t(m_numCurCommand)].params, n);
}

AIParam AI::GetState2Param(int n) const { return LastParam(m_stateStack2, n); }
AIParam AI::GetState1Param(int n) const { return LastParam(m_stateStack1, n); }
AIParam AI::GetMessage1Param(int n) const { return LastParam(m_messages1, n); }
AIParam AI::GetMessage2Param(int n) const { return LastParam(m_messages2, n); }
void AI::SetState2Param(int n, const AIParam& value) { SetTopParam(m_stateStack2, n, value); }
void AI::SetState1Param(int n, const AIParam& value) { SetTopParam(m_stateStack1, n, value); }

const MatrixState& AI::GetCurrentState() const
{
    // The order matters: back() may only be reached once the stack is known to hold an element,
    // and the matrix is read only when there is one.
    if (!m_matrix || m_stateStack2.empty() || m_stateStack2.back().stateNum >= m_matrix->GetNumStates())
        return EmptyState();
    const MatrixState* state = m_matrix->GetState(m_stateStack2.back().stateNum);
    return state ? *state : EmptyState();
}

const MatrixState& AI::GetCurrentSubState() const
{
    // Stack 1 numbers mean something only inside the sublevel of the state on top of stack 2, so
    // that state is resolved first. If it has no sublevel, the empty record is the answer.
    const DecisionMatrix* sublevel = GetCurrentState().sublevel.get();
    if (!sublevel || m_stateStack1.empty() || m_stateStack1.back().stateNum >= sublevel->GetNumStates())
        return EmptyState();
    const MatrixState* state = sublevel->GetState(m_stateStack1.back().stateNum);
    return state ? *state : EmptyState();
}

int AI::GetTopState2() const { return m_stateStack2.empty() ? AI_NONE : m_stateStack2.back().stateNum; }
int AI::GetTopState1() const { return m_stateStack1.empty() ? AI_NONE : m_stateStack1.back().stateNum; }

int AI::GetStack2Top() const
{
    // The assertion reports a caller that broke the precondition; the call after it still copes
    // with an empty stack and gives AI_NONE.
    QEL_ASSERT(!m_stateStack2.empty());
    return GetTopState2();
}

int AI::GetStack1Top() const
{
    QEL_ASSERT(!m_stateStack1.empty());
    return GetTopState1();
}

int AI::GetLastMessage1Num() const
{
    QEL_ASSERT(!m_messages1.empty());
    return m_messages1.empty() ? AI_NONE : m_messages1.back().num;
}

int AI::GetLastMessage2Num() const
{
    QEL_ASSERT(!m_messages2.empty());
    return m_messages2.empty() ? AI_NONE : m_messages2.back().num;
}

int AI::EvaluateStateFunction(const MatrixState& state, Obj* owner) const
{
    // Without a manager the answer is -1. An index without a registered function makes
    // CallFunction return an undefined AIParam, and AsInt converts that.
    return g_AIManager ? g_AIManager->CallFunction(state.function, owner).AsInt() : -1;
}

// ---- debugging

// Each element from the top down as "name( values ) | "; with checkTable a
// number outside the fitted table reads "Warning: bad index n". Without a
// matrix the numbers stand for the names.
CStr AI::StackText(const StateStack& stack, const DecisionMatrix* matrix, bool checkTable) const
{
    CStr out;
    // Counts down with an unsigned index: the test compares before the decrement, so a stack of
    // three visits 2, 1, 0 and stops without wrapping.
    for (size_t i = stack.size(); i-- > 0;)
    {
        const AIStateElement& element = stack[i];
        const MatrixState* state = matrix ? matrix->GetState(element.stateNum) : nullptr;
        // GetState can hold a record whose number lies at or above GetNumStates; only checkTable
        // turns such an entry into a warning. Without a matrix no entry is checked.
        if (matrix && (!state || (checkTable && element.stateNum >= matrix->GetNumStates())))
        {
            out += CStr("Warning: bad index ") + CStr(element.stateNum);
            continue;
        }
        out += (state ? state->name : CStr(element.stateNum)) + "( " + JoinValues(element.params) + " ) | ";
    }
    return out;
}

CStr AI::StacksText(bool checkSublevelTable) const
{
    if (m_stateStack2.empty())
        return CStr();
    CStr out = CStr("State2 = ") + StackText(m_stateStack2, m_matrix, false);
    if (m_stateStack1.empty())
        return out;
    // With no sublevel there are no names to look up, so stack 1 is printed as bare numbers behind
    // "Warning: ".
    const DecisionMatrix* sublevel = GetCurrentState().sublevel.get();
    return out + (sublevel ? CStr(" State1 = ") + StackText(m_stateStack1, sublevel, checkSublevelTable)
                           : CStr("Warning: ") + StackText(m_stateStack1, nullptr, false));
}

void AI::Dump() const
{
    KLOG(LOG_LEVEL_INFO, CStr("AIDump: ") + StacksText(false));
}

CStr AI::CommandText(const AICommand& command) const
{
    // Must come before the range test: 17 lies outside the extern signals and would otherwise read
    // "UNKNOWN S17".
    if (command.num == AI_COMMAND_LOOP)
        return CStr("loop");
    if (command.num < 0 || command.num >= AI_NUM_EXTERN_SIGNALS)
        return CStr("UNKNOWN S") + CStr(command.num);
    // Two lookups: the command number gives the matrix's own signal index, and that index gives
    // the record with the name. A missing matrix or record ends in a text such as "S5 range out".
    const MatrixSignal* signal = m_matrix ? m_matrix->GetSignal(m_matrix->GetExternSignal(command.num)) : nullptr;
    if (!signal)
        return CStr("S") + CStr(command.num) + " range out";
    if (command.params.empty())
        return signal->name;
    return signal->name + "( " + JoinValues(command.params) + " )";
}

CStr AI::GetStateText() const
{
    CStr out;
    if (!m_commandProcessed)
        out += "NCP ";
    if (!m_Commands.empty())
    {
        out += "command = ";
        for (size_t i = 0; i < m_Commands.size(); ++i)
        {
            // Brackets mark the current command, as in "a | [b( 1,2 )] | ". When the index is past
            // the end, no command is bracketed.
            bool current = int(i) == m_numCurCommand;
            out += CStr(current ? "[" : "") + CommandText(m_Commands[i]) + (current ? "]" : "") + " | ";
        }
    }
    return out + StacksText(true);
}
