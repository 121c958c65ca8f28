// AIManager: the matrices by file name, the native functions, the extern
// signal names, the global manager and the class registration.
#include "Server/Ai/AIManager.h"

#include "Server/AIFrameTime.h"
#include "Server/Ai/AI.h"
#include "Server/Objects/Base/Obj.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "script/ScriptServer.h"

#include <cstdio>

IMPLEMENT_RTCLASS(AIManager, Object, AIManager::s_scriptMethods)

AIManager* g_AIManager = nullptr;

AIManager::AIManager()
{
    // The position in this array is the extern signal number that FindExternSignal returns, so the
    // names start as "S0", "S1" and so on.
    for (int i = 0; i < AI_NUM_EXTERN_SIGNALS; ++i)
        m_externSignalNames[i] = StrFormat("S%d", i);
}

AIManager::~AIManager()
{
    // Whoever still reads the frame time or the global must not reach a
    // destroyed manager.
    if (g_AIManager == this)
        SetGlobalAIManager(nullptr);
}

Object* AIManager::Clone()
{
    // A manager cannot be copied: the call asserts and answers null, which a caller going through
    // Object must expect.
    AssertFailed("0", __FILE__, __LINE__);
    return nullptr;
}

// ---- matrices

DecisionMatrix* AIManager::LoadMatrix(const CStr& fileName)
{
    int index = FindMatrix(fileName);
    // An entry whose matrix is null counts as found too, so a name that failed to load answers
    // null again without another run of the script.
    if (index != AI_NONE)
        return m_Matrix[size_t(index)].matrix.get();
    MatrixEntry entry;
    // The entry is stored even when reading fails, so the name keeps its index and SetMatrix can
    // fill it later. The pointer returned below is borrowed; the reference kept in the list holds
    // the matrix.
    entry.matrix = ref_ptr<DecisionMatrix>(ReadMatrixFile(fileName));
    entry.name = fileName;
    m_Matrix.push_back(entry);
    return entry.matrix.get();
}

int AIManager::FindMatrix(const CStr& name) const
{
    // The position found here is the index GetMatrix and AI::SetDecisionMatrix work with, so
    // removing or reordering entries would make stored indices point to other matrices.
    for (size_t i = 0; i < m_Matrix.size(); ++i)
        if (m_Matrix[i].name == name)
            return int(i);
    return AI_NONE;
}

void AIManager::SetMatrix(const CStr& name, DecisionMatrix* matrix)
{
    int index = FindMatrix(name);
    if (index == AI_NONE)
    {
        MatrixEntry entry;
        entry.matrix = ref_ptr<DecisionMatrix>(matrix);
        entry.name = name;
        m_Matrix.push_back(entry);
        return;
    }
    MatrixEntry& entry = m_Matrix[size_t(index)];
    // AI records keep plain pointers obtained from GetMatrix, so a replaced matrix is kept
    // referenced in m_retired instead of being released under them. Setting the same matrix again
    // retires nothing.
    if (entry.matrix && entry.matrix.get() != matrix)
        m_retired.push_back(entry.matrix);
    entry.matrix = ref_ptr<DecisionMatrix>(matrix);
}

CStr AIManager::GetMatrixName(int index) const
{
    return index >= 0 && size_t(index) < m_Matrix.size() ? m_Matrix[size_t(index)].name : CStr();
}

DecisionMatrix* AIManager::GetMatrix(int index) const
{
    // Null stands both for an index outside the list and for an entry whose file could not be
    // read; an AI record then simply has no matrix.
    return index >= 0 && size_t(index) < m_Matrix.size() ? m_Matrix[size_t(index)].matrix.get() : nullptr;
}

DecisionMatrix* AIManager::ReadMatrixFile(const CStr& fileName)
{
    // Only "<name>.lua": the extension runs from the first dot, so a second
    // dot or a relative path that starts with dots fails as well.
    int dot = fileName.findChar('.');
    // "guard.lua" gives ".lua" and passes; "guard.old.lua" gives ".old.lua" and is refused. The
    // test for a missing dot comes first, so substr never gets a negative start.
    if (dot < 0 || fileName.substr(dot) != ".lua")
    {
        KLOG(LOG_LEVEL_ERROR, "Error: old-style matrices in *.ai are not supportted.");
        return nullptr;
    }
    ScriptServer* scripts = g_Kernel ? g_Kernel->GetScriptServer() : nullptr;
    FuncStack stack;
    stack.AddInArg().SetString(fileName.c_str());
    // Every result is taken, so that a script answering two values is told
    // apart from one answering a matrix.
    int status = scripts ? scripts->CallFunction("ReadMatrix", stack, -1) : int(SCRIPT_ERROR_NOT_INITIALIZED);
    // A failed call is logged but does not return here; the check of the result count decides
    // next. Without a script server no result was added, so that check logs a second error and
    // answers null.
    if (status != SCRIPT_ERROR_SUCCESS)
        KLOG(LOG_LEVEL_ERROR, scripts ? scripts->FormatError(status) : CStr("script server absent"));
    if (stack.GetNumOutArgs() != 1)
    {
        KLOG(LOG_LEVEL_ERROR, "Error in return results: invalid number of return values");
        return nullptr;
    }
    FuncArg& result = stack.NextOutArg();
    // The type is tested before the object is taken out, and the class test that follows is what
    // permits the static_cast at the end.
    Object* object = result.GetType() == ARGTYPE_OBJECT ? result.GetObject() : nullptr;
    if (!object || !object->IsKindOf(DecisionMatrix::GetStaticClass()))
    {
        KLOG(LOG_LEVEL_ERROR, "Error in return results: invalid type of return value");
        return nullptr;
    }
    return static_cast<DecisionMatrix*>(object);
}

// ---- functions and extern signals

int AIManager::AddFunction(const CStr& name, AINativeFunction function)
{
    int index = FindFunction(name);
    if (index != AI_NONE)
    {
        // Registering a known name swaps the function but keeps the index, so states that refer to
        // it by number call the new one.
        m_functions[size_t(index)].function = function;
        return index;
    }
    AIFunction entry;
    entry.function = function;
    entry.name = name;
    m_functions.push_back(entry);
    return int(m_functions.size()) - 1;
}

int AIManager::FindFunction(const CStr& name) const
{
    for (size_t i = 0; i < m_functions.size(); ++i)
        if (m_functions[i].name == name)
            return int(i);
    return AI_NONE;
}

AIParam AIManager::CallFunction(int index, Obj* owner) const
{
    // An index outside the list and an entry with a null function both give an undefined value, so
    // callers may pass a state's function number unchecked.
    if (index < 0 || size_t(index) >= m_functions.size() || !m_functions[size_t(index)].function)
        return AIParam();
    return m_functions[size_t(index)].function(owner);
}

int AIManager::FindExternSignal(const CStr& name) const
{
    for (int i = 0; i < AI_NUM_EXTERN_SIGNALS; ++i)
        if (m_externSignalNames[i] == name)
            return i;
    return AI_NONE;
}

// ---- debugging

void AIManager::Dump() const
{
    KLOG(LOG_LEVEL_INFO, "AIManager dump:");
    KLOG(LOG_LEVEL_INFO, "Registered functions:");
    for (size_t i = 0; i < m_functions.size(); ++i)
        KLOG(LOG_LEVEL_INFO, CStr(" Action[") + CStr(int(i)) + "] " + m_functions[i].name);
}

void AIManager::Print() const
{
    printf("Registered functions:\n");
    for (size_t i = 0; i < m_functions.size(); ++i)
    {
        printf("Action[%d] = %s ", int(i), m_functions[i].name.c_str());
        printf("\n");
    }
    for (size_t i = 0; i < m_Matrix.size(); ++i)
        printf("m_Matrix[%d] = %s \n", int(i), m_Matrix[i].name.c_str());
    for (const MatrixEntry& entry : m_Matrix)
    {
        printf("MATRIX %s \n", entry.name.c_str());
        // A name whose file failed to load has no matrix and prints just its header and end line.
        if (entry.matrix)
            entry.matrix->Print();
        printf("END MATRIX\n");
    }
}

// ---- script methods

namespace {

AIManager* Self(IScriptContext& context)
{
    // Argument 0 is the object the script calls the method on; the method's own arguments start at
    // 1. The cast relies on GetObject being asked for this very class name.
    return static_cast<AIManager*>(context.GetObject(0, "AIManager"));
}

bool ScriptCreateNewDecisionMatrix(IScriptContext& context)
{
    // The result is not used: creating a matrix needs the kernel, not this manager.
    Self(context);
    context.PushObject(CreateDecisionMatrixByName());
    return true;
}

// The text becomes a CStr only here, gone before the stub pushes.
DecisionMatrix* CallLoadMatrix(AIManager* self, const char* fileName)
{
    return self->LoadMatrix(CStr(fileName));
}

bool ScriptLoadMatrix(IScriptContext& context)
{
    AIManager* self = Self(context);
    const char* fileName = context.GetString(1);
    // One result is pushed on either path, so the script gets a null object when there is no
    // manager or the load fails.
    context.PushObject(self ? CallLoadMatrix(self, fileName) : nullptr);
    return true;
}

}  // namespace

// The empty binding at the end closes the table and must stay last; new methods go before it.
const ScriptMethodBinding AIManager::s_scriptMethods[] = {
    ScriptMethodBinding("CreateNewDecisionMatrix", ScriptCreateNewDecisionMatrix, "DecisionMatrix*", "", ""),
    ScriptMethodBinding("LoadMatrix", ScriptLoadMatrix, "DecisionMatrix*", "string fileName", ""),
    ScriptMethodBinding(),
};

// ---- globals

void SetGlobalAIManager(AIManager* manager)
{
    // These three belong together: the frame time is bound to a member of the manager and the
    // objects' host is set only while a manager exists. Passing null undoes all of them, which the
    // destructor does for the manager that is current.
    g_AIManager = manager;
    AIFrameTime::Bind(manager ? &manager->m_frameTime : nullptr);
    Obj::SetAIHost(manager ? GetAIObjectHost() : nullptr);
}

DecisionMatrix* CreateDecisionMatrixByName()
{
    // Creates through the kernel by class name, so RegisterAIClasses has to run first. Without a
    // kernel the answer is null.
    return g_Kernel ? static_cast<DecisionMatrix*>(g_Kernel->New(CStr("DecisionMatrix"))) : nullptr;
}

void RegisterAIClasses()
{
    if (!g_Kernel)
        return;
    // Classes the kernel already knows are skipped, so a repeated call does not register them
    // twice.
    for (rtClass* record : {DecisionMatrix::GetStaticClass(), AIManager::GetStaticClass()})
        if (!g_Kernel->FindClass(CStr(record->m_name)))
            g_Kernel->RegisterClass(record);
}
