// The recollection: sampling over the game clock at GameTimeMult 1 and 2,
// positions asked for any time (the equal-times pair answers the later
// sample), removal once the vehicle is gone, the runtime XML, the delayed
// position of the player's vehicle, and the debug drawing.
#include "RecollectionTestSupport.h"

#include "core/XmlTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using test::Numbers3;
using test::RememberingVehicle;

// Tests get a recollection either bare from NewRecollection or already filled by Loaded, which
// puts exact positions and times in the list without running the clock. Saved and Flattened turn
// the state back into text that can be compared, and Sample is the one helper here that drives
// Update frame by frame.
class VehicleRecollectionTest : public test::RecollectionLevelTest
{
protected:
    // A recollection loaded from "Item" lines (inside "Items").
    VehicleRecollection* Loaded(const std::string& items, Obj* vehicle = nullptr)
    {
        VehicleRecollection* recollection = NewRecollection(vehicle);
        // Without a vehicle the VehicleId attribute is left out altogether rather than written
        // empty, so the loaded recollection keeps the id -1.
        const std::string text = "<Object" + std::string(vehicle ? " VehicleId=\"" + std::to_string(vehicle->GetId()) + "\"" : "") +
                                 "><Items>" + items + "</Items></Object>";
        ref_ptr<XmlDocument> doc = test::Parse(text);
        ref_ptr<XmlNode> element = test::Cursor(doc.get());
        // These are EXPECT checks because gtest's ASSERT macros return from the function without a
        // value, which does not compile in one that returns a pointer.
        EXPECT_TRUE(doc->FirstChild(element.get(), "Object"));
        EXPECT_TRUE(recollection->LoadRuntimeFromXML(doc.get(), element.get()));
        return recollection;
    }
    static std::string Saved(VehicleRecollection* recollection)
    {
        ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
        // The caller makes the Object element and attaches it to the document, and
        // SaveRuntimeToXML then writes into it. The text returned is the whole document, so
        // Loaded's steps can read it back.
        doc->AppendChild(element.get());
        EXPECT_TRUE(recollection->SaveRuntimeToXML(doc.get(), element.get()));
        return test::Save(doc.get());
    }
    // The saved object's attribute "VehicleId", then per "Item" of its
    // "Items" its two attributes, each "name=text"; "Items" without items
    // shows as "Items".
    static std::vector<std::string> Flattened(const std::string& saved)
    {
        std::vector<std::string> out;
        ref_ptr<XmlDocument> doc = test::Parse(saved);
        ref_ptr<XmlNode> element = test::Cursor(doc.get());
        // Both early returns hand back a shorter list instead of failing here, so the caller's
        // comparison shows what was absent. A document without "Items" gives just the VehicleId
        // entry.
        if (!doc->FirstChild(element.get(), "Object"))
            return out;
        const char* id = element->GetAttribute("VehicleId");
        out.push_back(std::string("VehicleId=") + (id ? id : "<none>"));
        ref_ptr<XmlNode> items = test::Cursor(doc.get());
        if (!element->FirstChild(items.get(), "Items"))
            return out;
        ref_ptr<XmlNode> item = test::Cursor(doc.get());
        bool any = false;
        // The same cursor is source and target of NextSibling, so it steps along the items in
        // document order until none is left.
        for (bool more = items->FirstChild(item.get(), "Item"); more; more = item->NextSibling(item.get(), "Item"))
        {
            const char* position = item->GetAttribute("Position");
            const char* time = item->GetAttribute("Time");
            out.push_back(std::string("Item Position=") + (position ? position : "<none>") +
                          " Time=" + (time ? time : "<none>"));
            any = true;
        }
        if (!any)
            out.push_back("Items");
        return out;
    }
    // frames of dt real seconds: the recollection updates, then the clock
    // advances by GameTimeMult x dt, as the container does; the truck moves
    // 1 m along x each frame. Answers the node positions before each frame.
    std::vector<CVector> Sample(VehicleRecollection* recollection, Vehicle* truck, int frames, float dt)
    {
        std::vector<CVector> nodes;
        for (int i = 0; i < frames; ++i)
        {
            truck->SetPosition(CVector(10.0f + float(i), 2, 64));
            // One position is stored per frame, so an index into nodes is also the frame number.
            // Because the clock advances after the update, frame i is sampled at i x mult x dt,
            // and frame 0 at the starting time.
            nodes.push_back(truck->GetNodePosition());
            recollection->Update(dt, 0);
            AdvanceClock(g_GlobalProperties.m_gameTimeMult * dt);
        }
        return nodes;
    }
};

// Takes the frame numbers at which samples should have been kept and works out both expectations
// from them: frame 176 at 0.04 s a frame must have the time 7.04 and the position nodes[176]. The
// time gets a tolerance because 0.04 has no exact float value.
void ExpectSamples(const VehicleRecollection* recollection, const std::vector<int>& frames, float frameGameTime,
                   const std::vector<CVector>& nodes)
{
    const VehicleRecollection::Items& items = recollection->GetItems();
    // The sizes must match before the loop, which indexes items by the position in frames.
    ASSERT_EQ(frames.size(), items.size());
    for (size_t i = 0; i < frames.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(frames[i] * frameGameTime, items[i].m_time, 1e-3f);
        EXPECT_EQ(Numbers3(nodes[frames[i]]), Numbers3(items[i].m_position));
    }
}

TEST_F(VehicleRecollectionTest, TenSecondsAtMultOneKeepTheLastThreeSecondsOneSampleAfterEach03)
{
    RememberingVehicle* truck = Truck();
    VehicleRecollection* recollection = NewRecollection(truck);
    ASSERT_TRUE(recollection);
    // 25 frames a second: 0.30 s after a sample is not yet past the
    // interval, 0.32 s is, so samples come every 8 frames; at the last
    // update (9.96 s) those older than 6.96 s are gone.
    const std::vector<CVector> nodes = Sample(recollection, truck, 250, 0.04f);
    // Samples fall on frames 0, 8, 16 and so on up to 248. The cut at 6.96 s is frame 174, so
    // frame 168 (6.72 s) has gone and frame 176 (7.04 s) is the oldest left, which makes ten
    // samples.
    ExpectSamples(recollection, {176, 184, 192, 200, 208, 216, 224, 232, 240, 248}, 0.04f, nodes);
    EXPECT_FALSE(recollection->IsRemoved());
}

TEST_F(VehicleRecollectionTest, AtMultTwoTheListCoversSixGameSecondsOneSampleAfterEach06)
{
    // Sample reads the multiplier every frame, so it has to be set before sampling starts.
    g_GlobalProperties.m_gameTimeMult = 2.0f;
    RememberingVehicle* truck = Truck();
    VehicleRecollection* recollection = NewRecollection(truck);
    // Each frame is 0.08 game seconds: samples every 8 frames (0.64 s),
    // the last update at 19.92 s keeps those from 13.92 s on.
    const std::vector<CVector> nodes = Sample(recollection, truck, 250, 0.04f);
    // The frame numbers are those of the test at mult 1, because the interval and the window both
    // grow with the multiplier. Seven frames make 0.56 s, short of 0.6, and eight make 0.64; frame
    // 168 is at 13.44 s and gone, frame 176 at 14.08 s and kept.
    ExpectSamples(recollection, {176, 184, 192, 200, 208, 216, 224, 232, 240, 248}, 0.08f, nodes);
}

TEST_F(VehicleRecollectionTest, PositionsAtTimesInterpolateAndExtrapolate)
{
    // The truck stands away from every sample in the table, so an answer taken from the vehicle
    // cannot be mistaken for one taken from the list. The "one item" row has a vehicle too and
    // still expects the sample's position, however late the time asked.
    RememberingVehicle* truck = Truck(CVector(30, 2, 40));
    struct Case
    {
        const char* what;
        std::string items;
        bool withVehicle;
        float time;
        CVector expected;
    };
    // The samples are one second apart, first moving by (3, 0, 6) and then by (0, 3, 0). At 11.25
    // a quarter of the second step is done, so y is 0.75. At 9.0 the first step is run backwards
    // to (-3, 0, -6), and at 12.5 the second runs on by half to y = 4.5.
    const std::string three = "<Item Position=\"0 0 0\" Time=\"10\"/><Item Position=\"3 0 6\" Time=\"11\"/>"
                              "<Item Position=\"3 3 6\" Time=\"12\"/>";
    const std::vector<Case> cases{
        {"no items, no vehicle", "", false, 5.0f, CVector(0, 0, 0)},
        {"no items: the vehicle's position", "", true, 5.0f, truck->GetPosition()},
        {"one item", "<Item Position=\"1 2 3\" Time=\"4\"/>", true, 100.0f, CVector(1, 2, 3)},
        {"between the first two", three, false, 10.5f, CVector(1.5f, 0, 3)},
        {"on a sample", three, false, 11.0f, CVector(3, 0, 6)},
        {"between the last two", three, false, 11.25f, CVector(3, 0.75f, 6)},
        {"1 s before the oldest", three, false, 9.0f, CVector(-3, 0, -6)},
        {"after the newest", three, false, 12.5f, CVector(3, 4.5f, 6)},
        {"equal times: the later sample", "<Item Position=\"1 0 0\" Time=\"7\"/><Item Position=\"2 0 0\" Time=\"7\"/>",
         false, 7.0f, CVector(2, 0, 0)},
        {"equal times, asked before", "<Item Position=\"1 0 0\" Time=\"7\"/><Item Position=\"2 0 0\" Time=\"7\"/>",
         false, 6.0f, CVector(2, 0, 0)},
        {"equal times, asked after", "<Item Position=\"1 0 0\" Time=\"7\"/><Item Position=\"2 0 0\" Time=\"7\"/>",
         false, 8.0f, CVector(2, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VehicleRecollection* recollection = Loaded(c.items, c.withVehicle ? truck : nullptr);
        const CVector p = recollection->GetPositionAtTime(c.time);
        // Two samples at time 7 are zero seconds apart, and dividing by that span would give
        // infinite or NaN coordinates. Finiteness is asserted first so that such a result is
        // reported as what it is.
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_EQ(Numbers3(c.expected), Numbers3(p));
    }
}

TEST_F(VehicleRecollectionTest, ARecollectionWhoseVehicleWasRemovedRemovesItselfOnItsNextUpdate)
{
    RememberingVehicle* truck = Truck();
    VehicleRecollection* recollection = NewRecollection(truck);
    // One update while the vehicle still exists gives the recollection a sample, so the later
    // removal is shown to happen with a list that is not empty.
    recollection->Update(0.04f, 0);
    ASSERT_EQ(1u, recollection->GetItems().size());
    truck->Remove();
    level->world.container->ProcessQueues();
    EXPECT_EQ(nullptr, recollection->GetVehicle());
    EXPECT_FALSE(recollection->IsRemoved()) << "the vehicle's own removal leaves it to the update";
    // A full second is well past the sampling interval, so a sample would be due at this update;
    // the recollection removes itself instead.
    AdvanceClock(1.0f);
    recollection->Update(0.04f, 0);
    EXPECT_TRUE(recollection->IsRemoved());
}

TEST_F(VehicleRecollectionTest, AStaleOrNegativeIdNamesNoVehicle)
{
    VehicleRecollection* recollection = NewRecollection(nullptr);
    EXPECT_EQ(-1, recollection->GetVehicleId());
    EXPECT_EQ(nullptr, recollection->GetVehicle());
    // Never having had a vehicle counts the same as having lost it: the first update removes the
    // recollection. A test that loads one without a vehicle must therefore read it before any
    // update.
    recollection->Update(0.04f, 0);
    EXPECT_TRUE(recollection->IsRemoved());
}

// A saved vehicle id is remembered only when it names a vehicle; a wrapped
// or empty id is refused and leaves the id as it was.
TEST_F(VehicleRecollectionTest, ASavedVehicleIdNamesOnlyAVehicle)
{
    RememberingVehicle* truck = Truck();
    const int thing = Create("thing");
    const std::string truckId = std::to_string(truck->GetId());
    // Each row gives the id text, the id held after loading and the vehicle it leads to. The id of
    // an object that is not a vehicle is kept, but GetVehicle answers null for it. The third row
    // adds 2 to the power 32, which cut to 32 bits would be the truck's own id again, so it must
    // be refused and not shortened.
    const struct
    {
        std::string id;
        int kept;
        Obj* vehicle;
    } rows[] = {{truckId, truck->GetId(), truck},
                {std::to_string(thing), thing, nullptr},
                {std::to_string(int64_t(truck->GetId()) + 4294967296ll), -1, nullptr},
                {"", -1, nullptr},
                {"-2", -1, nullptr}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.id);
        // Starting without a vehicle means a refused id shows up as the untouched -1.
        VehicleRecollection* recollection = NewRecollection(nullptr);
        ref_ptr<XmlDocument> doc = test::Parse("<Object VehicleId=\"" + row.id + "\"/>");
        ref_ptr<XmlNode> element = test::Cursor(doc.get());
        ASSERT_TRUE(doc->FirstChild(element.get(), "Object"));
        // Loading succeeds for every row, so a refused id does not make the whole object fail to
        // load.
        ASSERT_TRUE(recollection->LoadRuntimeFromXML(doc.get(), element.get()));
        EXPECT_EQ(row.kept, recollection->GetVehicleId());
        EXPECT_EQ(row.vehicle, recollection->GetVehicle());
    }
}

TEST_F(VehicleRecollectionTest, PostLoadStep2EmptiesTheList)
{
    RememberingVehicle* truck = Truck();
    VehicleRecollection* recollection =
        Loaded("<Item Position=\"1 2 3\" Time=\"4\"/><Item Position=\"2 2 3\" Time=\"5\"/>", truck);
    // The list is checked to be filled first; otherwise the check for an empty list would pass
    // even if nothing had been loaded.
    ASSERT_EQ(2u, recollection->GetItems().size());
    recollection->PostLoadStep2();
    EXPECT_TRUE(recollection->GetItems().empty());
    EXPECT_EQ(truck->GetId(), recollection->GetVehicleId());
}

// A saved game's recollection goes on from its samples: the guns that aim
// at the player's past places read them.
TEST_F(VehicleRecollectionTest, InASavedGamePostLoadStep2KeepsTheSamples)
{
    RememberingVehicle* truck = Truck();
    VehicleRecollection* recollection =
        Loaded("<Item Position=\"1 2 3\" Time=\"4\"/><Item Position=\"2 2 3\" Time=\"5\"/>", truck);
    // The runtime mode is what makes PostLoadStep2 keep the list, as the same call in the test
    // above empties it. It is set back before the check so that the mode does not outlast the call
    // under test.
    theObjects->SetRuntimeMode(1);
    recollection->PostLoadStep2();
    theObjects->SetRuntimeMode(0);
    EXPECT_EQ(2u, recollection->GetItems().size());
}

TEST_F(VehicleRecollectionTest, RuntimeXmlKeepsTheVehicleAndTheItemsInOrder)
{
    RememberingVehicle* truck = Truck();
    // An item without Position is read as 0 0 0 and one without Time as 0. The times then run
    // 4.25, 5, 0, and the expected text keeps that order, so items are not sorted by time.
    VehicleRecollection* recollection = Loaded(
        "<Item Position=\"1.5 2 3\" Time=\"4.25\"/><Item Time=\"5\"/><Item Position=\"-1 0 7\"/>", truck);
    const std::string id = std::to_string(truck->GetId());
    const std::string saved = Saved(recollection);
    EXPECT_EQ((std::vector<std::string>{"VehicleId=" + id, "Item Position=1.500 2.000 3.000 Time=4.250",
                                        "Item Position=0.000 0.000 0.000 Time=5.000",
                                        "Item Position=-1.000 0.000 7.000 Time=0.000"}),
              Flattened(saved))
        << saved;

    // The copy starts without a vehicle, so its id can come only from the saved text. Saving it
    // again must give the same text exactly, which works because the values were already written
    // with three decimals.
    VehicleRecollection* copy = NewRecollection(nullptr);
    ref_ptr<XmlDocument> doc = test::Parse(saved);
    ref_ptr<XmlNode> element = test::Cursor(doc.get());
    ASSERT_TRUE(doc->FirstChild(element.get(), "Object"));
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_EQ(truck->GetId(), copy->GetVehicleId());
    EXPECT_EQ(saved, Saved(copy));
}

TEST_F(VehicleRecollectionTest, ASavedSampleThatIsNotANumberIsLeftOutAndLogged)
{
    // The log has to be listening before Loaded runs, since the message is written during loading.
    test::KernelLog log;
    VehicleRecollection* recollection = Loaded("<Item Position=\"1 2 3\" Time=\"4\"/><Item Position=\"nan 0 0\" "
                                               "Time=\"5\"/><Item Position=\"1 1 1\" Time=\"inf\"/>"
                                               "<Item Position=\"2 2 3\" Time=\"6\"/>");
    // One bad coordinate or a bad time drops that item alone. Of the four, the first and last
    // remain, so index 1 is the sample at time 6.
    ASSERT_EQ(2u, recollection->GetItems().size());
    EXPECT_FLOAT_EQ(6.0f, recollection->GetItems()[1].m_time);
    EXPECT_TRUE(log.Contains("Error: invalid Item left out of saved VehicleRecollection"));
}

TEST_F(VehicleRecollectionTest, AnEmptyListWritesNoItemsElement)
{
    RememberingVehicle* truck = Truck();
    VehicleRecollection* recollection = NewRecollection(truck);
    const std::string saved = Saved(recollection);
    // Flattened would add an entry "Items" for an element without items, so a list of just the id
    // shows that the element was not written.
    EXPECT_EQ(std::vector<std::string>{"VehicleId=" + std::to_string(truck->GetId())}, Flattened(saved)) << saved;
    EXPECT_EQ(std::string::npos, saved.find("Items"));
}

TEST_F(VehicleRecollectionTest, TheRecollectionIsMadeOnlyFromItsPrototype)
{
    test::AssertRecorder asserts;
    // The class's own creation function answers null and raises an assertion, as Clone does below.
    // The recorder is set up first to catch both texts, which include the leading ! and the quotes
    // because an assertion reports its expression as written.
    EXPECT_EQ(nullptr, VehicleRecollection::GetStaticClass()->m_fnCreateObject());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be created directly\""));
    VehicleRecollection* recollection = NewRecollection(nullptr);
    EXPECT_EQ(nullptr, recollection->Clone());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be cloned\""));
    EXPECT_NE(nullptr, recollection->GetPrototypeInfo());
}

TEST_F(VehicleRecollectionTest, ThePlayersVehicleAimsAtItsRecollectionAtASeededDelay)
{
    g_GlobalProperties.m_gameTimeMult = 2.0f;
    RememberingVehicle* truck = Truck(CVector(64, 2, 64));
    Drive(truck);
    // Without a recollection: where it is, and no draw.
    EngineSrand(7);
    EXPECT_EQ(Numbers3(truck->GetPosition()), Numbers3(truck->PickRandomPathPoint(1.5f)));
    // This is the first number after seeding with 7, provided the call above drew none. Seeding
    // again below and getting the same number proves it.
    const int undrawn = EngineRand();

    VehicleRecollection* recollection =
        Loaded("<Item Position=\"0 0 0\" Time=\"0\"/><Item Position=\"40 0 0\" Time=\"4\"/>", truck);
    truck->RememberWith(recollection->GetId());
    AdvanceClock(4.0f);
    EngineSrand(7);
    EXPECT_EQ(undrawn, EngineRand()) << "the first call drew nothing";
    EngineSrand(7);
    // The test makes the same draw itself to learn the delay, then seeds once more so that the
    // vehicle's call gets the identical number.
    const float delay = float(EngineRand()) / 32767.0f * 1.5f;
    EngineSrand(7);
    const CVector aimed = truck->PickRandomPathPoint(1.5f);
    // Along x at 10 m a game second, 2 x delay game seconds back from 4.
    EXPECT_NEAR(40.0f - 10.0f * 2.0f * delay, aimed.x, 1e-3f);
    EXPECT_EQ(Numbers3(recollection->GetPositionAtTime(4.0f - 2.0f * delay)), Numbers3(aimed));
}

TEST_F(VehicleRecollectionTest, DebugDrawingMarksTheSamplesTheTrackAndTheAimPoint)
{
    SetDifficulty(1.0f);
    g_GlobalProperties.m_gameTimeMult = 1.0f;
    VehicleRecollection* recollection = Loaded("<Item Position=\"0 0 0\" Time=\"0\"/><Item Position=\"4 0 0\" "
                                               "Time=\"2\"/><Item Position=\"4 0 8\" Time=\"4\"/>");
    AdvanceClock(4.0f);
    // Anything drawn so far is dropped, so the list holds only what SyncNode draws.
    drawing.draws.clear();
    recollection->SyncNode();
    // The aim point: 1 s (the difficulty's delay at mult 1) before 4 s.
    const std::vector<std::string> expected{
        "cross 0.000 0.000 0.000 1.500 FFFF0000",
        "cross 4.000 0.000 0.000 1.500 FFFF0000",
        "cross 4.000 0.000 8.000 1.500 FFFF0000",
        "line 0.000 0.000 0.000  4.000 0.000 0.000 FF00FF00",
        "line 4.000 0.000 0.000  4.000 0.000 8.000 FF00FF00",
        "cross 4.000 0.000 4.000 2.500 FFFFFF00",
    };
    EXPECT_EQ(expected, drawing.draws);
}

}  // namespace
