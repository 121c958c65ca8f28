/*
 * Gives the list box template the parts that do not depend on the item type: building and fitting
 * a scroll bar, storing draw flags, and measuring, aligning and comparing one-line texts. The
 * functions keep no state and work on what they are passed, taking styles and text sizes from the
 * graphics server; without it those sizes are 0.
 */
#include "ui/ListBoxWnd.h"

#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "ui/GfxServer.h"
#include "ui/MakeWindow.h"
#include "ui/ScrollStyle.h"

#include <cstring>

namespace listbox {

float ScrollStyleWidth(const Wnd* owner)
{
    ScrollStyle* style = g_GfxServer ? g_GfxServer->GetScrollPane(owner->GetScrollPaneName()) : nullptr;
    return style ? style->GetWidth() : 0.0f;
}

ScrollWnd* MakeVerticalBar(Wnd* owner)
{
    ScrollWnd* bar = MakeWindow<ScrollWnd>("ScrollWnd");
    if (!bar)
        return nullptr;
    // Position and height are left at 0 for PlaceScrollBar to fill in once the bar is linked.
    bar->Setup(WndRect(0, 0, ScrollStyleWidth(owner), 0), true);
    bar->SetScrollPaneName(owner->GetScrollPaneName());
    return bar;
}

AIParam Range(int first, int second)
{
    AIParam param;
    param.SetRange(AIParamRange{static_cast<float>(first), static_cast<float>(second)});
    return param;
}

void ReadDrawFlags(int& flags, XmlNode* node)
{
    unsigned value = 0;
    if (ReadUIntAttribute(value, node, "drawFlags"))
        flags = static_cast<int>(value);
}

void WriteDrawFlags(int flags, XmlNode* node)
{
    node->SetAttribute("drawFlags", CStrFromUInt(static_cast<unsigned>(flags)).c_str());
}

bool Overlap(const WndRect& a, const WndRect& b)
{
    // The strict comparisons leave out touching edges: an item from y 0 to 20 does not overlap a
    // client starting at 20.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

WndRect MeasureLine(const CStr& text, int font)
{
    float w = 0, h = 0;
    if (g_GfxServer)
        g_GfxServer->MeasureText(text, font, 0, 10000.0f, w, h);
    return WndRect(0, 0, w, h);
}

float AlignedX(int align, float clientWidth, float x)
{
    if (align == 0)
        return clientWidth * 0.5f < 0 ? 0 : clientWidth * 0.5f;
    return align == 2 ? clientWidth : x;
}

int CompareText(const CStr& a, const CStr& b)
{
    int c = std::strcmp(a.c_str(), b.c_str());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void FitScrollBar(ScrollWnd* bar, float width, float height, bool vertical, int drawFlags)
{
    bar->SetContentSize(width, height);
    // The bar's own rectangle stands for the view, so the bar must be placed before this call. The
    // 0.001 margin absorbs rounding: content 100.0005 high in a view of 100 needs no scrolling.
    WndRect view = bar->GetRect();
    bool needed = vertical ? height - view.height > 0.001f : width - view.width > 0.001f;
    if (drawFlags & LDF_HIDE_SCROLLBAR)
        bar->Show(needed);
    else
        bar->Enable(needed);
}

}  // namespace listbox
