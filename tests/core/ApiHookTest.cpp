// The message-box hooks and the loading and lookup hooks: every caller of
// the process reaches the replacements, and removing hooks restores what
// stood before.
#include "support/TestSupport.h"

#include "core/ApiHook.h"
#include "core/Kernel.h"
#include "core/Stackwalker.h"
#include "mfc/ScriptedResponder.h"
#include "mfc/WinApp.h"
#include "win32/Directory.h"
#include "win32/Dispatch.h"
#include "win32/MessageBox.h"
#include "win32/Module.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

// A separate shared library that raises a message box itself, used to show that the hooks also
// reach code loaded after they were installed.
const std::string kFixture = std::string(PV_FIXTURE_MODULE_DIR) + "/messageboxcaller.so";

// Must match the signature of fixtureShowBox in the library, because the looked-up address is cast
// to it unchecked.
typedef int (*ShowBoxFn)(const char* text, const char* caption);

// Texts that got as far as the handler, in order. It is global because the handler is a plain
// function, so SetUp empties it for each test.
std::vector<std::string> g_shown;

// Stands in for the user. IDRETRY is not a button of the boxes raised here, so it cannot be
// confused with the IDOK that the hooks answer in the game.
int RecordingHandler(HWND, const char* text, const char*, UINT)
{
    g_shown.push_back(text ? text : "");
    return IDRETRY;
}

// Returns the first hook in the list with that function name, whatever its module, or null if
// there is none.
const ApiHook* FindHook(const char* function)
{
    for (const ApiHook* hook = ApiHook::GetFirst(); hook; hook = hook->GetNext())
        if (std::string(hook->GetFunctionName()) == function)
            return hook;
    return nullptr;
}

// Raises a box with the text through each kind of caller and answers what
// each got: the program's own call, the editor's dialog layer, and a library
// loaded now.
std::vector<int> RaiseFromEveryCaller(const std::string& text)
{
    std::vector<int> answers;
    answers.push_back(MessageBoxA(nullptr, text.c_str(), "engine", MB_YESNO));
    answers.push_back(AfxMessageBox(text.c_str(), MB_YESNO));
    HMODULE library = LoadLibraryA(kFixture.c_str());
    EXPECT_NE(library, nullptr) << GetModuleLoadErrorText();
    // If loading fails, the answers are one short and the caller's comparison fails too, with no
    // call through a null pointer.
    if (library)
    {
        ShowBoxFn show = ProcCast<ShowBoxFn>(GetProcAddress(library, "fixtureShowBox"));
        EXPECT_NE(show, nullptr);
        if (show)
            answers.push_back(show(text.c_str(), "library"));
        // Released after the call, since show points into the library.
        FreeLibrary(library);
    }
    return answers;
}

// Saves and restores the process-wide state these tests change: the box handler, the working
// directory and the two names that decide whether this is the game.
class ApiHookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_shown.clear();
        m_previous = SetMessageBoxHandler(RecordingHandler);
        char cwd[4096];
        GetCurrentDirectoryA(sizeof cwd, cwd);
        m_cwd = cwd;
        // Reports are written relative to the working directory, so they land in the temporary
        // one.
        SetCurrentDirectoryA(m_dir.path().c_str());
    }
    void TearDown() override
    {
        SetGameExecutableName("");
        CrashNoteText = "";
        SetMessageBoxHandler(m_previous);
        // Leaves the temporary directory before m_dir is destroyed, which happens after TearDown.
        SetCurrentDirectoryA(m_cwd.c_str());
    }
    // The process counts as the game when these two names are equal and not empty, so both have to
    // be set.
    void BecomeTheGame()
    {
        CrashNoteText = "karvost.exe";
        SetGameExecutableName("karvost.exe");
    }

    test::TempDir m_dir;
    std::string m_cwd;
    MessageBoxHandler m_previous = nullptr;
};

TEST_F(ApiHookTest, OutsideTheGameEveryBoxPassesThroughAndAnswersTheUsersButton)
{
    test::KernelLog log;
    EXPECT_EQ(RaiseFromEveryCaller("question"), (std::vector<int>{IDRETRY, IDRETRY, IDRETRY}));
    EXPECT_EQ(g_shown, (std::vector<std::string>{"question", "question", "question"}));
    EXPECT_FALSE(log.Contains("MessageBoxA called"));
}

TEST_F(ApiHookTest, AnEmptyGameNameMatchesNothing)
{
    // Two empty names are equal, yet they must not count as a match, or a program that sets
    // neither would have its boxes suppressed.
    CrashNoteText = "";
    SetGameExecutableName("");
    EXPECT_FALSE(IsGameExecutable());
    CrashNoteText = "parlavex";
    EXPECT_FALSE(IsGameExecutable());
    SetGameExecutableName("karvost.exe");
    EXPECT_FALSE(IsGameExecutable());
    CrashNoteText = "karvost.exe";
    EXPECT_TRUE(IsGameExecutable());
}

TEST_F(ApiHookTest, TheEditorsDialogLayerPassesThroughToItsResponder)
{
    mfc::ScriptedResponder user;
    // With a responder in place, the dialog layer gets its scripted IDNO instead of the handler's
    // IDRETRY.
    user.AnswerMessageBox(IDNO);
    EXPECT_EQ(AfxMessageBox("save?", MB_YESNO), IDNO);
    ASSERT_EQ(user.messageBoxes().size(), 1u);
    EXPECT_EQ(user.messageBoxes()[0].text, "save?");
}

TEST_F(ApiHookTest, InTheGameEveryBoxIsLoggedWithTheStackAndAnsweredOk)
{
    BecomeTheGame();
    test::KernelLog log;
    // The answer is IDOK even though the boxes offer yes and no, so callers in the game must cope
    // with a button they did not ask for.
    EXPECT_EQ(RaiseFromEveryCaller("Нет файла"), (std::vector<int>{IDOK, IDOK, IDOK}));
    EXPECT_TRUE(g_shown.empty()) << "nothing is shown";
    EXPECT_TRUE(log.Contains("MessageBoxA called, caption='engine', text='Нет файла'"));
    EXPECT_TRUE(log.Contains("MessageBoxA called, caption='library', text='Нет файла'"));
    // The stack report goes to the report file before the handler is
    // installed: exceptions/exceptions.log under the working directory.
    std::string report = test::ReadFile(m_dir.file("exceptions/exceptions.log"));
    EXPECT_NE(report.find("Stackwalker::WriteCurrentStack"), std::string::npos) << report;
    EXPECT_NE(report.find("RaiseFromEveryCaller"), std::string::npos) << report;
}

TEST_F(ApiHookTest, TheKernelsOwnBoxIsNeverRedirected)
{
    BecomeTheGame();
    test::KernelLog log;
    // The kernel's own box must reach the user even in the game, so it goes around the replacement
    // and gets the handler's answer.
    EXPECT_EQ(g_Kernel->MessageBox(nullptr, "Application Error", "crash", MB_YESNO), IDRETRY);
    EXPECT_EQ(g_shown, std::vector<std::string>{"Application Error"});
    EXPECT_FALSE(log.Contains("MessageBoxA called"));
}

TEST_F(ApiHookTest, TheWideBoxIsLoggedWithItsTextsNarrowed)
{
    BecomeTheGame();
    test::KernelLog log;
    EXPECT_EQ(MessageBoxW(nullptr, L"нет памяти", L"Ошибка", MB_OK), IDOK);
    EXPECT_TRUE(g_shown.empty());
    EXPECT_TRUE(log.Contains("MessageBoxW called, caption='Ошибка', text='нет памяти'"));
    // Changing the name takes effect on the next call, which shows that the hook decides per call
    // and not once at installation.
    SetGameExecutableName("");
    EXPECT_EQ(MessageBoxW(nullptr, L"нет памяти", L"Ошибка", MB_OK), IDRETRY);
    EXPECT_EQ(g_shown, std::vector<std::string>{"нет памяти"});
}

TEST_F(ApiHookTest, LookingUpAHookedFunctionAnswersItsReplacement)
{
    const ApiHook* boxA = FindHook("MessageBoxA");
    const ApiHook* boxW = FindHook("MessageBoxW");
    const ApiHook* load = FindHook("LoadLibraryA");
    ASSERT_TRUE(boxA && boxW && load);
    HMODULE user32 = GetModuleHandleA("User32.dll");
    ASSERT_NE(user32, nullptr);
    // A pointer looked up at run time has to lead to the replacement as well, otherwise such
    // callers would slip past the hook.
    EXPECT_EQ(GetProcAddress(user32, "MessageBoxA"), boxA->GetReplacement());
    EXPECT_EQ(GetProcAddress(user32, "MessageBoxW"), boxW->GetReplacement());
    EXPECT_EQ(GetProcAddress(GetModuleHandleA("KERNEL32.DLL"), "LoadLibraryA"), load->GetReplacement());
    EXPECT_NE(boxA->GetSystemAddress(), nullptr);

    // Any other function: the real one.
    HMODULE library = LoadLibraryA(kFixture.c_str());
    ASSERT_NE(library, nullptr);
    // dlsym asks the system loader directly, which gives an address to compare with that does not
    // depend on the hooked lookup.
    void* real = dlsym(library, "fixtureShowBox");
    EXPECT_EQ(ProcCast<void*>(GetProcAddress(library, "fixtureShowBox")), real);
    EXPECT_EQ(GetProcAddress(user32, "NoSuchFunction"), nullptr);
    FreeLibrary(library);
}

TEST_F(ApiHookTest, ALibraryLoadedAsDataIsNotRun)
{
    // The handle is valid and can be freed, but it offers no functions. It is released before the
    // same file is loaded as code, so the two modes do not overlap.
    HMODULE data = LoadLibraryExA(kFixture.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(GetProcAddress(data, "fixtureShowBox"), nullptr);
    EXPECT_TRUE(FreeLibrary(data));
    HMODULE code = LoadLibraryExA(kFixture.c_str(), nullptr, 0);
    ASSERT_NE(code, nullptr);
    EXPECT_NE(GetProcAddress(code, "fixtureShowBox"), nullptr);
    FreeLibrary(code);
}

// Two hooks of one function over the kernel's, each recording its mark and
// calling what it saved.
std::vector<std::string> g_marks;
// The replacements have a fixed signature with no room for a context, so they find their hooks
// through these globals. Each must be set before its replacement is called.
ApiHook* g_outer = nullptr;
ApiHook* g_inner = nullptr;

// Reads the saved address at each call instead of keeping a copy, because removing another hook
// can change what comes next.
int InnerBox(HWND window, const char* text, const char* caption, UINT style)
{
    g_marks.push_back("inner");
    typedef int (*Fn)(HWND, const char*, const char*, UINT);
    return ProcCast<Fn>(g_inner->GetSystemAddress())(window, text, caption, style);
}

// Installed last and so called first: its saved address leads to InnerBox, and from there to the
// function that stood before both.
int OuterBox(HWND window, const char* text, const char* caption, UINT style)
{
    g_marks.push_back("outer");
    typedef int (*Fn)(HWND, const char*, const char*, UINT);
    return ProcCast<Fn>(g_outer->GetSystemAddress())(window, text, caption, style);
}

TEST_F(ApiHookTest, RemovingHooksInEitherOrderRestoresThePreviousFunctions)
{
    DispatchSlot* slot = FindDispatchSlot("User32.dll", "MessageBoxA");
    // What the slot holds before the test adds its hooks; this exact address has to be back at the
    // end of each pass.
    const FARPROC before = GetDispatchSlot(slot);
    // Removing the inner hook first means relinking the outer one past it; removing the outer
    // first just puts the inner one back in the slot.
    for (bool innerFirst : {true, false})
    {
        g_marks.clear();
        g_shown.clear();
        g_inner = new ApiHook("User32.dll", "MessageBoxA", ProcCast<FARPROC>(&InnerBox), false);
        g_outer = new ApiHook("User32.dll", "MessageBoxA", ProcCast<FARPROC>(&OuterBox), false);
        EXPECT_EQ(g_inner->GetSystemAddress(), before);
        EXPECT_EQ(MessageBoxA(nullptr, "both", "", MB_OK), IDRETRY);
        EXPECT_EQ(g_marks, (std::vector<std::string>{"outer", "inner"}));

        g_marks.clear();
        // A reference to the global itself, so that clearing it below also clears what the
        // replacement functions see.
        ApiHook*& first = innerFirst ? g_inner : g_outer;
        const char* remaining = innerFirst ? "outer" : "inner";
        delete first;
        first = nullptr;
        // If the outer hook still led to InnerBox after the inner one was deleted, this call would
        // go through a null g_inner.
        EXPECT_EQ(MessageBoxA(nullptr, "one", "", MB_OK), IDRETRY) << innerFirst;
        EXPECT_EQ(g_marks, std::vector<std::string>{remaining}) << innerFirst;

        delete (innerFirst ? g_outer : g_inner);
        g_inner = g_outer = nullptr;
        EXPECT_EQ(GetDispatchSlot(slot), before) << innerFirst;
        g_marks.clear();
        EXPECT_EQ(MessageBoxA(nullptr, "none", "", MB_OK), IDRETRY);
        EXPECT_TRUE(g_marks.empty());
        // One entry for each call: however many hooks are in the chain, a box reaches the handler
        // exactly once.
        EXPECT_EQ(g_shown, (std::vector<std::string>{"both", "one", "none"}));
    }
}

}  // namespace
