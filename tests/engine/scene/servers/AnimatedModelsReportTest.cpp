// The loaded-models report: its header, the model lines padded to their
// columns in order of use, and the totals.
#include "AnimatedModelsTestSupport.h"

#include "core/BuildText.h"
#include "core/Client.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/SgGameUnitNode.h"
#include "support/FileFixtures.h"
#include "win32/Error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

const char kStars[] = "-==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==-\n";
const std::string kDashes(98, '-');

class AnimatedModelsReport : public test::AnimServerTest
{
protected:
    // The level name is stored in the kernel's client and outlives the test, so it is emptied both
    // before and after; the test for an empty name relies on that.
    AnimatedModelsReport() { SetLevel(""); }
    ~AnimatedModelsReport() override { SetLevel(""); }

    void SetLevel(const char* name) { g_Kernel->GetClient()->levFileName.SetFromString(name, true); }

    // Builds the expected text up to the first model line. The build text is asked from the
    // program because it differs from build to build; the level is passed in the form the report
    // should print, not as the path that was set.
    std::string Header(const std::string& level, int count)
    {
        return std::string(kStars) + "-==\n" + "-== Log category  : Loaded models info\n" +
               "-== Build         : " + GetBuildText() + "\n" + "-==\n" + kStars + "\n" +
               "** General stats **\n" + "Level name: " + level + "\n" + "Total models count: " +
               std::to_string(count) + "\n\n" + "** Models **\n" +
               "   Id                          InstanceCount   MeshCount   PolyCount   FileName\n" + kDashes + "\n";
    }

    std::string Report()
    {
        std::string path = Path("report.txt");
        EXPECT_TRUE(server->WriteReport(path.c_str()));
        return test::ReadFile(path);
    }
};

TEST_F(AnimatedModelsReport, NoItems)
{
    // The folder goes, the letters become lower case and only the last extension is cut, so the
    // inner dots survive: "isle.of.mist". A later test does the same with a forward slash.
    SetLevel("data\\Levels\\Isle.Of.Mist.xml");
    EXPECT_EQ(Header("isle.of.mist", 0) + kDashes + "\n\n" + "Total instance count: 0\n" +
                  "Total mesh count (for 1 instance of every model): 0\n" +
                  "Total mesh count (for each instance of every model): 0\n",
              Report());
}

TEST_F(AnimatedModelsReport, ItemsInOrderOfUseWithTheirColumns)
{
    ASSERT_TRUE(test::WriteDraftModel(Path("a.sam")));
    // 28 characters after the three leading spaces end exactly at column 31, so the count follows
    // the name with no space between them.
    std::string name28 = "abcdefghijklmnopqrstuvwxyz01";
    std::string list = WriteList("list.xml", "<model id=\"idle\" file=\"" + Path("a.sam") + "\"/>\n"
                                             "<model id=\"" + name28 + "\" file=\"" + Path("a.sam") + "\"/>\n"
                                             "<model id=\"knight\" file=\"" + Path("a.sam") + "\"/>\n");
    Load({"idle", name28, "knight"}, list);
    ASSERT_EQ(3, server->GetItemCount());
    SgNode* first = AddModelNode("k1", 2);
    // A derived node class placed below another model node, to show that the count covers
    // subclasses and the whole tree, not just the root's children.
    SgAnimatedModelNode* nested = Add<SgGameUnitNode>("k2", first);
    int32_t knight = 2;
    nested->SetPropertyRaw(SGNODE_PROP_ITEM_ID, &knight);
    AddModelNode("k3", 2);
    AddModelNode("long", 1);
    // Neither a model node with id -1 nor a plain node counts. That leaves three uses of "knight",
    // one of the long name and none of "idle", which sets the order of the lines.
    AddModelNode("none", -1);
    Add<SgNode>("group");

    SetLevel("levels/Bay.xml");
    std::string file = Path("a.sam");
    std::string expected = Header("bay", 3);
    // Name to column 31, count to 47, meshes to 59, triangles to 72.
    expected += "   knight                      3               1           1            " + file + "\n";
    expected += "   " + name28 + "1               1           1            " + file + "\n";
    expected += "   idle                        0               1           1            " + file + "\n";
    // Every model has one mesh, so one instance of each makes 3, and all instances make 3 + 1 + 0
    // = 4.
    expected += kDashes + "\n\n" + "Total instance count: 4\n" +
                "Total mesh count (for 1 instance of every model): 3\n" +
                "Total mesh count (for each instance of every model): 4\n";
    EXPECT_EQ(expected, Report());
}

TEST_F(AnimatedModelsReport, AnEmptyLevelNameAndAnUnopenableFile)
{
    std::string text = Report();
    EXPECT_NE(std::string::npos, text.find("\nLevel name: \nTotal models count: 0\n"));
    EXPECT_FALSE(server->WriteReport(Path("no/such/folder/report.txt").c_str()));
    struct stat info;
    // The failed call must not have created the file or its missing folders.
    EXPECT_NE(0, stat(Path("no/such/folder/report.txt").c_str(), &info));
}

TEST_F(AnimatedModelsReport, AFailedWriteOrCloseKeepsTheOldFile)
{
    std::string path = Path("report.txt");
    for (FileCall call : {FILECALL_WRITE, FILECALL_CLOSE, FILECALL_MOVE})
    {
        test::WriteFile(path, "old report");
        {
            // The fault lasts only for this inner block, so the file calls that check and rewrite
            // the report work normally. The hit count proves that the chosen call was really
            // reached and that the false result did not come from something else.
            test::FileFault fault(call, dir.path(), ERROR_DISK_FULL);
            EXPECT_FALSE(server->WriteReport(path.c_str())) << call;
            EXPECT_GT(fault.Hits(), 0) << call;
        }
        EXPECT_EQ("old report", test::ReadFile(path)) << call;
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            files += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(1, files) << call;  // no temporary file is left beside it
    }
}

}  // namespace
