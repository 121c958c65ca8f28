// The repository objects generator: the entries it reads, and how it tops
// a repository up, draw by draw.
#include "../RepositoryTestSupport.h"
#include "GeneratorTestSupport.h"
#include "support/TestSupport.h"

#include "Server/Objects/RepositoryObjectsGenerator.h"
#include "Server/Server.h"
#include "core/Random.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::Draws;
using test::DrawsTaken;

PrototypeInfo* CreateGeneratorTestInfo(const CStr& className)
{
    if (className == "RepositoryObjectsGenerator")
        return Server::CreatePrototypeInfo(className);
    return test::CreateRepositoryTestInfo(className);
}

const unsigned kSeed = 4242;

class RepositoryObjectsGeneratorTest : public ::testing::Test
{
protected:
    RepositoryObjectsGeneratorTest()
    {
        m_previousFactory = PrototypeManager::SetInfoFactory(CreateGeneratorTestInfo);
        test::KernelLog log;
        test::LoadPrototypeText(repo.world.prototypes,
                                "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
                                "<Prototype Class=\"RepositoryObjectsGenerator\" Name=\"squares\">"
                                "<Object PrototypeName=\"square\" /></Prototype>\n"
                                "<Prototype Class=\"RepositoryObjectsGenerator\" Name=\"mixed\">"
                                "<Object PrototypeName=\"small\" /><Object PrototypeName=\"wide\" /></Prototype>\n"
                                "<Prototype Class=\"RepositoryObjectsGenerator\" Name=\"nothing\" />\n"
                                "<Prototype Class=\"RepositoryObjectsGenerator\" Name=\"faulty\">"
                                "<Object /><Object PrototypeName=\"\" /><Object PrototypeName=\"no_such\" />"
                                "<Object PrototypeName=\"small\" /></Prototype>\n"
                                "</Prototypes>\n");
        m_loadLines = log.Since();
    }
    ~RepositoryObjectsGeneratorTest() override { PrototypeManager::SetInfoFactory(m_previousFactory); }

    RepositoryObjectsGeneratorPrototypeInfo* Generator(const char* name)
    {
        return dynamic_cast<RepositoryObjectsGeneratorPrototypeInfo*>(
            repo.world.prototypes.FindPrototypeInfo(CStr(name)));
    }
    int Id(const char* name) { return repo.world.prototypes.GetPrototypeId(CStr(name)); }
    static int PrototypeAt(GeomRepository& repository, int index)
    {
        Obj* object = repository.GetItem(index).GetObject();
        return object ? object->GetPrototypeId() : -1;
    }
    int CountLines(const std::string& text) const
    {
        int n = 0;
        for (const std::string& line : m_loadLines)
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    test::RepositoryWorld repo;
    std::vector<std::string> m_loadLines;

private:
    PrototypeManager::InfoFactory m_previousFactory;
};

TEST_F(RepositoryObjectsGeneratorTest, ReadsEntriesAndLogsTheFaultyOnes)
{
    RepositoryObjectsGeneratorPrototypeInfo* faulty = Generator("faulty");
    ASSERT_NE(faulty, nullptr);
    ASSERT_EQ(faulty->m_entries.size(), 2u);
    EXPECT_STREQ(faulty->m_entries[0].prototypeName.c_str(), "no_such");
    EXPECT_EQ(faulty->m_entries[0].prototypeId, -1);
    EXPECT_EQ(faulty->m_entries[1].prototypeId, Id("small"));
    EXPECT_EQ(CountLines("Error: empty prototype name for object in RepositoryObjectsGenerator 'faulty'"), 2);
    EXPECT_GE(CountLines("Error: Unknown Object prototype: 'no_such'"), 1);
    EXPECT_EQ(Generator("squares")->CreateObject(), nullptr);
    EXPECT_EQ(Generator("squares")->GetBasePrice(), 0u);
}

TEST_F(RepositoryObjectsGeneratorTest, FullRepositoryGetsNothingButOneDraw)
{
    GeomRepository repository(8, 8);
    ASSERT_TRUE(repository.AddItemsOfPrototype(Id("small"), 5));
    EngineSrand(kSeed);
    Generator("mixed")->Fill(5, &repository);
    EXPECT_EQ(repository.GetNumItems(), 5);
    EXPECT_EQ(DrawsTaken(kSeed, EngineRand()), 1);
}

TEST_F(RepositoryObjectsGeneratorTest, FillStopsAtTheFirstObjectThatDoesNotFit)
{
    GeomRepository repository(6, 2);  // three squares
    EngineSrand(kSeed);
    Generator("squares")->Fill(5, &repository);
    EXPECT_EQ(repository.GetNumItems(), 3);
    EXPECT_EQ(DrawsTaken(kSeed, EngineRand()), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(PrototypeAt(repository, i), Id("square"));
}

TEST_F(RepositoryObjectsGeneratorTest, EntriesAreDrawnUniformlyInTurn)
{
    GeomRepository repository(8, 8);
    EngineSrand(kSeed);
    Generator("mixed")->Fill(6, &repository);
    ASSERT_EQ(repository.GetNumItems(), 6);
    // Round i draws k = 2 x r / 32768: 0 small, 1 wide; the seventh draw
    // finds six items.
    const std::vector<int> draws = Draws(kSeed, 7);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(PrototypeAt(repository, i), (2 * draws[size_t(i)]) / 32768 == 0 ? Id("small") : Id("wide"));
    EXPECT_EQ(DrawsTaken(kSeed, EngineRand()), 7);
}

TEST_F(RepositoryObjectsGeneratorTest, NoEntriesOrAnUnknownOneChangeNothing)
{
    GeomRepository repository(8, 8);
    EngineSrand(kSeed);
    Generator("nothing")->Fill(5, &repository);
    EXPECT_EQ(repository.GetNumItems(), 0);
    EXPECT_EQ(DrawsTaken(kSeed, EngineRand()), 0);
    Generator("mixed")->Fill(5, nullptr);

    // The unknown entry ends the fill whenever it is drawn.
    RepositoryObjectsGeneratorPrototypeInfo* faulty = Generator("faulty");
    for (unsigned seed = 1; seed < 40; ++seed)
    {
        GeomRepository fresh(8, 8);
        EngineSrand(seed);
        faulty->Fill(5, &fresh);
        const std::vector<int> draws = Draws(seed, 6);
        int expected = 0;
        while (expected < 5 && (2 * draws[size_t(expected)]) / 32768 == 1)
            ++expected;
        EXPECT_EQ(fresh.GetNumItems(), expected) << "seed " << seed;
    }
}

}  // namespace
