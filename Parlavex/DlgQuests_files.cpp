// The quest page's files: open, reload, new, save and save as for the quests
// file and the optional quest-information file, and the question that guards
// unsaved changes.
#include "DlgQuests.h"

#include "EditorApp.h"

#include "win32/File.h"

namespace {

bool FileExists(const CStr& name)
{
    // Any existing path counts, a directory included, while a failure of any sort reads as absent.
    return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

void CDlgQuests::OnBnClickedOpen()
{
    LoadFiles(false);
}

void CDlgQuests::OnBnClickedReload()
{
    LoadFiles(true);
}

void CDlgQuests::OnBnClickedNewFile()
{
    if (AskSaveChanges())
        ClearAll();
}

void CDlgQuests::OnBnClickedSave()
{
    SaveFiles(true);
}

void CDlgQuests::OnBnClickedSaveAs()
{
    SaveFiles(false);
}

void CDlgQuests::OnBnClickedExit()
{
    theApp.CloseMainDialog();
}

// Returns true when the caller may discard the page's data: nothing was changed, the user declined
// to save, or the save succeeded.
bool CDlgQuests::AskSaveChanges()
{
    // The first two tests find edits still only in the controls, and m_modified covers changes
    // already made in the model.
    if (!IsQuestModified() && !IsQuestInfoModified() && !m_modified)
        return true;
    int answer = Ask("Дерево квестов было изменено. Сохранить изменения?", "Сохранить",
                     MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return false;
    // The data may go only once it is on disk: a save that was cancelled or
    // failed keeps the page as it is.
    if (answer == IDYES)
        return SaveFiles(false);
    return true;
}

void CDlgQuests::EnableFileButtons(bool on)
{
    m_save.EnableWindow(on);
    m_reload.EnableWindow(on);
}

// Keeps the page's names, the managers' names and the labels in step, so the names should be
// changed through here.
void CDlgQuests::ShowFileNames(const CStr& quests, const CStr& infos)
{
    m_questsFile = quests;
    m_infoFile = infos;
    // The managers follow, so whoever asks the model which files it stands
    // for gets the names Save writes.
    if (PvQuestManager* manager = Quests())
        manager->SetFileName(quests);
    if (m_infos)
        m_infos->SetFileName(infos);
    m_questsFileName.SetWindowText(quests.c_str());
    m_infoFileName.SetWindowText(infos.c_str());
}

bool CDlgQuests::ChooseSaveName(const char* title, CStr& name)
{
    if (!PromptForXmlFile(PROMPT_SAVE, name, title))
        return false;
    if (name.empty())
    {
        Ask("Ошибка сохранения - пустое имя файла", "Ошибка", MB_OK | MB_ICONERROR);
        return false;
    }
    // The overwrite question belongs to choosing a name. A plain Save with known names skips this
    // method and writes without asking.
    if (FileExists(name) && Ask((CStr("Файл с именем ") + name + "\nуже существует. Перезаписать его?").c_str(),
                                "Сохранение", MB_YESNO | MB_ICONQUESTION) == IDNO)
        return false;
    return true;
}

bool CDlgQuests::SaveFiles(bool useCurrentNames)
{
    PvQuestManager* quests = Quests();
    if (!quests)
        return false;
    // An empty name means it still has to be chosen, so Save also asks when a file has no name
    // yet.
    CStr questsName = useCurrentNames ? m_questsFile : CStr();
    CStr infoName = useCurrentNames ? m_infoFile : CStr();

    if (questsName.empty() && !ChooseSaveName("Сохранить квесты", questsName))
        return false;
    // Declining the information file doesn't cancel the save: the quests are still written and
    // only this file is skipped.
    bool writeInfo = !infoName.empty() ||
                     ChooseSaveName("Сохранить опциональную (интерфейсную) информацию для квестов", infoName);
    // The name may hold a file the user refused to overwrite, and it must not be recorded as the
    // current one.
    if (!writeInfo)
        infoName = CStr();

    // Pending edits enter the model before anything is written, so a rejected edit leaves both
    // files on disk untouched.
    if ((IsQuestModified() || IsQuestInfoModified()) && !ApplyQuest())
    {
        Ask("Невозможно сохранить квесты из-за ошибок в данных", "Ошибка", MB_OK | MB_ICONERROR);
        return false;
    }

    bool result = true;
    if (!quests->SaveToXmlFile(questsName))
    {
        Ask((CStr("Ошибка при сохранении файла ") + questsName + "Подробную информацию см. в Parlavex.log").c_str(),
            "Ошибка", MB_OK | MB_ICONERROR);
        result = false;
    }
    // The information file is attempted even if the quests file failed, and either failure makes
    // the result false.
    if (writeInfo && !m_infos->SaveToXml(infoName))
    {
        Ask((CStr("Ошибка при сохранении файла ") + infoName + "Подробную информацию см. в Parlavex.log").c_str(),
            "Ошибка", MB_OK | MB_ICONERROR);
        result = false;
    }

    EnableFileButtons(true);
    ShowFileNames(questsName, infoName);
    // After a failure the flag keeps its value, so unsaved model changes are asked about again.
    if (result)
        m_modified = false;
    return result;
}

bool CDlgQuests::LoadFiles(bool reload)
{
    if (!AskSaveChanges())
        return false;
    PvQuestManager* quests = Quests();
    if (!quests)
        return false;
    CStr questsName;
    CStr infoName;
    if (reload)
    {
        // The names are copied because ClearAll empties the members before loading begins.
        questsName = m_questsFile;
        infoName = m_infoFile;
    }
    else
    {
        // Cancelling here abandons the load with the page intact. Cancelling the next prompt only
        // means that no information file is loaded.
        if (!PromptForXmlFile(PROMPT_OPEN, questsName, "Загрузить квесты"))
            return false;
        if (questsName.empty())
            Ask("Ошибка загрузки файла - пустое имя файла", "Ошибка", MB_OK | MB_ICONERROR);
        if (PromptForXmlFile(PROMPT_OPEN, infoName, "Загрузить опциональную(интерфейсную) информацию для квестов") &&
            infoName.empty())
            Ask("Ошибка загрузки файла - пустое имя файла", "Ошибка", MB_OK | MB_ICONERROR);
    }

    ClearAll();
    // A file that loaded only in part still fills the page with what it had;
    // the user hears that something was left out.
    if (!questsName.empty() && (!quests->LoadFromXmlFile(questsName) || quests->LoadedWithErrors()))
        Ask((CStr("Ошибка при загрузке файла ") + questsName + ". Подробную информацию см. в Parlavex.log").c_str(),
            "Ошибка", MB_OK | MB_ICONERROR);
    if (!infoName.empty() && (!m_infos->LoadFromFile(infoName) || m_infos->LoadedWithErrors()))
        Ask((CStr("Ошибка при загрузке файла ") + infoName + ". Подробную информацию см. в Parlavex.log").c_str(),
            "Ошибка", MB_OK | MB_ICONERROR);

    RefreshTree();
    CheckMutexes();
    EnableFileButtons(true);
    // The names shown are those the managers report after loading, not the ones requested.
    ShowFileNames(quests->GetFileName(), m_infos->GetFileName());
    // True means that the page was replaced, even if a file reported errors.
    return true;
}

void CDlgQuests::ClearAll()
{
    // The changes are dropped without a question, so callers go through AskSaveChanges first.
    m_modified = false;
    EnableFileButtons(false);
    ShowFileNames(CStr(), CStr());
    // Deleting items can send selection notifications, and the flag marks those as part of the
    // clearing.
    m_clearing = true;
    m_tree.DeleteAllItems();
    m_clearing = false;
    m_tree.Invalidate();
    ClearControls();
    if (PvQuestManager* quests = Quests())
        quests->Clear();
    m_infos->Clear();
    // The tree is rebuilt only after both managers are empty, so no old quests come back.
    RefreshTree();
    CheckMutexes();
}
