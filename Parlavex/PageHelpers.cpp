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

// The C library's leading-integer reading, held inside int.
int LeadingInt(const char* text)
{
    long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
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
    std::vector<int> parts = GameTime(ticks).Split();  // hour, minute, day, month, year
    long long months = parts[3] + 12LL * parts[4];
    return StrFormat("%lld %d %d %d", months, parts[2], parts[0], parts[1]);
}

int64_t ParseTimeForComplete(const char* text)
{
    if (!text || !*text)
        return -1;
    CStr source(text);
    std::vector<CStr> pieces;
    CStr::SplitByDelimiters(&source, pieces, " ,.;:/\\\t");
    int numbers[5] = {0, 0, 0, 0, 0};  // months, days, hours, minutes, years
    for (size_t i = 0; i < pieces.size() && i < 5; ++i)
        numbers[i] = LeadingInt(pieces[i].c_str());
    return GameTime(numbers[2], numbers[3], numbers[1], numbers[0], numbers[4]).GetTicks();
}
