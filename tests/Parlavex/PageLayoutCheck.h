#pragma once
// What the user sees of a page in the main window: every visible control of
// the page's template lies inside the page, the page inside the main
// window's client area, and no two visible controls cover each other (a
// group box frames others and is left out of that comparison).
#include "mfc/mfc.h"

#include <string>
#include <vector>

namespace test {

inline bool Inside(const CRect& inner, const CRect& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

inline bool Overlap(const CRect& a, const CRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

inline std::string Describe(const mfc::ControlTemplate& c, const CRect& r)
{
    return std::to_string(c.id) + " \"" + c.text + "\" (" + std::to_string(r.left) + "," + std::to_string(r.top) +
           " " + std::to_string(r.Width()) + "x" + std::to_string(r.Height()) + ")";
}

// The faults of the page's layout, one line each; empty when it is sound.
inline std::vector<std::string> LayoutFaults(CWnd& window, CDialog& page)
{
    std::vector<std::string> faults;
    const mfc::DialogTemplate* t = mfc::FindDialogTemplate(page.GetTemplateId());
    if (!t)
        return {"no template"};
    CRect client;
    window.GetClientRect(&client);
    CRect pageRect;
    page.GetWindowRect(&pageRect);
    window.ScreenToClient(&pageRect);
    if (!Inside(pageRect, client))
        faults.push_back("the page lies outside the window's client area");
    CRect pageClient;
    page.GetClientRect(&pageClient);

    struct Shown
    {
        const mfc::ControlTemplate* c;
        CRect at;
    };
    std::vector<Shown> shown;
    for (const mfc::ControlTemplate& c : t->controls)
    {
        CWnd* control = page.GetDlgItem(c.id);
        if (!control || !control->IsWindowVisible())
            continue;
        CRect at;
        control->GetWindowRect(&at);
        page.ScreenToClient(&at);
        if (!Inside(at, pageClient))
            faults.push_back(Describe(c, at) + " is cut off by the page's edge");
        if (!(c.className == WC_BUTTON && (c.style & BS_TYPEMASK) == BS_GROUPBOX))
            shown.push_back({&c, at});
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (Overlap(shown[i].at, shown[j].at))
                faults.push_back(Describe(*shown[i].c, shown[i].at) + " overlaps " +
                                 Describe(*shown[j].c, shown[j].at));
    return faults;
}

}  // namespace test
