// Window classes of the controls, their set-up after creation, and buttons.
#include "Window.h"

#include "mfc/Controls.h"
#include "mfc/TreeCtrl.h"
#include "win32/CodePage.h"

#include <algorithm>
#include <cstring>

using namespace mfc::detail;

namespace mfc {
namespace detail {

// Lengths are compared first, so the loop never reads past the end of either text. b must not be
// null.
bool SameTextNoCase(const std::string& a, const char* b)
{
    size_t n = strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (Cp1251ToLower(static_cast<unsigned char>(a[i])) != Cp1251ToLower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

namespace {

// Puts the spin inside one edge of its buddy and takes its width off the buddy: a buddy from 10 to
// 60 and a spin 12 wide give a spin from 48 to 60 and a buddy from 10 to 48. It works from the
// buddy's current rectangle, so every further call narrows the buddy again.
void AlignSpin(HWND spin)
{
    SpinState* s = StateOf<SpinState>(spin);
    HWND buddy = s->buddy;
    // Both rectangles are relative to the parent, so they can be combined only when the parent is
    // the same.
    if (!IsLive(buddy) || buddy->parent != spin->parent || !(spin->style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)))
        return;
    int w = spin->rect.Width();
    CRect b = buddy->rect;
    // The right edge wins when both alignment styles are set.
    if (spin->style & UDS_ALIGNRIGHT)
    {
        Place(spin, CRect(b.right - w, b.top, b.right, b.bottom));
        Place(buddy, CRect(b.left, b.top, b.right - w, b.bottom));
    }
    else
    {
        Place(spin, CRect(b.left, b.top, b.left + w, b.bottom));
        Place(buddy, CRect(b.left + w, b.top, b.right, b.bottom));
    }
}

}  // namespace

// Answers kNone for an unknown name; CreateFromTemplate relies on that to refuse a template before
// it makes any window.
WindowClass ClassFromName(const std::string& className)
{
    static const struct
    {
        const char* name;
        WindowClass cls;
    } kClasses[] = {
        {WC_BUTTON, WindowClass::kButton},         {WC_EDIT, WindowClass::kEdit},
        {WC_STATIC, WindowClass::kStatic},         {WC_COMBOBOX, WindowClass::kComboBox},
        {WC_TREEVIEW, WindowClass::kTreeView},     {WC_TABCONTROL, WindowClass::kTabControl},
        {UPDOWN_CLASS, WindowClass::kUpDown},      {RICHEDIT_CLASS, WindowClass::kRichEdit},
    };
    for (const auto& c : kClasses)
        if (SameTextNoCase(className, c.name))
            return c.cls;
    return WindowClass::kNone;
}

// The caller owns the result; CreateControls hands it to the control's window. A class without a
// wrapper type of its own gets a plain CWnd.
std::unique_ptr<CWnd> MakeWrapper(WindowClass cls)
{
    switch (cls)
    {
    case WindowClass::kButton:
        return std::make_unique<CButton>();
    case WindowClass::kStatic:
        return std::make_unique<CStatic>();
    case WindowClass::kEdit:
        return std::make_unique<CEdit>();
    case WindowClass::kRichEdit:
        return std::make_unique<CRichEditCtrl>();
    case WindowClass::kComboBox:
        return std::make_unique<CComboBox>();
    case WindowClass::kTreeView:
        return std::make_unique<CTreeCtrl>();
    case WindowClass::kTabControl:
        return std::make_unique<CTabCtrl>();
    case WindowClass::kUpDown:
        return std::make_unique<CSpinButtonCtrl>();
    default:
        return std::make_unique<CWnd>();
    }
}

// Runs once per control, after its window exists and before the next control is made, so a spin
// finds only the siblings that come before it in the template.
void InitControl(HWND hwnd)
{
    switch (hwnd->cls)
    {
    case WindowClass::kComboBox:
    {
        // A drop-down combo box's template height is that of its open list;
        // the window itself is the height of the field.
        ComboState* combo = StateOf<ComboState>(hwnd);
        // Has to be saved before the rectangle shrinks below; GetDroppedControlRect reads it
        // later.
        combo->droppedHeight = hwnd->rect.Height();
        combo->edit.text.clear();
        if ((hwnd->style & 3) != CBS_SIMPLE)
        {
            int field = CurrentMetrics().comboFieldHeight;
            hwnd->rect.bottom = hwnd->rect.top + field;
            hwnd->restoreRect = hwnd->rect;
        }
        break;
    }
    case WindowClass::kUpDown:
    {
        SpinState* spin = StateOf<SpinState>(hwnd);
        if ((hwnd->style & UDS_AUTOBUDDY) && hwnd->parent)
        {
            auto& siblings = hwnd->parent->children;
            auto it = std::find(siblings.begin(), siblings.end(), hwnd);
            // The buddy is the sibling created just before the spin. A spin that is the first
            // child has none, and AlignSpin then leaves it in place.
            if (it != siblings.begin())
                spin->buddy = *(it - 1);
        }
        AlignSpin(hwnd);
        break;
    }
    default:
        break;
    }
}

void SpinAlign(HWND spin) { AlignSpin(spin); }

// ---- buttons -----------------------------------------------------------

void ClickButton(HWND button)
{
    // The check state is changed before BN_CLICKED goes out, so the parent's handler reads the new
    // value.
    ButtonState* b = StateOf<ButtonState>(button);
    switch (button->style & BS_TYPEMASK)
    {
    case BS_GROUPBOX:
        // A group box cannot be clicked: no state changes and no notification is sent.
        return;
    case BS_AUTOCHECKBOX:
        // Anything but checked becomes checked, an indeterminate state included.
        b->check = b->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        Changed(button, Change::kCheck);
        break;
    case BS_AUTO3STATE:
        // Goes round unchecked (0), checked (1), indeterminate (2) and back to 0.
        b->check = (b->check + 1) % 3;
        Changed(button, Change::kCheck);
        break;
    case BS_AUTORADIOBUTTON:
    {
        b->check = BST_CHECKED;
        Changed(button, Change::kCheck);
        // Clear the other automatic radio buttons of the group: the siblings
        // from the last WS_GROUP at or before this button to the next one.
        if (button->parent)
        {
            const auto& siblings = button->parent->children;
            auto self = std::find(siblings.begin(), siblings.end(), button);
            auto first = self;
            // Stops at the button itself if it has WS_GROUP, or at the first sibling if none has.
            // With A (group), B, C, D (group), a click on C walks back to A, and the loop below
            // runs up to D.
            while (first != siblings.begin() && !((*first)->style & WS_GROUP))
                --first;
            for (auto it = first; it != siblings.end(); ++it)
            {
                // The first button usually carries WS_GROUP itself; without the test against first
                // the loop would end at once.
                if (it != first && ((*it)->style & WS_GROUP))
                    break;
                HWND other = *it;
                // Other kinds of control inside the group are passed over without ending it, and
                // only a button that was set is cleared and reported.
                if (other != button && other->cls == WindowClass::kButton &&
                    (other->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
                    StateOf<ButtonState>(other)->check != BST_UNCHECKED)
                {
                    StateOf<ButtonState>(other)->check = BST_UNCHECKED;
                    Changed(other, Change::kCheck);
                }
            }
        }
        break;
    }
    default:
        // Push buttons and the check and radio styles that are not automatic keep their state; the
        // parent's handler has to change it.
        break;
    }
    NotifyCommand(button, BN_CLICKED);
}

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A space clicks on the character, not on the key press. This branch always returns, so
    // NoteWidgetKey is asked once per message and not again below.
    if (message == WM_CHAR && wParam == ' ')
    {
        if (!NoteWidgetKey())
            ClickButton(hwnd);
        return 0;
    }
    if ((message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR) && NoteWidgetKey())
        return 0;
    return GenericProc(hwnd, message, wParam, lParam);
}

}  // namespace detail
}  // namespace mfc

int CButton::GetCheck() const
{
    if (!CheckClass(mfc::WindowClass::kButton, "CButton::GetCheck"))
        return BST_UNCHECKED;
    return StateOf<mfc::ButtonState>(m_hWnd)->check;
}

void CButton::SetCheck(int check)
{
    if (!CheckClass(mfc::WindowClass::kButton, "CButton::SetCheck"))
        return;
    mfc::ButtonState* b = StateOf<mfc::ButtonState>(m_hWnd);
    // Any value other than checked or indeterminate counts as unchecked.
    int value = check == BST_CHECKED || check == BST_INDETERMINATE ? check : BST_UNCHECKED;
    // Setting the same value reports nothing. Unlike ClickButton, this sends no BN_CLICKED and
    // leaves the other radio buttons of the group alone.
    if (b->check != value)
    {
        b->check = value;
        Changed(m_hWnd, mfc::Change::kCheck);
    }
}

UINT CButton::GetButtonStyle() const
{
    if (!CheckClass(mfc::WindowClass::kButton, "CButton::GetButtonStyle"))
        return 0;
    // The low 16 bits hold the button's own styles; the general WS_ styles lie above them.
    return m_hWnd->style & 0xFFFF;
}
