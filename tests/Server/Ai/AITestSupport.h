#pragma once
// The AI's tests and fuzz target: a global AI manager made by class name
// and registered as "g_AIManager", native functions that record their calls
// and answer scripted values, ReadMatrix defined in Lua (it runs the named
// file from a folder the test gives), and an owner object that embeds an
// AI record.
//
// Native functions: the names below, registered in this order. Each call
// appends its name to the transcript and answers the next scripted value of
// its name, else its fixed value, else 0.
#include "Server/Ai/AI.h"
#include "Server/Ai/AIManager.h"
#include "Server/Objects/Base/Obj.h"
#include "core/Kernel.h"
#include "script/ScriptServer.h"

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace test {

// The log lines since the mark, each from its message on (after the
// source position and the "dd/mm hh:mm:ss " stamp).
template <class Log>
std::vector<std::string> LogMessages(const Log& log)
{
    std::vector<std::string> out;
    for (const std::string& line : log.Since())
    {
        size_t at = line.find(']');
        out.push_back(at == std::string::npos || line.size() < at + 16 ? line : line.substr(at + 16));
    }
    return out;
}

inline const std::vector<std::string>& NativeNames()
{
    static const std::vector<std::string> names = {
        "StateIdle", "StateMove", "StateAttack", "SubIdle",  "SubWork",  "SubExit",  "SigGo",
        "SigFight",  "SigFinish", "ParamOne",    "ParamTwo", "StateA",   "StateB",   "SigA",
        "SigB",      "Spare1",    "Spare2",      "Spare3",   "Spare4",   "Spare5",
    };
    return names;
}

struct NativeRecord
{
    std::vector<std::string> calls;
    std::map<std::string, std::deque<AIParam>> scripted;
    std::map<std::string, AIParam> fixed;

    void Clear()
    {
        calls.clear();
        scripted.clear();
        fixed.clear();
    }
    // The next answers of the function, one per call.
    void Script(const std::string& name, std::initializer_list<int> results)
    {
        for (int r : results)
        {
            AIParam value;
            value.SetFloat(float(r));
            scripted[name].push_back(value);
        }
    }
    void Fix(const std::string& name, int result)
    {
        fixed[name].SetFloat(float(result));
    }
};

inline NativeRecord& Natives()
{
    static NativeRecord record;
    return record;
}

template <int N>
AIParam RecordedNative(Obj*)
{
    const std::string& name = NativeNames()[N];
    NativeRecord& record = Natives();
    record.calls.push_back(name);
    auto scripted = record.scripted.find(name);
    if (scripted != record.scripted.end() && !scripted->second.empty())
    {
        AIParam value = scripted->second.front();
        scripted->second.pop_front();
        return value;
    }
    auto fixed = record.fixed.find(name);
    if (fixed != record.fixed.end())
        return fixed->second;
    AIParam zero;
    zero.SetFloat(0.0f);
    return zero;
}

template <int... N>
void RegisterNatives(AIManager& manager, std::integer_sequence<int, N...>)
{
    (manager.AddFunction(CStr(NativeNames()[N].c_str()), &RecordedNative<N>), ...);
}

// An owner with the record that vehicles and teams embed.
class AIOwner : public Obj
{
public:
    explicit AIOwner(const char* name = "owner") { StoreName(CStr(name)); }
    AI* GetAI() const override { return const_cast<AI*>(&ai); }
    AI ai;
};

// The manager as the server makes it, for the fixture's lifetime.
class AIWorld
{
public:
    AIWorld()
    {
        RegisterAIClasses();
        manager = static_cast<AIManager*>(g_Kernel->New(CStr("AIManager")));
        manager->AddRef();
        g_Kernel->UnregisterObject(CStr("g_AIManager"));
        g_Kernel->RegisterObject(manager, CStr("g_AIManager"));
        SetGlobalAIManager(manager);
        RegisterNatives(*manager, std::make_integer_sequence<int, 20>());
        Natives().Clear();
        scripts = g_Kernel->GetScriptServer();
        scripts->ExecuteString("aiReadCount = 0\n"
                               "function ReadMatrix(name)\n"
                               "  aiReadCount = aiReadCount + 1\n"
                               "  return dofile(AI_MATRIX_FOLDER .. '/' .. name)\n"
                               "end\n",
                               "ai test");
#ifdef PV_TEST_DATA
        SetFolder(PV_TEST_DATA "/ai");
#endif
    }
    ~AIWorld()
    {
        g_Kernel->UnregisterObject(CStr("g_AIManager"));
        SetGlobalAIManager(nullptr);
        manager->Release();
    }
    AIWorld(const AIWorld&) = delete;
    AIWorld& operator=(const AIWorld&) = delete;

    // Where ReadMatrix looks for matrix files.
    void SetFolder(const std::string& folder)
    {
        scripts->ExecuteString(("AI_MATRIX_FOLDER = [[" + folder + "]]").c_str(), "ai test");
    }
    int ReadCount()
    {
        FuncStack stack;
        scripts->ExecuteString("function aiReads() return aiReadCount end", "ai test");
        scripts->CallFunction("aiReads", stack, 1);
        return stack.GetNumOutArgs() == 1 ? int(stack.NextOutArg().GetFloat()) : -1;
    }
    // The fixture matrix (fixture.lua) and its index in the manager.
    int LoadFixture()
    {
        manager->LoadMatrix(CStr("fixture.lua"));
        return manager->FindMatrix(CStr("fixture.lua"));
    }

    AIManager* manager = nullptr;
    ScriptServer* scripts = nullptr;
};

}  // namespace test
