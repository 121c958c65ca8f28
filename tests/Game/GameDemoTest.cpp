// The demo level played whole: the game ends as it was told to, with no
// sanitizer report and no error line, and saves its game.
#include "DemoRun.h"

#include <gtest/gtest.h>

namespace test {
namespace {

TEST(GameDemo, TheLevelIsMadeAndPlaysToItsLastFrameCleanly)
{
    const DemoRun& demo = PlayDemoOnce();
    ASSERT_TRUE(demo.made) << "make_demo_level failed for " << demo.folder;
    EXPECT_EQ(demo.run.status, 0) << demo.run.errors;
    EXPECT_FALSE(HasSanitizerReport(demo.run.errors)) << demo.run.errors;
    const std::vector<std::string> errors = ErrorLines(demo.run.log);
    EXPECT_TRUE(errors.empty()) << errors.size() << " error lines, the first: " << errors.front();
    EXPECT_NE(demo.save.find("<SavedGame"), std::string::npos);
}

}  // namespace
}  // namespace test
