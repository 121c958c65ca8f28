#pragma once
// ComboBoxWnd: a drop-down list. A line shows the selected text, a toggle
// button sits at its right end, and a StringsListBoxWnd opens below the
// line; the combo box builds the three children itself, lays them out from
// its own width, pane and font, and grows downwards while open so that the
// list lies inside its rectangle.
//
// Opening and closing post engine messages 47 and 48 with the combo box's
// station handle; the station keeps the open one as its drop-down owner
// and closes it when another opens or a press lands elsewhere.
//
// Item operations act on the list once the combo box is created; before,
// they do nothing and answer -1, 0 or an empty text.

#include "ui/Wnd.h"

class ButtonWnd;
class StringsListBoxWnd;

class ComboBoxWnd : public Wnd
{
public:
    DECLARE_RTCLASS(ComboBoxWnd)

    enum
    {
        TEXT_ID = 0,
        TOGGLE_ID = 5,
        LIST_ID = 6,
    };
    enum ComboStyle
    {
        CBS_PRESS_TOGGLES = 0x1,   // a press anywhere toggles, the button's click does not
        CBS_TALL_TOGGLE = 0x2,     // the button fills the line's height at its right edge
        CBS_FIXED_HEIGHT = 0x4,    // the line is selTextFixedHeight high
    };

    ComboBoxWnd();
    ~ComboBoxWnd() override;
    // A new combo box: no children, empty toggle pane names.
    Object* Clone() override;
    bool ReadFromXmlNode(XmlDocument* doc, XmlNode* node) override;
    bool SaveToXmlNode(XmlDocument* doc, XmlNode* node) override;
    void SetPaneName(const CStr& name) override;
    // CreateWithChildren(style, rect, id, 0, 0, 0), then the text.
    int Create(const CStr& text, uint32_t style, const WndRect& rect, int id) override;
    // The line's text.
    int SetText(const CStr& text) override;
    CStr GetText() const override;
    // x, y and width; the height is the layout's.
    void SetRect(const WndRect& rect, bool setBase) override;
    int OnAttached() override;
    int OnDetached() override;
    int OnLButton(int down, const WndPoint& point) override;
    int OnNotify(Wnd* sender, int senderId, int code, const AIParam& param) override;
    int SetFont(const CStr& face, float height, int useNameAsIs, unsigned styleOrFallback, unsigned codePage) override;
    int SetFontIndex(int index) override;
    void SetTextColorIndex(uint32_t colour) override;
    void SetDisabledTextColorIndex(uint32_t colour) override;
    void SetWndColor(uint32_t colour) override;
    void SetScrollPaneName(const CStr& name) override;

    // style 0 is 0x40240. 0 when a child or the window cannot be made.
    virtual int CreateWithChildren(uint32_t style, const WndRect& rect, int id, int comboStyle, float maxListHeight,
                                   float selTextFixedHeight);
    virtual WndRect GetTextRect();
    // Whole items within the maximum height, plus the list pane's edges.
    virtual WndRect GetListRect();
    virtual WndRect GetMaxListRect();
    virtual WndRect GetOpenBounds();
    virtual WndRect GetMaxBounds();
    virtual void SetMaxListHeight(float height);
    virtual float GetSelTextFixedHeight() const { return m_selTextFixedHeight; }
    virtual void SetSelTextFixedHeight(float height);
    virtual void Open() { SetState(1, false); }
    virtual void Close() { SetState(0, false); }
    virtual int AddItem(const CStr& text);
    virtual CStr GetItemText(int index);
    virtual void SetItemText(int index, const CStr& text);
    virtual int InsertItem(const CStr& text, int index);
    virtual int DeleteItem(int index);
    virtual int DeleteAllItems();
    virtual int GetItemCount();
    virtual int GetItemData(int index);
    virtual void SetItemData(int index, int data);
    virtual int GetSelection();
    virtual void SetSelection(int index);
    // point in the combo box's coordinates.
    virtual int ItemFromPoint(const WndPoint& point);
    virtual void SetListDrawFlags(int flags);
    virtual int GetListDrawFlags();
    virtual void UpdateLayout();
    virtual void PlaceList();
    virtual void UpdateHeight();
    virtual void SetState(int state, bool force);
    virtual void OnSelectionChanged();
    virtual void Toggle();

    void SetComboStyle(int flags);
    int GetComboStyle() const { return m_comboStyle; }
    float GetMaxListHeight() const { return m_maxListHeight; }
    bool IsOpen() const { return m_state == 1; }
    void SetTogglePanes(const CStr& openPane, const CStr& closePane);
    void UpdateTogglePane();
    CStr GetPaneNameCopy() const { return m_paneName; }
    StringsListBoxWnd* GetList() const { return m_list; }
    ButtonWnd* GetToggleButton() const { return m_toggleButton; }
    Wnd* GetTextWnd() const { return m_textWnd; }

private:
    void DestroyChildren();

    StringsListBoxWnd* m_list = nullptr;
    ButtonWnd* m_toggleButton = nullptr;
    Wnd* m_textWnd = nullptr;
    float m_textSpacing = 2.0f;        // inset of the text in the line, units
    int m_state = 0;                   // 0 closed, 1 open
    float m_maxListHeight = 100.0f;    // tallest list of items shown, units
    float m_selTextFixedHeight = 35.0f;  // line height with CBS_FIXED_HEIGHT, units
    int m_comboStyle = 0;
    CStr m_toggleBtnOpenPane;
    CStr m_toggleBtnClosePane;
};
