// The dump's layout, read back field by field from the bytes written.
#include "support/TestSupport.h"

#include "dbghelp/DbgHelp.h"
#include "win32/File.h"
#include "win32/Process.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

// Reads the dump with a single cursor: each read starts where the last one ended, so fields must
// be consumed in file order. Only a reference is held, so the string has to outlive the reader.
class Reader
{
public:
    explicit Reader(const std::string& bytes) : m_bytes(bytes) {}
    // Builds a little-endian number from up to eight bytes: 88 77 read as two bytes gives 0x7788.
    // Past the end At supplies zeros and the cursor still moves, so a truncated dump reads as
    // zeros.
    uint64_t U(int size)
    {
        uint64_t v = 0;
        for (int i = 0; i < size; ++i)
            v |= static_cast<uint64_t>(static_cast<unsigned char>(At(m_at + i))) << (8 * i);
        m_at += size;
        return v;
    }
    // A range that runs past the end gives an empty string, not a shortened one, and the cursor
    // advances by n all the same.
    std::string Text(size_t n)
    {
        std::string t = m_at + n <= m_bytes.size() ? m_bytes.substr(m_at, n) : std::string();
        m_at += n;
        return t;
    }
    size_t at() const { return m_at; }

private:
    char At(size_t i) const { return i < m_bytes.size() ? m_bytes[i] : 0; }
    const std::string& m_bytes;
    size_t m_at = 0;
};

std::string ExePath()
{
    char path[4096];
    // readlink adds no terminator, so one byte is held back for it; a result of -1 becomes an
    // empty path.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    path[n > 0 ? n : 0] = 0;
    return path;
}

TEST(MiniDump, HeaderRegistersModulesAndStack)
{
    test::TempDir dir;
    std::string path = dir.file("crash.dmp");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);

    // volatile makes the compiler store the value in this frame, where the copied stack is
    // searched for it at the end.
    volatile uint64_t marker = 0x1122334455667788ull;
    CONTEXT context;
    RtlCaptureContext(&context);
    EXCEPTION_RECORD record = {};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    record.ExceptionFlags = 0;
    record.ExceptionAddress = reinterpret_cast<void*>(0x401234);
    record.NumberParameters = 2;
    record.ExceptionInformation[0] = 1;
    record.ExceptionInformation[1] = 0xDEAD;
    EXCEPTION_POINTERS pointers = {&record, &context};
    // The made-up thread id 4321 shows that the dump takes the id from here; without this
    // structure the caller's own id is expected, as in the next test.
    MINIDUMP_EXCEPTION_INFORMATION info = {4321, &pointers, FALSE};
    ASSERT_TRUE(MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpWithDataSegs, &info,
                                  nullptr, nullptr));
    CloseHandle(file);
    (void)marker;

    std::string bytes = test::ReadFile(path);
    Reader r(bytes);
    EXPECT_EQ(r.Text(4), "PVMD");
    EXPECT_EQ(r.U(4), 1u);
    EXPECT_EQ(r.U(4), static_cast<uint64_t>(getpid()));
    EXPECT_EQ(r.U(4), 4321u);
    uint64_t written = r.U(8);
    // The subtraction is unsigned, so a stamp later than now wraps to a huge number and fails too.
    EXPECT_LE(static_cast<uint64_t>(time(nullptr)) - written, 60u);
    EXPECT_EQ(r.U(4), 0xC0000005u);
    EXPECT_EQ(r.U(4), 0u);
    EXPECT_EQ(r.U(8), 0x401234u);
    EXPECT_EQ(r.U(4), 2u);
    EXPECT_EQ(r.U(4), 0u);
    EXPECT_EQ(r.U(8), 1u);
    EXPECT_EQ(r.U(8), 0xDEADu);
    // Two of the fifteen parameter slots are used; the other thirteen, 104 bytes, carry the
    // position from 64 to 168.
    for (int i = 2; i < 15; ++i)
        EXPECT_EQ(r.U(8), 0u);
    ASSERT_EQ(r.at(), 168u);
    EXPECT_EQ(r.U(8), context.Rip);
    EXPECT_EQ(r.U(8), context.Rsp);
    EXPECT_EQ(r.U(8), context.Rbp);
    for (int i = 0; i < 15; ++i)
        r.U(8);
    // Three checked and fifteen skipped registers end at 168 + 144 = 312; the two-byte selector
    // and six skipped bytes reach 320.
    EXPECT_EQ(r.U(2), context.SegCs);
    r.U(6);
    ASSERT_EQ(r.at(), 320u);
    uint64_t modules = r.U(4);
    EXPECT_EQ(r.U(4), 0u);
    ASSERT_GT(modules, 1u);
    for (uint64_t i = 0; i < modules; ++i)
    {
        // A wrong name length would shift the reads of the modules after it and of the stack.
        uint64_t base = r.U(8), size = r.U(8);
        std::string file = r.Text(r.U(4));
        if (i == 0)
        {
            EXPECT_EQ(file, ExePath());
            EXPECT_LE(base, context.Rip);
            EXPECT_LT(context.Rip, base + size);
        }
    }
    EXPECT_EQ(r.U(8), context.Rsp);
    uint64_t length = r.U(4);
    EXPECT_GT(length, 0u);
    EXPECT_LE(length, 65536u);
    std::string stack = r.Text(length);
    EXPECT_EQ(r.at(), bytes.size()) << "the stack ends the dump";
    // The bytes of marker, lowest first, as they lie in memory.
    const char needle[] = {'\x88', '\x77', '\x66', '\x55', '\x44', '\x33', '\x22', '\x11'};
    EXPECT_NE(stack.find(std::string(needle, 8)), std::string::npos) << "a local of the dumped frame";
}

TEST(MiniDump, WithoutAnExceptionTheWritersRegistersStand)
{
    test::TempDir dir;
    std::string path = dir.file("plain.dmp");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_TRUE(MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, nullptr, nullptr,
                                  nullptr));
    CloseHandle(file);
    std::string bytes = test::ReadFile(path);
    Reader r(bytes);
    r.Text(12);
    EXPECT_EQ(r.U(4), GetCurrentThreadId());
    r.U(8);
    EXPECT_EQ(r.U(4), 0u) << "no exception code";
    // The exception code ends at 28, so 140 bytes are skipped to reach the instruction pointer.
    r.Text(168 - r.at());
    EXPECT_NE(r.U(8), 0u) << "an instruction of the writer";

    EXPECT_FALSE(MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), nullptr, MiniDumpNormal, nullptr,
                                   nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
