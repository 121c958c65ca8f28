// The statistics counter table and the frame's text lines.
#include "scene/NameIndexRegistry.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Exercises a table that hands out counter indexes in order of arrival, the capped list of text
// lines, and a handle that remembers the counter found for its name. Counters are made by
// FindOrAdd or by a handle's Get with add set; Find and GetCounter only look. The handle cases
// clear, refill or replace the registry between two calls of Get, since a remembered answer, hit
// or miss, must not outlive the table it came from.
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
    // Find hands out the same counter object as GetCounter, so a value written through one pointer
    // is read through the other.
    EXPECT_EQ(registry.Find("PhysicObjs in cells")->value, 42u);
    EXPECT_EQ(registry.Find("physicobjs in cells"), nullptr);
    EXPECT_EQ(registry.GetCounter(7), nullptr);
    registry.Clear();
    EXPECT_EQ(registry.GetCount(), 0u);
    // Clear starts the indexes again at 0: this name had index 1 before.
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

TEST(StatCounterRef, KeepsTheCounterUntilItsRegistryIsClearedOrAnotherTakesItsPlace)
{
    StatCounterRef kept("relinks to collision cells");
    // Without a registry the answer is null even with add set, and the handle stays usable for the
    // calls below.
    EXPECT_EQ(kept.Get(nullptr, true), nullptr);
    auto registry = std::make_unique<NameIndexRegistry>();
    registry->FindOrAdd("PhysicObjs in cells");
    StatCounter* first = kept.Get(registry.get(), true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, registry->Find("relinks to collision cells"));
    // Asking again gives the same pointer and adds nothing, so the count stays at 2.
    EXPECT_EQ(kept.Get(registry.get(), true), first);
    EXPECT_EQ(registry->GetCount(), 2u);

    // Cleared and filled again in another order: the name finds its new counter.
    registry->Clear();
    registry->FindOrAdd("node relinks in server");
    registry->FindOrAdd("relinks to collision cells");
    StatCounter* again = kept.Get(registry.get(), true);
    EXPECT_EQ(again, registry->Find("relinks to collision cells"));
    EXPECT_EQ(registry->GetCount(), 2u);

    // A new registry, wherever the allocator puts it, is looked up in.
    registry = std::make_unique<NameIndexRegistry>();
    // The new registry is empty, so this call has to add the counter. A pointer kept from the
    // destroyed registry would dangle.
    StatCounter* fresh = kept.Get(registry.get(), true);
    EXPECT_EQ(fresh, registry->Find("relinks to collision cells"));
    EXPECT_EQ(fresh->name, CStr("relinks to collision cells"));
}

TEST(StatCounterRef, WithoutAddAMissingCounterIsLookedForAgainAndNeverMade)
{
    NameIndexRegistry registry;
    StatCounterRef kept("relinks to collision cells");
    EXPECT_EQ(kept.Get(&registry, false), nullptr);
    EXPECT_EQ(registry.GetCount(), 0u);
    registry.FindOrAdd("relinks to collision cells");
    // The miss answered above must not stick once somebody else has added the name.
    EXPECT_EQ(kept.Get(&registry, false), registry.Find("relinks to collision cells"));
}

// A miss is kept; every change of the registry's counters must still reach
// the kept answer, whichever way it goes.
TEST(StatCounterRef, AKeptMissFollowsEveryChangeOfTheCounters)
{
    NameIndexRegistry registry;
    StatCounterRef kept("relinks to collision cells");
    // The steps build on one another. The third adds the wanted name, the fourth adds a different
    // one and must leave the hit in place, the fifth clears both.
    const struct
    {
        const char* added;  // null: Clear
        bool found;
    } steps[] = {{"PhysicObjs in cells", false}, {nullptr, false}, {"relinks to collision cells", true},
                 {"node relinks in server", true}, {nullptr, false}, {"relinks to collision cells", true}};
    EXPECT_EQ(kept.Get(&registry, false), nullptr);
    for (const auto& step : steps)
    {
        if (step.added)
            registry.FindOrAdd(step.added);
        else
            registry.Clear();
        StatCounter* answer = kept.Get(&registry, false);
        EXPECT_EQ(answer, registry.Find("relinks to collision cells")) << (step.added ? step.added : "Clear");
        EXPECT_EQ(answer != nullptr, step.found) << (step.added ? step.added : "Clear");
        // Nothing changed since the last call, so this one checks the answer the handle kept.
        EXPECT_EQ(kept.Get(&registry, false), answer) << "asked again";
    }
    // The last Clear is followed by a single FindOrAdd, so any second counter would have come from
    // Get.
    EXPECT_EQ(registry.GetCount(), 1u) << "never made without add";
}

}  // namespace
