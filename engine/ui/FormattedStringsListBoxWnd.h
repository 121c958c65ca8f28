#pragma once
// FormattedStringsListBoxWnd: the list box whose items are laid-out text
// lines, each with its own colour (a palette index 0..254 or ARGB) and
// alignment (0 centred, 2 right, any other left). The base of the text
// box. The disabled colour and draw flag 1 do not change an item's colour.

#include "ui/ListBoxWnd.h"
#include "ui/TextLine.h"

struct FormattedListItem
{
    TextLine line;
    int extra = 0;  // kept and copied; nothing reads it
};

class FormattedStringsListBoxWnd : public ListBoxWnd<FormattedListItem>
{
public:
    DECLARE_RTCLASS(FormattedStringsListBoxWnd)

    FormattedStringsListBoxWnd();
    FormattedStringsListBoxWnd(const FormattedStringsListBoxWnd& other);
    ~FormattedStringsListBoxWnd() override;
    Object* Clone() override;
    // Stores the format and gives it to every item as its alignment.
    void SetFormat(int format) override;
    // The window's text colour, then every item's colour.
    void SetTextColorIndex(uint32_t colour) override;

    void MeasureItem(int index, WndRect& out) override;
    void DrawItem(int index, const WndPoint& position, const WndDrawContext& ctx) override;
    int OnDeleteItem(int index) override;
    int CompareItems(const FormattedListItem& a, const FormattedListItem& b) override;

    using ListBoxWnd<FormattedListItem>::AddItem;
    int AddItem(const TextLine& line);
    // The item's line; an empty line for an index outside the list.
    TextLine GetItem(int index) const;
    // What the item's text is drawn after: "@" and the 8 hexadecimal
    // digits of its colour through the palette.
    CStr ItemColourText(int index) const;
};
