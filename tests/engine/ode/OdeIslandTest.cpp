// In a process of its own: the largest joint count logged is shared by the
// whole program and starts at 20.
#include "OdeTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// One island of the given number of joints: a chain of bodies.
void StepIsland(int joints)
{
    test::LayerWorld w;
    dBodyID prev = w.Body(0, 0, 0);
    for (int i = 1; i <= joints; ++i)
    {
        dBodyID b = w.Body(dReal(i), 0, 0);
        dJointID j = dJointCreateBall(w.world, nullptr);
        dJointAttach(j, prev, b);
        dJointSetBallAnchor(j, i - 0.5, 0, 0);
        prev = b;
    }
    OdeLayer::dWorldStep(w.world, 0.01);
}

std::vector<std::string> CountLines(const test::KernelLog& log)
{
    std::vector<std::string> out;
    for (const std::string& l : log.Since())
    {
        const size_t at = l.find("Maximum joint count reached: ");
        if (at != std::string::npos)
        {
            EXPECT_NE(l.find(" util["), std::string::npos) << l;
            EXPECT_EQ(l.substr(0, 2), "I ") << l;
            out.push_back(l.substr(at));
        }
    }
    return out;
}

TEST(OdeIslands, EachNewLargestJointCountIsLoggedOnce)
{
    struct Row
    {
        int joints;
        const char* line;  // null: silent
    };
    const Row rows[] = {{5, nullptr},
                        {20, nullptr},
                        {21, "Maximum joint count reached: 21"},
                        {21, nullptr},
                        {20, nullptr},
                        {22, "Maximum joint count reached: 22"}};
    for (const Row& row : rows)
    {
        test::KernelLog log;
        StepIsland(row.joints);
        const std::vector<std::string> lines = CountLines(log);
        if (row.line)
        {
            ASSERT_EQ(lines.size(), 1u) << row.joints;
            EXPECT_EQ(lines[0], row.line);
        }
        else
            EXPECT_TRUE(lines.empty()) << row.joints;
    }
}

TEST(OdeIslands, AJointBetweenTwoIslandBodiesCountsOnce)
{
    // A ring of 30 joints over 30 bodies: one island of 30 joints, each
    // joint reached from both of its bodies.
    test::LayerWorld w;
    std::vector<dBodyID> bodies;
    for (int i = 0; i < 30; ++i)
        bodies.push_back(w.Body(dReal(i), 0, 0));
    for (int i = 0; i < 30; ++i)
    {
        dJointID j = dJointCreateBall(w.world, nullptr);
        dJointAttach(j, bodies[i], bodies[(i + 1) % 30]);
    }
    test::KernelLog log;
    OdeLayer::dWorldStep(w.world, 0.01);
    const std::vector<std::string> lines = CountLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Maximum joint count reached: 30");
}

}  // namespace
