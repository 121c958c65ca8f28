/*
 * Exercises the Win32 file calls on a case-sensitive file system: finding names in any case and
 * with either separator, opening, moving, seeking, mapping, listing and temporary names. The
 * fixture builds a small tree with mixed case in a temporary directory. Tests then act through the
 * Win32 calls and confirm the result on the real path, or change the real files and look through
 * the calls. Errors are read straight after the call that failed, before another call can replace
 * them.
 */
#include "support/FileFixtures.h"
#include "support/TestSupport.h"
#include "win32/File.h"
#include "win32/Find.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace {

// Reads through the Win32 calls and not the test helpers, so it exercises name matching and the
// fault hook as well. A file that cannot be opened gives a marker text, which differs from the
// empty text of an empty file.
std::string ReadAll(const std::string& name)
{
    HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string out(GetFileSize(h, nullptr), '\0');
    DWORD n = 0;
    ReadFile(h, &out[0], static_cast<DWORD>(out.size()), &n, nullptr);
    CloseHandle(h);
    // Cut to the bytes really read, so that a shortened read shows up as shorter text and not as
    // trailing zeros.
    out.resize(n);
    return out;
}

// Googletest makes a new fixture object for each test, so the tests can rename and delete files
// without affecting one another.
class Win32File : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mkdir(dir.file("Data").c_str(), 0777);
        mkdir(dir.file("Data/Sub").c_str(), 0777);
        test::WriteFile(dir.file("Data/Sub/File.TXT"), "mixed");
    }
    test::TempDir dir;
};

TEST_F(Win32File, PathsResolveWhateverTheirCaseAndSeparators)
{
    // The spelling asked for and the path expected on disk. Existing parts take the case they have
    // on disk; from the first part that does not exist, the rest keeps the spelling given.
    struct Row
    {
        const char* spelled;
        const char* real;
    } rows[] = {
        {"Data/Sub/File.TXT", "Data/Sub/File.TXT"},
        {"data\\sub\\file.txt", "Data/Sub/File.TXT"},
        {"DATA/SUB/FILE.txt", "Data/Sub/File.TXT"},
        {"data/sub/new.txt", "Data/Sub/new.txt"},  // a new name lands in the existing folders
        {"data/missing/x", "Data/missing/x"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(dir.file(row.real), ResolveSystemPath(dir.file(row.spelled).c_str())) << row.spelled;
    EXPECT_EQ("mixed", ReadAll(dir.file("data\\SUB\\file.txt")));
}

// A folder untouched for a few seconds has its listing kept for the
// matching of names. Every change to its entries must be seen, both at once
// and once the folder is untouched again.
TEST_F(Win32File, NamesInASettledFolderFollowEveryLaterChangeOfItsEntries)
{
    // The wait has to outlast the time a folder must be untouched before its listing is kept; with
    // a shorter one the test would pass without ever using a kept listing.
    auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(3200)); };
    settle();
    EXPECT_EQ(dir.file("Data/Sub/File.TXT"), ResolveSystemPath(dir.file("data/sub/file.txt").c_str()));
    // Looks up a name that does not exist, so that a remembered absence is tested too and not only
    // a remembered match.
    EXPECT_EQ(dir.file("Data/Sub/gone.txt"), ResolveSystemPath(dir.file("data/sub/gone.txt").c_str()));
    test::WriteFile(dir.file("Data/Sub/Late.Txt"), "late");
    test::WriteFile(dir.file("Data/Sub/GONE.txt"), "");
    // A rename that changes nothing but the case: the old spelling must not be returned from the
    // kept listing.
    ASSERT_EQ(0, rename(dir.file("Data/Sub/File.TXT").c_str(), dir.file("Data/Sub/FILE.txt").c_str()));
    // After this the name must fall back to the spelling asked for, gone.txt, and not to GONE.txt,
    // which existed in between.
    ASSERT_EQ(0, remove(dir.file("Data/Sub/GONE.txt").c_str()));
    struct Row
    {
        const char* spelled;
        const char* real;
    } rows[] = {
        {"data/SUB/late.txt", "Data/Sub/Late.Txt"},  // added
        {"data/sub/File.txt", "Data/Sub/FILE.txt"},  // renamed
        {"data/sub/gone.txt", "Data/Sub/gone.txt"},  // added and removed
    };
    // The first pass comes right after the changes, the second once the folder has settled and a
    // new listing may have been kept.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const Row& row : rows)
            EXPECT_EQ(dir.file(row.real), ResolveSystemPath(dir.file(row.spelled).c_str())) << row.spelled << pass;
        if (pass == 0)
            settle();
    }
    ASSERT_EQ(0, rename(dir.file("Data/Sub").c_str(), dir.file("Data/Other").c_str()));
    // Only Data still matches. The moved folder's name is no longer found, so it and the file keep
    // the given spelling.
    EXPECT_EQ(dir.file("Data/sub/file.txt"), ResolveSystemPath(dir.file("data/sub/file.txt").c_str()));
    EXPECT_EQ("mixed", ReadAll(dir.file("data/other/file.TXT")));
}

TEST_F(Win32File, CreatingAlwaysTruncatesTheExistingFileOfAnyCase)
{
    HANDLE h = CreateFileA(dir.file("data/sub/file.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    // The call succeeds and still sets this code, to tell that a file was there before.
    EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "new", 3, &n, nullptr));
    EXPECT_TRUE(CloseHandle(h));
    // Read by its real name: had a second file been made as file.txt, this one would still hold
    // "mixed".
    EXPECT_EQ("new", test::ReadFile(dir.file("Data/Sub/File.TXT")));
}

TEST_F(Win32File, OpenErrorsCarryTheSystemNumbers)
{
    // A missing file in an existing folder and a missing folder give different codes, so both are
    // tried.
    CreateFileA(dir.file("nothing.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
    CreateFileA(dir.file("nodir/x.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());
    EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(0x1234)));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
}

TEST_F(Win32File, ReadOnlyFilesRefuseWritingDeletionAndReplacement)
{
    std::string file = dir.file("Data/Sub/File.TXT");
    test::WriteFile(dir.file("other.txt"), "other");
    // Read-only has to stop all three ways of losing the content: truncation, deletion and being
    // replaced by a move.
    ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(FILE_ATTRIBUTE_READONLY, GetFileAttributesA(file.c_str()));
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    EXPECT_FALSE(DeleteFileA(file.c_str()));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    EXPECT_FALSE(MoveFileExA(dir.file("other.txt").c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING));
    // None of the refused calls may have touched the content, not even the opening that would
    // truncate it.
    EXPECT_EQ("mixed", test::ReadFile(file));
    // With the attribute cleared the same deletion succeeds, so it was the attribute that blocked
    // it.
    ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileA(file.c_str()));
}

TEST_F(Win32File, MoveRefusesAnExistingTargetUnlessAskedToReplace)
{
    std::string a = dir.file("a.txt"), b = dir.file("b.txt");
    test::WriteFile(a, "A");
    test::WriteFile(b, "B");
    EXPECT_FALSE(MoveFileA(a.c_str(), b.c_str()));
    EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());
    EXPECT_TRUE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ("A", test::ReadFile(b));
    // The source name must be gone, which tells a move from a copy.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(a.c_str()));
}

TEST_F(Win32File, FilePointerAndPositionedReads)
{
    std::string file = dir.file("digits.bin");
    test::WriteFile(file, "0123456789");
    HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    // A seek to before the start fails, and the next seek is made from the end, so it does not
    // depend on where this one left the position.
    EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(h, -1, nullptr, FILE_BEGIN));
    EXPECT_EQ(ERROR_NEGATIVE_SEEK, GetLastError());
    // Three bytes back from the end of 10 is position 7.
    EXPECT_EQ(7u, SetFilePointer(h, -3, nullptr, FILE_END));
    char buf[8] = {};
    DWORD n = 0;
    // Asking for more than is left is not an error: 8 bytes are wanted, 3 are read and the count
    // says so.
    EXPECT_TRUE(ReadFile(h, buf, 8, &n, nullptr));
    EXPECT_EQ(std::string("789"), std::string(buf, n));
    // At the end an ordinary read succeeds with 0 bytes. A positioned read past the end, further
    // down, fails instead.
    EXPECT_TRUE(ReadFile(h, buf, 8, &n, nullptr));
    EXPECT_EQ(0u, n);
    OVERLAPPED at{};
    at.Offset = 2;
    // The position comes from the structure: 3 bytes from offset 2 are "234".
    EXPECT_TRUE(ReadFile(h, buf, 3, &n, &at));
    EXPECT_EQ(std::string("234"), std::string(buf, n));
    EXPECT_EQ(10u, SetFilePointer(h, 0, nullptr, FILE_CURRENT));  // positioned reads leave it
    at.Offset = 20;
    EXPECT_FALSE(ReadFile(h, buf, 3, &n, &at));
    EXPECT_EQ(ERROR_HANDLE_EOF, GetLastError());
    CloseHandle(h);
}

TEST_F(Win32File, MappingShowsTheFileAndRefusesAnEmptyOne)
{
    std::string file = dir.file("m.bin"), empty = dir.file("e.bin");
    test::WriteFile(file, "mapped bytes");
    test::WriteFile(empty, "");
    HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE map = CreateFileMappingA(h, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(nullptr, map);
    CloseHandle(h);  // the mapping keeps the file
    // A length of 0 maps the whole file.
    const char* view = static_cast<const char*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(nullptr, view);
    // The view is not terminated by a zero, so the length of 12 has to be given.
    EXPECT_EQ("mapped bytes", std::string(view, 12));
    EXPECT_TRUE(UnmapViewOfFile(view));
    // A view can be released only once; the second attempt must report failure.
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_TRUE(CloseHandle(map));
    HANDLE e = CreateFileA(empty.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(nullptr, CreateFileMappingA(e, nullptr, PAGE_READONLY, 0, 0, nullptr));
    EXPECT_EQ(ERROR_FILE_INVALID, GetLastError());
    CloseHandle(e);
}

TEST_F(Win32File, FindListsEveryNameWithStarDotStarAndMatchesMasksWithoutCase)
{
    test::WriteFile(dir.file("Data/README"), "");
    test::WriteFile(dir.file("Data/a.Xml"), "");
    // Collects the names in a set, since the order of a listing is not fixed, and marks folders
    // with a trailing slash.
    auto list = [&](const std::string& mask) {
        std::set<std::string> names;
        _finddata_t data;
        intptr_t h = _findfirst(mask.c_str(), &data);
        // Nothing matched or the folder does not exist. There is no search to close in that case.
        if (h == -1)
            return names;
        // The first name comes with _findfirst itself, so it is stored before _findnext is asked
        // for another.
        do
            names.insert(std::string(data.name) + ((data.attrib & _A_SUBDIR) ? "/" : ""));
        while (_findnext(h, &data) == 0);
        _findclose(h);
        return names;
    };
    // By the Windows rule this mask also matches names without a dot, such as README, and lists
    // the two dot entries.
    EXPECT_EQ((std::set<std::string>{"./", "../", "README", "Sub/", "a.Xml"}), list(dir.path() + "\\data\\*.*"));
    EXPECT_EQ((std::set<std::string>{"a.Xml"}), list(dir.path() + "/Data/*.xml"));
    EXPECT_TRUE(list(dir.path() + "/nowhere/*.*").empty());
}

TEST_F(Win32File, TempFileNamesAreFreshEmptyFilesBesideEachOther)
{
    char a[MAX_PATH], b[MAX_PATH];
    ASSERT_NE(0u, GetTempFileNameA(dir.path().c_str(), "temp", 0, a));
    ASSERT_NE(0u, GetTempFileNameA(dir.path().c_str(), "temp", 0, b));
    EXPECT_STRNE(a, b);
    EXPECT_EQ(FILE_ATTRIBUTE_NORMAL, GetFileAttributesA(a));
    // The returned name contains a backslash, so it is turned into a system path before the helper
    // reads it.
    EXPECT_EQ("", test::ReadFile(ResolveSystemPath(a)));
    // Only the first three letters of the prefix are used: "temp" becomes "tem". A result of 0
    // means that the name starts with the folder and that prefix.
    EXPECT_EQ(0, std::string(a).find(dir.path() + "\\tem"));
    EXPECT_EQ(0u, GetTempFileNameA(dir.file("missing").c_str(), "temp", 0, a));
}

TEST_F(Win32File, FaultHookFailsOpensAndShortensReadsAndWrites)
{
    std::string file = dir.file("Data/Sub/File.TXT");
    {
        // Each fault is confined to its own block, so it is gone before the next one is set.
        test::FileFault fault(FILECALL_OPEN, "File.TXT", ERROR_ACCESS_DENIED);
        EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    }
    {
        // No error code, only a limit of 2 bytes: the read succeeds with "mi" out of "mixed".
        test::FileFault fault(FILECALL_READ, "File.TXT", 0, 2);
        EXPECT_EQ("mi", ReadAll(file));
    }
    {
        test::FileFault fault(FILECALL_WRITE, "out.bin", 0, 1);
        HANDLE h = CreateFileA(dir.file("out.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD n = 0;
        // Unlike a short read, a short write counts as failure. The one byte that got through is
        // still reported, with a full disk as the reason.
        EXPECT_FALSE(WriteFile(h, "abc", 3, &n, nullptr));
        EXPECT_EQ(1u, n);
        EXPECT_EQ(ERROR_DISK_FULL, GetLastError());
        CloseHandle(h);
    }
}

}  // namespace
