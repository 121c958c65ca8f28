#pragma once
// TextBoxWnd: a read-only block of text longer than the window. It wraps
// its window text per word into lines of its client width and keeps them
// as the items of its formatted list, which scrolls them; there is no
// highlight bar, and the arrow keys and the wheel scroll by one line.
//
// The lines are made again by SetText and Create only; after a change of
// size, font, format or enabled state the caller sets the text again.

#include "ui/FormattedStringsListBoxWnd.h"

class TextBoxWnd : public FormattedStringsListBoxWnd
{
public:
    DECLARE_RTCLASS(TextBoxWnd)

    TextBoxWnd();
    TextBoxWnd(const TextBoxWnd& other);
    ~TextBoxWnd() override;
    Object* Clone() override;
    int Create(const CStr& text, uint32_t style, const WndRect& rect, int id) override;
    int SetText(const CStr& text) override;
    CStr GetText() const override { return m_caption; }
    int Draw(const WndDrawContext& ctx) override;

    int Create(const WndRect& rect, uint32_t style, int id);
    void Reformat();
    // Percent taken as unsigned and limited to 100 (so a negative one is
    // 100); 0 without a scroll bar.
    int SetScrollPercent(int percent);
};
