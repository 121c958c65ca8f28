/*
 * Backs the log and assertion helpers with state the whole test process shares: one kernel log
 * file, opened by the first call of KernelLogPath, and one list of assertion texts behind a
 * counted handler. A KernelLog holds a byte offset into that file, so its queries read the file
 * again and look only past the offset. Recorders may nest.
 */
#include "support/TestSupport.h"

#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/Log.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace test {

TempDir::TempDir()
{
    char tmpl[] = "/tmp/pvtest-XXXXXX";
    const char* made = mkdtemp(tmpl);
    // When mkdtemp fails the path is /tmp itself, which the destructor must not delete.
    m_path = made ? made : "/tmp";
}

TempDir::~TempDir()
{
    std::error_code ec;
    if (m_path != "/tmp")
        std::filesystem::remove_all(m_path, ec);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

const std::string& KernelLogPath()
{
    static std::string path;
    if (path.empty())
    {
        static TempDir dir;
        path = dir.file("kernel.log");
        g_Kernel->InitLog(path.c_str());
    }
    return path;
}

namespace {

std::vector<std::string> g_asserts;
int g_recorders = 0;
AssertHandler g_previous = nullptr;

void Record(const char* expression, const char*, int)
{
    g_asserts.push_back(expression);
}

}  // namespace

KernelLog::KernelLog() : m_mark(ReadFile(KernelLogPath()).size()) {}

std::vector<std::string> KernelLog::Since() const
{
    std::string all = ReadFile(KernelLogPath());
    // The start is clamped because substr throws past the end: a mark of 120 in a file of 100
    // bytes gives no lines.
    return SplitLines(all.substr(m_mark < all.size() ? m_mark : all.size()));
}

bool KernelLog::Contains(const std::string& text) const
{
    for (const std::string& line : Since())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

AssertRecorder::AssertRecorder()
{
    // Only the outermost recorder empties the list and installs the handler; a nested one also
    // sees what was recorded before it.
    if (g_recorders++ == 0)
    {
        g_asserts.clear();
        g_previous = SetAssertHandler(Record);
    }
}

AssertRecorder::~AssertRecorder()
{
    if (--g_recorders == 0)
        SetAssertHandler(g_previous);
}

const std::vector<std::string>& AssertRecorder::expressions() const
{
    return g_asserts;
}

bool AssertRecorder::Saw(const std::string& expression) const
{
    for (const std::string& e : g_asserts)
        if (e == expression)
            return true;
    return false;
}

}  // namespace test
