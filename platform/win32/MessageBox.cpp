/*
 * Shows message boxes without a window of its own. The public calls jump through shared dispatch
 * slots, so whatever function a slot holds at that moment gets the call. The system versions run
 * the installed handler, or print to stderr and pick the default button when there is none. Wide
 * text is first narrowed to code page 1251, so a handler only ever deals with narrow strings.
 */
#include "win32/MessageBox.h"

#include "DispatchTable.h"

#include "win32/CodePage.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace {

std::atomic<MessageBoxHandler> g_handler{nullptr};

int DefaultHandler(HWND, const char* text, const char* caption, UINT type)
{
    fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
    return MessageBoxDefaultAnswer(type);
}

std::string Narrow(const wchar_t* text)
{
    if (!text)
        return std::string();
    int n = WideCharToMultiByte(1251, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 1, '\0');
    if (n > 0)
        WideCharToMultiByte(1251, 0, text, -1, &out[0], n, nullptr, nullptr);
    // With a length of -1 the converter counts the terminator too, so the last byte is dropped
    // here. A failed conversion starts from one byte and ends up empty.
    out.resize(out.size() - 1);
    return out;
}

}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    return g_handler.exchange(handler);
}

int MessageBoxDefaultAnswer(UINT type)
{
    // Rows follow the box type, columns the default button. Two-button rows repeat the second
    // answer in the third column. MB_YESNO (4) with MB_DEFBUTTON2 (0x100) gives row 4, column 1:
    // IDNO.
    static const int kButtons[6][3] = {
        {IDOK, IDOK, IDOK},         {IDOK, IDCANCEL, IDCANCEL},  {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL},    {IDYES, IDNO, IDNO},         {IDRETRY, IDCANCEL, IDCANCEL},
    };
    UINT kind = type & MB_TYPEMASK;
    UINT def = (type & MB_DEFMASK) >> 8;
    if (kind > 5)
        kind = 0;
    if (def > 2)
        def = 0;
    return kButtons[kind][def];
}

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type)
{
    typedef int (*Fn)(HWND, const char*, const char*, UINT);
    return win32_detail::SlotTarget<Fn>(DISPATCH_MESSAGEBOXA)(owner, text, caption, type);
}

int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type)
{
    typedef int (*Fn)(HWND, const wchar_t*, const wchar_t*, UINT);
    return win32_detail::SlotTarget<Fn>(DISPATCH_MESSAGEBOXW)(owner, text, caption, type);
}

namespace win32_detail {

int SystemMessageBoxA(HWND owner, const char* text, const char* caption, UINT type)
{
    MessageBoxHandler handler = g_handler.load();
    return handler ? handler(owner, text, caption, type) : DefaultHandler(owner, text, caption, type);
}

// The wide box shows itself: it does not go through the ANSI slot.
int SystemMessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type)
{
    std::string t = Narrow(text), c = Narrow(caption);
    return SystemMessageBoxA(owner, text ? t.c_str() : nullptr, caption ? c.c_str() : nullptr, type);
}

}  // namespace win32_detail
