#pragma once
// Helpers of the model tests: the editor's quest manager installed as the
// process's quest manager, fixture paths, and tiny in-memory dialogs.
#include "PvQuestManager.h"
#include "support/TestSupport.h"

#include <deque>
#include <string>
#include <utility>

namespace test {

inline std::string ModelData(const std::string& name)
{
    return std::string(PV_TEST_DATA) + "/model/" + name;
}

// A PvQuestManager that is g_QuestManager while it lives.
struct QuestScope
{
    QuestScope() : saved(g_QuestManager) { g_QuestManager = &manager; }
    ~QuestScope() { g_QuestManager = saved; }
    PvQuestManager manager;
    QuestManager* saved;
};

// Answers the name dialog from a script and records every message box.
class ScriptedUi : public FolderUi
{
public:
    std::deque<std::pair<int, std::string>> answers;  // result, entered text
    std::vector<std::string> asked;                    // caption + "|" + default
    std::vector<std::string> messages;                 // text + "|" + caption

    int AskName(const CStr& caption, const CStr& defaultName, CStr& entered) override
    {
        asked.push_back(std::string(caption.c_str()) + "|" + defaultName.c_str());
        if (answers.empty())
            return NAME_CANCEL;
        auto a = answers.front();
        answers.pop_front();
        entered = a.second.c_str();
        return a.first;
    }
    void ShowMessage(const CStr& text, const CStr& caption, unsigned) override
    {
        messages.push_back(std::string(text.c_str()) + "|" + caption.c_str());
    }
};

}  // namespace test
