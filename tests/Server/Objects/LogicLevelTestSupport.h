#pragma once
// A game server without a world for the level-logic objects (triggers, the
// player, the radio manager): a Server (whose container is theObjects),
// the event queue delivering into it, statistics, a prototype manager
// whose infos come from the server's own factory table, with the test
// classes of ObjTestSupport.h besides, and a host that records the engine
// messages (FullMessageHost, for a level that wants every parameter).
//
// Prototypes: "trigger" (Trigger), "thing" (TestThing), plus whatever a
// test loads with AddPrototypes.
#include "Base/ObjTestSupport.h"
#include "Server/Objects/Trigger.h"
#include "Server/Server.h"
#include "script/ScriptServer.h"
#include "script/funcStack.h"

#include <memory>
#include <string>
#include <vector>

namespace test {

// Every engine message with all its parameters and its text.
class FullMessageHost : public RecordingGameHost
{
public:
    struct Full
    {
        bool sent;
        int type, p1, p2, p3, p4;
        std::string text;
    };
    void PostMessage(int type, int p1, int p2, int p3, int p4, const CStr& text, const AIParam&) override
    {
        all.push_back({false, type, p1, p2, p3, p4, text.c_str()});
    }
    int SendMessage(int type, int p1, int p2, int p3, int p4, const CStr& text, const AIParam&) override
    {
        all.push_back({true, type, p1, p2, p3, p4, text.c_str()});
        return 0;
    }
    std::vector<Full> Of(int type) const
    {
        std::vector<Full> out;
        for (const Full& m : all)
            if (m.type == type)
                out.push_back(m);
        return out;
    }
    std::vector<Full> all;
};

inline PrototypeInfo* LogicLevelInfo(const CStr& className)
{
    if (PrototypeInfo* info = CreateThingInfo(className))
        return info;
    return Server::CreatePrototypeInfo(className);
}

class LogicLevel
{
public:
    LogicLevel()
    {
        RegisterServerClasses();
        for (rtClass* record : {TestThing::GetStaticClass(), TestQuest::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        RegisterStatisticClasses();
        server.reset(new Server);
        m_previousFactory = PrototypeManager::SetInfoFactory(LogicLevelInfo);
        G_PROTOTYPE_MANAGER = &prototypes;
        Obj::RegisterPropertyNames();
        TestThing::RegisterPropertyNames();
        Trigger::RegisterPropertyNames();
        events.Init();
        g_ProcessManager = &events;
        g_StatisticManager = &statistics;
        events.SetReceivers(theObjects);
        AddPrototypes("<Prototype Class=\"Trigger\" Name=\"trigger\" />\n"
                      "<Prototype Class=\"TestThing\" Name=\"thing\" />\n");
    }
    ~LogicLevel()
    {
        events.SetReceivers(nullptr);
        server.reset();
        g_ProcessManager = nullptr;
        g_StatisticManager = nullptr;
        G_PROTOTYPE_MANAGER = nullptr;
        PrototypeManager::SetInfoFactory(m_previousFactory);
    }

    // Prototype elements, loaded after those already there.
    void AddPrototypes(const std::string& elements)
    {
        const std::string text = "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n" +
                                 elements + "</Prototypes>\n";
        LoadPrototypeText(prototypes, text.c_str());
    }
    int Create(const char* prototype, const char* name = "", int parentId = -1)
    {
        return theObjects->CreateNewObject(prototypes.GetPrototypeId(CStr(prototype)), CStr(name), parentId,
                                           OBJ_DEFAULT_BELONG);
    }
    Obj* Find(const char* name) const { return theObjects->GetEntityByObjName(CStr(name)); }
    // Delivers what is due now.
    void Deliver() { events.Update(0.0f, 1); }

    static ScriptServer* Scripts() { return g_Kernel->GetScriptServer(); }
    static int Run(const std::string& text) { return Scripts()->ExecuteString(text.c_str(), "test"); }
    // A Lua global as tostring shows it.
    static std::string Global(const char* name)
    {
        Run("function pv_test_global(n) return tostring(_G[n]) end");
        FuncStack stack;
        stack.AddInArg().SetString(name);
        if (Scripts()->CallFunction("pv_test_global", stack, 1) != 0 || stack.GetNumOutArgs() != 1)
            return "<error>";
        return stack.NextOutArg().GetString();
    }

    RecordingGameHost host;
    PrototypeManager prototypes;
    ProcessManager events;
    StatisticManager statistics;
    std::unique_ptr<Server> server;

private:
    PrototypeManager::InfoFactory m_previousFactory = nullptr;
};

}  // namespace test
