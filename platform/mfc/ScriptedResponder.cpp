// The scripted user of the tests.
#include "mfc/ScriptedResponder.h"

#include "mfc/Dialog.h"
#include "mfc/Menu.h"

#include <string>

namespace mfc {

namespace {

// Stands in for the user: a test queues answers and scripts, and the program under test consumes
// them when it opens a box, file dialog, menu or modal dialog, or waits for a message. Each kind
// has its own queue, used strictly in order. Requests are recorded even when no answer is ready. A
// mismatch is noted as a fault and the program gets a fallback answer, so that it can go on. The
// test reads faults() at the end, which adds whatever was left unused.
bool IsButtonOf(UINT type, int answer)
{
    switch (type & MB_TYPEMASK)
    {
    case MB_OK:
        return answer == IDOK;
    case MB_OKCANCEL:
        return answer == IDOK || answer == IDCANCEL;
    case MB_ABORTRETRYIGNORE:
        return answer == IDABORT || answer == IDRETRY || answer == IDIGNORE;
    case MB_YESNOCANCEL:
        return answer == IDYES || answer == IDNO || answer == IDCANCEL;
    case MB_YESNO:
        return answer == IDYES || answer == IDNO;
    case MB_RETRYCANCEL:
        return answer == IDRETRY || answer == IDCANCEL;
    default:
        return false;
    }
}

// Flattens the menu in display order: a pop-up is replaced by its contents and its own title is
// not listed. With File holding Open and Exit, followed by Help, the list is Open, Exit, Help.
void Collect(CMenu& menu, std::vector<MenuShown::Item>& out)
{
    for (int i = 0; i < menu.GetMenuItemCount(); ++i)
    {
        UINT state = menu.GetMenuState(i, MF_BYPOSITION);
        if (CMenu* sub = menu.GetSubMenu(i))
        {
            Collect(*sub, out);
            continue;
        }
        CString text;
        menu.GetMenuString(i, text, MF_BYPOSITION);
        bool separator = (state & MF_SEPARATOR) != 0;
        out.push_back({separator ? 0 : menu.GetMenuItemID(i), text.str(), !(state & (MF_GRAYED | MF_DISABLED)),
                       separator});
    }
}

}  // namespace

// Installing this responder yields the one before it, which the destructor puts back. Nested
// responders must therefore be destroyed in reverse order of creation.
ScriptedResponder::ScriptedResponder() : m_previous(SetResponder(this)) {}

ScriptedResponder::~ScriptedResponder() { SetResponder(m_previous); }

void ScriptedResponder::AnswerMessageBox(int answer) { m_boxAnswers.push_back(answer); }
void ScriptedResponder::ChooseFile(const char* path, int filterIndex)
{
    m_fileAnswers.push_back({true, path ? path : "", filterIndex});
}
void ScriptedResponder::CancelFileDialog() { m_fileAnswers.push_back({false, "", 1}); }
void ScriptedResponder::ChooseMenuItem(UINT command) { m_menuAnswers.push_back(command); }
// Zero in the queue means "dismissed", so it cannot serve as a command id.
void ScriptedResponder::DismissMenu() { m_menuAnswers.push_back(0); }

void ScriptedResponder::OnModal(UINT templateId, std::function<void(CDialog&)> script)
{
    m_modalScripts.push_back({templateId, std::move(script)});
}

std::vector<std::string> ScriptedResponder::faults() const
{
    // Leftovers go into a copy and are not kept as faults. A call made too early lists answers
    // that may still be used later.
    std::vector<std::string> all = m_faults;
    if (!m_boxAnswers.empty())
        all.push_back(std::to_string(m_boxAnswers.size()) + " message-box answer(s) were never asked for");
    if (!m_fileAnswers.empty())
        all.push_back(std::to_string(m_fileAnswers.size()) + " file-dialog answer(s) were never asked for");
    if (!m_menuAnswers.empty())
        all.push_back(std::to_string(m_menuAnswers.size()) + " menu choice(s) were never asked for");
    for (const ModalScript& s : m_modalScripts)
        all.push_back("the script for modal dialog " + std::to_string(s.templateId) + " never ran");
    if (!m_waitScripts.empty())
        all.push_back(std::to_string(m_waitScripts.size()) + " wait script(s) never ran");
    return all;
}

int ScriptedResponder::MessageBox(const MessageBoxRequest& request)
{
    m_boxes.push_back(request);
    if (m_boxAnswers.empty())
    {
        m_faults.push_back("unexpected message box \"" + request.text + "\" (" + request.caption + ")");
        return MessageBoxDefaultAnswer(request.type);
    }
    int answer = m_boxAnswers.front();
    m_boxAnswers.pop_front();
    // The wrong answer is already off the queue here, so the next box gets the next answer.
    if (!IsButtonOf(request.type, answer))
    {
        m_faults.push_back("answer " + std::to_string(answer) + " is no button of the box \"" + request.text + "\"");
        return MessageBoxDefaultAnswer(request.type);
    }
    return answer;
}

bool ScriptedResponder::ChooseFile(const FileDialogRequest& request, FileDialogAnswer& answer)
{
    m_files.push_back(request);
    if (m_fileAnswers.empty())
    {
        m_faults.push_back("unexpected file dialog \"" + request.title + "\"");
        return false;
    }
    FileAnswer a = m_fileAnswers.front();
    m_fileAnswers.pop_front();
    // A cancelled dialog leaves the caller's answer untouched.
    if (!a.ok)
        return false;
    answer.path = a.path;
    answer.filterIndex = a.filterIndex;
    return true;
}

UINT ScriptedResponder::ChooseMenuItem(CMenu& menu, CPoint point, HWND owner)
{
    MenuShown shown;
    shown.point = point;
    shown.owner = owner;
    // The items are recorded before an answer is looked for, so a test can inspect even an
    // unexpected menu.
    Collect(menu, shown.items);
    m_menus.push_back(shown);
    if (m_menuAnswers.empty())
    {
        m_faults.push_back("unexpected pop-up menu");
        return 0;
    }
    UINT id = m_menuAnswers.front();
    m_menuAnswers.pop_front();
    if (id == 0)
        return 0;
    for (const MenuShown::Item& item : shown.items)
        if (!item.separator && item.id == id)
        {
            // The id is returned in spite of the fault. CMenu::TrackPopupMenu does its own check
            // and turns a greyed choice into none.
            if (!item.enabled)
                m_faults.push_back("menu item " + std::to_string(id) + " is greyed and cannot be chosen");
            return id;
        }
    m_faults.push_back("the menu has no item " + std::to_string(id));
    return id;
}

void ScriptedResponder::RunModalLoop(CDialog& dialog)
{
    UINT id = dialog.GetTemplateId();
    m_modals.push_back(id);
    // Only the front script is considered. With scripts for 101 and 102 queued, opening 102 first
    // is a fault and cancels the dialog, and the script for 101 stays in front.
    if (m_modalScripts.empty() || m_modalScripts.front().templateId != id)
    {
        m_faults.push_back("unexpected modal dialog " + std::to_string(id));
        dialog.EndDialog(IDCANCEL);
        return;
    }
    // The script leaves the queue before it runs, because it may open another modal dialog, which
    // comes back into this method and must find the next script in front.
    std::function<void(CDialog&)> script = std::move(m_modalScripts.front().script);
    m_modalScripts.pop_front();
    script(dialog);
    // A script has to close its dialog. One left open is cancelled here so that the modal loop
    // ends.
    if (dialog.IsModalLoopRunning())
    {
        m_faults.push_back("the script left modal dialog " + std::to_string(id) + " open");
        dialog.EndDialog(IDCANCEL);
    }
}

void ScriptedResponder::OnWait(std::function<void()> script) { m_waitScripts.push_back(std::move(script)); }

void ScriptedResponder::WaitForMessage()
{
    // Waits without a script are counted too.
    ++m_waits;
    if (m_waitScripts.empty())
    {
        m_faults.push_back("GetMessageA waited on an empty queue with no wait script left");
        return;
    }
    // Taken off the queue first, as for modal scripts, since the script may itself lead to another
    // wait.
    std::function<void()> script = std::move(m_waitScripts.front());
    m_waitScripts.pop_front();
    script();
}

}  // namespace mfc
