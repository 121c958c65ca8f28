// The level's external paths: the file's rules (first of two names stays,
// points without "coord" are reported), save and load back, and names the
// table does not hold.
#include "Server/ExternalPaths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes a path as one line of text, so that a failed comparison prints both paths readably.
// std::to_string gives six decimals: {1, 2} becomes "1.000000:2.000000;", and differences below
// that are not seen.
std::string Points(const ExternalPath& path)
{
    std::string text;
    for (const PathPoint& p : path)
        text += std::to_string(p.x) + ":" + std::to_string(p.y) + ";";
    return text;
}

class ExternalPathsTest : public ::testing::Test
{
protected:
    // A second call overwrites the first file, as the name stays the same. The path is returned
    // because some log lines end with it.
    std::string Write(const std::string& text)
    {
        std::string path = dir.file("external_paths.xml");
        test::WriteFile(path, text);
        return path;
    }
    test::TempDir dir;
    ExternalPaths paths;
};

TEST_F(ExternalPathsTest, TheFirstOfTwoNamesStaysAndBadPointsAreLeftOut)
{
    std::string file = Write("<Paths>"
                             "<Path Name=\"road\"><Point coord=\"1 2\"/><Point coord=\"3.5 -4\"/></Path>"
                             "<Path Name=\"road\"><Point coord=\"9 9\"/></Path>"
                             "<Path Name=\"\"><Point coord=\"9 9\"/></Path>"
                             "<Path Name=\"gaps\"><Point/><Point coord=\"5\"/><Point coord=\"6 7\"/></Path>"
                             "<Path Name=\"none\"><Point/></Path>"
                             "</Paths>");
    test::KernelLog log;
    ASSERT_TRUE(paths.LoadFromFile(file.c_str()));
    // Of five Path elements three stay: the second road and the nameless one are refused.
    EXPECT_EQ(3u, paths.GetPaths().size());
    EXPECT_EQ(Points({{1, 2}, {3.5f, -4}}), Points(paths.GetPath(CStr("road"))));
    // A missing coord and a single number each cost only their own point, not the path.
    EXPECT_EQ(Points({{6, 7}}), Points(paths.GetPath(CStr("gaps"))));
    // This path is in the table with no points; the count of three above tells it from an unknown
    // name, which answers an empty path as well.
    EXPECT_TRUE(paths.GetPath(CStr("none")).empty());
    EXPECT_TRUE(log.Contains("Error: duplicate path name 'road' found in ExternalPaths"));
    EXPECT_TRUE(log.Contains("Error reading external paths: empty path name"));
    EXPECT_TRUE(log.Contains("Error reading path name = 'gaps'"));
    EXPECT_TRUE(log.Contains("Error reading path name = 'none'"));
}

// A point that is no two finite numbers would send a driver to a NaN place.
TEST_F(ExternalPathsTest, PointsThatAreNoFiniteNumbersAreLeftOut)
{
    std::string file = Write("<Paths><Path Name=\"bad\"><Point coord=\"nan 1\"/><Point coord=\"1 inf\"/>"
                             "<Point coord=\"-inf -inf\"/><Point coord=\"2 3\"/></Path></Paths>");
    test::KernelLog log;
    ASSERT_TRUE(paths.LoadFromFile(file.c_str()));
    // One bad number spoils the whole point: "nan 1" and "1 inf" go although their other half is
    // finite.
    EXPECT_EQ(Points({{2, 3}}), Points(paths.GetPath(CStr("bad"))));
    for (const char* value : {"nan 1", "1 inf", "-inf -inf"})
        EXPECT_TRUE(log.Contains(std::string("Warning: ExternalPaths: key 'coord' value '") + value + "'")) << value;
}

TEST_F(ExternalPathsTest, SavedPathsLoadBackToThreeDecimals)
{
    ASSERT_TRUE(paths.SetPath(CStr("b"), {{1.23456f, -7.0001f}, {100.5f, 0.0f}}));
    ASSERT_TRUE(paths.AddPath(CStr("a"), {}));
    ASSERT_TRUE(paths.SaveToFile(dir.file("saved.xml").c_str()));
    std::string text = test::ReadFile(dir.file("saved.xml"));
    EXPECT_NE(std::string::npos, text.find("coord=\"1.235 -7.000\""));
    // The path b was set first but a is written first: the file is ordered by name and not by
    // insertion.
    EXPECT_LT(text.find("Name=\"a\""), text.find("Name=\"b\""));

    ExternalPaths back;
    ASSERT_TRUE(back.LoadFromFile(dir.file("saved.xml").c_str()));
    ASSERT_EQ(2u, back.GetPaths().size());
    EXPECT_TRUE(back.GetPath(CStr("a")).empty());
    // The rounding happens at the save: 1.23456 is written as 1.235 and read back as that.
    EXPECT_EQ(Points({{1.235f, -7.0f}, {100.5f, 0.0f}}), Points(back.GetPath(CStr("b"))));
    EXPECT_FALSE(paths.SaveToFile(""));
}

TEST_F(ExternalPathsTest, UnknownNamesAnswerTheEmptyPathWithAWarning)
{
    paths.SetPath(CStr("kept"), {{1, 1}});
    test::KernelLog log;
    EXPECT_TRUE(paths.GetPath(CStr("lost")).empty());
    EXPECT_TRUE(log.Contains("Warning: external path name = 'lost' doesn't exist"));
    // Asking for an unknown name must not add it to the table.
    EXPECT_EQ(1u, paths.GetPaths().size());
    EXPECT_FALSE(paths.RemovePath(CStr("lost")));
    EXPECT_FALSE(paths.AddPath(CStr("kept"), {}));
    EXPECT_TRUE(log.Contains("Error: duplicate path name 'kept' is no added in ExternalPaths"));
    // AddPath refuses a taken name and leaves the old path alone: its one point is still there,
    // not the empty list.
    EXPECT_EQ(1u, paths.GetPath(CStr("kept")).size());
    EXPECT_FALSE(paths.SetPath(CStr(), {}));
    EXPECT_TRUE(log.Contains("Warning: attempting to set path with empty name!"));
    EXPECT_TRUE(paths.RemovePath(CStr("kept")));
    EXPECT_TRUE(paths.GetPaths().empty());
}

TEST_F(ExternalPathsTest, BadFilesAreReportedAndLeaveTheTableEmpty)
{
    struct Case
    {
        const char* text;  // null: no file
        const char* line;
    } cases[] = {
        {nullptr, "Error: ExternalPaths can't read file "},
        {"<Paths><Path", "Error: ExternalPaths can't read xml "},
        {"<Roads/>", "Error: ExternalPaths can't find root node Paths in file "},
    };
    for (const Case& c : cases)
    {
        // Each case starts with a path in the table, so the empty table at the end shows that a
        // failed load drops the old paths as well.
        paths.SetPath(CStr("old"), {{1, 1}});
        std::string file = c.text ? Write(c.text) : dir.file("missing.xml");
        test::KernelLog log;
        EXPECT_FALSE(paths.LoadFromFile(file.c_str())) << c.line;
        EXPECT_TRUE(log.Contains(c.line + file)) << c.line;
        EXPECT_TRUE(paths.GetPaths().empty());
    }
}

}  // namespace
