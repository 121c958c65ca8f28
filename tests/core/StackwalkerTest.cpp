// The crash handler's texts: exception names, access texts, file names,
// frame lines and the limits of a walk.
#include "support/TestSupport.h"

#include "core/DataSources.h"
#include "core/Kernel.h"
#include "core/Stackwalker.h"
#include "win32/Directory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

namespace {

// What a stream received.
class Capture
{
public:
    // tmpfile gives a stream open for both writing and reading, whose file disappears when the
    // destructor closes it.
    Capture() : m_file(tmpfile()) {}
    ~Capture() { fclose(m_file); }
    FILE* file() { return m_file; }
    std::string Text()
    {
        // A stream that was written to must be flushed or repositioned before it is read. Reading
        // from the start up to the end leaves the position at the end, so Text can be called again
        // and gives the whole text each time.
        fflush(m_file);
        std::string text;
        rewind(m_file);
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, m_file)) > 0)
            text.append(buffer, n);
        return text;
    }

private:
    FILE* m_file;
};

TEST(StackwalkerTexts, ExceptionNames)
{
    // The names are compared exactly, including the blank after "DBG CONTROL C" and the spelling
    // of the fallback text. The last rows show that a code not in the list, zero among them, gets
    // that fallback.
    const struct
    {
        DWORD code;
        const char* name;
    } cases[] = {
        {0x40010005, "DBG CONTROL C "},        {0x80000002, "DATATYPE MISALIGNMENT"},
        {0x80000003, "BREAKPOINT"},            {0x80000004, "SINGLE STEP"},
        {0xC0000005, "ACCESS VIOLATION"},      {0xC0000006, "IN PAGE ERROR"},
        {0xC000001D, "ILLEGAL INSTRUCTION"},   {0xC0000025, "NONCONTINUABLE EXCEPTION"},
        {0xC0000026, "INVALID DISPOSITION"},   {0xC000008C, "ARRAY BOUNDS EXCEEDED"},
        {0xC000008D, "FLT DENORMAL OPERAND"},  {0xC000008E, "FLT DIVIDE BY ZERO"},
        {0xC000008F, "FLT INEXACT RESULT"},    {0xC0000090, "FLT INVALID OPERATION"},
        {0xC0000091, "FLT OVERFLOW"},          {0xC0000092, "FLT STACK CHECK"},
        {0xC0000093, "FLT UNDERFLOW"},         {0xC0000094, "INT DIVIDE BY ZERO"},
        {0xC0000095, "INT OVERFLOW"},          {0xC0000096, "PRIV INSTRUCTION"},
        {0xC00000FD, "STACK OVERFLOW"},        {0xC0000001, "<unkown exception>"},
        {0, "<unkown exception>"},             {0xE06D7363, "<unkown exception>"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(Stackwalker::GetExceptionName(c.code), c.name) << std::hex << c.code;
}

TEST(StackwalkerTexts, AccessTexts)
{
    // A text needs the access violation code and two parameters: the first tells write (1) from
    // read (0), the second is the address. One parameter, or another code with two, gives an empty
    // text. The blank at the front belongs to the text, which is why the crash reports show two
    // blanks after ACCESS VIOLATION.
    const struct
    {
        DWORD code;
        DWORD parameters;
        uintptr_t kind;
        uintptr_t address;
        const char* text;
    } cases[] = {
        {0xC0000005, 2, 1, 0, " write attempt to address 0x0000000000000000 "},
        {0xC0000005, 2, 0, 0x10, " read attempt to address 0x0000000000000010 "},
        {0xC0000005, 2, 0, 0x7FFFDEADBEEF, " read attempt to address 0x00007FFFDEADBEEF "},
        {0xC0000005, 1, 1, 0, ""},
        {0xC0000005, 0, 0, 0, ""},
        {0xC0000094, 2, 1, 0, ""},
    };
    for (const auto& c : cases)
    {
        EXCEPTION_RECORD record = {};
        record.ExceptionCode = c.code;
        record.NumberParameters = c.parameters;
        record.ExceptionInformation[0] = c.kind;
        record.ExceptionInformation[1] = c.address;
        EXPECT_STREQ(Stackwalker::GetAccessText(&record), c.text) << c.text;
    }
    // A missing record is answered with the empty text as well.
    EXPECT_STREQ(Stackwalker::GetAccessText(nullptr), "");
}

TEST(StackwalkerTexts, CrashFileNamesHaveAtLeastFourDigits)
{
    // Four digits are a minimum, not a limit: 2 becomes 0002, while 10000 keeps its five digits.
    const struct
    {
        unsigned number;
        const char* tail;
        const char* name;
    } cases[] = {
        {0, ".log", "/g/exceptions/app.exe0000.log"},
        {2, ".dmp", "/g/exceptions/app.exe0002.dmp"},
        {2, "_game.log", "/g/exceptions/app.exe0002_game.log"},
        {9999, ".log", "/g/exceptions/app.exe9999.log"},
        {10000, ".log", "/g/exceptions/app.exe10000.log"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Stackwalker::MakeCrashFileName("/g", "app.exe", c.number, c.tail), CStr(c.name));
}

TEST(StackwalkerTexts, ExtractFilePath)
{
    // The last separator and what follows it are cut, and backslashes become slashes. A relative
    // folder is also put in lower case, so "A\b/C" gives "a/b". Without a separator the text comes
    // back unchanged, capitals included, and "/Game" leaves nothing because its one separator is
    // the first character.
    const struct
    {
        const char* path;
        const char* folder;
    } cases[] = {
        {"Data\\Maps\\Level.XML", "data/maps"},
        // An absolute folder keeps its case: the file system tells the
        // letters apart and no scan maps it back.
        {"/home/Game/", "/home/Game"},
        {"\\Home\\Game.xml", "/Home"},
        {"/Game", ""},
        {"Level.xml", "Level.xml"},
        {"A\\b/C", "a/b"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractFilePath(c.path), CStr(c.folder)) << c.path;
}

TEST(StackwalkerTexts, DateAndTime)
{
    Capture plain, attributes;
    Stackwalker::WriteDateTime(plain.file(), false);
    Stackwalker::WriteDateTime(attributes.file(), true);
    // A null stream must be accepted without a crash; there is no output to check.
    Stackwalker::WriteDateTime(nullptr, true);
    // regex_match covers the whole text, so a stray character or line break before or after the
    // date fails. The attribute form ends in a blank.
    EXPECT_TRUE(std::regex_match(plain.Text(), std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)"))) << plain.Text();
    EXPECT_TRUE(std::regex_match(attributes.Text(), std::regex(R"(date="\d\d/\d\d/\d\d" time="\d\d:\d\d:\d\d" )")))
        << attributes.Text();
}

// A frame's lines for each thing the lookups may find.
TEST(StackwalkerTexts, FrameLines)
{
    // A frame for which each lookup succeeded. Most of the other frames are copies with a few
    // fields changed, so a change here reaches their expected texts too.
    StackFrameFacts full;
    full.pc = 0x401000;
    full.symbolFound = true;
    full.decoratedName = "_Z4Loopi";
    full.undecoratedName = "Loop";
    full.declaration = "Loop(int)";
    full.symbolDisplacement = 12;
    full.lineLookup = true;
    full.lineFound = true;
    full.sourceFile = "/src/loop.cpp";
    full.lineNumber = 40;
    full.lineDisplacement = 3;
    full.moduleFound = true;
    full.moduleName = "game";
    full.moduleBase = 0x400000;
    full.moduleHasSymbols = true;

    StackFrameFacts noLine = full;
    noLine.lineFound = false;
    // With 487 the missing line is passed over in silence. The next variant's 6 is reported as an
    // error.
    noLine.lineError = 487;

    StackFrameFacts lineFailed = noLine;
    lineFailed.lineError = 6;

    // Built from the defaults and not from full, so no name or declaration is left over. The
    // module is found but has no symbols, which brings out the Offset and Sym lines.
    StackFrameFacts noSymbol;
    noSymbol.pc = 0x7000;
    noSymbol.symbolError = 487;
    noSymbol.lineLookup = true;
    noSymbol.lineError = 487;
    noSymbol.moduleFound = true;
    noSymbol.moduleName = "libc.so.6";
    noSymbol.moduleBase = 0x7000;
    noSymbol.loadedImage = "/lib/libc.so.6";

    StackFrameFacts symbolFailed = noSymbol;
    symbolFailed.symbolError = 6;
    symbolFailed.moduleFound = false;
    // For the module lookup 487 is printed, unlike in the symbol and line lookups, where it stays
    // silent.
    symbolFailed.moduleError = 487;

    StackFrameFacts undecoratedEmpty = full;
    // An empty undecorated name makes the writer fall back to the decorated one: under "Sig:" in
    // the detailed form, in the parentheses in the compact one.
    undecoratedEmpty.undecoratedName = "";

    // Left at its defaults, this frame gives the "PC == 0" lines in both modes.
    StackFrameFacts noPc;

    // Mode 0 is the compact form with one line at most, mode 1 the detailed block. A failed line
    // lookup is reported in compact mode for frame 1 but not for frame 0.
    const struct
    {
        const char* what;
        const StackFrameFacts* facts;
        int mode;
        int frame;
        const char* text;
    } cases[] = {
        {"full, compact", &full, 0, 1, "7: /src/loop.cpp(40) +3 bytes (Loop)\n"},
        {"full, detailed", &full, 1, 1,
         "\n7:   1     Loop +12 bytes\n"
         "7:     Decl: Loop(int)\n"
         "7:     Line: /src/loop.cpp(40) +3 bytes\n"
         "7:     Mod:  game, base: 0000000000400000h\n"},
        {"no line, compact", &noLine, 0, 1, ""},
        {"no line, detailed", &noLine, 1, 1,
         "\n7:   1     Loop +12 bytes\n"
         "7:     Decl: Loop(int)\n"
         "7:     Mod:  game, base: 0000000000400000h\n"},
        {"line failed", &lineFailed, 0, 1, "7: SymGetLineFromAddr(): GetLastError = 6\n"},
        {"line failed in frame 0", &lineFailed, 0, 0, ""},
        {"no symbol, detailed", &noSymbol, 1, 2,
         "\n7:   2\n"
         "7:     Mod:  libc.so.6, base: 0000000000007000h\n"
         "7:     Offset: 0x0000000000007000\n"
         "7:     Sym:  type: -nosymbols-, file: /lib/libc.so.6\n"},
        {"symbol failed, detailed", &symbolFailed, 1, 0,
         "\n7:   0   SymGetSymFromAddr(): GetLastError = 6\n"
         "7: SymGetModuleInfo): GetLastError = 487\n"},
        {"only the decorated name", &undecoratedEmpty, 1, 0,
         "\n7:   0     Sig:  _Z4Loopi +12 bytes\n"
         "7:     Decl: Loop(int)\n"
         "7:     Line: /src/loop.cpp(40) +3 bytes\n"
         "7:     Mod:  game, base: 0000000000400000h\n"},
        {"only the decorated name, compact", &undecoratedEmpty, 0, 0, "7: /src/loop.cpp(40) +3 bytes (_Z4Loopi)\n"},
        {"no program counter, compact", &noPc, 0, 3, "7: (-nosymbols- PC == 0)\n"},
        {"no program counter, detailed", &noPc, 1, 3, "\n7:   3   (-nosymbols- PC == 0)\n"},
    };
    for (const auto& c : cases)
    {
        Capture out;
        // The 7 is the report's number, which starts each line that has text, so the lines of one
        // report can be told from another's.
        Stackwalker::WriteFrameLines(out.file(), 7, c.mode, c.frame, *c.facts);
        EXPECT_EQ(out.Text(), c.text) << c.what;
    }
}

__attribute__((noinline)) int Recurse(int depth, FILE* out)
{
    if (depth == 0)
    {
        // The context is captured at the bottom of the recursion, while the frames above it are
        // all still on the stack.
        CONTEXT context;
        RtlCaptureContext(&context);
        Stackwalker::ShowStackOfContext(&context, out);
        return 0;
    }
    // The sum after the call keeps the compiler from turning the recursion into a loop, which
    // would leave a single frame to walk. keep and depth cancel out, so the result is 0.
    volatile int keep = depth;
    return Recurse(depth - 1, out) + keep - depth;
}

TEST(StackwalkerReport, AWalkStopsAfter200Frames)
{
    Stackwalker::InitStackWalk(0);
    Capture deep, shallow;
    // 250 levels pass the limit of 200 frames. The 3 levels below, together with the test runner's
    // own frames, stay under it.
    Recurse(250, deep.file());
    Recurse(3, shallow.file());
    std::string text = deep.Text();
    EXPECT_NE(text.find("\nToo much frames: 200\n"), std::string::npos) << text.substr(text.size() - 400);
    EXPECT_EQ(shallow.Text().find("Too much frames"), std::string::npos);
}

TEST(StackwalkerReport, AReportHasItsNumberMemoryFiguresAndCompactFrames)
{
    Stackwalker::InitStackWalk(0);
    // A fixed figure that the report must repeat as "mem used by sound:      12345".
    Stackwalker::SetSoundMemoryCallback([]() -> size_t { return 12345; });
    Capture out;
    CONTEXT context;
    RtlCaptureContext(&context);
    // The line of the capture just above, so nothing may be put between the two.
    const int line = __LINE__ - 1;
    Stackwalker::ShowStackOfContext(&context, out.file());
    // Taken back so that later reports do not call this test's lambda.
    Stackwalker::SetSoundMemoryCallback(nullptr);
    std::string text = out.Text();
    std::smatch first;
    ASSERT_TRUE(std::regex_search(text, first, std::regex(R"(^(\d+): \d\d/\d\d/\d\d \d\d:\d\d:\d\d\n)"))) << text;
    // The number depends on how many reports this process has already written, so it is read from
    // the first line and used in the checks that follow.
    std::string n = first[1];
    for (const std::string& expected :
         {n + ": Physical memory =", n + ": Page file available            =", "\n" + n + ": Data from MemoryManager:\n",
          n + ": mem used:          ", n + ": mem used by sound:      12345\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // The test's own frame in the compact form: number, file(line) (the
    // file as the compiler named it: absolute, or relative under ccache),
    // displacement and the function's name.
    std::regex frame(n + R"(: \S*StackwalkerTest\.cpp\((\d+)\) \+\d+ bytes \([^\n]*)" +
                     "StackwalkerReport_AReportHasItsNumberMemoryFiguresAndCompactFrames_Test::TestBody\\)\n");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(text, found, frame)) << text;
    // The captured point is the return from the capture: its line or the next.
    int reported = std::stoi(found[1]);
    EXPECT_TRUE(reported == line || reported == line + 1 || reported == line + 2) << reported;
    // A report closes with an empty line, which separates it from the next one in the same stream.
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");

    Capture next;
    // The context can be walked again because this function, whose frame it describes, has not
    // returned. Position 0 in the next check means the text begins with the new number.
    Stackwalker::ShowStackOfContext(&context, next.file());
    EXPECT_EQ(next.Text().find(std::to_string(std::stoul(n) + 1) + ": "), 0u) << "each report takes the next number";
}

TEST(StackwalkerReport, InstallTakesTheFirstFreeNumberAndLogsTheNames)
{
    test::TempDir dir;
    std::filesystem::create_directories(dir.file("exceptions"));
    // Install uses the running program's own name, so this text must match the name of the test
    // executable.
    std::string name = "stackwalker_tests";
    // Empty files are enough: a number counts as taken because its .log exists, whatever it holds.
    // With 0000 and 0001 taken, 0002 is next.
    test::WriteFile(dir.file("exceptions/" + name + "0000.log"), "");
    test::WriteFile(dir.file("exceptions/" + name + "0001.log"), "");
    // Copied before the change, so the root shared with other tests can be put back right after
    // Install.
    CStr root = g_Kernel->GetDataSources()->GetRootDir();
    g_Kernel->GetDataSources()->SetRootDir(dir.path().c_str());
    // The log has to be listening before Install, which announces the three file names while it
    // runs.
    test::KernelLog log;
    int answer = Stackwalker::Install(1, false);
    g_Kernel->GetDataSources()->SetRootDir(root.c_str());
    EXPECT_TRUE(answer == 0 || answer == 2);
    std::string base = dir.path() + "/exceptions/" + name + "0002";
    // The root has been put back by now, so the names were settled during Install and do not
    // follow later changes of the root.
    EXPECT_EQ(Stackwalker::GetReportPath().c_str(), base + ".log");
    EXPECT_EQ(Stackwalker::GetDumpPath().c_str(), base + ".dmp");
    EXPECT_EQ(Stackwalker::GetGameLogCopyPath().c_str(), base + "_game.log");
    EXPECT_EQ(CrashNoteText.c_str(), name);
    EXPECT_TRUE(log.Contains("Stackwalker: log file name will be '" + base + ".log'"));
    EXPECT_TRUE(log.Contains("Stackwalker: dump file name will be '" + base + ".dmp'"));
    EXPECT_TRUE(log.Contains("Stackwalker: game log file name will be '" + base + "_game.log'"));
    // Emptied so that the program's name does not carry over into tests that run later in this
    // process.
    CrashNoteText = "";
}

}  // namespace
