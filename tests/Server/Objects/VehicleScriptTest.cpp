// The vehicle's script methods: the table as scripts see it, and the stubs
// driven from Lua on vehicles of the colliders' fixture.
#include "../Colliders/CollidersTestSupport.h"

#include "core/Client.h"
#include "script/ScriptContext.h"
#include "script/ScriptServer.h"
#include "script/funcStack.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using test::ColliderTest;
using test::RecordingVehicle;

// One expected record of the script table. The rows are compared with the table by index, so a
// method added, removed or moved there needs the same change at the same place here.
struct MethodRow
{
    const char* name;
    const char* result;
    const char* arguments;
    const char* help;
};

// The methods in their stored order, with their texts.
const MethodRow kMethods[] = {
    {"SetRandomSkin", "void", "", "Sets random skin from loaded on this map"},
    {"SetGamePositionOnGround", "void", "CVector pos", "Sets position of vehicle so that it touches ground"},
    {"GetSize", "CVector", "", ""},
    {"GetCabin", "Cabin", "", ""},
    {"GetBasket", "Basket", "", ""},
    {"GetChassis", "Chassis", "", ""},
    {"GetHealth", "float", "", "returns health of vehicle"},
    {"GetMaxHealth", "float", "", "returns maximum health of vehicle"},
    {"GetFuel", "float", "", "returns fuel of vehicle"},
    {"GetMaxFuel", "float", "", "returns maximum fuel of vehicle"},
    {"SetExternalPathByName", "void", "string pathName", ""},
    {"SetCanBeDistractedFromMoving", "void", "bool bCanBeDistracted", ""},
    {"PlaceToEndOfPath", "void", "", ""},
    {"SetThrottle", "void", "float Throttle", ""},
    {"GetThrottle", "float", "", ""},
    {"SetCustomControlEnabled", "void", "bool Value", ""},
    {"SetSteer", "void", "float Steer", ""},
    {"GetSteer", "float", "", ""},
    {"FireFromWeaponCustom", "void", "bool enable, CVector targetPoint", "Fires to given point"},
    {"FireFromWeaponCustom2", "void", "bool enable, int objId", "Fires to given object"},
    {"HoldFire", "void", "int msc", "Cease fire for msc milliseconds"},
    {"SetCustomControlWeapons", "void", "int Value", ""},
    {"GetCustomControlWeapons", "int", "", ""},
    {"SetCustomControlWeaponsTarget", "void", "CVector targetPos", ""},
    {"GetCustomControlWeaponsTarget", "CVector", "", ""},
    {"SetCustomControlWeaponsTargetObj", "void", "int objId", "Sets target object to given ObjId"},
    {"GetCustomControlWeaponsTargetObj", "int", "", ""},
    {"SetCustomLinearVelocity", "void", "float Value", ""},
    {"AddItemsToRepository", "bool", "string prototypeName, int amount", ""},
    {"RemoveItemsFromRepository", "bool", "string prototypeName, int amount", ""},
    {"HasAmountOfItemsInRepository", "bool", "string prototypeName, int amount", ""},
    {"CanPlaceItemsToRepository", "bool", "string prototypeName, int amount", ""},
    {"AddObjectToRepository", "bool", "object obj", ""},
    {"TakeOffAllGuns", "AIParam", "", "takes off all guns and returns an array of their ids"},
    {"AttachTrailer", "void", "string prototypeName", "Attaches a new trailer with given prototype name"},
    {"DetachTrailer", "void", "", "Destroys trailer if exists"},
    {"TrailerExists", "bool", "", "Returns true if trailer exists"},
    {"GetTrailer", "Obj*", "", "Returns trailer if exists or nil"},
    {"getGodMode", "bool", "", ""},
    {"setGodMode", "void", "bool Value", ""},
    {"getImmortalMode", "bool", "", ""},
    {"setImmortalMode", "void", "bool Value", ""},
    {"GetHorn", "bool", "", ""},
    {"SetHorn", "void", "bool horn", "Sets vehicle horning"},
    {"SetVisible", "void", "", "Shows object on scene"},
    {"SetInvisible", "void", "", "Hides object from scene"},
    {"GetMaxTorque", "float", "", "Returns max torque of vehicle"},
    {"SetMaxTorque", "void", "float torque", "Sets max torque to vehicle"},
    {"GetMaxSpeed", "float", "", "Returns max speed of vehicle"},
    {"SetMaxSpeed", "void", "float speed", "Sets max speed to vehicle"},
    {"GetCruisingSpeed", "float", "", "Returns cruising speed of vehicle"},
    {"SetCruisingSpeed", "void", "float speed", "Sets cruising speed to vehicle"},
    {"LimitMaxSpeed", "void", "float maxSpeedLimit", "Limits max vehicle speed in m/s"},
    {"UnlimitMaxSpeed", "void", "", "Removes previously set max speed limit"},
    {"SetForcedMaxTorque", "void", "float forcedMaxTorque", "Sets max torque to given value"},
    {"ResetForcedMaxTorque", "void", "", "Removes previously set forced max torque"},
};

TEST(VehicleScriptTable, HoldsTheFiftySixMethodsInOrderWithTheirTexts)
{
    const ScriptMethodBinding* table = Vehicle::GetStaticClass()->m_scriptMethods;
    // The class record must point at the very same array, not at an equal copy.
    ASSERT_EQ(table, Vehicle::s_scriptMethods) << "the class record's table";
    const size_t n = sizeof kMethods / sizeof kMethods[0];
    // The written count catches a row lost from the list above, which would otherwise just shorten
    // the loop.
    ASSERT_EQ(56u, n);
    for (size_t i = 0; i < n; ++i)
    {
        const ScriptMethodBinding& record = table[i];
        // A null name marks the end of the table. Stopping here keeps the loop from reading past
        // the end when the table is shorter than the list.
        ASSERT_TRUE(record.m_name) << "record " << i;
        EXPECT_STREQ(kMethods[i].name, record.m_name) << i;
        EXPECT_STREQ(kMethods[i].result, record.m_resultType) << kMethods[i].name;
        EXPECT_STREQ(kMethods[i].arguments, record.m_arguments) << kMethods[i].name;
        EXPECT_STREQ(kMethods[i].help, record.m_help) << kMethods[i].name;
        EXPECT_EQ(SCRIPT_METHOD_CONTEXT, record.m_kind);
        EXPECT_TRUE(record.m_contextFunction) << kMethods[i].name;
    }
    // The record after the last row must be the closing one, so a method added to the table
    // without a row here fails at this point.
    EXPECT_EQ(nullptr, table[n].m_name) << "closed by the empty record";
}

class VehicleScriptTest : public ColliderTest
{
protected:
    static ScriptServer* Scripts() { return g_Kernel->GetScriptServer(); }
    // The text run with v bound to the vehicle.
    int Run(Obj* vehicle, const std::string& text)
    {
        // The vehicle is looked up by its id and bound to a local, which lives only as long as
        // this piece of script. Results a test wants to read afterwards must therefore be assigned
        // to globals. The return value is 0 when the script ran through.
        const std::string script = "local v = GET_GLOBAL_OBJECT('g_ObjContainer'):GetEntityByObjId(" +
                                   std::to_string(vehicle->GetId()) + ")\n" + text;
        return Scripts()->ExecuteString(script.c_str(), "test");
    }
    // A Lua global as tostring shows it.
    std::string Global(const char* name)
    {
        // The helper reads the name from _G and passes the value through tostring, so the tests
        // compare text whatever the type. A global that was never set and one set to nil both show
        // as "nil". Defining the function again on every call just replaces it with the same one.
        Scripts()->ExecuteString("function pv_vehicle_global(n) return tostring(_G[n]) end", "test");
        FuncStack stack;
        stack.AddInArg().SetString(name);
        // A failed call or a wrong number of results becomes "<error>", which matches none of the
        // expected texts.
        if (Scripts()->CallFunction("pv_vehicle_global", stack, 1) != 0 || stack.GetNumOutArgs() != 1)
            return "<error>";
        return stack.NextOutArg().GetString();
    }
};

TEST_F(VehicleScriptTest, ADotCallIsRejectedWithTheHintAndPushesNothing)
{
    RecordingVehicle* truck = Rammer();
    test::KernelLog log;
    test::AssertRecorder asserts;
    // With a dot, Lua passes no vehicle as the first argument. The error ends the script before
    // the second assignment takes place, so dotResult keeps the text from the first.
    EXPECT_EQ(SCRIPT_ERROR_RUNTIME, Run(truck, "dotResult = 'untouched'\ndotResult = v.GetThrottle()"));
    EXPECT_TRUE(log.Contains("Invalid argument, Vehicle expected"));
    EXPECT_TRUE(log.Contains("Did you use '.' instead of ':'?"));
    EXPECT_EQ("untouched", Global("dotResult"));
    // The colon call passes v itself. It also shows that the script state is still usable after
    // the error.
    EXPECT_EQ(0, Run(truck, "colonResult = v:GetThrottle()"));
    EXPECT_EQ("0", Global("colonResult"));
}

TEST_F(VehicleScriptTest, PartsOfAnotherClassAnswerNilAndNoChassisMeansNoHealth)
{
    RecordingVehicle* odd = Rammer(CVector(64, 2, 64), CVector(0, 0, 0), "odd_rammer");
    // The vehicle's own SetPart refuses such a part: it is put there below it.
    odd->ComplexPhysicObj::SetPart(CStr("CABIN"), CreatePart("plain_part"), true);
    // The part is really there under its name, so the nil from GetCabin below comes from its class
    // and not from an empty place.
    ASSERT_TRUE(odd->GetPartByName(CStr("CABIN")));
    // Missing or unsuitable parts do not stop the script: the getters for parts answer nil, and
    // those for health and maximum fuel answer 0.
    EXPECT_EQ(0, Run(odd, "oddCabin = v:GetCabin()\noddBasket = v:GetBasket() ~= nil\n"
                          "oddHealth = v:GetHealth()\noddFuel = v:GetMaxFuel()\noddChassis = v:GetChassis()"));
    EXPECT_EQ("nil", Global("oddCabin"));
    EXPECT_EQ("true", Global("oddBasket")) << "a Lua comparison, not a pushed bool";
    EXPECT_EQ("nil", Global("oddChassis"));
    EXPECT_EQ("0", Global("oddHealth"));
    EXPECT_EQ("0", Global("oddFuel"));
}

TEST_F(VehicleScriptTest, TheTrailerIsGoneOnceItsSlotIsReused)
{
    RecordingVehicle* truck = Rammer();
    RecordingVehicle* trailer = Rammer(CVector(64, 2, 56));
    const int trailerId = trailer->GetId();
    // The truck refers to its trailer by id only, so whether there is a trailer is decided anew at
    // each call.
    truck->SetTrailerIdForTest(trailerId);
    EXPECT_EQ(0, Run(truck, "hasTrailer = v:TrailerExists()\ntrailerName = v:GetTrailer():GetName()"));
    EXPECT_EQ("1", Global("hasTrailer")) << "true is pushed as 1";
    trailer->Remove();
    level->world.container->ProcessQueues();
    Obj* reuser = nullptr;
    // New objects are made until one lands in the freed slot, at most four. The masked part of an
    // id is the slot, so equal masked parts mean the same slot under a different object.
    for (int i = 0; i < 4 && !reuser; ++i)
    {
        DummyObject* dummy = Make<DummyObject>("dummy");
        if ((dummy->GetId() & ObjSlotTable::kSlotMask) == (trailerId & ObjSlotTable::kSlotMask))
            reuser = dummy;
    }
    ASSERT_TRUE(reuser) << "the freed slot is taken again";
    // A lookup by slot alone would find the dummy and take it for the trailer. Both answers are
    // nil because the stored id no longer matches; a false result is pushed as nil, which Lua
    // treats as false in a condition.
    EXPECT_EQ(0, Run(truck, "hasTrailer = v:TrailerExists()\nstaleTrailer = v:GetTrailer()"));
    EXPECT_EQ("nil", Global("hasTrailer"));
    EXPECT_EQ("nil", Global("staleTrailer"));
}

TEST_F(VehicleScriptTest, ThrottleAboveTheLimitIsRefusedAndHalfReleasesTheHandBrake)
{
    RecordingVehicle* truck = Rammer();
    truck->EngageHandBrake();
    test::KernelLog log;
    // A throttle that is too large is logged but raises no script error, so the run still returns
    // 0. The old throttle and the hand brake stay as they were.
    EXPECT_EQ(0, Run(truck, "v:SetThrottle(1.2)"));
    EXPECT_TRUE(log.Contains("Error: throttle too large for "));
    EXPECT_EQ(0.0f, truck->GetThrottle());
    EXPECT_TRUE(truck->IsHandBrakeOn());
    // An accepted throttle is stored and releases the hand brake in the same call.
    EXPECT_EQ(0, Run(truck, "v:SetThrottle(0.5)\nthrottle = v:GetThrottle()"));
    EXPECT_EQ("0.5", Global("throttle"));
    EXPECT_FALSE(truck->IsHandBrakeOn());
}

TEST_F(VehicleScriptTest, CruisingSpeedIsHeldBetweenZeroAndTheMaximum)
{
    RecordingVehicle* truck = Rammer();
    const float maximum = truck->GetMaxSpeed();
    // A maximum of zero would make both limits the same value, and the checks below could not tell
    // them apart.
    ASSERT_GT(maximum, 1.0f);
    EXPECT_EQ(0, Run(truck, "v:SetCruisingSpeed(-5)\nlow = v:GetCruisingSpeed()"));
    EXPECT_EQ("0", Global("low"));
    // Values out of range are brought to the nearer limit rather than refused: -5 became 0 above,
    // and 1000 becomes the maximum speed.
    EXPECT_EQ(0, Run(truck, "v:SetCruisingSpeed(1000)"));
    EXPECT_FLOAT_EQ(maximum, truck->GetCruisingSpeed());
}

TEST_F(VehicleScriptTest, ASpeedLimitHoldsUntilLiftedAndTheNewOneCounts)
{
    RecordingVehicle* truck = Rammer();
    const float maximum = truck->GetMaxSpeed();
    EXPECT_EQ(0, Run(truck, "v:LimitMaxSpeed(5)"));
    EXPECT_FLOAT_EQ(5.0f, truck->GetMaxSpeed());
    // Lifting the limit brings back the cabin's own maximum but leaves the number 5 stored, so the
    // stored value alone does not tell whether a limit is in force.
    EXPECT_EQ(0, Run(truck, "v:UnlimitMaxSpeed()"));
    EXPECT_FLOAT_EQ(maximum, truck->GetMaxSpeed());
    EXPECT_FLOAT_EQ(5.0f, truck->GetMaxSpeedLimit()) << "the value stays";
    // The new limit of 7 is above the old 5 and still takes effect, so limits replace each other
    // and the lowest one is not kept.
    EXPECT_EQ(0, Run(truck, "v:LimitMaxSpeed(7)"));
    EXPECT_FLOAT_EQ(7.0f, truck->GetMaxSpeed());
    // Forced torque works the same way: it overrides the answer of GetMaxTorque while set, and the
    // reset ends its effect but keeps the 123.
    EXPECT_EQ(0, Run(truck, "v:SetForcedMaxTorque(123)\ntorque = v:GetMaxTorque()\nv:ResetForcedMaxTorque()"));
    EXPECT_EQ("123", Global("torque"));
    EXPECT_FALSE(truck->IsForcedMaxTorqueSet());
    EXPECT_FLOAT_EQ(123.0f, truck->GetForcedMaxTorque());
}

TEST_F(VehicleScriptTest, TheCabinTakesTheScriptsTorqueAndSpeed)
{
    RecordingVehicle* truck = Rammer();
    EXPECT_EQ(0, Run(truck, "v:SetMaxTorque(444)\nv:SetMaxSpeed(9)\nmaxSpeed = v:GetMaxSpeed()"));
    // The script's values are stored in the cabin, not in the vehicle. With no speed limit set,
    // GetMaxSpeed reads the same 9 back.
    EXPECT_FLOAT_EQ(444.0f, truck->GetCabin()->GetMaxTorque());
    EXPECT_FLOAT_EQ(9.0f, truck->GetCabin()->GetMaxSpeed());
    EXPECT_EQ("9", Global("maxSpeed"));
}

TEST_F(VehicleScriptTest, RepositoryMethodsAnswerFalseWithoutARepository)
{
    RecordingVehicle* odd = Rammer(CVector(64, 2, 64), CVector(0, 0, 0), "odd_rammer");
    Vehicle* plain = MakeVehicle("plain_vehicle");
    level->world.container->ProcessQueues();
    ASSERT_EQ(nullptr, plain->GetRepository());
    // Without a repository even the question whether it holds zero pieces is answered with false,
    // which reaches Lua as nil.
    EXPECT_EQ(0, Run(plain, "removed = v:RemoveItemsFromRepository('scrap', 1)\n"
                            "has = v:HasAmountOfItemsInRepository('scrap', 0)\n"
                            "can = v:CanPlaceItemsToRepository('scrap', 1)"));
    EXPECT_EQ("nil", Global("removed"));
    EXPECT_EQ("nil", Global("has"));
    EXPECT_EQ("nil", Global("can"));
    ASSERT_TRUE(odd->GetRepository());
    // The global can was nil after the first script, so the 1 must come from this call, on a
    // vehicle that has a repository.
    EXPECT_EQ(0, Run(odd, "can = v:CanPlaceItemsToRepository('scrap', 1)"));
    EXPECT_EQ("1", Global("can"));
}

TEST_F(VehicleScriptTest, ModesAndControlsReadBackAsWritten)
{
    RecordingVehicle* truck = Rammer();
    // The modes are wrapped in tostring because a mode that is off would be pushed as nil, and
    // joining nil to a string is an error in Lua. Modes that are on read back as 1, not true.
    EXPECT_EQ(0, Run(truck, "v:setGodMode(1)\nv:setImmortalMode(1)\nv:SetSteer(3.5)\n"
                            "v:SetCustomControlWeapons(2)\nv:SetCustomControlWeaponsTargetObj(77)\n"
                            "v:SetCustomControlWeaponsTarget(CVector(1, 2, 3))\nv:SetCanBeDistractedFromMoving(1)\n"
                            "modes = tostring(v:getGodMode()) .. ' ' .. tostring(v:getImmortalMode()) .. ' ' .."
                            " v:GetSteer() .. ' ' .. v:GetCustomControlWeapons() .. ' ' .."
                            " v:GetCustomControlWeaponsTargetObj() .. ' ' .. v:GetCustomControlWeaponsTarget().z"));
    EXPECT_EQ("1 1 3.5 2 77 3", Global("modes"));
    EXPECT_TRUE(truck->CanBeDistractedFromMoving());
    EXPECT_EQ(0, Run(truck, "v:HoldFire(250)"));
    EXPECT_EQ(250, truck->GetBurstHoldMs());
}

}  // namespace
