#pragma once
// AIManager: the game server's registry for the AI.
//
// It loads each decision matrix once per file name (through the global Lua
// function ReadMatrix, which runs the file and answers the matrix), holds
// the named native AI functions that matrices call by index, knows the 16
// extern signal names "S0".."S15", and carries the frame time of the
// server's current update. One manager per game server, reached through
// g_AIManager.
//
// Lifetimes: the manager holds one reference per matrix entry and drops
// them when it is destroyed; matrices it hands out are borrowed. A name
// whose load failed keeps a null entry, so the file is not read again.
//
// Errors: a file that is not ".lua", a script error and a wrong result all
// give a null matrix and a log line at level 24.

#include "Server/Ai/DecisionMatrix.h"
#include "core/AIParam.h"
#include "core/KernelAlloc.h"
#include "core/clazz.h"
#include "core/ref_ptr.h"
#include "core/stringqel.h"

#include <vector>

class Obj;

// A native AI function: the owner object in, a value out.
typedef AIParam (*AINativeFunction)(Obj* owner);

struct AIFunction
{
    AINativeFunction function = nullptr;
    CStr name;
};

struct MatrixEntry
{
    ref_ptr<DecisionMatrix> matrix;  // null for a load that failed, or "void"
    CStr name;                       // the file name, or the name given to SetMatrix
};

class AIManager : public Object
{
    DECLARE_RTCLASS(AIManager)

public:
    KERNEL_ALLOCATED

    typedef std::vector<MatrixEntry, KernelAllocator<MatrixEntry>> MatrixList;
    typedef std::vector<AIFunction, KernelAllocator<AIFunction>> FunctionList;

    AIManager();
    ~AIManager() override;
    // The manager cannot be copied: assertion "0", null.
    Object* Clone() override;

    // The matrix of the name, reading the file the first time (a failure is
    // remembered as a null entry).
    DecisionMatrix* LoadMatrix(const CStr& fileName);
    // The first entry of the name (byte for byte), AI_NONE when none.
    int FindMatrix(const CStr& name) const;
    // Replaces the matrix of an existing entry, else appends one. A
    // replaced matrix stays alive until the manager goes, as AI records may
    // still borrow it.
    void SetMatrix(const CStr& name, DecisionMatrix* matrix);
    CStr GetMatrixName(int index) const;
    // Null outside the list.
    DecisionMatrix* GetMatrix(int index) const;
    int GetMatrixCount() const { return int(m_Matrix.size()); }
    // Runs ReadMatrix for the file; null with a log line when it fails.
    DecisionMatrix* ReadMatrixFile(const CStr& fileName);

    // A known name keeps its index and takes the new function.
    int AddFunction(const CStr& name, AINativeFunction function);
    int FindFunction(const CStr& name) const;
    // The function's value for the owner; undefined for an index outside
    // the list or an empty entry.
    AIParam CallFunction(int index, Obj* owner) const;
    int GetFunctionCount() const { return int(m_functions.size()); }
    const FunctionList& GetFunctions() const { return m_functions; }
    // 0..15 for "S0".."S15" exactly; AI_NONE otherwise.
    int FindExternSignal(const CStr& name) const;

    // The functions to the log at level 18; the functions and matrices to
    // standard output.
    void Dump() const;
    void Print() const;

    // Seconds of the server's current update; 0 before the first. The
    // game objects' time-outs count down by it.
    float m_frameTime = 0.0f;

    // CreateNewDecisionMatrix, LoadMatrix.
    static const ScriptMethodBinding s_scriptMethods[];

private:
    MatrixList m_Matrix;
    FunctionList m_functions;
    CStr m_externSignalNames[AI_NUM_EXTERN_SIGNALS];
    std::vector<ref_ptr<DecisionMatrix>, KernelAllocator<ref_ptr<DecisionMatrix>>> m_retired;
};

// Null while the server has none.
extern AIManager* g_AIManager;

// Makes the manager the global one: the game objects' frame time becomes
// its m_frameTime and the objects reach their AI records through it. Null
// lets go of both.
void SetGlobalAIManager(AIManager* manager);

// A new matrix made by class name; nothing in the game calls it.
DecisionMatrix* CreateDecisionMatrixByName();

// Enters "DecisionMatrix" and "AIManager" in the kernel's class table (the
// game server's class registration calls it); a record already there is
// kept.
void RegisterAIClasses();
