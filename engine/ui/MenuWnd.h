#pragma once
// MenuWnd: a cascading menu. While closed it shows its top column of items;
// a press opens it as a modal window, the item under the mouse opens its
// submenu in a further column to the right, and releasing the button on an
// item without a submenu closes the menu and posts that item's command as
// an engine message. Item texts are UI string ids; an id the string table
// does not hold takes no space and cannot be hit.
//
// The items belong to the code that builds the menu; the menu owns only
// the root it makes over them, and never frees the items.

#include "ui/ModalWnd.h"

struct MenuItem
{
    KERNEL_ALLOCATED

    // The first child's parent becomes this item when children are given.
    MenuItem(const CStr& text, int command, MenuItem* children, MenuItem* next);

    MenuItem* next = nullptr;      // the next item of the same column
    MenuItem* children = nullptr;  // the submenu's first item, none for a command
    MenuItem* parent = nullptr;    // set on a first child only
    CStr text;                     // UI string id of the label
    CStr displayText;              // the label as the last layout looked it up
    int command = 0;               // engine message type posted when chosen
    float x = 0, y = 0, width = 0, height = 0;  // in the menu window, set by the layout
};

class MenuWnd : public ModalWnd
{
public:
    DECLARE_RTCLASS(MenuWnd)

    typedef Vector<MenuItem*> Path;

    // Created at once (empty, id 0), no pane, style 0x1200.
    MenuWnd();
    MenuWnd(const MenuWnd& other);
    ~MenuWnd() override;
    // The base window; the menu's own state as constructed.
    Object* Clone() override;
    int Draw(const WndDrawContext& ctx) override;
    int OnMouseLeave() override;
    int OnMouseMove(const WndPoint& point, const WndPoint& delta) override;
    int OnLButton(int down, const WndPoint& point) override;
    bool OnInitModal() override;
    // Collapses to the top column as the menu closes; true.
    bool CanEndModal() override;

    // A root over the first item of the top column, then the root opens.
    void SetItems(MenuItem* firstItem);
    bool IsEnabled() const { return (m_style & WS_DISABLED) == 0; }
    const Path& GetOpenPath() const { return m_openPath; }
    MenuItem* GetHotItem() const { return m_hotItem; }
    MenuItem* GetRoot() const { return m_root; }
    // The first shown item containing the point, null when none.
    MenuItem* HitTest(const WndPoint& point) const;

private:
    void OpenRoot();
    void LayoutColumn(MenuItem* first);
    // The window covers every shown column from the parent's origin.
    void UpdateRect();
    void Hover(const WndPoint& point);

    uint8_t m_pressed = 0;
    Path m_openPath;
    MenuItem* m_hotItem = nullptr;
    MenuItem* m_root = nullptr;
};
