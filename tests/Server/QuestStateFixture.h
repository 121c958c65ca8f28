#pragma once
// A running game in miniature for the quest states: a quest manager read
// from a small quests file, the game clock and message ring of a fake host,
// and a Lua trace the quests' scripts write to.

#include "Server/Quest.h"
#include "Server/QuestStateManager.h"
#include "core/Kernel.h"
#include "script/ScriptServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test {

// The game calendar packed into milliseconds.
inline int64_t GameTime(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute)
{
    return ((((year * 13 + month) * 32 + day) * 24 + hour) * 60 + minute) * 60000;
}

class FakeQuestHost : public QuestHost
{
public:
    int64_t GetGameTimeMs() override { return m_now; }
    void PostMessage(int type, int p1, int p2, int p3, int p4) override
    {
        EXPECT_EQ(0, p2 | p3 | p4);
        m_posted.push_back({type, p1});
    }

    struct Posted
    {
        int type, questId;
    };
    int64_t m_now = 0;
    std::vector<Posted> m_posted;
};

class QuestStateTest : public ::testing::Test
{
protected:
    QuestStateTest()
    {
        if (!g_Kernel->FindClass("QuestStateManager"))
            g_Kernel->RegisterClass(QuestStateManager::GetStaticClass());
        g_QuestManager = &m_quests;
        QuestStateManager::SetHost(&m_host);
        m_states = QuestStateManager::CreateGlobal();
        Lua("trace = {} function note(s) trace[#trace + 1] = s end "
            "function trace_text() return table.concat(trace, ',') end");
    }
    ~QuestStateTest() override
    {
        QuestStateManager::DestroyGlobal();
        QuestStateManager::SetHost(nullptr);
        g_QuestManager = nullptr;
    }

    // Reads the quests (the body of a "quests" root) and makes fresh states.
    void Quests(const std::string& body)
    {
        std::string path = m_dir.file("quests.xml");
        WriteFile(path, "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<quests>\n" + body +
                            "</quests>\n");
        ASSERT_TRUE(m_quests.LoadFromXmlFile(path.c_str()));
        m_states->LoadStates(nullptr, nullptr);
        m_host.m_posted.clear();
    }

    QuestState& S(const char* name)
    {
        QuestState* state = m_states->FindQuestState(name);
        EXPECT_NE(nullptr, state) << name;
        static QuestState none;
        return state ? *state : none;
    }
    int Id(const char* name) { return m_quests.GetQuestIdByName(name); }
    QuestCompleteStatus Status(const char* name) { return S(name).m_completeStatus; }

    static int Lua(const char* text) { return g_Kernel->GetScriptServer()->ExecuteString(text, "test"); }
    // What the quests' scripts noted, in order, comma-separated.
    static std::string Trace()
    {
        FuncStack stack;
        if (g_Kernel->GetScriptServer()->CallFunction("trace_text", stack, 1) != 0 || stack.GetNumOutArgs() != 1)
            return "<no trace>";
        const char* text = stack.NextOutArg().GetString();
        return text ? text : "";
    }

    // The posted messages as "taken:name" / "status:name".
    std::vector<std::string> Posted()
    {
        std::vector<std::string> out;
        for (const FakeQuestHost::Posted& p : m_host.m_posted)
        {
            Quest* quest = m_quests.GetQuest(p.questId);
            std::string kind = p.type == APPMSG_QUEST_TAKEN ? "taken:" : p.type == APPMSG_QUEST_STATUS_CHANGED ? "status:" : "?:";
            out.push_back(kind + (quest ? quest->GetName().c_str() : "<bad id>"));
        }
        m_host.m_posted.clear();
        return out;
    }

    TempDir m_dir;
    FakeQuestHost m_host;
    QuestManager m_quests;
    QuestStateManager* m_states = nullptr;
};

typedef std::vector<std::string> Texts;

}  // namespace test
