/*
 * Exercises the one process-wide kernel behind g_Kernel: its start-up state, object registry,
 * memory callbacks, clipboard, log output, assert routing and message box. The tests share that
 * kernel, so callbacks and handlers swapped in by a test are put back at its end. Those hooks are
 * plain functions without captured state, which is why file-level variables carry counts, saved
 * pointers and received texts between a hook and the test that installs it.
 */
#include "core/Kernel.h"

#include "core/Assert.h"

#include "core/KernelAlloc.h"
#include "core/Log.h"
#include "core/MemoryPool.h"
#include "core/clazz.h"
#include "support/TestSupport.h"
#include "win32/Clipboard.h"
#include "win32/MessageBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Kernel, IsBuiltBeforeAnyOtherStatic)
{
    // ASSERT stops the test here, since the next lines dereference the pointer.
    ASSERT_NE(g_Kernel, nullptr);
    EXPECT_TRUE(g_Kernel->IsLive());
    EXPECT_NE(g_Kernel->m_pool, nullptr);
    rtClass* root = g_Kernel->FindClass("Object");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->m_classId, 0);
}

TEST(Kernel, ASecondKernelIsRefusedAndStaysInert)
{
    test::AssertRecorder asserts;
    Kernel* first = g_Kernel;
    {
        // The inner scope destroys the second kernel before the checks below, so they also show
        // that its destructor leaves g_Kernel and the working pool alone.
        Kernel second;
        EXPECT_FALSE(second.IsLive());
        EXPECT_EQ(second.m_pool, nullptr);
    }
    EXPECT_TRUE(asserts.Saw("NULL == g_Kernel"));
    EXPECT_EQ(g_Kernel, first);
    void* p = KAlloc(10);  // the process's kernel still serves
    EXPECT_NE(p, nullptr);
    KFree(p);
}

TEST(Kernel, NamedObjectsKeepTheFirstRegistration)
{
    Object a, b;
    EXPECT_EQ(g_Kernel->RegisterObject(&a, "x"), &a);
    // A taken name returns the object already held, so b is not registered until the name has been
    // freed.
    EXPECT_EQ(g_Kernel->RegisterObject(&b, "x"), &a);
    EXPECT_EQ(g_Kernel->FindObject("x"), &a);
    g_Kernel->UnregisterObject("x");
    EXPECT_EQ(g_Kernel->FindObject("x"), nullptr);
    EXPECT_EQ(g_Kernel->RegisterObject(&b, "x"), &b);
    EXPECT_EQ(g_Kernel->FindObject("x"), &b);
    EXPECT_EQ(g_Kernel->FindObject("X"), nullptr) << "names compare byte for byte";
    // a and b live on the stack, so the name must go before they do, or the shared registry would
    // keep a dangling pointer.
    g_Kernel->UnregisterObject("x");
    g_Kernel->UnregisterObject("never registered");
    EXPECT_EQ(a.GetRefCount(), 0) << "the registry takes no reference";
}

TEST(Kernel, CallbacksFollowThePoolRules)
{
    // The shared pool may already hold blocks, so the checks compare against this starting value.
    size_t used = g_Kernel->GetMemoryUsed();
    EXPECT_EQ(g_Kernel->m_reallocate(nullptr, 0, nullptr, 0), nullptr);
    EXPECT_EQ(g_Kernel->GetMemoryUsed(), used) << "realloc(null, 0) allocates nothing";
    // A request for 0 bytes still yields a real block, counted as 1 byte, which has to be
    // released.
    void* p = g_Kernel->m_allocate(0, "any.cpp", 99);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(g_Kernel->GetLastAllocSize(), 1u);
    p = g_Kernel->m_reallocate(p, 64, "any.cpp", 100);
    EXPECT_EQ(g_Kernel->GetMemoryUsed(), used + 64);
    // Resizing to 0 frees the block and returns null, so p must not be used or released
    // afterwards.
    EXPECT_EQ(g_Kernel->m_reallocate(p, 0, nullptr, 0), nullptr);
    EXPECT_EQ(g_Kernel->GetMemoryUsed(), used);
    EXPECT_GT(g_Kernel->GetMemorySystemBytes(), 0u);
    EXPECT_GT(g_Kernel->GetMemoryOverhead(), 0u);
}

int g_releases = 0;
KernelFreeFn g_realRelease = nullptr;
// Forwards to the real callback so that the block is really freed; g_realRelease must therefore be
// set before this hook is installed.
void CountingRelease(void* p, const char* f, int l)
{
    ++g_releases;
    g_realRelease(p, f, l);
}

struct Allocated
{
    KERNEL_ALLOCATED
    int value = 5;
};

TEST(Kernel, DeletingNullMakesNoReleaseCall)
{
    g_realRelease = g_Kernel->m_release;
    g_Kernel->m_release = CountingRelease;
    g_releases = 0;
    Allocated* none = nullptr;
    // C++ leaves open whether deleting null calls operator delete; either way the callback must
    // not be reached.
    delete none;
    KFree(nullptr);
    EXPECT_EQ(g_releases, 0);
    Allocated* one = new Allocated;
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->value, 5);
    delete one;
    EXPECT_EQ(g_releases, 1);
    g_Kernel->m_release = g_realRelease;
}

KernelAllocFn g_realAlloc = nullptr;
void* FailingAlloc(size_t, const char*, int) { return nullptr; }

TEST(Kernel, FailedAllocationYieldsNullAndNoConstructor)
{
    g_realAlloc = g_Kernel->m_allocate;
    g_Kernel->m_allocate = FailingAlloc;
    // The initialiser of value would write through a null pointer if the constructor ran, so
    // getting past this line shows that it was skipped.
    Allocated* p = new Allocated;
    // The real allocator returns before the check, so reporting a failure never runs with the
    // failing one.
    g_Kernel->m_allocate = g_realAlloc;
    EXPECT_EQ(p, nullptr);
}

TEST(Kernel, ClipboardTextRoundTrips)
{
    struct Case
    {
        const char* text;
    } cases[] = {{""}, {"plain"}, {"Привет, мир"}, {"line one\r\nline two"}};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(g_Kernel->SetClipboardText(c.text));
        EXPECT_EQ(std::string(g_Kernel->GetClipboardText().c_str()), c.text);
    }
    // Emptying the clipboard leaves no text format at all, unlike the stored empty string above;
    // both must read as empty.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_TRUE(g_Kernel->GetClipboardText().empty()) << "no text on the clipboard";
}

TEST(Kernel, ClipboardHeldElsewhereGivesNothing)
{
    ASSERT_TRUE(g_Kernel->SetClipboardText("kept"));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(g_Kernel->GetClipboardText().empty());
    EXPECT_FALSE(g_Kernel->SetClipboardText("lost"));
    CloseClipboard();
    // The refused write must not have cleared the earlier text.
    EXPECT_EQ(std::string(g_Kernel->GetClipboardText().c_str()), "kept");
}

TEST(Kernel, PrintfWritesOneLineAtTheCommonLevel)
{
    test::KernelLog log;
    std::string longText(5000, 'z');
    g_Kernel->Printf("value %d and %s", 42, "text");
    g_Kernel->Printf("%s", longText.c_str());
    std::vector<std::string> lines = log.Since();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 2), "I ");
    EXPECT_NE(lines[0].find("value 42 and text"), std::string::npos);
    EXPECT_NE(lines[1].find(longText), std::string::npos) << "a long text is kept whole";
}

TEST(Kernel, OnAssertWithoutApplicationLogsAndReturns)
{
    test::KernelLog log;
    g_Kernel->OnAssert("engine/core/rtClass:27", "m_fnCreateObject");
    EXPECT_TRUE(log.Contains("Assertion failed at engine/core/rtClass:27"));
    EXPECT_TRUE(log.Contains("expression m_fnCreateObject"));
}

CStr g_location, g_expression;
void AppHandler(const CStr& location, const CStr& expression)
{
    g_location = location;
    g_expression = expression;
}

TEST(Kernel, OnAssertGoesToTheApplicationWhenThereIsOne)
{
    g_Kernel->m_appAssertHandler = AppHandler;
    // The macro expands in this file, so the location names it; the line number is left out of the
    // check.
    QEL_CRITICAL_ERROR();
    g_Kernel->m_appAssertHandler = nullptr;
    EXPECT_EQ(std::string(g_expression.c_str()), "!\"Critical error, see log\"");
    EXPECT_NE(std::string(g_location.c_str()).find("KernelTest.cpp:"), std::string::npos);
}

TEST(Kernel, SecondInitLogIsRefused)
{
    test::KernelLog log;  // opens the kernel's log once
    test::AssertRecorder asserts;
    // The repeated call asserts but still reports true.
    EXPECT_TRUE(g_Kernel->InitLog("other.log"));
    EXPECT_TRUE(asserts.Saw("m_Log == 0"));
}

int g_boxes = 0;
int Answer(HWND, const char* text, const char* caption, UINT)
{
    ++g_boxes;
    // IDNO comes back only if both strings match exactly, so the one comparison in the test covers
    // text, caption and the returned answer.
    return std::string(text) == "Сохранить?" && std::string(caption) == "Редактор" ? IDNO : IDOK;
}

TEST(Kernel, MessageBoxReachesTheSystemBox)
{
    MessageBoxHandler previous = SetMessageBoxHandler(Answer);
    EXPECT_EQ(g_Kernel->MessageBox(nullptr, "Сохранить?", "Редактор", MB_YESNO), IDNO);
    SetMessageBoxHandler(previous);
    EXPECT_EQ(g_boxes, 1);
}

}  // namespace
