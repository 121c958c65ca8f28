// The statistics counter table and the frame's text lines.
#include "scene/NameIndexRegistry.h"

#include <gtest/gtest.h>

namespace {

TEST(NameIndexRegistry, OneNameOneIndexAndCaseCounts)
{
    NameIndexRegistry registry;
    uint32_t a = registry.FindOrAdd("PhysicObjs in cells");
    uint32_t b = registry.FindOrAdd("node relinks in server");
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 1u);
    EXPECT_EQ(registry.FindOrAdd("PhysicObjs in cells"), a);
    EXPECT_EQ(registry.GetCount(), 2u);
    uint32_t upper = registry.FindOrAdd("PHYSICOBJS IN CELLS");
    EXPECT_EQ(upper, 2u);
    EXPECT_EQ(registry.GetCount(), 3u);
    StatCounter* counter = registry.GetCounter(a);
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->kind, 0);
    EXPECT_EQ(counter->value, 0u);
    EXPECT_TRUE(counter->text.empty());
    counter->kind = STAT_COUNTER_INT;
    counter->value = 42;
    EXPECT_EQ(registry.Find("PhysicObjs in cells")->value, 42u);
    EXPECT_EQ(registry.Find("physicobjs in cells"), nullptr);
    EXPECT_EQ(registry.GetCounter(7), nullptr);
    registry.Clear();
    EXPECT_EQ(registry.GetCount(), 0u);
    EXPECT_EQ(registry.FindOrAdd("node relinks in server"), 0u);
}

TEST(NameIndexRegistry, TheFiftyFirstLineOfAFrameIsDropped)
{
    NameIndexRegistry registry;
    for (int i = 0; i < 51; ++i)
        registry.AddLine(CStr("line ") + CStr(i));
    EXPECT_EQ(registry.GetLineCount(), 50);
    EXPECT_EQ(std::string(registry.GetLine(49).c_str()), "line 49");
    registry.ResetLines();
    registry.AddLine("next frame");
    EXPECT_EQ(registry.GetLineCount(), 1);
    EXPECT_EQ(std::string(registry.GetLine(0).c_str()), "next frame");
}

}  // namespace
