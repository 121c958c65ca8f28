// The replies file on the page: open, reload, new, save, save as, the
// question about unsaved changes that guards them, and the syntax check of
// the two script fields.
#include "DlgConversations.h"

#include "PageHelpers.h"
#include "ScriptText.h"
#include "core/Kernel.h"
#include "script/ScriptServer.h"
#include "win32/File.h"

namespace {

bool FileExistsOnDisk(const CStr& name)
{
    return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

void CDlgConversations::ShowFileName()
{
    m_FileNameEdit.SetWindowText(m_Replies.GetFileName().c_str());
}

bool CDlgConversations::AskSaveChanges()
{
    if (m_Edited || m_Modified)
    {
        int answer = Ask("Дерево реплик было изменено. Сохранить изменения?", "Сохранить",
                         MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return false;
        // Only a save that happened lets the caller drop the data; after a
        // cancelled or failed save everything stays as it was.
        if (answer == IDYES && !SaveFile(false))
            return false;
    }
    // The caller goes on to another file (or none): a paste must not carry
    // a reply over into it.
    m_Clipboard.Invalidate();
    return true;
}

bool CDlgConversations::LoadFile(bool reload)
{
    if (!AskSaveChanges())
        return false;
    CStr name;
    if (reload)
        name = m_Replies.GetFileName();
    else
    {
        if (!PromptForXmlFile(PROMPT_OPEN, name, nullptr))
            return false;
        if (name.empty())
            MessageBox("Ошибка загрузки файла - пустое имя файла", "Ошибка", MB_OK | MB_ICONERROR);
    }
    if (name.empty())
        return false;
    ResetPage();
    if (!m_Replies.LoadFromXmlFile(name))
    {
        MessageBox((CStr("Ошибка при загрузке файла ") + name + ". Подробную информацию см. в Parlavex.log").c_str(),
                   "Ошибка", MB_OK | MB_ICONERROR);
        return true;
    }
    RefillTree();
    m_ReloadButton.EnableWindow(TRUE);
    ShowFileName();
    // Saving now would write the file without what the load skipped.
    if (m_Replies.LoadedWithErrors())
        MessageBox((CStr("Файл ") + name +
                    " загружен с ошибками: часть записей пропущена, и при сохранении их не будет в файле. "
                    "Подробную информацию см. в Parlavex.log")
                       .c_str(),
                   "Предупреждение", MB_OK | MB_ICONWARNING);
    return true;
}

bool CDlgConversations::SaveFile(bool useCurrentName)
{
    CStr name;
    if (useCurrentName)
        name = m_Replies.GetFileName();
    else if (!PromptForXmlFile(PROMPT_SAVE, name, nullptr))
        return false;
    if (name.empty())
    {
        MessageBox("Ошибка сохранения - пустое имя файла", "Ошибка", MB_OK | MB_ICONERROR);
        return false;
    }
    if (FileExistsOnDisk(name) &&
        Ask(CStr("Файл с именем ") + name + "\nуже существует. Перезаписать его?", "Сохранение",
            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    if (m_Edited && !ApplyEdits())
    {
        MessageBox("Невозможно сохранить файл реплик из-за ошибок в данных", "Ошибка", MB_OK | MB_ICONERROR);
        return false;
    }
    if (!m_Replies.SaveToXml(name))
    {
        MessageBox((CStr("Ошибка при сохранении файла ") + name + "Подробную информацию см. в Parlavex.log").c_str(),
                   "Ошибка", MB_OK | MB_ICONERROR);
        return false;
    }
    m_Edited = false;
    m_ApplyButton.EnableWindow(FALSE);
    m_Modified = false;
    m_SaveButton.EnableWindow(FALSE);
    m_ReloadButton.EnableWindow(TRUE);
    ShowFileName();
    return true;
}

void CDlgConversations::OnBnClickedOpen() { LoadFile(false); }
void CDlgConversations::OnBnClickedReload() { LoadFile(true); }
void CDlgConversations::OnBnClickedSave() { SaveFile(true); }
void CDlgConversations::OnBnClickedSaveAs() { SaveFile(false); }

void CDlgConversations::OnBnClickedNewFile()
{
    if (AskSaveChanges())
        ResetPage();
}

// ---------------------------------------------------------------------------
// Syntax check

void CDlgConversations::OnBnClickedCheckResultSyntax()
{
    CheckSyntax(GetWindowTextCStr(&m_ResultEdit));
}

void CDlgConversations::OnBnClickedCheckConditionSyntax()
{
    CheckSyntax(MakeConditionCheckScript(GetWindowTextCStr(&m_ConditionEdit)));
}

void CDlgConversations::CheckSyntax(const CStr& text)
{
    const CStr chunkName = JoinLinesForXml(text);
    if (chunkName.empty())
        return;
    ScriptServer* server = g_Kernel->GetScriptServer();
    // Compiled only: the text may call objects that only the game provides.
    int status = server ? server->CompileString(text.c_str(), chunkName.c_str()) : SCRIPT_ERROR_NOT_INITIALIZED;
    if (status == SCRIPT_ERROR_SYNTAX)
        MessageBox((CStr("Обнаружена синтаксическая ошибка:\n") + GetScriptErrorMessage(status)).c_str(),
                   "Проверка синтаксиса", MB_OK);
    else if (status == SCRIPT_ERROR_SUCCESS)
        MessageBox("Синтаксических ошибок не обнаружено", "Проверка синтаксиса", MB_OK);
    else
        MessageBox((CStr("Проверка синтаксиса не выполнена: ") + ScriptServer::GetStatusText(status)).c_str(),
                   "Ошибка", MB_OK | MB_ICONERROR);
}
