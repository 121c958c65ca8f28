// The lists of mutually exclusive quests below the quest tree: one list item
// per mutex group, a typed group added with "+", the selected one removed
// with "-", and a warning for names that no quest carries.
#include "DlgQuests.h"

#include "Server/StringList.h"

// Rebuilds the whole list from the manager. Unknown names are gathered over all groups first, so
// the user sees one warning and not one per group; a name that stands in two groups is listed
// twice. With no manager the list stays empty.
void CDlgQuests::CheckMutexes()
{
    m_mutexes.ResetContent();
    std::vector<CStr> unknown;
    if (PvQuestManager* quests = Quests())
        for (const NameSet& group : quests->GetMutexNameGroups())
        {
            std::vector<CStr> names(group.begin(), group.end());
            for (const CStr& name : names)
                if (quests->GetQuestIdByName(name) == -1)
                    unknown.push_back(name);
            // An empty group gets no row, so a row number is not a group number. Removal therefore
            // goes by the names in the row's text.
            if (!names.empty())
                m_mutexes.AddString(JoinStrings(names).c_str());
        }
    if (!unknown.empty())
        Ask((CStr("В списке взаимоисключающих квестов обнаружены имена несуществующих квестов:\n") +
             JoinStrings(unknown))
                .c_str(),
            "Предупреждение", MB_OK | MB_ICONWARNING);
    UpdateMutexButtons();
}

// "-" needs a selected row, "+" needs some text. Text may still hold no names, which the add
// handler checks for itself.
void CDlgQuests::UpdateMutexButtons()
{
    m_mutexRemove.EnableWindow(m_mutexes.GetCurSel() >= 0);
    m_mutexAdd.EnableWindow(!GetWindowTextCStr(&m_mutexes).empty());
}

void CDlgQuests::OnCbnSelchangeMutex()
{
    UpdateMutexButtons();
}

void CDlgQuests::OnCbnEditchangeMutex()
{
    UpdateMutexButtons();
}

void CDlgQuests::OnBnClickedAddMutex()
{
    PvQuestManager* quests = Quests();
    if (!quests)
        return;
    CStr text = GetWindowTextCStr(&m_mutexes);
    std::vector<CStr> names = SplitNames(text);
    if (names.empty())
    {
        Ask("Не указаны имена взаимоисключающих квестов", "Ошибка", MB_OK | MB_ICONERROR);
        return;
    }
    // The two checks are independent: a name that no quest carries but that already stands in a
    // group lands in both lists and raises both questions. Answering No to either leaves the
    // manager, the list and the modified flag untouched.
    std::vector<CStr> unknown;
    std::vector<CStr> grouped;
    for (const CStr& name : names)
    {
        if (quests->GetQuestIdByName(name) == -1)
            unknown.push_back(name);
        if (quests->FindMutexGroup(name))
            grouped.push_back(name);
    }
    if (!unknown.empty() &&
        Ask((CStr("Квеста(ов) с именами - ") + JoinStrings(unknown) +
             " - не существует.\nВсе равно добавить их в список?")
                .c_str(),
            "Предупреждение", MB_YESNO | MB_ICONWARNING) == IDNO)
        return;
    if (!grouped.empty() &&
        Ask((CStr("Квест(ы) с именами - ") + JoinStrings(grouped) +
             " - уже существуют в другом списке взаимоисключающих квестов.\nВсе равно добавить их в список?")
                .c_str(),
            "Предупреждение", MB_YESNO | MB_ICONWARNING) == IDNO)
        return;
    // The set drops names typed twice, while the row keeps the text as typed.
    quests->AddMutex(NameSet(names.begin(), names.end()));
    m_mutexes.AddString(text.c_str());
    m_modified = true;
}

void CDlgQuests::OnBnClickedRemoveMutex()
{
    PvQuestManager* quests = Quests();
    int index = m_mutexes.GetCurSel();
    if (!quests || index < 0)
        return;
    CString text;
    m_mutexes.GetLBText(index, text);
    if (Ask((CStr("Удалить список взаимоисключающих квестов:\n") + text.GetString() + " ?").c_str(),
            "Удаление мутекса", MB_YESNO | MB_ICONQUESTION) == IDNO)
        return;
    // The row's text is the only key to the group: it is split back into names and must give the
    // same set that was added. Text joined by CheckMutexes therefore has to be readable by
    // SplitNames.
    std::vector<CStr> names = SplitNames(CStr(text.GetString()));
    quests->DeleteMutex(NameSet(names.begin(), names.end()));
    m_mutexes.DeleteString(index);
    // The selection is cleared before the buttons are refreshed, so "-" goes grey until another
    // row is picked.
    m_mutexes.SetCurSel(-1);
    UpdateMutexButtons();
    m_modified = true;
}
