// The complex object's operations that reach the wheels, show and hide,
// the gadget slots, wheels knocked off and blown up, the role, random skins
// and the player's recollection.
#include "VehicleDamageTestSupport.h"

#include "Server/GeomRepository.h"
#include "Server/Objects/Cabin.h"
#include "models/AnimatedModel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

// Adds to the damage fixture two cabins that differ in how many skins their model has, and a
// vehicle for each. The skin tests need both: with two skins the random choice is forced, with
// five it can vary.
class VehicleLifecycleTest : public test::VehicleDamageTest
{
protected:
    VehicleLifecycleTest()
    {
        test::BuildGroupModel(AddModel("cabin_two_skins"), {2});
        test::BuildGroupModel(AddModel("cabin_five_skins"), {5});
        // The prototype skins5 gives only its own Parts list and takes the part description from
        // its parent skins2, so the two vehicles differ in nothing but the cabin prototype.
        const std::string path = dir.file("skins.xml");
        test::WriteFile(path,
                        "<Prototypes>"
                        "<Prototype Class=\"Cabin\" Name=\"cabin2\" ModelFile=\"cabin_two_skins\" Mass=\"50\" />"
                        "<Prototype Class=\"Cabin\" Name=\"cabin5\" ModelFile=\"cabin_five_skins\" Mass=\"50\" />"
                        "<Prototype Class=\"Vehicle\" Name=\"skins2\"><MainPartDescription id=\"CHASSIS\">"
                        "<PartDescription id=\"CABIN\" lpName=\"NO_LP\" /></MainPartDescription>"
                        "<Parts><Part id=\"CHASSIS\" Prototype=\"truck_chassis\" />"
                        "<Part id=\"CABIN\" Prototype=\"cabin2\" /></Parts></Prototype>"
                        "<Prototype Class=\"Vehicle\" Name=\"skins5\" ParentPrototype=\"skins2\">"
                        "<Parts><Part id=\"CHASSIS\" Prototype=\"truck_chassis\" />"
                        "<Part id=\"CABIN\" Prototype=\"cabin5\" /></Parts></Prototype>"
                        "</Prototypes>");
        level->prototypes.LoadPrototypes(path.c_str());
        level->prototypes.RefreshPrototypes(path.c_str());
    }
    // A slot of -1 leaves the choice to the vehicle, while 0 or more asks for that slot. The
    // result is null when the prototype can't be made, and the gadget isn't attached to anything
    // yet.
    test::TestSlotGadget* Gadget(const char* prototype, int slot)
    {
        test::TestSlotGadget* gadget = Make<test::TestSlotGadget>(prototype);
        if (gadget)
            gadget->slot = slot;
        return gadget;
    }
};

// Runs one operation per case on a vehicle that has lost wheel 0, then asks each remaining wheel
// whether it arrived. The missing wheel comes first on purpose: a loop that stopped at, or
// dereferenced, the empty slot would not get to the others.
TEST_F(VehicleLifecycleTest, TheForwardedOperationsReachEveryWheelAndSkipAnEmptySlot)
{
    struct Case
    {
        const char* name;
        std::function<void(Vehicle*)> act;
        std::function<bool(Wheel*)> reached;
    };
    // One space serves all the cases, since the lambdas capture its handle, so it has to outlive
    // the loop.
    dSpaceID space = dSimpleSpaceCreate(nullptr);
    const Case cases[] = {
        {"skin", [](Vehicle* v) { v->SetSkin(5); }, [](Wheel* w) { return w->GetSkin() == 5; }},
        {"disable body", [](Vehicle* v) { v->DisableBody(); },
         [](Wheel* w) { return !OdeLayer::dBodyIsEnabled(w->GetBody()); }},
        {"enable body",
         [](Vehicle* v) {
             // Disabled first, so that the check can't pass merely because the bodies were enabled
             // from the start. The collision case below does the same.
             v->DisableBody();
             v->EnableBody();
         },
         [](Wheel* w) { return OdeLayer::dBodyIsEnabled(w->GetBody()) != 0; }},
        {"disable collision", [](Vehicle* v) { v->DisableCollision(false); },
         [](Wheel* w) { return !w->IsCollisionEnabled(); }},
        {"enable collision",
         [](Vehicle* v) {
             v->DisableCollision(false);
             v->EnableCollision(false);
         },
         [](Wheel* w) { return w->IsCollisionEnabled(); }},
        {"space", [space](Vehicle* v) { v->SetSpace(space); },
         [space](Wheel* w) {
             return dGeomGetSpace(w->GetPhysicBody()->GetGeoms().front()->GetGeom()) == space;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vehicle* vehicle = Assembled("truck");
        Wheel* knocked = vehicle->GetWheels()[0].m_wheel;
        // The slot stays in the list with a null wheel, so the indices of the other wheels don't
        // shift and the loop below can start at 1.
        vehicle->BlowOffWheel(0, 1.0f);
        ASSERT_EQ(nullptr, vehicle->GetWheels()[0].m_wheel);
        c.act(vehicle);
        for (size_t i = 1; i < vehicle->GetWheels().size(); ++i)
            EXPECT_TRUE(c.reached(vehicle->GetWheels()[i].m_wheel)) << i;
        // The loose wheel is checked in the skin case alone: it no longer belongs to the vehicle
        // and must not have taken skin 5.
        EXPECT_FALSE(c.reached(knocked) && std::string(c.name) == "skin");
        level->world.container->RemoveAllObjects(true);
    }
    // By default ODE destroys the geoms still inside a space along with it, so the vehicles have
    // to be removed before this call or their wheels would be left with dead handles.
    dSpaceDestroy(space);
}

TEST_F(VehicleLifecycleTest, TheGeomListTakesTheWheelsGeoms)
{
    Vehicle* vehicle = Assembled("truck");
    Vehicle* bare = Assembled("plain_vehicle", CVector(20, 2, 20));
    ComplexPhysicObj::GeomIdList withWheels;
    vehicle->CollectGeomIds(withWheels);
    ComplexPhysicObj::GeomIdList parts;
    // The qualified call bypasses the vehicle's override and gives the list without wheels as a
    // baseline. The full list must be longer by 4, one geom for each wheel of the truck.
    vehicle->ComplexPhysicObj::CollectGeomIds(parts);
    ASSERT_EQ(parts.size() + 4, withWheels.size());
    for (const WheelSlot& slot : vehicle->GetWheels())
    {
        const dGeomID geom = slot.m_wheel->GetPhysicBody()->GetGeoms().front()->GetGeom();
        EXPECT_NE(std::find(withWheels.begin(), withWheels.end(), geom), withWheels.end());
    }
    ComplexPhysicObj::GeomIdList none;
    bare->CollectGeomIds(none);
    EXPECT_FALSE(none.empty());
}

TEST_F(VehicleLifecycleTest, ShowAndHideReachTheWheelsAndTheTrailer)
{
    Vehicle* tractor = Assembled("tractor");
    tractor->SetName(CStr("tractor1"));
    tractor->AttachTrailer(CStr("wagon"));
    Vehicle* trailer = tractor->GetTrailer();
    ASSERT_NE(trailer, nullptr);
    level->world.container->ProcessQueues();
    // One call on the tractor has to reach three kinds of object: itself, the trailer and its
    // wheels. The wheels lose collision as well as the updating flag, and Show must bring both
    // back.
    tractor->Hide();
    EXPECT_FALSE(tractor->GetFlags() & OBJ_FLAG_UPDATING);
    EXPECT_FALSE(trailer->GetFlags() & OBJ_FLAG_UPDATING);
    for (const WheelSlot& slot : tractor->GetWheels())
    {
        EXPECT_FALSE(slot.m_wheel->GetFlags() & OBJ_FLAG_UPDATING);
        EXPECT_FALSE(slot.m_wheel->IsCollisionEnabled());
    }
    tractor->Show();
    EXPECT_TRUE(tractor->GetFlags() & OBJ_FLAG_UPDATING);
    EXPECT_TRUE(trailer->GetFlags() & OBJ_FLAG_UPDATING);
    for (const WheelSlot& slot : tractor->GetWheels())
    {
        EXPECT_TRUE(slot.m_wheel->GetFlags() & OBJ_FLAG_UPDATING);
        EXPECT_TRUE(slot.m_wheel->IsCollisionEnabled());
    }
}

// "gadget_cabin": armour slots 0 and 1, an engine slot 2.
TEST_F(VehicleLifecycleTest, GadgetsTakeTheSlotsOfTheirResourceType)
{
    // With slot -1 a gadget gets the first free slot of its own type: the first two plates take 0
    // and 1 and the number is written back into the gadget. The third finds only the engine slot
    // left, so it is refused and its effect is never applied.
    Vehicle* vehicle = Assembled("gadgeteer");
    test::TestSlotGadget* first = Gadget("armour_plate", -1);
    test::TestSlotGadget* second = Gadget("armour_plate", -1);
    test::TestSlotGadget* third = Gadget("armour_plate", -1);
    EXPECT_TRUE(vehicle->AddGadget(first));
    EXPECT_TRUE(vehicle->AddGadget(second));
    EXPECT_FALSE(vehicle->AddGadget(third));
    EXPECT_EQ(0, first->slot);
    EXPECT_EQ(1, second->slot);
    EXPECT_EQ(std::vector<bool>{true}, first->applied);
    EXPECT_TRUE(third->applied.empty());
    EXPECT_EQ(first, vehicle->GetGadgets().at(0));
    EXPECT_EQ(vehicle->GetId(), first->GetParentId());
    // Slots 0 and 1 are full by now and slot 2 is free. A turbo fits 2, whether asked for or found
    // through -1; 3 doesn't exist on this cabin and 1 is of the wrong type. A plate is turned away
    // from 0 because it is taken, and from 5 because there is no such slot.
    const struct
    {
        const char* prototype;
        int slot;
        int found;
    } cases[] = {{"turbo", 2, 2}, {"turbo", -1, 2}, {"turbo", 3, -1}, {"turbo", 1, -1}, {"armour_plate", 0, -1},
                 {"armour_plate", 5, -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.prototype) + " " + std::to_string(c.slot));
        // This only asks: the gadgets made here are never added, so slot 2 stays free from row to
        // row.
        EXPECT_EQ(c.found, vehicle->FindGadgetSlot(Gadget(c.prototype, c.slot)));
    }
    EXPECT_EQ(-1, vehicle->FindGadgetSlot(nullptr));
    EXPECT_EQ(-1, Assembled("plain_vehicle", CVector(20, 2, 20))->FindGadgetSlot(Gadget("turbo", -1)));
}

TEST_F(VehicleLifecycleTest, AGadgetWhoseSlotNoLongerFitsGoesBackToTheRepository)
{
    Vehicle* vehicle = Assembled("gadgeteer");
    test::TestSlotGadget* plate = Gadget("armour_plate", -1);
    test::TestSlotGadget* turbo = Gadget("turbo", -1);
    ASSERT_TRUE(vehicle->AddGadget(plate));
    ASSERT_TRUE(vehicle->AddGadget(turbo));
    // While the cabin is unchanged this must alter nothing. The plate's record at the end, one
    // true and one false, also shows that it wasn't applied a second time here.
    vehicle->RevalidateGadgets();
    EXPECT_EQ(2u, vehicle->GetGadgets().size());
    // A cabin without gadget slots.
    ASSERT_TRUE(vehicle->SetNewPart(CStr("CABIN"), CStr("truck_cabin")));
    vehicle->RevalidateGadgets();
    EXPECT_TRUE(vehicle->GetGadgets().empty());
    // The conditional gives -1 unless the vehicle is still the parent, so this passes once the
    // plate belongs to something else.
    EXPECT_EQ(-1, plate->GetParentId() == vehicle->GetId() ? 0 : -1);
    EXPECT_NE(-1, vehicle->GetRepository()->FindObjectItem(plate->GetId()));
    EXPECT_NE(-1, vehicle->GetRepository()->FindObjectItem(turbo->GetId()));
    // The record holds true for being applied and false for being taken off, so the effect was
    // undone exactly once.
    EXPECT_EQ((std::vector<bool>{true, false}), plate->applied);
}

// Repeats the blow with ten seeds, since the speed is random, and keeps the slowest and fastest
// for the checks after the loop.
TEST_F(VehicleLifecycleTest, AKnockedOffWheelFliesAwayAndGoesAMinuteLater)
{
    float lowest = 1e9f;
    float highest = 0.0f;
    for (unsigned seed = 1; seed <= 10; ++seed)
    {
        EngineSrand(seed * 7919u);
        Vehicle* vehicle = Assembled("truck");
        Wheel* wheel = vehicle->GetWheels()[1].m_wheel;
        vehicle->BlowOffWheel(1, 10.0f);
        EXPECT_EQ(nullptr, vehicle->GetWheels()[1].m_wheel);
        EXPECT_FALSE(vehicle->GetWheels()[1].m_present);
        // The wheel is cut loose but not removed: it has no parent and no joint, yet remains an
        // object with a velocity and a timer of 60 that ends its life.
        EXPECT_EQ(-1, wheel->GetParentId());
        EXPECT_EQ(nullptr, wheel->GetJoint());
        const float speed = wheel->GetLinearVelocity().Length();
        lowest = std::min(lowest, speed);
        highest = std::max(highest, speed);
        EXPECT_NEAR(60.0f, wheel->GetDeadTimer(), 1e-3);
        const int action = wheel->GetPhysicBody()->GetAnimAction();
        EXPECT_TRUE(action == 8 || action == 9);
        level->world.container->RemoveAllObjects(true);
    }
    // For a strength of 10 the speed must lie between 5 and 15. The last check wants a spread of
    // more than 1, which a constant speed inside that range would fail.
    EXPECT_GE(lowest, 5.0f - 1e-3f);
    EXPECT_LE(highest, 15.0f + 1e-3f);
    EXPECT_GT(highest - lowest, 1.0f);
}

TEST_F(VehicleLifecycleTest, ABlownUpWheelLeavesItsBlowEffectAndGoes)
{
    Vehicle* vehicle = Assembled("truck");
    Wheel* wheel = vehicle->GetWheels()[2].m_wheel;
    // The log has to be in place before the wheel goes, because the effect is recognised only by
    // the line that names it.
    test::KernelLog log;
    vehicle->RemoveWheel(2);
    EXPECT_TRUE(log.Contains("name: 'ET_PS_HARD_BLOW'"));
    // Unlike a wheel knocked off, this one is marked as removed at once, but its slot is emptied
    // in the same way.
    EXPECT_TRUE(wheel->IsRemoved());
    EXPECT_EQ(-1, wheel->GetParentId());
    EXPECT_EQ(nullptr, vehicle->GetWheels()[2].m_wheel);
    EXPECT_FALSE(vehicle->GetWheels()[2].m_present);
}

TEST_F(VehicleLifecycleTest, ANewRoleRemovesTheOldOne)
{
    Vehicle* vehicle = Assembled("truck");
    Obj* first = NewRole();
    Obj* second = NewRole();
    ASSERT_TRUE(first && second);
    vehicle->SetRole(first);
    EXPECT_EQ(first, vehicle->GetRole());
    // The old role is removed as an object, not just unlinked, so a caller must not go on using
    // it. Setting null does the same and leaves the vehicle without a role.
    vehicle->SetRole(second);
    EXPECT_TRUE(first->IsRemoved());
    EXPECT_EQ(second, vehicle->GetRole());
    vehicle->SetRole(nullptr);
    EXPECT_TRUE(second->IsRemoved());
    EXPECT_EQ(nullptr, vehicle->GetRole());
}

// The role id is held by id and may come from a save: an object that is no
// role is never the vehicle's role, so a new role does not remove it.
TEST_F(VehicleLifecycleTest, AnObjectThatIsNoRoleIsNeverTheRole)
{
    Vehicle* vehicle = Assembled("truck");
    Obj* thing = Make<Obj>("thing");
    ASSERT_TRUE(thing);
    // Setting the id accepts any object; it is GetRole that checks the kind and answers null.
    // SetRole therefore sees no old role here and leaves the thing alone.
    vehicle->SetRoleId(thing->GetId());
    EXPECT_EQ(nullptr, vehicle->GetRole());
    Obj* role = NewRole();
    vehicle->SetRole(role);
    EXPECT_FALSE(thing->IsRemoved());
    EXPECT_EQ(role, vehicle->GetRole());
}

// Two gadgets of one slot, as a damaged save brings them: the slot keeps
// the first, the second goes with a line, and taking the first out leaves
// the slot empty instead of taking another gadget's entry.
TEST_F(VehicleLifecycleTest, ASecondGadgetOfATakenSlotIsRefusedAndTheFirstKeepsItsEntry)
{
    Vehicle* vehicle = Assembled("gadgeteer");
    test::TestSlotGadget* first = Gadget("armour_plate", 0);
    test::TestSlotGadget* second = Gadget("armour_plate", 0);
    test::TestSlotGadget* other = Gadget("armour_plate", 1);
    ASSERT_TRUE(first && second && other);
    test::KernelLog log;
    // AddChild is called directly, with the slots already set, so the search for a free slot that
    // AddGadget makes is not what sorts out the clash. The duplicate comes last, when slot 0 is
    // already occupied.
    vehicle->AddChild(first);
    vehicle->AddChild(other);
    vehicle->AddChild(second);
    ASSERT_EQ(2u, vehicle->GetGadgets().size());
    EXPECT_EQ(first, vehicle->GetGadgets().at(0));
    EXPECT_TRUE(second->IsRemoved());
    EXPECT_TRUE(log.Contains("Warning: Vehicle: gadget slot 0 of "));
    // Lets the removal of the refused gadget run its course. It carries slot number 0 too, so
    // clearing the entry by number alone would throw out the first gadget here.
    level->world.container->ProcessQueues();
    ASSERT_EQ(2u, vehicle->GetGadgets().size());
    EXPECT_EQ(first, vehicle->GetGadgets().at(0));

    vehicle->RemoveChild(first);
    EXPECT_EQ(0u, vehicle->GetGadgets().count(0));
    EXPECT_EQ(other, vehicle->GetGadgets().at(1));
    EXPECT_EQ(-1, first->GetParentId());
}

// The choice runs over one skin fewer than the model has: two skins leave only 0, five leave 0 to
// 3. Thirty seeds must give more than two different values for the five-skin cabin, so a fixed
// result fails.
TEST_F(VehicleLifecycleTest, ARandomSkinLeavesTheCabinModelsLastSkinOut)
{
    std::set<int> two;
    std::set<int> five;
    for (unsigned seed = 1; seed <= 30; ++seed)
    {
        EngineSrand(seed * 104729u);
        Vehicle* a = Assembled("skins2");
        a->SetRandomSkin();
        two.insert(a->GetSkin());
        Vehicle* b = Assembled("skins5", CVector(20, 2, 20));
        b->SetRandomSkin();
        five.insert(b->GetSkin());
        level->world.container->RemoveAllObjects(true);
    }
    EXPECT_EQ(std::set<int>{0}, two);
    EXPECT_GE(*five.begin(), 0);
    EXPECT_LE(*five.rbegin(), 3);
    EXPECT_GT(five.size(), 2u);
}

TEST_F(VehicleLifecycleTest, AnotherVehicleTakesItsCabinsLowestLoadedSkin)
{
    // A cabin model that loads only some skins: a vehicle other than the
    // player's whose stored skin is not among them takes the lowest loaded.
    struct Case
    {
        bool loadsAll;
        std::set<int> loaded;
        int stored;
        bool player;
        // With skins 1 and 3 loaded, a stored 0 becomes 1 while a stored 3 stays. An empty set
        // gives nothing to choose from, so the stored 2 is kept, and the player's vehicle keeps
        // its 0 although it isn't loaded. In the last row the lowest loaded skin, 4, lies above
        // the stored 2 and is still taken.
        int expected;
    } cases[] = {
        {true, {}, 3, false, 3},      {false, {1, 3}, 0, false, 1}, {false, {1, 3}, 3, false, 3},
        {false, {}, 2, false, 2},     {false, {1, 3}, 0, true, 0},  {false, {4}, 2, false, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        Vehicle* vehicle = Assembled("skins5");
        ASSERT_TRUE(vehicle);
        Cabin* cabin = dynamic_cast<Cabin*>(vehicle->GetPart(CStr("CABIN")));
        ASSERT_TRUE(cabin && cabin->GetModel());
        AnimatedModel::SkinRequest request;
        request.all = c.loadsAll;
        request.indices.insert(c.loaded.begin(), c.loaded.end());
        cabin->GetModel()->SetLoadedSkins(request);
        vehicle->SetIsPlayerVehicle(c.player);
        // This call only works out the skin; the one the vehicle holds is set and corrected below.
        EXPECT_EQ(c.expected, vehicle->GetSkinFromModel(c.stored));
        // The second post-load step applies it.
        vehicle->SetSkin(c.stored);
        vehicle->PostLoadStep2();
        EXPECT_EQ(c.expected, vehicle->GetSkin());
        // Puts the default request back on the model, so that the restriction of this case doesn't
        // carry over to whatever uses the model next.
        AnimatedModel::SkinRequest all;
        cabin->GetModel()->SetLoadedSkins(all);
        level->world.container->RemoveAllObjects(true);
    }
}

// Walks through the whole life of the recollection: none for an ordinary vehicle, one made on
// becoming the player's, the same one kept on a repeated call, removed when the vehicle stops
// being the player's, and a new one made afterwards.
TEST_F(VehicleLifecycleTest, OnlyThePlayersVehicleKeepsARecollection)
{
    Vehicle* vehicle = Assembled("truck");
    vehicle->UpdateRecollection();
    EXPECT_EQ(-1, vehicle->GetRecollectionId());
    vehicle->SetIsPlayerVehicle(true);
    vehicle->UpdateRecollection();
    test::TestRecollection* first = dynamic_cast<test::TestRecollection*>(vehicle->GetRecollection());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(vehicle, first->vehicle);
    EXPECT_EQ(vehicle->GetBelong(), first->GetBelong());
    vehicle->UpdateRecollection();
    // A second call must not replace the object, as the function can run again while nothing has
    // changed.
    EXPECT_EQ(first, vehicle->GetRecollection());
    vehicle->SetIsPlayerVehicle(false);
    vehicle->UpdateRecollection();
    EXPECT_TRUE(first->IsRemoved());
    EXPECT_EQ(-1, vehicle->GetRecollectionId());
    vehicle->SetIsPlayerVehicle(true);
    // The ordinary update is used here instead of the direct call, to show that it keeps the
    // recollection up to date by itself.
    vehicle->Update(0.02f, 0);
    test::TestRecollection* second = dynamic_cast<test::TestRecollection*>(vehicle->GetRecollection());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
}

}  // namespace
