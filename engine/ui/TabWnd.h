#pragma once
// TabWnd: the in-game tab control. It holds a list of page windows, shows
// one tab button (a GlyphButton, id 500 + page index) per page along its
// top edge and keeps exactly one page, the current one, attached as its
// child; the others live detached, held by their TabPage records.
//
// Every switch of the current page is announced to the parent with the
// three ids (old index, new index, reason): notification 6 sent at once
// before, 5 posted after. Reasons: 0 by program, 1 a click on a tab
// button, 2 the Tab key.
//
// Caption tabs (mode 0) are sized to their text and drawn by the UI server
// as tab shapes joined to the body's frame, with the current page's title
// under the strip; textured tabs (mode 1) have a fixed size and one of two
// textures each. The top client edge always carries the strip's height.
//
// Out-of-range indices are refused silently.

#include "core/ref_ptr.h"
#include "ui/TabStyle.h"
#include "ui/Wnd.h"

class GlyphButton;

// What a caller gives with a page.
struct TabInfo
{
    TabInfo() {}
    TabInfo(const CStr& caption, const CStr& title, int textureSelected, int textureNormal, int value);
    void Set(const CStr& caption, const CStr& title, int textureSelected, int textureNormal, int value);

    CStr caption;              // the tab button's text
    CStr title;                // its tooltip (the caption when empty) and the caption tabs' title line
    int textureSelected = -1;  // a textured tab while current; the button's glyph
    int textureNormal = -1;    // a textured tab otherwise; the button's disabled glyph
    int value = 0;             // kept with the page, not read
    bool centerH = false;      // centre the page horizontally when added
    bool centerV = false;      // centre the page vertically in the client area when added
};

// One page: its window, held by a reference, and its description.
class TabPage
{
public:
    KERNEL_ALLOCATED

    TabPage(const ref_ptr<Wnd>& page, const TabInfo& info, int index);
    // Detaches the page window from a tab window parent, then drops it.
    ~TabPage();
    TabPage(const TabPage&) = delete;
    TabPage& operator=(const TabPage&) = delete;

    ref_ptr<Wnd> GetPage() const { return m_page; }
    void SetPage(const ref_ptr<Wnd>& page) { m_page = page; }
    const TabInfo& GetInfo() const { return m_info; }
    int GetIndex() const { return m_index; }

private:
    int m_index;
    ref_ptr<Wnd> m_page;
    TabInfo m_info;
};

class TabWnd : public Wnd
{
public:
    DECLARE_RTCLASS(TabWnd)

    enum
    {
        FIRST_BUTTON_ID = 500,
    };

    // The schema's tab metrics as caption tabs packed from the left.
    TabWnd();
    ~TabWnd() override;
    // A new, empty tab window, its style floats 0.
    Object* Clone() override;
    // The base creation, then notifications of mouse input (0x40000).
    int Create(const CStr& text, uint32_t style, const WndRect& rect, int id) override;
    // The base attributes, the client edges without the strip, which
    // reading adds again.
    bool SaveToXmlNode(XmlDocument* doc, XmlNode* node) override;
    void SetClientEdgesList(const Vector<float>& edges) override;
    // Stores top + the strip height.
    void SetClientEdges(float left, float top, float right, float bottom) override;
    int DrawPane(const WndDrawContext& ctx, uint32_t colour) override;
    // The current page's title under the strip (caption tabs only).
    int DrawCaption(const WndDrawContext& ctx) override;
    // Tab and Shift-Tab move to the next and previous page; the key always
    // travels on (0).
    int OnKey(int keyWord, int scanCode, bool down) override;
    int OnNotify(Wnd* sender, int senderId, int code, const AIParam& param) override;

    // Places a new page window (the centring of its info).
    virtual void OnPageAdded(Wnd* page, const TabInfo& info);

    // The new index; -1 for a null page or when the button cannot be made.
    int AddPage(const ref_ptr<Wnd>& page, const TabInfo& info);
    // The index current before, also when nothing changes.
    int SelectTab(int index, int reason);
    void SetCurTab(int index) { SelectTab(index, 0); }
    int GetCurTab() const { return m_curTab; }
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    bool IsValidPage(int index) const { return index >= 0 && index < GetPageCount(); }
    TabPage* GetPageRecord(int index) const { return IsValidPage(index) ? m_pages[index] : nullptr; }
    GlyphButton* GetTabButton(int index) const;
    const TabStyle& GetTabStyle() const { return m_tabStyle; }
    void SetTabStyle(const TabStyle& style);
    void RemoveAllPages();
    // The stored edges with the strip taken off a top edge that is not 0.
    Vector<float> GetClientEdges();
    float GetTabStripHeight();
    // x, y (always 0) and width, height; zero outside the pages.
    WndPoint GetTabButtonPos(int index);
    WndPoint GetTabButtonSize(int index);
    int CreateTabButton(int index);

private:
    // The frame of the window's pane when the pane flags draw bars.
    const class FrameStyle* BarFrame() const;
    AIParam Reasons(int from, int to, int reason) const;

    Vector<TabPage*> m_pages;
    Vector<GlyphButton*> m_tabButtons;
    int m_curTab = -1;
    TabStyle m_tabStyle;
    float m_captionPadding = 5.0f;  // around the caption tabs' text, units
    float m_buttonEdge = 5.0f;      // client edge of each caption-tab button, units
};
