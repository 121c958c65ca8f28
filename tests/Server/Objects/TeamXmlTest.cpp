// The team's object XML (AI record, formation) and runtime XML (path,
// tactic id, frozen flag), each written, read back and written again.
#include "TeamTestSupport.h"

#include "Server/Ai/SearchPath.h"
#include "Server/Formations/Formation.h"
#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/Formations/Formation.h"
#include "Server/ObjectLoader.h"
#include "Base/ObjXmlTextSupport.h"
#include "core/XmlTestSupport.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using test::TeamLevel;
using test::TeamTestVehicle;

// Most cases here follow one pattern: set values on a team, save it, load the text into a second
// team, then compare both single values and the whole text. The value checks are needed as well,
// because a field that neither save wrote would leave the two texts equal.
class TeamXmlTest : public ::testing::Test
{
protected:
    // The team is made in the body, after the member initialisers have run, so level is ready by
    // then. It starts without vehicles; a case adds the ones it needs.
    TeamXmlTest() { team = level.NewTeam(); }

    // The element the saver fills, as the root of a document of its own.
    struct Saved
    {
        // Document and element are held together, so the element can still be read after the
        // saving helper has returned. Text() writes the whole document, so element names,
        // attributes and child order take part in a comparison.
        ref_ptr<XmlDocument> doc;
        ref_ptr<XmlNode> element;
        std::string Text() const { return test::Save(doc.get()); }
    };
    static Saved NewElement(const char* name)
    {
        // The element is appended to its document before it is filled; otherwise Text() would
        // write a document without it.
        Saved saved;
        saved.doc = ref_ptr<XmlDocument>(g_Kernel->NewXmlDocument());
        saved.element = ref_ptr<XmlNode>(saved.doc->CreateNode(XML_NODE_ELEMENT, name));
        saved.doc->AppendChild(saved.element.get());
        return saved;
    }
    static Saved SaveObject(Team* which)
    {
        Saved saved = NewElement("Object");
        // A case may save the same team more than once, so its saved flag is cleared before each
        // write. Member vehicles carry flags of their own, which this call site does not reset.
        which->ResetSavedFlag();
        EXPECT_TRUE(which->SaveToXML(saved.doc.get(), saved.element.get()));
        return saved;
    }
    static Saved SaveRuntime(Team* which)
    {
        Saved saved = NewElement("Runtime");
        EXPECT_TRUE(which->SaveRuntimeToXML(saved.doc.get(), saved.element.get()));
        return saved;
    }
    // A team read from a saved element, as a level load makes it.
    Team* Load(const Saved& saved)
    {
        // The loader hands back an object id, not a pointer. The lookup and the cast give null
        // when the id names nothing or names an object that is not a team, so callers assert on
        // the result.
        const int id = DynamicScene::LoadObjectFromXml(saved.doc.get(), saved.element.get(), ObjectClassFilter());
        Team* loaded = dynamic_cast<Team*>(theObjects->GetEntityByObjId(id));
        // The post-load step is run by hand here, since one object is loaded on its own rather
        // than a whole level.
        if (loaded)
            loaded->RunPostLoadStep1();
        return loaded;
    }
    static int ChildCount(const Saved& saved, const char* name)
    {
        int n = 0;
        ForEachChildElement(saved.doc.get(), saved.element.get(), name, [&n](XmlNode*) { ++n; });
        return n;
    }

    TeamLevel level;
    Team* team = nullptr;
};

TEST_F(TeamXmlTest, ObjectXmlCarriesTheAiAndTheFormationAndReadsBack)
{
    level.NewVehicle(team, CVector(0, 0, 0));
    level.NewVehicle(team, CVector(10, 0, 0));
    // The command is set before the AI acts, so the action runs with it. The state it ends in is
    // compared by name after the load.
    team->GetAI()->SetCommand(1);
    team->GetAI()->AIAction(team);
    team->GetFormation()->SetPosition(CVector(40, 0, 60));
    // 12.5 has an exact binary value, so the trip through decimal text leaves no rounding to
    // excuse a difference.
    team->GetFormation()->SetDistBetweenVehicles(12.5f);
    const Saved first = SaveObject(team);
    EXPECT_EQ(1, ChildCount(first, "AI"));
    EXPECT_EQ(1, ChildCount(first, "Formation"));

    // The first team is still alive, so the load has to make a second object beside it. The checks
    // that follow prove that neither the team nor its formation is shared.
    Team* loaded = Load(first);
    ASSERT_NE(nullptr, loaded);
    ASSERT_NE(team, loaded);
    ASSERT_NE(nullptr, loaded->GetFormation());
    EXPECT_NE(team->GetFormation(), loaded->GetFormation());
    // The formation refers to its team by id. One that kept the saved team's id would belong to
    // the wrong team.
    EXPECT_EQ(loaded->GetId(), loaded->GetFormation()->GetParentId());
    EXPECT_FLOAT_EQ(12.5f, loaded->GetFormation()->GetDistBetweenVehicles());
    EXPECT_EQ(2, loaded->GetVehicleCount());
    EXPECT_TRUE(loaded->Validate());
    EXPECT_EQ(team->GetAI()->GetCurrentState().name, loaded->GetAI()->GetCurrentState().name);
    EXPECT_EQ(first.Text(), SaveObject(loaded).Text());
}

// The formation of a saved game moves on at the speed it was saved with;
// a level's team starts it at its slowest member's cruising speed.
TEST_F(TeamXmlTest, TheFormationOfASavedGameKeepsItsSpeed)
{
    level.NewVehicle(team, CVector(0, 0, 0));
    level.NewVehicle(team, CVector(10, 0, 0));
    ASSERT_NE(nullptr, team->GetFormation());
    const float slowest = team->GetMinCruisingSpeed();
    // A quarter of the slowest member's speed keeps the two outcomes apart: with a slowest speed
    // of 20, the saved game must give 5 and the level 20.
    team->GetFormation()->SetLinearVelocity(slowest * 0.25f);
    std::vector<std::pair<int, Saved>> saves;
    // Both saves are taken before anything is loaded, because the second loop empties the
    // container and team must not be used after that. Mode 1 comes first, so the loop ends with
    // mode 0 set.
    for (int mode : {1, 0})
    {
        theObjects->SetRuntimeMode(mode);
        // SaveObject clears the team's flag but not those of its vehicles, and the same vehicles
        // are written in both passes.
        for (Obj* vehicle : team->GetVehicles())
            vehicle->ResetSavedFlag();
        saves.emplace_back(mode, SaveObject(team));
    }
    for (const auto& save : saves)
    {
        SCOPED_TRACE(save.first);
        theObjects->RemoveAllObjects(true);
        // Each text is loaded in the mode it was saved in, after the container has been emptied of
        // the earlier objects.
        theObjects->SetRuntimeMode(save.first);
        Team* loaded = Load(save.second);
        // The mode goes back to 0 before the assertions, since a failed ASSERT leaves the test at
        // once and would carry mode 1 into the next one.
        theObjects->SetRuntimeMode(0);
        ASSERT_NE(nullptr, loaded);
        ASSERT_NE(nullptr, loaded->GetFormation());
        EXPECT_NEAR(save.first == 1 ? slowest * 0.25f : slowest, loaded->GetFormation()->GetLinearVelocity(), 1e-3f);
    }
}

TEST_F(TeamXmlTest, RuntimeXmlRoundTripsThePathTacticAndFrozenFlag)
{
    const SearchPath::Point points[3] = {{0, 0}, {50, 20}, {80, 90}};
    team->SetPath(new SearchPath(points, 3));
    team->SetFrozen(true);
    Obj* tactic = CreateTacticObject(level.prototypes.GetPrototypeId(CStr("tacticA")));
    team->SetTactic(tactic);
    const Saved first = SaveRuntime(team);
    // The attribute holds the id of the tactic object itself, not that of its prototype.
    EXPECT_EQ(std::to_string(tactic->GetId()), first.element->GetAttribute("TeamTacticId"));
    EXPECT_STREQ("1", first.element->GetAttribute("Frozen"));

    // The second team starts with no path and no tactic, so what it shows afterwards came from the
    // XML. The tactic object still exists, so its id can be resolved again.
    Team* other = level.NewTeam();
    ASSERT_TRUE(other->LoadRuntimeFromXML(first.doc.get(), first.element.get()));
    ASSERT_NE(nullptr, other->GetPath());
    // Just the number of points is checked here; their coordinates are covered by the text
    // comparison at the end.
    EXPECT_EQ(3u, other->GetPath()->GetNumPoints());
    EXPECT_TRUE(other->IsFrozen());
    EXPECT_EQ(tactic->GetId(), other->GetTacticId());
    EXPECT_EQ(first.Text(), SaveRuntime(other).Text());
}

// A saved tactic id is the team's tactic only when it names a tactic: one
// naming a vehicle is no tactic, and dropping the tactic leaves that
// vehicle alone; an id that wraps is refused.
TEST_F(TeamXmlTest, ASavedTacticIdThatNamesNoTacticIsNoTactic)
{
    TeamTestVehicle* vehicle = level.NewVehicle(nullptr, CVector(30, 0, 30));
    Obj* tactic = CreateTacticObject(level.prototypes.GetPrototypeId(CStr("tacticA")));
    ASSERT_TRUE(vehicle && tactic);
    // The second row keeps the id but yields no tactic object. The third adds 2^32 to a valid id:
    // for id 7 the text is 4294967303, which cut to 32 bits would be 7 again and pass as the real
    // tactic. It must give -1, as the empty text does.
    const struct
    {
        std::string text;
        int id;
        Obj* tactic;
    } rows[] = {{std::to_string(tactic->GetId()), tactic->GetId(), tactic},
                {std::to_string(vehicle->GetId()), vehicle->GetId(), nullptr},
                {std::to_string(int64_t(tactic->GetId()) + 4294967296ll), -1, nullptr},
                {"", -1, nullptr}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        Team* other = level.NewTeam();
        ref_ptr<XmlDocument> doc = test::Parse("<Runtime TeamTacticId=\"" + row.text + "\"/>");
        ref_ptr<XmlNode> runtime = test::Cursor(doc.get());
        ASSERT_TRUE(doc->FirstChild(runtime.get(), "Runtime"));
        // A refused tactic id does not fail the load; it merely leaves the team without a tactic.
        ASSERT_TRUE(other->LoadRuntimeFromXML(doc.get(), runtime.get()));
        EXPECT_EQ(row.id, other->GetTacticId());
        EXPECT_EQ(row.tactic, other->GetTactic());
        if (row.tactic)
            continue;
        // Clearing the tactic and removing the team are the two moments at which a team could take
        // the named object with it, so both are tried before the vehicle is checked.
        other->SetTactic(nullptr);
        other->Remove();
        EXPECT_FALSE(vehicle->IsRemoved());
    }
}

TEST_F(TeamXmlTest, AnEmptyPathElementGivesNoPath)
{
    // A team without a path still writes one Path element, with no points in it.
    const Saved first = SaveRuntime(team);
    EXPECT_EQ(1, ChildCount(first, "Path"));
    Team* other = level.NewTeam();
    const SearchPath::Point points[2] = {{0, 0}, {5, 5}};
    // The receiving team gets a path first, so a null path afterwards proves that the load cleared
    // it.
    other->SetPath(new SearchPath(points, 2));
    ASSERT_TRUE(other->LoadRuntimeFromXML(first.doc.get(), first.element.get()));
    EXPECT_EQ(nullptr, other->GetPath());
    other->PostLoadStep1();
    EXPECT_FALSE(other->GetFormation()->HasPath());
    EXPECT_EQ(first.Text(), SaveRuntime(other).Text());
}

TEST_F(TeamXmlTest, AFrozenLoadedTeamDoesNotStepItsMatrixButItsVehiclesRun)
{
    TeamTestVehicle* vehicle = level.NewVehicle(team, CVector(0, 0, 0));
    Saved frozen = NewElement("Runtime");
    // The element carries this one key, and the load must still succeed with the others absent.
    frozen.element->SetAttribute("Frozen", "1");
    ASSERT_TRUE(team->LoadRuntimeFromXML(frozen.doc.get(), frozen.element.get()));
    // The setup may have made native calls already, so the journal is emptied before the update
    // under test.
    test::Natives().calls.clear();
    team->Update(1.0f, 0);
    EXPECT_TRUE(test::Natives().calls.empty());
    EXPECT_TRUE(vehicle->updatingSwitches.empty());
    // The same update on the unfrozen team does record calls, which shows that the empty journal
    // above was due to the flag.
    team->SetFrozen(false);
    team->Update(1.0f, 0);
    EXPECT_FALSE(test::Natives().calls.empty());
}

}  // namespace

namespace {

// A full save of a level holding an attacked team: saved, the container
// emptied, loaded back and saved again gives the same bytes; a save whose
// writes fail keeps the previous file as it was.
TEST(TeamSaveTest, AFullSaveReloadsToTheSameBytesAndAFailedSaveKeepsTheOldFile)
{
    TeamLevel level;
    DynamicScene scene;
    theObjects->SetRuntimeMode(1);
    Team* team = level.NewTeam();
    // The members stand 1.5 apart with radii of 2 each, so their spheres overlap (2 + 2 > 1.5)
    // when the scene is saved.
    level.NewVehicle(team, CVector(0, 0, 0))->intersectionRadius = 2.0f;
    level.NewVehicle(team, CVector(1.5f, 0, 0))->intersectionRadius = 2.0f;
    TeamTestVehicle* enemy = level.NewVehicle(nullptr, CVector(0, 0, 100), TeamLevel::kEnemy);
    // One tactic is rated, so the attack that follows has a single rated candidate.
    test::Tactics().ratings = {{"tacticB", 1.0f}};
    team->AttackTarget(enemy->GetId());
    const SearchPath::Point points[2] = {{0, 0}, {30, 40}};
    SearchPath* path = new SearchPath(points, 2);
    team->SetPath(path);
    team->GetFormation()->SetPath(path, true);  // as a found path is given
    level.Settle();
    ASSERT_TRUE(team->IsTacticAlive());
    // The id is copied now because the round trip empties the container, after which team must not
    // be used.
    const int tacticId = team->GetTacticId();

    const test::SceneRoundTrip trip = test::RoundTripScene(scene, level.events);
    // Two empty texts would compare equal, so the three steps must have succeeded before the bytes
    // are compared.
    ASSERT_TRUE(trip.saved && trip.loaded && trip.savedAgain);
    EXPECT_NE(std::string::npos, trip.first.find("TeamTacticId=\"" + std::to_string(tacticId) + "\""));
    EXPECT_EQ(trip.first, trip.second);
    EXPECT_TRUE(trip.faultReported);
    // At least one write must really have failed; without that, the unchanged file would prove
    // nothing.
    EXPECT_LT(0, trip.faultHits);
    EXPECT_EQ(trip.first, trip.afterFault);
    theObjects->SetRuntimeMode(0);
}

TEST(TeamSaveTest, ATeamSavedPartWayAlongItsPathResumesAtTheSavedPoint)
{
    TeamLevel level;
    DynamicScene scene;
    theObjects->SetRuntimeMode(1);
    Team* team = level.NewTeam();
    level.NewVehicle(team, CVector(0, 0, 0));
    const SearchPath::Point points[5] = {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}};
    SearchPath* path = new SearchPath(points, 5);
    team->SetPath(path);
    Formation* formation = team->GetFormation();
    ASSERT_NE(nullptr, formation);
    formation->SetPath(path, true);
    formation->SetLinearVelocity(4.0f);
    // At speed 4 a step of 0.5 covers 2 units, so the 40-unit path takes about 20 steps. The limit
    // of 200 keeps a formation that does not move from hanging the test, and the assertion after
    // the loop tells the two endings apart.
    for (int i = 0; i < 200 && formation->GetCurPathPoint() < 3; ++i)
        formation->Update(0.5f, 0);
    ASSERT_EQ(3, formation->GetCurPathPoint());
    const CVector at = formation->GetPosition();
    level.Settle();

    const test::SceneRoundTrip trip = test::RoundTripScene(scene, level.events);
    ASSERT_TRUE(trip.saved && trip.loaded && trip.savedAgain);
    Team* loaded = nullptr;
    // The old pointers are dead after the round trip, so the team is looked up among the ids now
    // in the container. The scene was saved with one team, so the last match is that team.
    for (int id : theObjects->GetAllObjectIds())
        if (Team* candidate = dynamic_cast<Team*>(theObjects->GetEntityByObjId(id)))
            loaded = candidate;
    ASSERT_NE(nullptr, loaded);
    ASSERT_NE(nullptr, loaded->GetPath());
    EXPECT_EQ(5u, loaded->GetPath()->GetNumPoints());
    ASSERT_NE(nullptr, loaded->GetFormation());
    EXPECT_TRUE(loaded->GetFormation()->HasPath());
    EXPECT_EQ(3, loaded->GetFormation()->GetCurPathPoint()) << "not back at the first point";
    EXPECT_NEAR(at.x, loaded->GetFormation()->GetPosition().x, 1e-3f);
    EXPECT_NEAR(at.z, loaded->GetFormation()->GetPosition().z, 1e-3f);
    theObjects->SetRuntimeMode(0);
}

}  // namespace
