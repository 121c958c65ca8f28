// DecisionMatrix: the builder operations, the reading accessors and the
// dumps. The script glue is DecisionMatrix_script.cpp.
#include "Server/Ai/DecisionMatrix.h"

#include "Server/Ai/AIManager.h"
#include "core/Assert.h"
#include "core/Log.h"

#include <cstdio>

IMPLEMENT_RTCLASS(DecisionMatrix, Object, DecisionMatrix::s_scriptMethods)

namespace {

// Indices 3 and 7 give "3,7"; an empty list gives an empty string.
CStr JoinIndices(const AIIndexList& list)
{
    CStr out;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (i)
            out += ",";
        out += CStr(list[i]);
    }
    return out;
}

}  // namespace

// ---- records

MatrixState::MatrixState()
{
    // 0 is a valid signal index, so an unset entry needs AI_NONE to mean that the result raises
    // nothing.
    for (int& value : retValueInterpretation)
        value = AI_NONE;
}

// Gives for example "Idle( 3,7 ) = 2, S1 = 4 Sublevel present": parameter functions 3 and 7, state
// function 2, and result 1 raising signal 4.
CStr MatrixState::Print() const
{
    CStr out = name + "( " + JoinIndices(params) + StrFormat(" ) = %d", function);
    for (int i = 0; i < AI_NUM_EXTERN_SIGNALS; ++i)
        if (retValueInterpretation[i] != AI_NONE)
            out += StrFormat(", S%d = %d", i, retValueInterpretation[i]);
    if (sublevel)
        out += " Sublevel present";
    return out;
}

// The decisions appear in list order, which is the reverse of the order FireCell pushes them in:
// the first one printed ends on top of the stack.
CStr MatrixCell::Print() const
{
    if (decisions.empty())
        return CStr();
    CStr out = CStr(IsClearStack() ? "ClearStack" : "") + " ";
    for (size_t i = 0; i < decisions.size(); ++i)
    {
        if (i)
            out += "-> ";
        out += StrFormat("%u( ", unsigned(decisions[i].newState)) + JoinIndices(decisions[i].params) + " ) ";
    }
    return out;
}

// ---- the object

DecisionMatrix::DecisionMatrix()
{
    // An extern signal that no AddSignal call has mapped stays AI_NONE, and a command with that
    // number is then logged as unsupported.
    for (int& signal : m_externSignals)
        signal = AI_NONE;
}

DecisionMatrix::~DecisionMatrix() = default;

Object* DecisionMatrix::Clone()
{
    AssertFailed("0", __FILE__, __LINE__);
    return nullptr;
}

void DecisionMatrix::ReportToken(const char* name)
{
    KLOG(LOG_LEVEL_INFO, CStr("Unexpected token: ") + name);
}

// Names become indices at build time, so the global manager must be set and its functions
// registered before a matrix is built. Without a manager each name counts as unknown.
int DecisionMatrix::ResolveFunction(const char* name)
{
    return g_AIManager ? g_AIManager->FindFunction(CStr(name)) : AI_NONE;
}

int DecisionMatrix::ResolveExternSignal(const char* name)
{
    return g_AIManager ? g_AIManager->FindExternSignal(CStr(name)) : AI_NONE;
}

// The index is the position in the list. Cells, decisions and the default and exit states store
// it, so states may be appended but not reordered or removed.
int DecisionMatrix::FindState(const CStr& name) const
{
    for (size_t i = 0; i < m_states.size(); ++i)
        if (m_states[i].name == name)
            return int(i);
    return AI_NONE;
}

int DecisionMatrix::FindSignal(const CStr& name) const
{
    for (size_t i = 0; i < m_signals.size(); ++i)
        if (m_signals[i].name == name)
            return int(i);
    return AI_NONE;
}

// ---- builder

void DecisionMatrix::AddSignal(const char* name, const char* externName, const char* functionName)
{
    // Both optional names are resolved before anything is stored, so an unknown one leaves the
    // matrix as it was. Null or empty means that the signal has none.
    int externSignal = AI_NONE;
    if (externName && *externName)
    {
        externSignal = ResolveExternSignal(externName);
        if (externSignal == AI_NONE)
            return ReportToken(externName);
    }
    int function = AI_NONE;
    if (functionName && *functionName)
    {
        function = ResolveFunction(functionName);
        if (function == AI_NONE)
            return ReportToken(functionName);
    }
    CStr signalName(name);
    if (FindSignal(signalName) == AI_NONE)
    {
        MatrixSignal signal;
        signal.function = function;
        signal.name = signalName;
        m_signals.push_back(signal);
    }
    else
        KLOG(LOG_LEVEL_ERROR, "AI Error: Signal already present");
    // A duplicate still maps the extern signal, to the signal defined first.
    if (externSignal != AI_NONE)
        m_externSignals[externSignal] = FindSignal(signalName);
}

void DecisionMatrix::AddState(const char* name, const char* functionName)
{
    // A state needs a known function, where a signal can do without one. Null is looked up as the
    // empty name.
    int function = ResolveFunction(functionName ? functionName : "");
    if (function == AI_NONE)
        return ReportToken(functionName ? functionName : "");
    CStr stateName(name);
    if (FindState(stateName) != AI_NONE)
    {
        KLOG(LOG_LEVEL_ERROR, "AI Error: state already present");
        return;
    }
    MatrixState state;
    state.name = stateName;
    state.function = function;
    // This adds no cells: the table gets room for the state only through FitMatrix or Resize.
    m_states.push_back(state);
}

// Maps a result of the state's function to a signal of this matrix. With "S3" set to the signal at
// index 5, a function that returns 3 raises signal 5. State and signal must both have been added
// before.
void DecisionMatrix::SetRetValueInterpretation(const char* stateName, const char* externName, const char* target)
{
    int state = FindState(CStr(stateName));
    if (state == AI_NONE)
        return ReportToken(stateName);
    int n = ResolveExternSignal(externName);
    if (n == AI_NONE)
        return ReportToken(externName);
    int value = STACK_POP;
    // The pop word wins over a signal that happens to carry its name.
    if (CStr(target) != "STACK_POP")
    {
        value = FindSignal(CStr(target));
        if (value == AI_NONE)
            return ReportToken(target);
    }
    m_states[state].retValueInterpretation[n] = value;
}

void DecisionMatrix::SetDefaultState(const char* stateName)
{
    int state = FindState(CStr(stateName));
    if (state == AI_NONE)
        return ReportToken(stateName);
    m_defaultState = state;
    // The parameters belong to the default state set before, so AddDefaultStateParam has to follow
    // this call.
    m_defaultParams.clear();
}

void DecisionMatrix::AddDefaultStateParam(const char* functionName)
{
    int function = ResolveFunction(functionName);
    if (function == AI_NONE)
        return ReportToken(functionName);
    // Stores the function's index, not a value: the function is called for the owner each time the
    // default state is pushed.
    m_defaultParams.push_back(function);
}

void DecisionMatrix::SetExitState(const char* stateName)
{
    int state = FindState(CStr(stateName));
    if (state == AI_NONE)
        return ReportToken(stateName);
    // Counts when this matrix runs as a sublevel: reaching the state on stack 1 pops the parent
    // state from stack 2.
    m_exitState = state;
}

// Moves the cells to a table of the new size, where each keeps its state and signal. A slot is
// state + signal * numStates, so a new state count shifts them: cell (1, 1) goes from slot 3 with
// two states to slot 4 with three. Cells outside the new size are dropped.
void DecisionMatrix::Relayout(int numStates, int numSignals)
{
    CellList cells(size_t(numStates) * size_t(numSignals));
    for (int g = 0; g < m_numSignals && g < numSignals; ++g)
        for (int s = 0; s < m_numStates && s < numStates; ++s)
        {
            size_t from = size_t(CellIndex(s, g));
            if (from < m_cells.size())
                cells[size_t(s) + size_t(g) * size_t(numStates)] = std::move(m_cells[from]);
        }
    // The counts change only after the copy, as CellIndex has to work with the old layout while
    // cells are being moved.
    m_cells.swap(cells);
    m_numStates = numStates;
    m_numSignals = numSignals;
}

// Sizes the table to the states and signals added so far. Those added later have no cells until
// the table is laid out again.
void DecisionMatrix::FitMatrix()
{
    Relayout(int(m_states.size()), int(m_signals.size()));
}

void DecisionMatrix::Resize(int numStates, int numSignals)
{
    // A negative count would become a huge size_t in the calls below.
    if (numStates < 0 || numSignals < 0)
        return;
    // Only memory is reserved here; the lists stay as long as they were, while the table may be
    // larger than they are.
    m_states.reserve(size_t(numStates));
    m_signals.reserve(size_t(numSignals));
    Relayout(numStates, numSignals);
}

bool DecisionMatrix::IsInTable(int state, int signal) const
{
    // The size check keeps CellIndex within m_cells even if the counts and the table should
    // disagree.
    return state >= 0 && state < m_numStates && signal >= 0 && signal < m_numSignals &&
           m_cells.size() == size_t(m_numStates) * size_t(m_numSignals);
}

// Reports the first unknown name only, the state before the signal. On false the signal may not
// have been written, so callers must return without reading it.
bool DecisionMatrix::ResolvePair(const char* stateName, const char* signalName, int& state, int& signal) const
{
    state = FindState(CStr(stateName));
    if (state == AI_NONE)
    {
        ReportToken(stateName);
        return false;
    }
    signal = FindSignal(CStr(signalName));
    if (signal == AI_NONE)
    {
        ReportToken(signalName);
        return false;
    }
    return true;
}

// With the flag set, a transition pushes its states on top of the present stack instead of
// emptying it first.
void DecisionMatrix::SetSaveStackFlag(const char* stateName, const char* signalName)
{
    int state, signal;
    if (!ResolvePair(stateName, signalName, state, signal))
        return;
    if (!SetSaveStack(state, signal))
        KLOG(LOG_LEVEL_ERROR, "AI Error: state or Signal absent");
}

void DecisionMatrix::AddTemporaryParam(const char* functionName)
{
    int function = ResolveFunction(functionName);
    if (function == AI_NONE)
        return ReportToken(functionName);
    // Parameters gather here until the next AddCommand takes them, so they must be given before
    // the command they belong to.
    m_temporaryParams.push_back(function);
}

// Each call appends one more decision to the cell, so repeated calls for a pair build a chain.
// Adding A and then B makes FireCell push B first and A last: A runs at once, and B comes up when
// A is popped.
void DecisionMatrix::AddCommand(const char* stateName, const char* signalName, const char* newStateName)
{
    int state, signal;
    if (!ResolvePair(stateName, signalName, state, signal))
        return;
    int target = FindState(CStr(newStateName));
    if (target == AI_NONE)
        return ReportToken(newStateName);
    if (IsInTable(state, signal))
    {
        MatrixDecision decision;
        decision.newState = target;
        decision.params = m_temporaryParams;
        m_cells[size_t(CellIndex(state, signal))].decisions.push_back(decision);
    }
    else
        KLOG(LOG_LEVEL_ERROR, "AI Error: state or Signal absent");
    // Also done when the pair had no cell, so that the parameters of a refused command do not pass
    // to the next one.
    m_temporaryParams.clear();
}

void DecisionMatrix::AddSublevel(const char* stateName, Object* sublevel)
{
    int state = FindState(CStr(stateName));
    if (state == AI_NONE)
        return ReportToken(stateName);
    // The exact class match is what makes the static_cast below valid; an object of a derived
    // class is refused as well.
    if (!sublevel || sublevel->GetClass() != GetStaticClass())
    {
        KLOG(LOG_LEVEL_ERROR, "Error: Unexpected object in AddSublevel");
        return;
    }
    // The old sublevel loses this state's reference; other holders keep it.
    m_states[size_t(state)].sublevel = ref_ptr<DecisionMatrix>(static_cast<DecisionMatrix*>(sublevel));
}

// ---- reading

const MatrixCell* DecisionMatrix::GetCell(int state, int signal) const
{
    // The pointer leads into the table and is good until the next FitMatrix or Resize, which swaps
    // the table out.
    return IsInTable(state, signal) ? &m_cells[size_t(CellIndex(state, signal))] : nullptr;
}

const MatrixState* DecisionMatrix::GetState(int state) const
{
    // Takes any number, so callers can pass a default, exit or stacked state unchecked and test
    // for null. Adding a state may move the list and leave the pointer stale.
    return state >= 0 && size_t(state) < m_states.size() ? &m_states[size_t(state)] : nullptr;
}

const MatrixSignal* DecisionMatrix::GetSignal(int signal) const
{
    return signal >= 0 && size_t(signal) < m_signals.size() ? &m_signals[size_t(signal)] : nullptr;
}

int DecisionMatrix::GetExternSignal(int n) const
{
    return n >= 0 && n < AI_NUM_EXTERN_SIGNALS ? m_externSignals[n] : AI_NONE;
}

// Gives the default state the form of a cell's decision, so that PushState can enter both alike.
// Without a default state, newState names no state, which the caller has to check first.
MatrixDecision DecisionMatrix::GetDefaultDecision() const
{
    MatrixDecision decision;
    decision.newState = m_defaultState;
    decision.params = m_defaultParams;
    return decision;
}

void DecisionMatrix::SetStateInterpretation(int state, int n, int value)
{
    // The value is stored unchecked, unlike in SetRetValueInterpretation, which accepts only a
    // known signal or the pop word.
    if (n >= 0 && n < AI_NUM_EXTERN_SIGNALS && GetState(state))
        m_states[size_t(state)].retValueInterpretation[n] = value;
}

MatrixCell* DecisionMatrix::SetSaveStack(int state, int signal)
{
    if (!IsInTable(state, signal))
        return nullptr;
    MatrixCell& cell = m_cells[size_t(CellIndex(state, signal))];
    // Clears this one bit and leaves the other flags of the cell alone.
    cell.flags &= uint16_t(~MATRIX_CELL_CLEAR_STACK);
    return &cell;
}

int DecisionMatrix::GetFirstTarget(int state, int signal) const
{
    const MatrixCell* cell = GetCell(state, signal);
    // The first decision is the state that ends on top of the stack after the transition.
    return cell && !cell->decisions.empty() ? cell->decisions.front().newState : AI_NONE;
}

// ---- debugging

void DecisionMatrix::PrintDecisions() const
{
    printf("DECISIONS:\n");
    for (int s = 0; s < GetStateCount(); ++s)
    {
        printf("state[%d] %s\n", s, m_states[size_t(s)].name.c_str());
        for (int g = 0; g < GetSignalCount(); ++g)
        {
            // A pair outside the table gives null and is passed over like an empty cell.
            const MatrixCell* cell = GetCell(s, g);
            if (!cell || cell->decisions.empty())
                continue;
            CStr line = m_signals[size_t(g)].name + " ";
            for (size_t i = 0; i < cell->decisions.size(); ++i)
            {
                const MatrixDecision& decision = cell->decisions[i];
                if (i)
                    line += " -> ";
                // A target that is not among the states is shown by its number.
                const MatrixState* target = GetState(decision.newState);
                line += target ? target->name : CStr(decision.newState);
                if (!decision.params.empty())
                    line += CStr("( ") + JoinIndices(decision.params) + " )";
            }
            printf("%s\n", line.c_str());
        }
    }
}

void DecisionMatrix::Print() const
{
    printf("SIGNALS:\n");
    for (int i = 0; i < GetSignalCount(); ++i)
        printf("SIGNAL[%d] %s\n", i, m_signals[size_t(i)].name.c_str());
    printf("STATES:\n");
    for (int i = 0; i < GetStateCount(); ++i)
        printf("state[%d] %s\n", i, m_states[size_t(i)].Print().c_str());
    if (const MatrixState* state = GetState(m_defaultState))
        printf("default = %s( %s )\n", state->name.c_str(), JoinIndices(m_defaultParams).c_str());
    if (const MatrixState* state = GetState(m_exitState))
        printf("exit = %s\n", state->name.c_str());
    PrintDecisions();
    // Sublevels follow after the whole of their parent, and each prints its own sublevels in the
    // same way.
    for (int i = 0; i < GetStateCount(); ++i)
        if (m_states[size_t(i)].sublevel)
        {
            printf("SUBLEVEL state[%d] %s\n", i, m_states[size_t(i)].name.c_str());
            m_states[size_t(i)].sublevel->Print();
        }
}

// Shorter than Print: functions, parameters and sublevels are left out.
void DecisionMatrix::Dump() const
{
    KLOG(LOG_LEVEL_INFO, "SIGNALS:");
    for (int i = 0; i < GetSignalCount(); ++i)
        KLOG(LOG_LEVEL_INFO, CStr("SIGNAL[") + CStr(i) + "] = " + m_signals[size_t(i)].name);
    KLOG(LOG_LEVEL_INFO, "STATES:");
    for (int i = 0; i < GetStateCount(); ++i)
        KLOG(LOG_LEVEL_INFO, CStr("state[") + CStr(i) + "] = " + m_states[size_t(i)].name);
    if (const MatrixState* state = GetState(m_defaultState))
        KLOG(LOG_LEVEL_INFO, CStr("default = ") + state->name);
    if (const MatrixState* state = GetState(m_exitState))
        KLOG(LOG_LEVEL_INFO, CStr("exit = ") + state->name);
    KLOG(LOG_LEVEL_INFO, "DECISIONS:");
    for (int s = 0; s < GetStateCount(); ++s)
        for (int g = 0; g < GetSignalCount(); ++g)
        {
            const MatrixCell* cell = GetCell(s, g);
            if (!cell || cell->decisions.empty())
                continue;
            // One line per filled cell, such as "Idle, Hit, STACK_PUSH -> Fight -> Flee"; the
            // STACK_PUSH part is missing when the transition clears the stack.
            CStr line = m_states[size_t(s)].name + ", " + m_signals[size_t(g)].name + ", ";
            if (!cell->IsClearStack())
                line += "STACK_PUSH -> ";
            for (size_t i = 0; i < cell->decisions.size(); ++i)
            {
                const MatrixState* target = GetState(cell->decisions[i].newState);
                line += CStr(i ? " -> " : "") + (target ? target->name : CStr(cell->decisions[i].newState));
            }
            KLOG(LOG_LEVEL_INFO, line);
        }
    KLOG(LOG_LEVEL_INFO, "EXTERN:");
    // An unmapped extern signal finds no record, so only mapped ones are listed.
    for (int n = 0; n < AI_NUM_EXTERN_SIGNALS; ++n)
        if (const MatrixSignal* signal = GetSignal(m_externSignals[n]))
            KLOG(LOG_LEVEL_INFO, CStr("S") + CStr(n) + " = " + signal->name);
}
