/*
 * Exercises the lookup that maps a file name to a loose file on disk or to an entry in a pack. The
 * fixture builds a small tree, a test writes a list file into it, Load scans what the list names,
 * and OpenFile then hands the match to a FileProxy. Names match whatever their case and slash
 * direction, and where two sources hold the same name the earlier one in the list wins. Other
 * tests add and forget sources one at a time, or check the answers given for missing and empty
 * lists.
 */
#include "core/DataSources.h"
#include "core/PathFunctions.h"
#include "file/FileObject.h"
#include "file/RawFile.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"
#include "win32/Directory.h"

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

namespace {

using test::PackEntrySpec;

// Describes one pack entry; compress asks for it to be stored deflated, so that reading it back
// also covers unpacking.
PackEntrySpec Entry(const std::string& name, const std::string& bytes, bool compress = false)
{
    PackEntrySpec e;
    e.name = name;
    e.bytes = bytes;
    e.compress = compress;
    return e;
}

// A data tree with mixed-case names on disk, two packs and a single file,
// and the working directory at its top while the test runs.
class DataTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Parents come before their children, because mkdir makes a single level.
        for (const char* d : {"Data", "Data/Models", "Data/ModelsOld", "Data/Scripts", "Packs", "Single"})
            mkdir(dir.file(d).c_str(), 0777);
        test::WriteFile(dir.file("Data/Models/Car.GAM"), "disk car");
        test::WriteFile(dir.file("Data/ModelsOld/Car.GAM"), "old car");
        test::WriteFile(dir.file("Data/Scripts/Server.lua"), "server");
        // The same name, in another case, is also in the first pack with other bytes, so the bytes
        // read show which source answered.
        test::WriteFile(dir.file("Data/Both.txt"), "from disk");
        test::WriteFile(dir.file("Single/Alone.TXT"), "alone");
        test::WriteFile(dir.file("unlisted.txt"), "unlisted");
        test::WriteFile(dir.file("Packs/First.GDP"),
                        test::BuildPack({Entry("data/both.txt", "from pack"), Entry("data/packed.txt", "deflated", true),
                                         Entry("data/dup.txt", "first")}));
        test::WriteFile(dir.file("Packs/second.gdp"),
                        test::BuildPack({Entry("data/dup.txt", "second"), Entry("data/only2.txt", "second only")}));
        test::WriteFile(dir.file("Packs/broken.gdp"), "not an archive");
        test::WriteFile(dir.file("a.GDP"), test::BuildPack({Entry("tiny.txt", "five")}));
        // Entered last, when the tree is complete; the tests then use names relative to its top.
        cwd.reset(new test::WorkingDir(dir.path()));
    }
    // Leaves the tree while the directory object still exists.
    void TearDown() override { cwd.reset(); }

    // Has to run before Load, which reads the list from this place.
    void List(const std::string& text) { test::WriteFile(dir.file("Data/datasources.txt"), text); }

    // The bytes a name reads through the sources, or "<fail>".
    std::string Read(DataSources& sources, const char* name)
    {
        // A fresh proxy for each read, so nothing carries over from an earlier open. The marker
        // for failure works because no fixture file holds that text.
        FileProxy file;
        if (!sources.OpenFile(&file, name, FILE_MODE_READ))
            return "<fail>";
        // The buffer takes its length from the opened file, so a wrong size for a deflated entry
        // would show up as wrong bytes.
        std::string out(file.GetSize(), '\0');
        file.Read(&out[0], static_cast<uint32_t>(out.size()));
        file.Close();
        return out;
    }

    test::TempDir dir;
    // Declared after dir and so destroyed before it, which keeps the order right even without
    // TearDown.
    std::unique_ptr<test::WorkingDir> cwd;
};

// Mixes line endings, slash directions and letter cases, with a blank line, a pack that cannot be
// read and a folder that does not exist. None of these may make Load fail. Data stands first,
// which is why its loose files win over pack entries.
const char* kList = "Data\r\nPacks\\First.GDP\nPacks/second.gdp\n\nPacks/broken.gdp\nSingle\\Alone.TXT\na.GDP\nmissing\\dir\n";

TEST_F(DataTree, NamesFindTheirSourceInListOrder)
{
    List(kList);
    DataSources sources;
    ASSERT_EQ(0, sources.Load("data\\datasources.txt"));
    EXPECT_EQ(3u, sources.GetPackCount());  // the broken one is skipped
    struct Row
    {
        const char* name;
        const char* bytes;
    } rows[] = {
        {"Data\\Models\\Car.GAM", "disk car"},
        {"data/models/car.gam", "disk car"},
        {"DATA\\SCRIPTS\\SERVER.LUA", "server"},
        {"data\\both.txt", "from disk"},  // on disk and in a pack: the disk wins
        {"Data\\Packed.txt", "deflated"},
        {"data/dup.txt", "first"},  // the pack listed first wins
        {"data/only2.txt", "second only"},
        {"single/alone.txt", "alone"},
        {"TINY.TXT", "five"},
        {"unlisted.txt", "<fail>"},  // on disk, but not listed
        {"data/nothing.txt", "<fail>"},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.bytes, Read(sources, row.name)) << row.name;
        // FileExists must agree with OpenFile on every row, the failing ones included.
        EXPECT_EQ(std::string(row.bytes) != "<fail>", sources.FileExists(row.name)) << row.name;
    }
    // An absolute path reaches the disk even though the list does not name the file; the same file
    // by its relative name failed above.
    std::string absolute = dir.file("unlisted.txt");
    EXPECT_EQ("unlisted", Read(sources, absolute.c_str()));
    EXPECT_TRUE(sources.FileExists(absolute.c_str()));
    EXPECT_EQ(-1, sources.Load("data\\datasources.txt"));  // already loaded
}

TEST_F(DataTree, AFailedReadLeavesTheProxyAsItWas)
{
    List(kList);
    DataSources sources;
    ASSERT_EQ(0, sources.Load("data/datasources.txt"));
    FileProxy file;
    ASSERT_TRUE(sources.OpenFile(&file, "data/both.txt", FILE_MODE_READ));
    // Remembers the object held, to show that a failed open neither closes nor replaces it.
    FileObject* held = file.GetFile();
    EXPECT_FALSE(sources.OpenFile(&file, "data/none.txt", FILE_MODE_READ));
    EXPECT_EQ(held, file.GetFile());
    EXPECT_TRUE(file.IsOpen());
}

TEST_F(DataTree, WritingAnUnlistedNameCreatesItInLowerCaseAndMakesItReadable)
{
    List(kList);
    DataSources sources;
    ASSERT_EQ(0, sources.Load("data/datasources.txt"));
    // Shows that the name is unknown first, so the later read can succeed only through what the
    // write added.
    EXPECT_EQ("<fail>", Read(sources, "Data\\Written.TXT"));
    FileProxy out;
    ASSERT_TRUE(sources.OpenFile(&out, "Data\\Written.TXT", FILE_MODE_WRITE));
    out << "fresh";
    // Closed before the contents are compared, so that buffered bytes have reached the disk.
    EXPECT_EQ(0, out.Close());
    EXPECT_EQ("fresh", test::ReadFile(dir.file("Data/written.txt")));
    EXPECT_EQ("fresh", Read(sources, "data/written.txt"));
    // Writing a listed name replaces the file the scan found, whatever its case.
    FileProxy again;
    ASSERT_TRUE(sources.OpenFile(&again, "DATA/MODELS/CAR.GAM", FILE_MODE_WRITE));
    again << "new car";
    EXPECT_EQ(0, again.Close());
    // The file keeps its mixed-case name on disk; a second, lower-case file beside it would leave
    // the old bytes here.
    EXPECT_EQ("new car", test::ReadFile(dir.file("Data/Models/Car.GAM")));
}

TEST_F(DataTree, AFileThatCannotOpenAnswersFalse)
{
    List(kList);
    DataSources sources;
    ASSERT_EQ(0, sources.Load("data/datasources.txt"));
    // The fault is set on the spelling found on disk, while the request below is in lower case.
    // The name is therefore found and the open itself fails, which is a different path from an
    // unknown name.
    test::FileFault fault(FILECALL_OPEN, "Car.GAM", ERROR_ACCESS_DENIED);
    FileProxy file;
    EXPECT_FALSE(sources.OpenFile(&file, "data/models/car.gam", FILE_MODE_READ));
    // The reason for the failure is left in the proxy, where the caller can ask for it.
    EXPECT_EQ(ERROR_ACCESS_DENIED, file.GetError());
}

TEST_F(DataTree, TheFirstLineSwitchesMapping)
{
    struct Row
    {
        const char* list;
        // A first line of 1 turns mapping on and 0 turns it off; any other first line is already a
        // source and leaves it off. Blank lines ahead of the switch do not count, as the last row
        // shows.
        bool mapping;
    } rows[] = {{"1\nData\n", true}, {"0\nData\n", false}, {"Data\n", false}, {"\n\n1\nData\n", true}};
    for (const Row& row : rows)
    {
        List(row.list);
        DataSources sources;
        ASSERT_EQ(0, sources.Load("data/datasources.txt")) << row.list;
        EXPECT_EQ(row.mapping, sources.IsMapping()) << row.list;
        FileProxy file;
        ASSERT_TRUE(sources.OpenFile(&file, "data/models/car.gam", FILE_MODE_READ));
        // The cast is unchecked, so the name has to be one that opens as a RawFile; this one is a
        // loose file from Data.
        EXPECT_EQ(row.mapping, static_cast<RawFile*>(file.GetFile())->IsMapped()) << row.list;
        EXPECT_EQ("disk car", Read(sources, "data/models/car.gam"));
    }
}

TEST_F(DataTree, LoadAnswersByTheList)
{
    DataSources missing;
    // A list that cannot be found answers the system's file-not-found code, 2, and leaves the
    // object unloaded.
    EXPECT_EQ(2, missing.Load("data/nolist.txt"));
    EXPECT_FALSE(missing.IsLoaded());
    List("");
    DataSources empty;
    // A list of zero bytes is a failure, but one with nothing except line breaks loads with no
    // files.
    EXPECT_EQ(-1, empty.Load("data/datasources.txt"));
    List("\r\n\r\n");
    DataSources breaks;
    EXPECT_EQ(0, breaks.Load("data/datasources.txt"));
    EXPECT_EQ(0u, breaks.GetFileCount());
    // Unloading answers 1 here, and the object can then load again.
    EXPECT_EQ(1, breaks.Unload());
    EXPECT_EQ(0, breaks.Reload("data/datasources.txt"));
}

TEST_F(DataTree, RootRelativeNamesAndForgetting)
{
    DataSources sources;
    sources.SetRootDir(dir.path().c_str());
    // The root is kept in the same normal form as the lookup keys, with a slash at its end so
    // names can be appended directly.
    EXPECT_EQ(DataSources::KeyForm(dir.path().c_str()) + "/", sources.GetRootDir());
    EXPECT_EQ(0, sources.AddDirectory(dir.file("Data").c_str(), "*.*", false));
    // A leading colon makes the name relative to the root. The match lies in a subfolder, so the
    // scan went below the folder it was given.
    EXPECT_EQ("disk car", Read(sources, ":Data\\Models\\Car.GAM"));
    EXPECT_EQ(0, sources.AddFile(":unlisted.txt"));
    EXPECT_EQ("unlisted", Read(sources, ":UNLISTED.TXT"));
    EXPECT_EQ(2, sources.AddFile(":nothing.txt"));
    std::string models = dir.file("Data/Models");
    // Forgetting acts on the lookup alone; the file stays on disk, but its name no longer finds
    // it.
    EXPECT_EQ(0, sources.ForgetDirectory(models.c_str()));
    EXPECT_EQ("<fail>", Read(sources, ":data/models/car.gam"));
    // A sibling whose name only starts with the forgotten folder's stays.
    EXPECT_EQ("old car", Read(sources, ":data/modelsold/car.gam"));
    EXPECT_EQ("server", Read(sources, ":data/scripts/server.lua"));
    EXPECT_EQ(0, sources.ForgetFile(":data/scripts/server.lua"));
    EXPECT_FALSE(sources.FileExists(":data/scripts/server.lua"));
    EXPECT_EQ(static_cast<int>(ERROR_FILE_NOT_FOUND), sources.AddPackFile("packs/none.gdp"));
    EXPECT_EQ(0, sources.AddPackFile("Packs\\second.gdp"));
    // Pack entries are found by the name stored in the pack, without the colon.
    EXPECT_EQ("second only", Read(sources, "data/only2.txt"));
}

TEST(KernelDataSources, StartUpRootIsTheWorkingDirectory)
{
    DataSources* sources = g_Kernel->GetDataSources();
    ASSERT_NE(nullptr, sources);
    char cwd[4096];
    ASSERT_GT(GetCurrentDirectoryA(sizeof cwd, cwd), 0u);
    // Holds if the process is still in its starting directory, so tests that change it must change
    // it back.
    EXPECT_EQ(DataSources::KeyForm(cwd) + "/", sources->GetRootDir());
}

}  // namespace
