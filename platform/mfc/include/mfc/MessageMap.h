#pragma once
// Command and notification tables.
//
// A class that handles WM_COMMAND codes (button clicks, edit and combo-box
// notifications, menu commands) or WM_NOTIFY codes (tree, tab, spin) lists
// them in one table, built once and chained to its base class's table:
//
//   const mfc::MessageMap* CDlgQuests::GetMessageMap() const
//   {
//       static const mfc::MessageMap map(CDialog::GetMessageMap(), {
//           mfc::Clicked(1000, &CDlgQuests::OnBnClickedOpen),
//           mfc::Control(CBN_SELCHANGE, 1256, &CDlgQuests::OnCbnSelchangeMaps),
//           mfc::Notify(TVN_SELCHANGING, 1219, &CDlgQuests::OnTvnSelchangingTree),
//           mfc::Command(32809, &CDlgQuests::OnAddQuest),
//       });
//       return &map;
//   }
//
// (The qualified call CDialog::GetMessageMap() names the base table.) The
// first matching entry of the most derived table wins. Window messages
// (WM_SIZE, WM_MOUSEMOVE, WM_CONTEXTMENU, ...) are virtual functions of CWnd
// instead; override them.
#include "mfc/WinDef.h"

#include <functional>
#include <initializer_list>
#include <vector>

class CCmdTarget;

namespace mfc {

struct MessageEntry
{
    enum Kind
    {
        kCommand,  // WM_COMMAND: a control notification code, or 0 for clicks and menu commands
        kNotify,   // WM_NOTIFY
    };
    Kind kind = kCommand;
    UINT code = 0;
    UINT id = 0;
    std::function<void(CCmdTarget&)> onCommand;
    std::function<void(CCmdTarget&, NMHDR*, LRESULT*)> onNotify;
};

class MessageMap
{
public:
    MessageMap(const MessageMap* base, std::initializer_list<MessageEntry> entries);

    const MessageEntry* FindCommand(UINT id, UINT code) const;
    const MessageEntry* FindNotify(UINT id, UINT code) const;
    const MessageMap* Base() const { return m_base; }

private:
    const MessageMap* m_base;
    std::vector<MessageEntry> m_entries;
};

template <class T>
MessageEntry Control(UINT code, UINT id, void (T::*handler)())
{
    MessageEntry e;
    e.kind = MessageEntry::kCommand;
    e.code = code;
    e.id = id;
    e.onCommand = [handler](CCmdTarget& target) { (static_cast<T&>(target).*handler)(); };
    return e;
}

// A menu command or an accelerator; button clicks carry the same code.
template <class T>
MessageEntry Command(UINT id, void (T::*handler)())
{
    return Control<T>(0, id, handler);
}

template <class T>
MessageEntry Clicked(UINT id, void (T::*handler)())
{
    return Control<T>(BN_CLICKED, id, handler);
}

template <class T>
MessageEntry Notify(UINT code, UINT id, void (T::*handler)(NMHDR*, LRESULT*))
{
    MessageEntry e;
    e.kind = MessageEntry::kNotify;
    e.code = code;
    e.id = id;
    e.onNotify = [handler](CCmdTarget& target, NMHDR* hdr, LRESULT* result) {
        (static_cast<T&>(target).*handler)(hdr, result);
    };
    return e;
}

}  // namespace mfc

// Anything that receives commands: windows and the application object.
class CCmdTarget
{
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    // Runs the handler this object's tables hold for the command; false
    // when there is none.
    bool DispatchCommand(UINT id, UINT code);
    // The same for a notification; *result is what the handler set (0 when
    // it set nothing).
    bool DispatchNotify(UINT id, NMHDR* hdr, LRESULT* result);

protected:
    virtual const mfc::MessageMap* GetMessageMap() const;
};
