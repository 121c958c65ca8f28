#pragma once
// StringsListBoxWnd: the list box whose items are a text (with markup) and
// an integer of user data; the combo box's drop-down list and the list
// dialog's list. Items are drawn in the window's text colour, or its
// disabled colour while the window is disabled and, with draw flag 1, for
// every item but the selection.

#include "ui/ListBoxWnd.h"

struct StringListItem
{
    CStr text;
    int data = 0;
};

class StringsListBoxWnd : public ListBoxWnd<StringListItem>
{
public:
    DECLARE_RTCLASS(StringsListBoxWnd)

    StringsListBoxWnd();
    StringsListBoxWnd(const StringsListBoxWnd& other);
    ~StringsListBoxWnd() override;
    Object* Clone() override;

    void MeasureItem(int index, WndRect& out) override;
    void DrawItem(int index, const WndPoint& position, const WndDrawContext& ctx) override;
    int OnDeleteItem(int index) override;
    int CompareItems(const StringListItem& a, const StringListItem& b) override;

    using ListBoxWnd<StringListItem>::AddItem;
    using ListBoxWnd<StringListItem>::InsertItem;
    int AddItem(const CStr& text);
    int InsertItem(const CStr& text, int index);
    // Empty and 0 for an index outside the list; the setters ignore one.
    CStr GetItemText(int index) const;
    void SetItemText(int index, const CStr& text);
    int GetItemData(int index) const;
    void SetItemData(int index, int data);
    // The colour markup the item is drawn after.
    const CStr& ItemColourText(int index) const;
};
