#pragma once
// Shared test helpers: the kernel's log captured into a temporary file, a
// recorder of engine assertions, and temporary folders.

#include "core/stringqel.h"

#include <string>
#include <vector>

namespace test {

// A fresh temporary folder, removed with its contents on destruction.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
std::vector<std::string> SplitLines(const std::string& text);

// The kernel's log, opened once per test process into a temporary file.
// Mark() and Since() give the lines written in between.
// The kernel's log file of the test process, opened on first use.
const std::string& KernelLogPath();

class KernelLog
{
public:
    KernelLog();
    std::vector<std::string> Since() const;
    // Whether some line since the mark contains the text.
    bool Contains(const std::string& text) const;

private:
    size_t m_mark;
};

// Records engine assertions (expression texts) while it lives.
class AssertRecorder
{
public:
    AssertRecorder();
    ~AssertRecorder();
    const std::vector<std::string>& expressions() const;
    bool Saw(const std::string& expression) const;
};

}  // namespace test
