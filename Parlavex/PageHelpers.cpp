#include "PageHelpers.h"

#include "Server/GameTime.h"
#include "core/Assert.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The prompt's buffers live for the whole program, as the common dialogs
// expect of the memory they write into.
char g_promptPath[256];
char g_promptTitle[256];

const char kXmlFilter[] = "XML files (*.xml)\0*.xml\0All Files (*.*)\0*.*\0";

// The C library's leading-integer reading (0 without leading digits), held
// inside 64 bits.
int64_t LeadingInt(const char* text)
{
    long long value = std::strtoll(text, nullptr, 10);
    return static_cast<int64_t>(value);
}

// count * unit added to total, held at the ends of the 64-bit range rather
// than wrapping.
int64_t AddUnits(int64_t total, int64_t count, int64_t unit)
{
    int64_t product = 0;
    int64_t sum = 0;
    bool negative = (count < 0) != (unit < 0);
    if (__builtin_mul_overflow(count, unit, &product))
        return negative ? INT64_MIN : INT64_MAX;
    if (__builtin_add_overflow(total, product, &sum))
        return product < 0 ? INT64_MIN : INT64_MAX;
    return sum;
}

}  // namespace

bool PromptForXmlFile(int mode, CStr& path, const char* title)
{
    path = CStr();
    g_promptPath[0] = '\0';
    g_promptTitle[0] = '\0';
    if (mode != PROMPT_OPEN && mode != PROMPT_SAVE)
        return true;

    OPENFILENAMEA ofn;
    std::memset(&ofn, 0, sizeof(ofn));
    ofn.lStructSize = sizeof(ofn);
    ofn.lpstrFilter = kXmlFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = g_promptPath;
    ofn.nMaxFile = sizeof(g_promptPath);
    ofn.lpstrFileTitle = g_promptTitle;
    ofn.nMaxFileTitle = sizeof(g_promptTitle);
    ofn.lpstrTitle = title;
    ofn.Flags = OFN_HIDEREADONLY;
    ofn.lpstrDefExt = "xml";

    BOOL chosen = mode == PROMPT_OPEN ? GetOpenFileName(&ofn) : GetSaveFileName(&ofn);
    if (chosen)
    {
        path = g_promptPath;
        return true;
    }
    DWORD code = CommDlgExtendedError();
    if (code != 0)
    {
        CStr text = StrFormat("Ошибка в функции GetOpenFileName: код ошибки %lu", static_cast<unsigned long>(code));
        MessageBoxA(nullptr, text.c_str(), "Ошибка", MB_OK | MB_ICONERROR);
    }
    return false;
}

void LayoutChildControls(CWnd* control, int flags, int dx, int dy)
{
    if (!control || !control->GetSafeHwnd())
        return;
    CWnd* parent = control->GetParent();
    if (!parent)
        return;
    CRect r;
    control->GetWindowRect(&r);
    parent->ScreenToClient(&r);
    int x = r.left + ((flags & LAYOUT_MOVE_X) ? dx : 0);
    int y = r.top + ((flags & LAYOUT_MOVE_Y) ? dy : 0);
    int width = r.Width() + ((flags & LAYOUT_GROW_X) ? dx : 0);
    int height = r.Height() + ((flags & LAYOUT_GROW_Y) ? dy : 0);
    control->MoveWindow(x, y, width, height, TRUE);
}

int FindComboItemByData(CComboBox* combo, int data)
{
    if (!combo)
        return -1;
    int count = combo->GetCount();
    for (int i = 0; i < count; ++i)
        if (static_cast<int>(combo->GetItemData(i)) == data)
            return i;
    return -1;
}

bool SelectComboItem(CComboBox* combo, int index)
{
    QEL_ASSERT(combo);
    if (!combo)
        return false;
    if (index >= 0 && index < combo->GetCount())
    {
        combo->SetCurSel(index);
        return true;
    }
    combo->Clear();
    return false;
}

bool SelectComboItemByData(CComboBox* combo, int data)
{
    return SelectComboItem(combo, FindComboItemByData(combo, data));
}

int GetSelectedComboItemData(CComboBox* combo)
{
    if (!combo)
        return -1;
    int sel = combo->GetCurSel();
    if (sel < 0)
        return -1;
    return static_cast<int>(combo->GetItemData(sel));
}

std::vector<CStr> GetComboItemTexts(CComboBox* combo)
{
    std::vector<CStr> texts;
    if (!combo)
        return texts;
    int count = combo->GetCount();
    for (int i = 0; i < count; ++i)
    {
        CString text;
        combo->GetLBText(i, text);
        texts.push_back(CStr(text.GetString()));
    }
    return texts;
}

CStr GetWindowTextCStr(const CWnd* window)
{
    if (!window || !window->GetSafeHwnd())
        return CStr();
    CString text;
    window->GetWindowText(text);
    return CStr(text.GetString());
}

CStr FormatTimeForComplete(int64_t ticks)
{
    if (ticks == -1)
        return CStr();
    // A limit is a duration: whole months of the packing first (a year of it
    // is 13 of them), then what is left as days, hours and minutes, so every
    // number is one the parse multiplies back into the same ticks.
    long long months = ticks / GameTime::kTicksPerMonth;
    int64_t rest = ticks % GameTime::kTicksPerMonth;
    long long days = rest / GameTime::kTicksPerDay;
    rest %= GameTime::kTicksPerDay;
    long long hours = rest / GameTime::kTicksPerHour;
    rest %= GameTime::kTicksPerHour;
    long long minutes = rest / GameTime::kTicksPerMinute;
    return StrFormat("%lld %lld %lld %lld", months, days, hours, minutes);
}

int64_t ParseTimeForComplete(const char* text)
{
    if (!text || !*text)
        return -1;
    CStr source(text);
    std::vector<CStr> pieces;
    CStr::SplitByDelimiters(&source, pieces, " ,.;:/\\\t");
    int64_t numbers[5] = {0, 0, 0, 0, 0};  // months, days, hours, minutes, years
    for (size_t i = 0; i < pieces.size() && i < 5; ++i)
        numbers[i] = LeadingInt(pieces[i].c_str());
    // What was typed is a duration and is stored as it stands: no number is
    // clamped to a calendar's range, so 0 months and 40 days are 40 days.
    const int64_t units[5] = {GameTime::kTicksPerMonth, GameTime::kTicksPerDay, GameTime::kTicksPerHour,
                              GameTime::kTicksPerMinute, GameTime::kTicksPerYear};
    int64_t ticks = 0;
    for (int i = 0; i < 5; ++i)
        ticks = AddUnits(ticks, numbers[i], units[i]);
    return ticks;
}
