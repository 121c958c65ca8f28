/*
 * Loads barricades from level text under known random seeds and checks which of them stay. Each
 * test seeds the engine's generator right before a load, so the barricade's draw is the first
 * after the seed and can be computed here independently. A draw above the barricade's probability
 * removes it, unless the container is in runtime mode, as for a restored game. The remaining tests
 * follow the probability itself: from the prototype or its parent, overridden by the level,
 * clamped when set, and written to a save only when it differs from 1.
 */
#include "LocationObjectsSupport.h"

#include "Server/Objects/Barricade.h"
#include "Server/Objects/PropertyIds.h"
#include "core/Random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using test::LocationObjectsTest;

// The engine generator's first result after a seed, from its published
// formula: x = x * 214013 + 2531011, result (x >> 16) & 0x7FFF.
int FirstDrawAfter(uint32_t seed)
{
    // Unsigned arithmetic wraps at 32 bits, which the formula relies on. Seed 1 gives 2745024, and
    // shifted by 16 that is 41.
    const uint32_t x = seed * 214013u + 2531011u;
    return int((x >> 16) & 0x7FFF);
}

// Answers for the barricade class and passes other names on to the shared factory, so the
// fixture's usual prototypes still load.
PrototypeInfo* CreateBarricadeTestInfo(const CStr& className)
{
    if (className == "Barricade")
        return new BarricadePrototypeInfo;
    return test::CreateLocationObjectsInfo(className);
}

class BarricadeTest : public LocationObjectsTest
{
protected:
    BarricadeTest()
    {
        test::RegisterClassOnce(ObjPrefab::GetStaticClass());
        test::RegisterClassOnce(Barricade::GetStaticClass());
        SimplePhysicObj::RegisterPropertyNames();
        Barricade::RegisterPropertyNames();
        // The classes, property names and factory have to be in place before the prototypes load,
        // because loading creates the infos through this factory.
        PrototypeManager::SetInfoFactory(CreateBarricadeTestInfo);
        // "fence" names no probability and gets the default of 1; "halfChild" names none either
        // but takes 0.5 from its parent.
        LoadPrototypes(
            "<Prototype Class=\"Barricade\" Name=\"fence\" Size=\"1 1 1\" />\n"
            "<Prototype Class=\"Barricade\" Name=\"rare\" Size=\"1 1 1\" Probability=\"0.3\" />\n"
            "<Prototype Class=\"Barricade\" Name=\"never\" Size=\"1 1 1\" Probability=\"0\" />\n"
            "<Prototype Class=\"Barricade\" Name=\"half\" Size=\"1 1 1\" Probability=\"0.5\" />\n"
            "<Prototype Class=\"Barricade\" Name=\"halfChild\" ParentPrototype=\"half\" />\n");
    }
    ~BarricadeTest() override { level->world.container->SetRuntimeMode(0); }

    // A barricade loaded from its level entry after the seed.
    Barricade* Load(uint32_t seed, const char* prototype, const char* attributes = "")
    {
        // Nothing may draw between the seed and the load, or the expected draw would no longer be
        // the barricade's.
        EngineSrand(seed);
        return dynamic_cast<Barricade*>(LoadedFrom(std::string("<?xml version=\"1.0\" ?>\n<Object Prototype=\"") +
                                                   prototype + "\" " + attributes + " />\n"));
    }
};

TEST_F(BarricadeTest, TheDrawAgainstTheProbabilityKeepsOrRemoves)
{
    const uint32_t seeds[] = {1, 7, 99, 2024, 31337, 123456789};
    struct Row
    {
        const char* prototype;
        float probability;
    } rows[] = {{"never", 0.0f}, {"rare", 0.3f}, {"fence", 1.0f}};
    int kept = 0, removed = 0;
    for (const Row& row : rows)
        for (uint32_t seed : seeds)
        {
            Barricade* barricade = Load(seed, row.prototype);
            ASSERT_NE(nullptr, barricade) << row.prototype;
            // The factor maps 0..32767 onto 0..1. Seed 1 draws 41, about 0.00125, and stays at
            // 0.3; seed 123456789 draws 13259, about 0.405, and goes. A draw equal to the
            // probability stays.
            const bool expectRemoved = float(FirstDrawAfter(seed)) * 0.000030518509f > row.probability;
            EXPECT_EQ(expectRemoved, barricade->IsRemoved()) << row.prototype << " seed " << seed;
            (barricade->IsRemoved() ? removed : kept) += 1;
        }
    // The seeds give both outcomes for 0.3.
    EXPECT_GT(kept, int(std::size(seeds)));
    // "never" loses all six, "fence" keeps all six and "rare" keeps five, so 11 are kept and 7
    // removed.
    EXPECT_GT(removed, int(std::size(seeds)) - 1);
}

TEST_F(BarricadeTest, ARestoredGameNeverRemovesABarricade)
{
    // With probability 0 each of these seeds would remove the barricade in the normal mode, as the
    // test above shows; only the mode differs.
    level->world.container->SetRuntimeMode(1);
    int savedId = 500;
    for (uint32_t seed : {1u, 7u, 99u, 2024u})
    {
        // A saved game names each object's id.
        const std::string id = "ObjectId=\"" + std::to_string(savedId++) + "\"";
        Barricade* barricade = Load(seed, "never", id.c_str());
        ASSERT_NE(nullptr, barricade);
        EXPECT_FALSE(barricade->IsRemoved()) << seed;
    }
}

TEST_F(BarricadeTest, TheLevelsProbabilityOfOneOutweighsThePrototype)
{
    for (uint32_t seed : {1u, 7u, 99u, 2024u, 31337u})
    {
        // The attribute in the level entry replaces the 0.5 from the prototype.
        Barricade* barricade = Load(seed, "half", "Probability=\"1\"");
        ASSERT_NE(nullptr, barricade);
        EXPECT_FALSE(barricade->IsRemoved()) << seed;
        EXPECT_FLOAT_EQ(1.0f, barricade->GetProbability());
    }
}

TEST_F(BarricadeTest, TheProbabilityIsClampedAndItsDefaultIsOne)
{
    // In this mode no draw can remove the barricade whose property is examined.
    level->world.container->SetRuntimeMode(1);
    Barricade* barricade = Load(1, "half", "ObjectId=\"600\"");
    ASSERT_NE(nullptr, barricade);
    EXPECT_FLOAT_EQ(0.5f, barricade->GetPropertyById(PropertyIds::Probability).AsFloat());
    // The default is the class's own 1, not the prototype's 0.5.
    EXPECT_FLOAT_EQ(1.0f, barricade->GetDefaultPropertyById(PropertyIds::Probability).AsFloat());
    struct Row
    {
        // The order matters: the last row leaves 0.25 on the object, and the saved text below is
        // checked for it.
        float set, stored;
    } rows[] = {{1.7f, 1.0f}, {-0.4f, 0.0f}, {0.25f, 0.25f}};
    for (const Row& row : rows)
    {
        AIParam value;
        value.SetFloat(row.set);
        barricade->SetPropertyById(PropertyIds::Probability, value);
        EXPECT_FLOAT_EQ(row.stored, barricade->GetProbability()) << row.set;
    }
    // Saved when it differs from 1, whatever the prototype says.
    const std::string text = SavedText(barricade);
    EXPECT_NE(std::string::npos, text.find("Probability=\"0.250\"")) << text;
    AIParam one;
    one.SetFloat(1.0f);
    barricade->SetPropertyById(PropertyIds::Probability, one);
    // At 1 the attribute is left out, although the prototype's value is 0.5.
    EXPECT_EQ(std::string::npos, SavedText(barricade).find("Probability="));
}

TEST_F(BarricadeTest, AnInheritingPrototypeCopiesTheProbabilityAndTheObjectList)
{
    const int id = level->prototypes.GetPrototypeId(CStr("halfChild"));
    const BarricadePrototypeInfo* child =
        dynamic_cast<const BarricadePrototypeInfo*>(level->prototypes.GetPrototypeInfo(id));
    ASSERT_NE(nullptr, child);
    EXPECT_FLOAT_EQ(0.5f, child->m_probability);
    // The recorder has to exist before the call whose assertion it is to see; the call itself
    // returns null.
    test::AssertRecorder asserts;
    EXPECT_EQ(nullptr, Barricade::GetStaticClass()->CreateObject());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be created directly\""));
}

}  // namespace
