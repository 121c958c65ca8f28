#pragma once
// A responder that plays the user from a script, for tests.
//
// It installs itself on construction (and puts the previous responder back on
// destruction). Answers are queued in the order the program will ask for
// them; what was asked is recorded. Anything asked without a queued answer,
// and a modal dialog that a script leaves running, is a fault: it is recorded
// in faults() and answered the safe way (the box's default button, a cancel,
// no menu item, IDCANCEL).
//
//   mfc::ScriptedResponder user;
//   user.AnswerMessageBox(IDYES);
//   user.OnModal(141, [](CDialog& dlg) {
//       mfc::user::Type(*dlg.GetDlgItem(1205), "Имя");
//       mfc::user::Click(*dlg.GetDlgItem(IDOK));
//   });
//   ... run the code under test ...
//   EXPECT_TRUE(user.faults().empty()) << user.faults()[0];
//   EXPECT_EQ(user.messageBoxes()[0].text, "...");
#include "mfc/Backend.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace mfc {

struct MenuShown
{
    struct Item
    {
        UINT id;           // 0 for a separator
        std::string text;  // 1251
        bool enabled;
        bool separator;
    };
    std::vector<Item> items;
    CPoint point;
    HWND owner = nullptr;
};

class ScriptedResponder : public Responder
{
public:
    ScriptedResponder();
    ~ScriptedResponder() override;

    void AnswerMessageBox(int answer);
    void ChooseFile(const char* path, int filterIndex = 1);
    void CancelFileDialog();
    void ChooseMenuItem(UINT command);
    void DismissMenu();
    // The script runs inside the modal loop of the next modal dialog, which
    // must be built from that template.
    void OnModal(UINT templateId, std::function<void(CDialog&)> script);
    // The script runs when GetMessageA next waits on an empty queue (it posts
    // or activates what the user does meanwhile). A wait without a script is
    // a fault, so no test can block.
    void OnWait(std::function<void()> script);
    int waits() const { return m_waits; }

    const std::vector<MessageBoxRequest>& messageBoxes() const { return m_boxes; }
    const std::vector<FileDialogRequest>& fileDialogs() const { return m_files; }
    const std::vector<MenuShown>& menus() const { return m_menus; }
    const std::vector<UINT>& modalDialogs() const { return m_modals; }
    // Faults so far, with the answers that were queued and never asked for.
    std::vector<std::string> faults() const;

    int MessageBox(const MessageBoxRequest& request) override;
    bool ChooseFile(const FileDialogRequest& request, FileDialogAnswer& answer) override;
    UINT ChooseMenuItem(CMenu& menu, CPoint point, HWND owner) override;
    void RunModalLoop(CDialog& dialog) override;
    void WaitForMessage() override;

private:
    struct FileAnswer
    {
        bool ok;
        std::string path;
        int filterIndex;
    };
    struct ModalScript
    {
        UINT templateId;
        std::function<void(CDialog&)> script;
    };

    Responder* m_previous;
    std::deque<int> m_boxAnswers;
    std::deque<FileAnswer> m_fileAnswers;
    std::deque<UINT> m_menuAnswers;
    std::deque<ModalScript> m_modalScripts;
    std::vector<MessageBoxRequest> m_boxes;
    std::vector<FileDialogRequest> m_files;
    std::vector<MenuShown> m_menus;
    std::vector<UINT> m_modals;
    std::vector<std::string> m_faults;
    std::deque<std::function<void()>> m_waitScripts;
    int m_waits = 0;
};

}  // namespace mfc
