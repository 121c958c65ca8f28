// Crashes in forked children: each leaves its report, dump and game-log copy
// under one number, and ends by its signal.
#include "support/Faults.h"
#include "support/TestSupport.h"

#include "core/DataSources.h"
#include "core/Kernel.h"
#include "core/Stackwalker.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// The handler under test takes the faults, not the sanitizer's own handlers
// (also when the program runs outside CTest).
extern "C" const char* __asan_default_options()
{
    // The sanitizer's runtime finds this function by its plain C name, hence the extern "C". In a
    // build without the sanitizer nothing calls it.
    return "handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0";
}

namespace {

// noinline gives each faulting function a frame of its own, which the report can name. no_sanitize
// keeps the instrumentation from stopping the program before the signal is raised.
#define NO_SANITIZE __attribute__((noinline, no_sanitize("address", "undefined")))

// The line of the write below.
constexpr int kNullWriteLine = __LINE__ + 4;
// The constant above counts four lines down to the write, so a line added in between makes the
// source line check of the null write test fail.
NO_SANITIZE void WriteThroughNull()
{
    // The pointer is volatile as well as its target, so the compiler can neither assume it is null
    // nor drop the store.
    volatile int* volatile p = nullptr;
    *p = 1;
}

NO_SANITIZE void ReadFromLowAddress()
{
    volatile int* volatile p = reinterpret_cast<int*>(16);
    test::g_faultSink = *p;
}

NO_SANITIZE void DivideByZero()
{
    // Volatile keeps the compiler from working out the division itself, so it happens at run time
    // and raises SIGFPE.
    volatile int zero = 0;
    test::g_faultSink = 7 / zero;
}

// Set by the test before the fork and inherited by the child. The bodies are plain function
// pointers and cannot capture it.
volatile char* volatile g_page = nullptr;

NO_SANITIZE void WriteToReadOnlyPage()
{
    *g_page = 1;
}

NO_SANITIZE void ReadFromNoAccessPage()
{
    test::g_faultSink = *g_page;
}

// The report spells an address with sixteen hex digits.
std::string Address16(const volatile void* p)
{
    char text[32];
    // Zero padded with upper-case digits: 16 becomes 0x0000000000000010.
    snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return text;
}

NO_SANITIZE int Overflow(int depth)
{
    if (depth < 0)
        return 0;
    // Each call takes over 4096 bytes, so a stack of 8 MiB would be gone in fewer than 2048 calls.
    // Adding pad[0] after the inner call keeps the recursion from becoming a loop.
    volatile char pad[4096];
    pad[depth % sizeof pad] = static_cast<char>(depth);
    return Overflow(depth + 1) + pad[0];
}

// The executable's name as the handler spells it.
std::string ProgramName()
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink adds no terminator, so one byte was held back for it. On failure n is -1 and the
    // name is empty.
    path[n > 0 ? n : 0] = 0;
    return std::filesystem::path(path).filename().string();
}

struct Crash
{
    int status = 0;
    std::string folder;
};

// Runs body in a child whose working directory is dir; answers its wait
// status.
int RunChild(const std::string& dir, void (*body)())
{
    // Output still in the buffers would be copied into the child and could be written twice.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
    {
        // _exit leaves without running the test program's exit handlers in the child. The code 100
        // shows in the status the parent prints.
        if (chdir(dir.c_str()) != 0)
            _exit(100);
        // Set in the child, so the parent's kernel keeps its own root.
        g_Kernel->GetDataSources()->SetRootDir(dir.c_str());
        body();
        // Reached when body returns without crashing. A normal exit fails the callers' WIFSIGNALED
        // checks.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

class StackwalkerCrashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = m_dir.file("exceptions");
        std::filesystem::create_directories(m_folder);
        // Folder and program name; File appends the number and the tail, such as "0000" and
        // ".log".
        m_base = m_folder + "/" + ProgramName();
    }

    std::string File(const std::string& number, const std::string& tail) const { return m_base + number + tail; }

    // The three files of one number exist, and the report names the
    // exception; answers the report.
    std::string ExpectFilesOf(const std::string& number, const std::string& typeLine)
    {
        std::string report = test::ReadFile(File(number, ".log"));
        // The expected line runs up to its line break, so the blank at its end counts too.
        EXPECT_NE(report.find("-== Exception type : " + typeLine + "\n"), std::string::npos) << report;
        EXPECT_NE(report.find("Registers:\n\tCS:RIP 0x"), std::string::npos);
        EXPECT_NE(report.find("\n\t   RDX        "), std::string::npos);
        std::string dump = test::ReadFile(File(number, ".dmp"));
        EXPECT_EQ(dump.substr(0, 4), "PVMD");
        EXPECT_TRUE(std::filesystem::exists(File(number, "_game.log")));
        EXPECT_NE(test::ReadFile(File(number, "_game.log")).find(ProgramName()), std::string::npos)
            << "the copy holds the log lines naming the files";
        return report;
    }

    test::TempDir m_dir;
    test::KernelLog m_log;  // the kernel's log exists in the children
    std::string m_folder;
    std::string m_base;
};

TEST_F(StackwalkerCrashTest, ANullWriteIsReportedWithItsFrameAndRegisters)
{
    int status = RunChild(m_dir.path(), [] {
        // Install runs in the child, so the signal handlers of the test program itself stay as
        // they were.
        Stackwalker::Install(1, true);
        WriteThroughNull();
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    // The handler writes its files and the process must still die by the original signal, not by
    // an exit code.
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    std::string report =
        ExpectFilesOf("0000", "ACCESS VIOLATION  write attempt to address 0x0000000000000000 ");
    EXPECT_NE(report.find("-== Exception      : 0xC0000005 at address 0x"), std::string::npos);
    // The detailed frame of the faulting function, with its source line.
    size_t frame = report.find("WriteThroughNull");
    ASSERT_NE(frame, std::string::npos) << report;
    std::string line = "StackwalkerCrashTest.cpp(" + std::to_string(kNullWriteLine) + ")";
    // The search starts at the function's name, so an earlier mention of the same line does not
    // count.
    EXPECT_NE(report.find(line, frame), std::string::npos) << line << "\n" << report;
    EXPECT_NE(report.find("Decl: ", frame), std::string::npos);
    EXPECT_NE(report.find("Mod:  ", frame), std::string::npos);
}

TEST_F(StackwalkerCrashTest, EachKindOfFaultIsNamed)
{
    struct Case
    {
        void (*body)();
        int signal;
        std::string typeLine;
    };
    const Case cases[] = {
        {[] {
             Stackwalker::Install(1, true);
             ReadFromLowAddress();
         },
         SIGSEGV, "ACCESS VIOLATION  read attempt to address 0x0000000000000010 "},
        {[] {
             Stackwalker::Install(1, true);
             DivideByZero();
         },
         SIGFPE, "INT DIVIDE BY ZERO "},
        {[] {
             Stackwalker::Install(0, true);
             // The handler has to work here although the ordinary stack is used up.
             Overflow(0);
         },
         SIGSEGV, "STACK OVERFLOW "},
    };
    // The cases share one folder, and each crash finds the reports of those before it. They
    // therefore take 0000, 0001 and 0002 in turn.
    unsigned number = 0;
    for (const Case& c : cases)
    {
        int status = RunChild(m_dir.path(), c.body);
        ASSERT_TRUE(WIFSIGNALED(status)) << c.typeLine;
        EXPECT_EQ(WTERMSIG(status), c.signal) << c.typeLine;
        char n[8];
        snprintf(n, sizeof n, "%04u", number++);
        std::string report = ExpectFilesOf(n, c.typeLine);
        if (c.typeLine == "STACK OVERFLOW ")
        {
            // The recursion is far deeper than the 200 frames a walk covers, so the report must
            // say that it was cut off.
            EXPECT_NE(report.find("\nToo much frames: 200\n"), std::string::npos);
        }
    }
}

// The read/write word comes from the fault itself: a write to a page that
// may only be read, a read of a page that may not be touched at all.
TEST_F(StackwalkerCrashTest, AReadAndAWriteOfProtectedPagesAreToldApart)
{
    struct Case
    {
        int rights;
        void (*body)();
        const char* attempt;
    };
    const Case cases[] = {
        {PROT_READ, [] { Stackwalker::Install(1, true); WriteToReadOnlyPage(); }, "write"},
        {PROT_NONE, [] { Stackwalker::Install(1, true); ReadFromNoAccessPage(); }, "read"},
    };
    unsigned number = 0;
    for (const Case& c : cases)
    {
        // Mapped in the parent before the fork, so the child faults at the same address and the
        // expected text can be built from g_page.
        g_page = test::MapPage(c.rights);
        ASSERT_NE(g_page, nullptr);
        int status = RunChild(m_dir.path(), c.body);
        ASSERT_TRUE(WIFSIGNALED(status)) << c.attempt << " " << status;
        EXPECT_EQ(WTERMSIG(status), SIGSEGV) << c.attempt;
        char n[8];
        snprintf(n, sizeof n, "%04u", number++);
        ExpectFilesOf(n, std::string("ACCESS VIOLATION  ") + c.attempt + " attempt to address " + Address16(g_page) + " ");
    }
}

TEST_F(StackwalkerCrashTest, TheFirstFreeNumberIsTakenAndAStaleDumpReplaced)
{
    test::WriteFile(File("0000", ".log"), "old report 0\n");
    test::WriteFile(File("0001", ".log"), "old report 1\n");
    // A dump without a report does not occupy its number: 0000 and 0001 are taken by their .log
    // files, 0002 is free. The check for "PVMD" later shows that this text was replaced.
    test::WriteFile(File("0002", ".dmp"), "stale dump");
    int status = RunChild(m_dir.path(), [] {
        Stackwalker::Install(1, true);
        WriteThroughNull();
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(test::ReadFile(File("0000", ".log")), "old report 0\n");
    EXPECT_EQ(test::ReadFile(File("0001", ".log")), "old report 1\n");
    ExpectFilesOf("0002", "ACCESS VIOLATION  write attempt to address 0x0000000000000000 ");
    EXPECT_FALSE(std::filesystem::exists(File("0000", ".dmp")));
}

// Global because the child's body is a lambda without captures.
std::string g_elsewhere;

TEST_F(StackwalkerCrashTest, TheFilesGoUnderTheRootAfterTheWorkingDirectoryChanged)
{
    // SetUp's folder is removed, so finding the files later shows that it was created again under
    // the root.
    std::filesystem::remove(m_folder);
    g_elsewhere = m_dir.file("elsewhere");
    std::filesystem::create_directories(g_elsewhere);
    int status = RunChild(m_dir.path(), [] {
        Stackwalker::Install(1, true);
        // The directory changes after Install, and a path relative to it would now lead to the
        // wrong place. Code 101 tells this failure from RunChild's 100.
        if (chdir(g_elsewhere.c_str()) != 0)
            _exit(101);
        WriteThroughNull();
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    ExpectFilesOf("0000", "ACCESS VIOLATION  write attempt to address 0x0000000000000000 ");
}

TEST_F(StackwalkerCrashTest, AfterShutdownTheSignalKillsAndNothingIsWritten)
{
    int status = RunChild(m_dir.path(), [] {
        Stackwalker::Install(1, true);
        Stackwalker::Shutdown();
        WriteThroughNull();
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    // The folder stays empty, so Install by itself leaves no file there either.
    EXPECT_TRUE(std::filesystem::is_empty(m_folder));
}

}  // namespace
