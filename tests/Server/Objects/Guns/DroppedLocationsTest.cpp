// The oil, smoke and nail locations' counters on the vehicles inside, and
// the vehicle splinter's class.
#include "ShellsTestSupport.h"

#include "../LocationTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A kind whose looks find what the test scripts.
template <class Kind>
class Scripted : public Kind
{
public:
    using Kind::Kind;
    // These pointers are borrowed: the truck put in here belongs to the level, so it must stay
    // alive for as long as the location may still look.
    std::vector<Obj*> scripted;

protected:
    void CollectIntersected(GeomUserDataSet& result) override { test::InsertIntersections(scripted, result); }
};

class DroppedLocationsTest : public test::ShellsLevelTest
{
protected:
    // The frame time is shared state outside the fixture, so the destructor sets it back to zero.
    // Without that, a later test would start with 0.1 s.
    DroppedLocationsTest() { AIFrameTime::Set(0.1f, 0); }
    ~DroppedLocationsTest() override { AIFrameTime::Set(0, 0); }
};

// Two overlapping locations take the vehicle's counter through 1, 2, 1, 0. A plain flag would
// already be cleared by the first leave, while the truck is still inside the second location.
TEST_F(DroppedLocationsTest, EachKindRaisesItsOwnCounterAndOverlapsAddUp)
{
    struct Row
    {
        const char* prototype;
        bool (Vehicle::*on)() const;
    } rows[] = {{"oil", &Vehicle::IsOnOilMode}, {"smoke", &Vehicle::IsInSmokeScreenMode},
                {"nails", &Vehicle::IsInStoppageMode}};
    for (const Row& row : rows)
    {
        Vehicle* truck = MakeVehicle("plain_vehicle");
        TemporaryLocation* first = Make<TemporaryLocation>(row.prototype);
        TemporaryLocation* second = Make<TemporaryLocation>(row.prototype);
        ASSERT_TRUE(truck && first && second) << row.prototype;
        first->OnObjectEnter(truck);
        second->OnObjectEnter(truck);
        first->OnObjectLeave(truck);
        EXPECT_TRUE((truck->*row.on)()) << row.prototype << ": still inside the other";
        second->OnObjectLeave(truck);
        EXPECT_FALSE((truck->*row.on)()) << row.prototype;
        // Only its own counter moved.
        int raised = 0;
        // The truck is back in one location, so the sum over the three modes must be 1; a kind
        // that also raised a neighbour's counter would give 2 or 3.
        first->OnObjectEnter(truck);
        for (const Row& other : rows)
            raised += (truck->*other.on)() ? 1 : 0;
        EXPECT_EQ(1, raised) << row.prototype;
    }
}

// If the stray leave took the counter to -1, the next enter would only bring it back to 0 and the
// truck inside would read as outside.
TEST_F(DroppedLocationsTest, AnUnmatchedSmokeLeaveStaysAtZero)
{
    Vehicle* truck = MakeVehicle("plain_vehicle");
    TemporaryLocation* smoke = Make<TemporaryLocation>("smoke");
    ASSERT_TRUE(truck && smoke);
    smoke->OnObjectLeave(truck);
    smoke->OnObjectEnter(truck);
    EXPECT_TRUE(truck->IsInSmokeScreenMode()) << "one enter after the stray leave is inside";
    smoke->OnObjectLeave(truck);
    EXPECT_FALSE(truck->IsInSmokeScreenMode());
}

TEST_F(DroppedLocationsTest, AnObjectThatIsNoVehicleChangesNothing)
{
    Vehicle* truck = MakeVehicle("plain_vehicle");
    TemporaryLocation* nails = Make<TemporaryLocation>("nails");
    Mine* notAVehicle = Make<Mine>("mine");
    ASSERT_TRUE(truck && nails && notAVehicle);
    nails->OnObjectEnter(notAVehicle);
    nails->OnObjectLeave(notAVehicle);
    // A null object must be passed over just like one of the wrong class.
    nails->OnObjectEnter(nullptr);
    EXPECT_FALSE(truck->IsInStoppageMode());
}

// The removed location gets no leave call from the test, so Remove itself must settle the count
// for whatever is inside. Otherwise the truck would keep its oil mode with no oil left.
TEST_F(DroppedLocationsTest, ALocationRemovedWhileAVehicleIsInsideLowersItsCounter)
{
    Vehicle* truck = MakeVehicle("round_vehicle");
    ASSERT_TRUE(truck);
    level->world.container->ProcessQueues();
    ASSERT_TRUE(truck->GetIntersection()) << "the look finds vehicles by their intersection sphere";
    const int id = level->prototypes.GetPrototypeId(CStr("oil"));
    auto* info = static_cast<EngineOilLocationPrototypeInfo*>(level->prototypes.GetPrototypeInfo(id));
    // Made with new because the prototype's name would not give the scripted subclass. It still
    // uses the "oil" prototype's data, and it is handed to the container instead of being deleted
    // here.
    Scripted<EngineOilLocation>* oil = new Scripted<EngineOilLocation>(info);
    level->world.container->AddObject(oil);
    oil->SetPosition(truck->GetPosition());
    oil->SetBelong(-1);  // as the pusher drops it: it hinders everyone
    oil->scripted = {truck};
    oil->Update(0.1f, 0);  // activates (ActivateTime 0)
    oil->Update(0.1f, 0);  // looks: the truck enters
    ASSERT_TRUE(truck->IsOnOilMode());
    oil->Remove();
    EXPECT_FALSE(truck->IsOnOilMode());
}

TEST_F(DroppedLocationsTest, TheSplinterIsADummyOfItsOwnClassMadeOnlyFromItsPrototype)
{
    rtClass* record = VehicleSplinter::GetStaticClass();
    EXPECT_STREQ("VehicleSplinter", record->m_name);
    EXPECT_TRUE(record->IsDerivedFromName("DummyObject"));
    // The recorder has to exist before CreateObject, which both asserts and returns null.
    test::AssertRecorder asserts;
    EXPECT_EQ(nullptr, record->CreateObject());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be created directly\""));
    for (const char* name : {"EngineOilLocation", "SmokeScreenLocation", "NailLocation"})
    {
        rtClass* kind = g_Kernel->FindClass(CStr(name));
        ASSERT_TRUE(kind) << name;
        EXPECT_TRUE(kind->IsDerivedFromName("TemporaryLocation")) << name;
    }
}

}  // namespace
