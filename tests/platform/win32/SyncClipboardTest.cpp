/*
 * Checks critical sections, the current directory, the clipboard and message box answers. All but
 * the first work on state the whole process shares, so those tests undo their changes: the
 * directory is set back, the clipboard is emptied and closed, and the earlier message box handler
 * is installed again.
 */
#include "win32/Clipboard.h"
#include "win32/Directory.h"
#include "win32/MessageBox.h"
#include "win32/Sync.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(CriticalSection, IsReentrantAndExcludesOtherThreads)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);  // the same thread again
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i)
            {
                EnterCriticalSection(&cs);
                // A plain long with no atomics: if two threads were ever inside together,
                // increments could be lost and the total would fall short of 4 * 10000.
                ++counter;
                LeaveCriticalSection(&cs);
            }
        });
    for (std::thread& t : threads)
        t.join();
    DeleteCriticalSection(&cs);
    EXPECT_EQ(counter, 40000);
}

TEST(Directory, CurrentDirectory)
{
    char small[2];
    // Two bytes hold no path longer than "/". When the buffer is too small the result is the size
    // needed with the terminator, but on success it is the length without it, hence need - 1
    // below.
    DWORD need = GetCurrentDirectoryA(sizeof small, small);
    std::vector<char> buffer(need);
    EXPECT_EQ(GetCurrentDirectoryA(need, buffer.data()), need - 1);
    std::string before(buffer.data());
    ASSERT_TRUE(SetCurrentDirectoryA("/tmp"));
    char now[4096];
    GetCurrentDirectoryA(sizeof now, now);
    EXPECT_EQ(std::string(now), "/tmp");
    EXPECT_FALSE(SetCurrentDirectoryA("/no/such/dir"));
    ASSERT_TRUE(SetCurrentDirectoryA(before.c_str()));
}

TEST(Clipboard, OpenRulesAndOwnership)
{
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr) << "closed: nothing to read";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr)) << "one opener at a time";
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 4);
    char* p = static_cast<char*>(GlobalLock(mem));
    memcpy(p, "abc", 4);
    GlobalUnlock(mem);
    // From here the clipboard owns the memory, so the test never frees it itself. The refused
    // format on the next line must leave this entry in place.
    EXPECT_EQ(SetClipboardData(CF_TEXT, mem), mem);
    EXPECT_EQ(SetClipboardData(7, mem), nullptr) << "only plain text";
    EXPECT_EQ(GetClipboardData(CF_TEXT), mem);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    // Whether a format is there can be asked while the clipboard is closed; reading the data needs
    // it open.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();  // frees the handle the clipboard owned
    CloseClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST(MessageBox, DefaultAnswersFollowTheDefaultButton)
{
    // The default button picks the answer by position: button 2 of Retry and Cancel is Cancel.
    // Icon flags must not change the result.
    struct Case
    {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_OKCANCEL | MB_ICONWARNING, IDOK},
        {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageBoxDefaultAnswer(c.type), c.answer) << c.type;
}

// The handler is a plain function with no context argument, so what it saw has to be kept in
// globals.
std::string g_text, g_caption;
int Recorder(HWND, const char* text, const char* caption, UINT)
{
    g_text = text;
    g_caption = caption;
    // A box with only an OK button could not give this answer itself, so seeing it proves the
    // handler's result is passed on.
    return IDRETRY;
}

TEST(MessageBox, HandlerSeesNarrowAndWideBoxes)
{
    MessageBoxHandler previous = SetMessageBoxHandler(Recorder);
    EXPECT_EQ(MessageBoxA(nullptr, "Текст", "Заголовок", MB_OK), IDRETRY);
    EXPECT_EQ(g_text, "Текст");
    // The escapes spell the word expected below: wide text is converted before the one narrow
    // handler sees it.
    EXPECT_EQ(MessageBoxW(nullptr, L"\u041E\u0448\u0438\u0431\u043A\u0430", L"Cap", MB_OK), IDRETRY);
    EXPECT_EQ(g_text, "Ошибка");
    EXPECT_EQ(g_caption, "Cap");
    EXPECT_EQ(SetMessageBoxHandler(previous), Recorder);
}

}  // namespace
