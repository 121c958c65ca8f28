/*
 * Checks what reaches the log when ODE allocates a large constraint block, raises an error or
 * sends a message. Chains of a chosen length set the block's size to either side of the reporting
 * limit. The fatal handlers run in a death test's child process, and the parent then looks for
 * their lines in the log.
 */
#include "OdeTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// A chain of bodies: balls between neighbours, and hinges from the first
// bodies to the environment, all in one island.
void StepChain(int balls, int hinges)
{
    test::LayerWorld w;
    std::vector<dBodyID> bodies;
    for (int i = 0; i <= balls; ++i)
        bodies.push_back(w.Body(dReal(i), 0, 0));
    for (int i = 0; i < balls; ++i)
    {
        dJointID j = dJointCreateBall(w.world, nullptr);
        dJointAttach(j, bodies[i], bodies[i + 1]);
        dJointSetBallAnchor(j, i + 0.5, 0, 0);
    }
    // Each hinge takes its own body from the front of the chain, so there can be at most balls + 1
    // of them. It removes five degrees of freedom and a ball three, which lets a caller pick the
    // row count.
    for (int i = 0; i < hinges; ++i)
    {
        dJointID j = dJointCreateHinge(w.world, nullptr);
        dJointAttach(j, bodies[i], nullptr);
        dJointSetHingeAnchor(j, i, 0, 0);
        dJointSetHingeAxis(j, 0, 0, 1);
    }
    OdeLayer::dWorldStep(w.world, 0.01);
}

bool SawHugeBlock(const test::KernelLog& log, std::string* line)
{
    // Copies out the first match only; without one, the caller's string is left as it was.
    for (const std::string& l : log.Since())
    {
        if (l.find("Huge block allocated: ") != std::string::npos)
        {
            *line = l;
            return true;
        }
    }
    return false;
}

TEST(OdeReports, AHugeConstraintBlockIsLoggedAndTheStepGoesOn)
{
    std::string line;
    {
        test::KernelLog log;
        // 232 * 3 + 2 * 5 = 706 rows, each padded to 708 four-byte values: 706 * 708 * 4 =
        // 1,999,392.
        StepChain(232, 2);  // 706 rows, 1,999,392 bytes
        EXPECT_FALSE(SawHugeBlock(log, &line)) << line;
    }
    test::KernelLog log;
    // 234 * 3 + 5 = 707 rows, again padded to 708, so one more row adds 2,832 bytes and crosses
    // the limit.
    StepChain(234, 1);  // 707 rows, 2,002,224 bytes
    ASSERT_TRUE(SawHugeBlock(log, &line));
    EXPECT_NE(line.find("Huge block allocated: 2002224"), std::string::npos) << line;
    EXPECT_NE(line.find(" step["), std::string::npos) << line;
    EXPECT_EQ(line.substr(0, 2), "I ") << line;
}

TEST(OdeReportsDeathTest, AnErrorIsLoggedAndStops)
{
    test::KernelLog log;
    EXPECT_DEATH(dError(3, "bad geom %d in %s", 7, "space"), "Critical error, see log");
    // Without this flag the test would pass when no line matched, as the checks inside the loop
    // would never run.
    bool seen = false;
    for (const std::string& l : log.Since())
    {
        if (l.find("bad geom 7 in space") != std::string::npos)
        {
            seen = true;
            // The line names its source and carries the error level.
            EXPECT_NE(l.find(" error["), std::string::npos) << l;
            EXPECT_EQ(l.substr(0, 2), "E ") << l;
        }
    }
    EXPECT_TRUE(seen);
}

TEST(OdeReportsDeathTest, AnInternalErrorIsLoggedAndStops)
{
    test::KernelLog log;
    const std::string longText(1500, 'x');
    EXPECT_DEATH(dDebug(1, "%s", longText.c_str()), "Critical error, see log");
    bool seen = false;
    for (const std::string& l : log.Since())
    {
        // 1500 characters go in; a run of 999 must appear and one of 1000 must not, so the text is
        // cut at 999.
        if (l.find(std::string(999, 'x')) != std::string::npos)
        {
            seen = true;
            EXPECT_EQ(l.find(std::string(1000, 'x')), std::string::npos);
        }
    }
    EXPECT_TRUE(seen);
}

TEST(OdeReports, AMessageWritesNothing)
{
    test::KernelLog log;
    ::testing::internal::CaptureStderr();
    // Both outlets must stay silent: standard error and the log.
    dMessage(2, "solver note %d", 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(log.Since().empty());
}

}  // namespace
