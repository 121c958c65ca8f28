#pragma once
// AI: the AI record an AI-driven game object embeds (answered by its
// Obj::GetAI).
//
// The record runs one decision matrix with two stacks of states: stack 2
// holds states of the matrix, stack 1 states of the sublevel of the state
// on top of stack 2. Around them sit the command stack (orders naming the
// matrix's extern signals "S0".."S15" with up to three values) and two
// message stacks drained into the two levels. AIAction advances the whole
// machine by one step; the native functions it calls are the owner's.
//
// Lifetimes: the record lives inside its owner; the matrix is borrowed
// from the AI manager (SetDecisionMatrix by the manager's index).
//
// Errors: numbers the matrix does not hold (no default state, a stack
// loaded for another matrix, a signal added after the table was fitted)
// are never read through: such a stack entry is dropped with a log line,
// a missing default state ends the step (logged once per record), and a
// signal outside the table fires nothing. A negative current command index
// is an assertion.
//
// Sections: AI.cpp (binding, queries, dumps), AI_commands.cpp, AI_step.cpp
// (AIAction), AI_xml.cpp (the saved form).

#include "Server/Ai/DecisionMatrix.h"
#include "core/AIParam.h"
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <vector>

class Obj;
class ObjAIHost;
class XmlDocument;
class XmlNode;

typedef std::vector<AIParam, KernelAllocator<AIParam>> AIParamList;

// The command number that makes the command list repeat from its start.
const int AI_COMMAND_LOOP = 17;

struct AIStateElement
{
    int stateNum = AI_NONE;  // a state of the matrix (stack 2) or of the sublevel (stack 1)
    AIParamList params;      // the values computed when it was pushed

    // "StateNum" and "Param_0", "Param_1", ...
    bool SaveToXml(XmlDocument* doc, XmlNode* element) const;
    bool LoadFromXml(XmlDocument* doc, XmlNode* element);
};

// A command; messages use the same record.
struct AICommand
{
    int num = AI_NONE;    // 0..15: extern signal "S"+num; 17: loop
    bool remove = false;  // deleted once done instead of stepped over
    AIParamList params;

    // Same number and pairwise equal values; remove is not compared.
    bool operator==(const AICommand& other) const;
    // "Num", "Remove" and "Param_0", "Param_1", ...
    bool SaveToXml(XmlDocument* doc, XmlNode* element) const;
    bool LoadFromXml(XmlDocument* doc, XmlNode* element);
};

class AI
{
public:
    typedef std::vector<AIStateElement, KernelAllocator<AIStateElement>> StateStack;
    typedef std::vector<AICommand, KernelAllocator<AICommand>> CommandList;

    AI();

    // The matrix of the AI manager's entry; none outside the list.
    void SetDecisionMatrix(int index);
    DecisionMatrix* GetDecisionMatrix() const { return m_matrix; }
    // One step for the owner (the object handed to every native function).
    void AIAction(Obj* owner);

    // ---- commands (AI_commands.cpp); undefined values are left out
    void SetCommand(int num, const AIParam& p1 = AIParam(), const AIParam& p2 = AIParam(),
                    const AIParam& p3 = AIParam());
    void AddCommand(int num, const AIParam& p1 = AIParam(), const AIParam& p2 = AIParam(),
                    const AIParam& p3 = AIParam());
    void ReplaceCurrentCommand(int num, const AIParam& p1 = AIParam(), const AIParam& p2 = AIParam(),
                               const AIParam& p3 = AIParam());
    void SetCommandElement(const AICommand& command);
    void OpenStack() { m_commandStackOpen = true; }
    void CloseStack() { m_commandStackOpen = false; }
    void PushMessage1(const AICommand& message) { m_messages1.push_back(message); }
    void PushMessage2(const AICommand& message) { m_messages2.push_back(message); }

    // ---- queries: copies, undefined when the element or value is missing
    AIParam GetCommandParam(int n) const;
    AIParam GetState2Param(int n) const;
    AIParam GetState1Param(int n) const;
    AIParam GetMessage1Param(int n) const;
    AIParam GetMessage2Param(int n) const;
    // Grows the top element's values to n + 1; nothing on an empty stack.
    void SetState2Param(int n, const AIParam& value);
    void SetState1Param(int n, const AIParam& value);
    // The matrix's record of the top of stack 2 (of stack 1 in the
    // current state's sublevel); a record with an empty name otherwise.
    const MatrixState& GetCurrentState() const;
    const MatrixState& GetCurrentSubState() const;
    // The top state numbers; AI_NONE on an empty stack.
    int GetTopState2() const;
    int GetTopState1() const;
    // For lists known not to be empty (asserted; AI_NONE otherwise).
    int GetStack2Top() const;
    int GetStack1Top() const;
    int GetLastMessage1Num() const;
    int GetLastMessage2Num() const;
    int EvaluateStateFunction(const MatrixState& state, Obj* owner) const;

    const StateStack& GetStateStack2() const { return m_stateStack2; }
    const StateStack& GetStateStack1() const { return m_stateStack1; }
    const CommandList& GetCommands() const { return m_Commands; }
    const CommandList& GetMessages1() const { return m_messages1; }
    const CommandList& GetMessages2() const { return m_messages2; }
    int GetCurCommandIndex() const { return m_numCurCommand; }
    bool IsCommandProcessed() const { return m_commandProcessed; }
    bool IsCommandStackOpen() const { return m_commandStackOpen; }
    bool IsStateStack2Changed() const { return m_stateStack2Changed; }

    // ---- saved form (AI_xml.cpp); messages are read but never written
    bool SaveToXml(XmlDocument* doc, XmlNode* element) const;
    // Appends to what the record holds: meant for a fresh record.
    bool LoadFromXml(XmlDocument* doc, XmlNode* element);

    // ---- debugging
    // One line at level 18: "AIDump: " and both stacks.
    void Dump() const;
    CStr GetStateText() const;

private:
    // ---- the step (AI_step.cpp)
    bool ReadCommand(Obj* owner, int& sig);
    int DrainMessages(CommandList& messages, const DecisionMatrix& matrix, Obj* owner);
    int StateSignal(const DecisionMatrix& matrix, Obj* owner);
    void TransitionStack2(const DecisionMatrix& matrix, int sig, Obj* owner);
    void FinishCommand();
    void RunSublevel(const DecisionMatrix& sublevel, Obj* owner);
    // Whether the matrix has a default state to enter; logged once per
    // record when it has none.
    bool HasDefault(const DecisionMatrix& matrix);
    void PushState(StateStack& stack, const MatrixDecision& decision, Obj* owner);
    // Clears the stack when the cell says so, then pushes the chain last
    // first, so its first decision ends on top.
    void FireCell(StateStack& stack, const MatrixCell& cell, Obj* owner);
    // Drops the entries the matrix does not hold, each with a log line.
    void DropStrayStates(StateStack& stack, const DecisionMatrix& matrix, const char* stackName);
    int CallStateFunction(const DecisionMatrix& matrix, int state, Obj* owner) const;

    CStr StackText(const StateStack& stack, const DecisionMatrix* matrix, bool checkTable) const;
    // "State2 = ..." and, with stack 1, " State1 = ..." (or "Warning: " and
    // numbers without a sublevel); empty when stack 2 is.
    CStr StacksText(bool checkSublevelTable) const;
    CStr CommandText(const AICommand& command) const;
    void AssertCommandIndex();
    AICommand BuildCommand(int num, bool remove, const AIParam& p1, const AIParam& p2, const AIParam& p3) const;

    StateStack m_stateStack2;
    StateStack m_stateStack1;
    DecisionMatrix* m_matrix = nullptr;
    bool m_stateStack2Changed = false;
    CommandList m_messages1;
    CommandList m_messages2;
    CommandList m_Commands;
    int m_numCurCommand = 0;
    bool m_commandProcessed = false;
    bool m_commandStackOpen = false;
    // A missing default state has been logged for this record.
    bool m_reportedNoDefault = false;
};

// The game objects' way to their AI records (installed by
// SetGlobalAIManager).
ObjAIHost* GetAIObjectHost();
