#pragma once
// The standard and common controls (the tree is in mfc/TreeCtrl.h).
//
// Notification rules. Every notification goes to the control's parent as
// WM_COMMAND (code, id) or WM_NOTIFY, synchronously and in the order listed.
//
// | call or user action                         | notifications                              |
// |---------------------------------------------|--------------------------------------------|
// | SetWindowText on a single-line edit         | EN_UPDATE, EN_CHANGE                       |
// | SetWindowText on a multi-line edit          | none                                       |
// | SetWindowText / ReplaceSel on a rich edit   | EN_UPDATE (ENM_UPDATE), EN_CHANGE (ENM_CHANGE) |
// | ReplaceSel, Clear on an edit (text changed) | EN_UPDATE, EN_CHANGE                       |
// | user types into an edit                     | EN_UPDATE, EN_CHANGE (rich edit: by mask)  |
// | SetSel, SetReadOnly, LimitText              | none                                       |
// | focus into / out of an edit (rich too)      | EN_SETFOCUS / EN_KILLFOCUS                 |
// | SetCheck, CheckRadioButton                  | none                                       |
// | user clicks a button                        | the auto check box toggles, the auto radio |
// |                                             | button checks and clears its group; then   |
// |                                             | BN_CLICKED                                 |
// | any combo-box call (AddString, SetCurSel,   | none                                       |
// | ResetContent, SetWindowText, Clear ...)     |                                            |
// | user picks a combo-box item                 | CBN_SELCHANGE (the edit text is already    |
// |                                             | the item's)                                |
// | user types into a combo box                 | CBN_EDITUPDATE, CBN_EDITCHANGE; the list   |
// |                                             | selection is cleared first                 |
// | focus into / out of a combo box             | CBN_SETFOCUS / CBN_KILLFOCUS               |
// | SetPos of a spin with UDS_SETBUDDYINT       | the buddy's text is set (the buddy raises  |
// |                                             | what its SetWindowText raises)             |
// | user steps a spin                           | UDN_DELTAPOS (nonzero result refuses), then|
// |                                             | the position and the buddy's text          |
// | tab SetCurSel, InsertItem, DeleteItem       | none                                       |
// | user picks a tab                            | TCN_SELCHANGING (nonzero result refuses),  |
// |                                             | then TCN_SELCHANGE                         |
//
// Texts of multi-line edits and rich edits break lines with CR LF.
#include "mfc/Wnd.h"

#include <vector>

class CImageList;

class CButton : public CWnd
{
public:
    // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
    int GetCheck() const;
    void SetCheck(int check);
    UINT GetButtonStyle() const;

    mfc::WindowClass BindsTo() const override { return mfc::WindowClass::kButton; }
};

class CStatic : public CWnd
{
public:
    mfc::WindowClass BindsTo() const override { return mfc::WindowClass::kStatic; }
};

class CEdit : public CWnd
{
public:
    // Character positions; end -1 is the end of the text, start -1 removes
    // the selection.
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void GetSel(int& start, int& end) const;
    DWORD GetSel() const;
    void ReplaceSel(LPCTSTR text, BOOL canUndo = FALSE);
    void Clear();
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    // The most the user can type (0: the default, 32767 characters);
    // programmatic text is not cut.
    void LimitText(int maxChars = 0);
    UINT GetLimitText() const;
    int GetLineCount() const;

    mfc::WindowClass BindsTo() const override { return mfc::WindowClass::kEdit; }
};

class CRichEditCtrl : public CWnd
{
public:
    // ENM_CHANGE, ENM_UPDATE; answers the previous mask.
    DWORD SetEventMask(DWORD mask);
    DWORD GetEventMask() const;
    void SetSel(long start, long end);
    void GetSel(long& start, long& end) const;
    void ReplaceSel(LPCTSTR text, BOOL canUndo = FALSE);
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    void LimitText(long maxChars = 0);
    long GetTextLength() const;

    mfc::WindowClass BindsTo() const override { return mfc::WindowClass::kRichEdit; }
};

class CComboBox : public CWnd
{
public:
    // Appends (the editor's lists are not sorted); answers the index.
    int AddString(LPCTSTR text);
    // index -1 appends.
    int InsertString(int index, LPCTSTR text);
    // Answers the count left, CB_ERR for a bad index. Deleting the selected
    // item leaves no selection; the edit text stays.
    int DeleteString(UINT index);
    // Removes every item, the selection and the edit text.
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    // Selects the item and shows its text in the edit field (all of it
    // selected); -1 clears selection and text. Answers the index or CB_ERR.
    int SetCurSel(int index);
    int GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const;
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    // Index of the first item from start + 1 on (wrapping) whose whole text
    // equals text without regard to case; CB_ERR when none.
    int FindStringExact(int start, LPCTSTR text) const;
    // Deletes the selected part of the edit field's text; the items and the
    // list selection stay.
    void Clear();
    BOOL SetEditSel(int start, int end);
    DWORD GetEditSel() const;
    // The field with its open list below it, screen coordinates: as tall as
    // the template made the control (the field alone when that is taller).
    void GetDroppedControlRect(LPRECT rect) const;

    mfc::WindowClass BindsTo() const override { return mfc::WindowClass::kComboBox; }
};

class CSpinButtonCtrl : public CWnd
{
public:
    // The default range is 100 .. 0 (lower 100, upper 0), as the framework's.
    void SetRange(short lower, short upper);
    void SetRange32(int lower, int upper);
    void GetRange32(int& lower, int& upper) const;
    // Clamped into the range; answers the previous position.
    int SetPos(int pos);
    int SetPos32(int pos) { return SetPos(pos); }
    // With UDS_SETBUDDYINT the position is read back from the buddy's text;
    // *error is set when that text is no number in the range.
    int GetPos32(BOOL* error = nullptr) const;
    int GetPos() const { return GetPos32(); }
    // Answers the previous buddy.
    CWnd* SetBuddy(CWnd* buddy);
    CWnd* GetBuddy() const;

    mfc::WindowClass BindsTo() const override { return mfc::WindowClass::kUpDown; }
};

class CTabCtrl : public CWnd
{
public:
    int InsertItem(int index, LPCTSTR text);
    int InsertItem(int index, TCITEM* item);
    BOOL GetItem(int index, TCITEM* item) const;
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    int GetCurSel() const;
    // Answers the previous selection; no notification.
    int SetCurSel(int index);
    // larger FALSE: window rectangle -> display rectangle (the area below
    // the tabs); TRUE: the reverse. Both in the same coordinates.
    void AdjustRect(BOOL larger, LPRECT rect) const;
    // The tab's rectangle in the control's client coordinates.
    BOOL GetItemRect(int index, LPRECT rect) const;

    mfc::WindowClass BindsTo() const override { return mfc::WindowClass::kTabControl; }
};
