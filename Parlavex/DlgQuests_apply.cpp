// Applying the edits of the shown quest: the validity checks, the store into
// the quest and information managers, and the tree's selection guard.
#include "DlgQuests.h"

#include "core/Log.h"
#include "Server/StringList.h"

bool CDlgQuests::CheckQuestValid(const QuestEdit& quest)
{
    if (quest.name.empty())
    {
        Ask("Пустое имя квеста", "Ошибка", MB_OK | MB_ICONERROR);
        return false;
    }
    int holder = g_QuestManager->GetQuestIdByName(quest.name);
    if (holder != -1 && holder != quest.id)
    {
        Ask((CStr("Квест с именем ") + quest.name + " уже существует").c_str(), "Ошибка", MB_OK | MB_ICONERROR);
        return false;
    }
    if (quest.id == -1)
    {
        KLOG(LOG_LEVEL_INFO, "CDlgQuests::CheckQuestValid error - invalid quest id");
        return false;
    }
    std::vector<CStr> missing;
    for (const CStr& name : quest.precedingQuests)
        if (g_QuestManager->GetQuestIdByName(name) == -1)
            missing.push_back(name);
    if (!missing.empty() &&
        Ask((CStr("Предшествующие квест(ы) - ") + JoinStrings(missing) + " - не существуют. Продолжить?").c_str(),
            "Предупреждение", MB_YESNO | MB_ICONWARNING) != IDYES)
        return false;
    return true;
}

bool CDlgQuests::ApplyQuest()
{
    PvQuest* stored = GetSelectedQuest();
    if (!stored)
        return false;
    PvQuestInfo* storedInfo = m_infos->FindQuestInfo(stored->GetName());
    QuestEdit edited = ReadQuestFromControls();
    bool valid = CheckQuestValid(edited);
    PvQuestInfo editedInfo = ReadQuestInfoFromControls();
    const CStr oldName = stored->GetName();
    const CStr newName = edited.name;
    if (!valid)
        return false;

    bool renamed = oldName != newName;
    // A rename that the model refuses (a name its lists cannot store) stores
    // nothing, so the edits stay pending and the page says so.
    if (renamed && !Quests()->RenameQuest(stored, newName))
    {
        Ask((CStr("Невозможно переименовать квест ") + oldName + " в " + newName +
             ". Подробную информацию см. в Parlavex.log")
                .c_str(),
            "Ошибка", MB_OK | MB_ICONERROR);
        return false;
    }
    // The other edits go in with the rename, so a save right after writes them.
    edited.StoreFieldsInto(*stored);

    if (storedInfo)
    {
        if (renamed)
        {
            m_infos->RemoveQuestInfo(oldName);
            m_infos->AddQuestInfo(editedInfo, newName);
        }
        else
            *storedInfo = editedInfo;
    }

    if (renamed)
    {
        if (HTREEITEM item = m_tree.GetSelectedItem())
            m_tree.SetItemText(item, newName.c_str());
        CheckMutexes();
    }
    m_modified = true;
    return true;
}

void CDlgQuests::OnBnClickedApply()
{
    ApplyQuest();
}

void CDlgQuests::OnTvnSelchangingTree(NMHDR*, LRESULT* result)
{
    *result = 0;
    if (m_clearing)
        return;
    if ((IsQuestModified() || IsQuestInfoModified()) && !ApplyQuest())
        *result = 1;
}
