#pragma once
// DecisionMatrix: the state machine an AI record runs.
//
// A matrix holds named states (each with a native state function whose
// result may raise a signal), named signals (each with an optional native
// function), up to 16 extern signals "S0".."S15" that commands and messages
// name, a table of cells per (state, signal) with a chain of decisions, a
// default and an exit state, and per state an optional sublevel matrix.
// Native functions are kept by their index in the AI manager's list.
//
// A matrix script builds the matrix through the builder operations (the
// script methods of the class); afterwards the matrix is only read.
//
// Lifetimes: matrices are reference counted. The AI manager holds one
// reference per entry, a state one on its sublevel; a matrix shared by
// several states or by the manager is destroyed once, by its last holder.
// AI records borrow their matrix from the manager.
//
// Errors: no builder operation stops the script; every failure is a log
// line and the operation changes nothing more. Reading accessors answer
// null or 0xFFFF outside the tables.

#include "core/KernelAlloc.h"
#include "core/clazz.h"
#include "core/ref_ptr.h"
#include "core/stringqel.h"

#include <cstdint>
#include <vector>

class DecisionMatrix;

// The "none" index of states, signals, functions, matrices and extern
// signals, and the pop interpretation of a state-function result.
const int AI_NONE = 0xFFFF;
const int STACK_POP = 0xFFFE;
const int AI_NUM_EXTERN_SIGNALS = 16;

typedef std::vector<int, KernelAllocator<int>> AIIndexList;

// One step of a cell's chain: the state entered and the native functions
// whose values are stored with it when it is pushed.
struct MatrixDecision
{
    int newState = AI_NONE;
    AIIndexList params;
};

enum MatrixCellFlags
{
    MATRIX_CELL_CLEAR_STACK = 1,
};

struct MatrixCell
{
    typedef std::vector<MatrixDecision, KernelAllocator<MatrixDecision>> DecisionList;

    DecisionList decisions;  // in the order they were added
    uint16_t flags = MATRIX_CELL_CLEAR_STACK;

    bool IsClearStack() const { return (flags & MATRIX_CELL_CLEAR_STACK) != 0; }
    // Nothing for an empty cell; otherwise "ClearStack " (or " ") and each
    // decision as "<state>( <params> ) " joined by "-> ".
    CStr Print() const;
};

struct MatrixState
{
    MatrixState();

    CStr name;
    AIIndexList params;  // kept empty; printed by the dumps
    ref_ptr<DecisionMatrix> sublevel;
    int function = 0;  // index of the state function in the AI manager
    // Signal raised by state-function result r (1..15), STACK_POP or none.
    int retValueInterpretation[AI_NUM_EXTERN_SIGNALS];

    // "name( params ) = function" with the set interpretations and the
    // sublevel mark.
    CStr Print() const;
};

struct MatrixSignal
{
    int function = AI_NONE;
    AIIndexList params;  // never filled
    CStr name;
};

class DecisionMatrix : public Object
{
    DECLARE_RTCLASS(DecisionMatrix)

public:
    KERNEL_ALLOCATED

    typedef std::vector<MatrixState, KernelAllocator<MatrixState>> StateList;
    typedef std::vector<MatrixSignal, KernelAllocator<MatrixSignal>> SignalList;
    typedef std::vector<MatrixCell, KernelAllocator<MatrixCell>> CellList;

    DecisionMatrix();
    ~DecisionMatrix() override;
    // A matrix cannot be copied: assertion "0", null.
    Object* Clone() override;

    // ---- builder (the script methods); names are compared byte for byte
    void AddSignal(const char* name, const char* externName, const char* functionName);
    void AddState(const char* name, const char* functionName);
    void SetRetValueInterpretation(const char* stateName, const char* externName, const char* target);
    void SetDefaultState(const char* stateName);
    void AddDefaultStateParam(const char* functionName);
    void SetExitState(const char* stateName);
    // Sizes the cell table to the states and signals; a refit moves every
    // cell to its (state, signal) pair's new position.
    void FitMatrix();
    void SetSaveStackFlag(const char* stateName, const char* signalName);
    void ClearTemporaryParams() { m_temporaryParams.clear(); }
    void AddTemporaryParam(const char* functionName);
    void AddCommand(const char* stateName, const char* signalName, const char* newStateName);
    // Takes only an object whose class is DecisionMatrix itself.
    void AddSublevel(const char* stateName, Object* sublevel);

    // Sets both counts, reserves room and sizes the cell table to their
    // product, as FitMatrix does.
    void Resize(int numStates, int numSignals);

    // ---- reading
    int FindState(const CStr& name) const;
    int FindSignal(const CStr& name) const;
    // Null outside the fitted table.
    const MatrixCell* GetCell(int state, int signal) const;
    // Null outside the lists.
    const MatrixState* GetState(int state) const;
    const MatrixSignal* GetSignal(int signal) const;
    int GetNumStates() const { return m_numStates; }
    int GetNumSignals() const { return m_numSignals; }
    int GetStateCount() const { return int(m_states.size()); }
    int GetSignalCount() const { return int(m_signals.size()); }
    // AI_NONE outside 0..15.
    int GetExternSignal(int n) const;
    int GetDefaultState() const { return m_defaultState; }
    const AIIndexList& GetDefaultParams() const { return m_defaultParams; }
    // The default state with its parameters, in the shape of a decision.
    MatrixDecision GetDefaultDecision() const;
    int GetExitState() const { return m_exitState; }
    const StateList& GetStates() const { return m_states; }
    const SignalList& GetSignals() const { return m_signals; }
    const CellList& GetCells() const { return m_cells; }
    const AIIndexList& GetTemporaryParams() const { return m_temporaryParams; }
    // Ignored unless n is below 16 and the state exists.
    void SetStateInterpretation(int state, int n, int value);
    // Clears ClearStack of the cell and answers it; null outside the table.
    MatrixCell* SetSaveStack(int state, int signal);
    // The first decision's target state; AI_NONE for an empty cell.
    int GetFirstTarget(int state, int signal) const;

    // ---- debugging
    // To standard output.
    void Print() const;
    // To the log at level 18, one write per line.
    void Dump() const;

    static const ScriptMethodBinding s_scriptMethods[];

private:
    // "Unexpected token: " + the name, at level 18.
    static void ReportToken(const char* name);
    // The index of a function name in the global AI manager, AI_NONE when
    // none (or no manager).
    static int ResolveFunction(const char* name);
    static int ResolveExternSignal(const char* name);
    // Both names found (each missing one reported).
    bool ResolvePair(const char* stateName, const char* signalName, int& state, int& signal) const;
    // The cell table laid out for the counts, every cell inside both the
    // old and the new table kept on its pair.
    void Relayout(int numStates, int numSignals);
    int CellIndex(int state, int signal) const { return state + signal * m_numStates; }
    bool IsInTable(int state, int signal) const;
    void PrintDecisions() const;

    AIIndexList m_temporaryParams;
    StateList m_states;
    SignalList m_signals;
    CellList m_cells;
    int m_numStates = 0;
    int m_numSignals = 0;
    int m_externSignals[AI_NUM_EXTERN_SIGNALS];
    int m_defaultState = AI_NONE;
    AIIndexList m_defaultParams;
    int m_exitState = AI_NONE;
};
