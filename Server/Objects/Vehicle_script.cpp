// Vehicle: the 56 script methods, each a thin stub over one operation.
//
// Lua raises with longjmp: a stub reads every argument first (the vehicle
// itself as argument 0, which a dot call or another class fails with the
// call context's hint), and texts become CStr only inside helpers that
// return before anything is pushed. Every stub reports success, whatever
// its operation did; range checks belong to the operations.
#include "Server/Objects/Vehicle.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Basket.h"
#include "Server/Objects/Cabin.h"
#include "Server/Objects/Chassis.h"
#include "core/rtClass.h"
#include "script/ScriptContext.h"

namespace {

// The static_cast relies on the class name given to GetObject. The stubs and helpers that take the
// result test it for null before using it, and a new stub has to do the same.
Vehicle* Self(IScriptContext& context)
{
    return static_cast<Vehicle*>(context.GetObject(0, "Vehicle"));
}

// The part under the slot name, sub-parts of compound parts searched too,
// when it is of the class; null otherwise.
VehiclePart* PartOfClass(Vehicle* self, const char* slot, rtClass* record)
{
    // The temporary CStr is gone by the end of this statement, so none is alive when a caller
    // later pushes the part. A null vehicle simply gives a null part.
    VehiclePart* part = self ? self->GetPartByName(CStr(slot)) : nullptr;
    return part && part->IsKindOf(record) ? part : nullptr;
}

// The downcast is valid because PartOfClass has already checked the part against Cabin's class
// record. The torque and speed setters below use this lookup.
Cabin* CabinOf(Vehicle* self)
{
    return static_cast<Cabin*>(PartOfClass(self, "CABIN", Cabin::GetStaticClass()));
}

// The object of the id while its slot holds it under the id's serial.
Obj* LiveObjectOfId(int id)
{
    return theObjects ? theObjects->GetAllObjects().Find(id) : nullptr;
}

// ---- stub shapes

typedef void (Vehicle::*Action)();
// The method is a template argument, not a run-time one, so each instantiation is an ordinary
// function with the signature the binding table takes. Actions push no result.
template <Action A>
bool Do(IScriptContext& context)
{
    if (Vehicle* self = Self(context))
        (self->*A)();
    return true;
}

// Readings are declared const, so only a const method with no arguments fits this shape. Anything
// else needs a stub of its own.
typedef float (Vehicle::*FloatReading)() const;
template <FloatReading R>
bool PushFloatOf(IScriptContext& context)
{
    Vehicle* self = Self(context);
    // A value is pushed even without a vehicle, so the script gets a number in either case. Zero
    // can therefore mean an empty tank as well as no vehicle.
    context.PushFloat(self ? (self->*R)() : 0.0f);
    return true;
}

typedef bool (Vehicle::*BoolReading)() const;
template <BoolReading R>
bool PushBoolOf(IScriptContext& context)
{
    Vehicle* self = Self(context);
    // The && keeps the method from being called on a null vehicle, and false is pushed instead.
    context.PushBool(self && (self->*R)());
    return true;
}

// Object ids use this shape as well as plain numbers: GetCustomControlWeaponsTargetObj is bound
// through it, and without a vehicle it gives 0.
typedef int (Vehicle::*IntReading)() const;
template <IntReading R>
bool PushIntOf(IScriptContext& context)
{
    Vehicle* self = Self(context);
    context.PushInt(self ? (self->*R)() : 0);
    return true;
}

typedef void (Vehicle::*BoolSetter)(bool);
template <BoolSetter S>
bool SetBoolOf(IScriptContext& context)
{
    Vehicle* self = Self(context);
    // The argument is read whether or not there is a vehicle. An error raised by the read
    // therefore comes before the vehicle has been changed.
    const bool value = context.GetBool(1);
    if (self)
        (self->*S)(value);
    return true;
}

// Serves counts, modes and ids alike: HoldFire passes milliseconds through it and
// SetCustomControlWeaponsTargetObj an object id. The number goes on unchanged.
typedef void (Vehicle::*IntSetter)(int);
template <IntSetter S>
bool SetIntOf(IScriptContext& context)
{
    Vehicle* self = Self(context);
    const int value = context.GetInt(1);
    if (self)
        (self->*S)(value);
    return true;
}

// Fits setters with exactly one float parameter. Vehicle::SetThrottle takes a second argument and
// so has its own stub further down.
typedef void (Vehicle::*FloatSetter)(float);
template <FloatSetter S>
bool SetFloatOf(IScriptContext& context)
{
    Vehicle* self = Self(context);
    const float value = context.GetFloat(1);
    if (self)
        (self->*S)(value);
    return true;
}

// Two types are needed because a pointer to a const method does not convert to a pointer to a
// non-const one. Adding and removing items change the vehicle; the two questions do not.
typedef bool (Vehicle::*ItemsOperation)(const CStr&, int);
typedef bool (Vehicle::*ItemsQuestion)(const CStr&, int) const;

// The CStr lives only for this call. A longjmp out of a later push would skip its destructor, so
// the text must not be converted in the stub itself. A null name gives false without calling the
// operation.
bool CallItems(Vehicle* self, ItemsOperation operation, const char* name, int amount)
{
    return self && name && (self->*operation)(CStr(name), amount);
}

// The const counterpart of CallItems, with the same rule for the lifetime of the text and the same
// false for a missing vehicle or name.
bool AskItems(Vehicle* self, ItemsQuestion question, const char* name, int amount)
{
    return self && name && (self->*question)(CStr(name), amount);
}

template <ItemsOperation O>
bool Items(IScriptContext& context)
{
    Vehicle* self = Self(context);
    const char* name = context.GetString(1);
    const int amount = context.GetInt(2);
    // The result is kept in a plain bool, so the helper has returned and its text is destroyed
    // before PushBool runs.
    const bool done = CallItems(self, O, name, amount);
    context.PushBool(done);
    return true;
}

// Differs from Items only in the constness of the method it takes. Script argument 1 is the
// prototype name and argument 2 the amount, in the order the table's signature text gives.
template <ItemsQuestion Q>
bool ItemsQuestionOf(IScriptContext& context)
{
    Vehicle* self = Self(context);
    const char* name = context.GetString(1);
    const int amount = context.GetInt(2);
    const bool answer = AskItems(self, Q, name, amount);
    context.PushBool(answer);
    return true;
}

typedef void (Vehicle::*NameOperation)(const CStr&);
// Nothing is reported back when the vehicle or the name is missing: the operation is skipped and
// the script carries on.
void CallWithName(Vehicle* self, NameOperation operation, const char* name)
{
    if (self && name)
        (self->*operation)(CStr(name));
}

// AttachTrailer is bound through this shape. The name stays a raw pointer here and becomes a CStr
// only inside CallWithName.
template <NameOperation O>
bool WithName(IScriptContext& context)
{
    Vehicle* self = Self(context);
    const char* name = context.GetString(1);
    CallWithName(self, O, name);
    return true;
}

// ---- the stubs with a shape of their own

bool ScriptSetGamePositionOnGround(IScriptContext& context)
{
    Vehicle* self = Self(context);
    // Vectors are read by value before the vehicle is tested, in the same order as in the
    // templates above. The stub exists because the operation takes a second argument that scripts
    // do not supply.
    const CVector position = context.GetVector(1);
    if (self)
        self->SetGamePositionOnGround(position, true);
    return true;
}

bool ScriptGetSize(IScriptContext& context)
{
    Vehicle* self = Self(context);
    context.PushVector(self ? self->GetSize() : CVector(0, 0, 0));
    return true;
}

// The class record is passed as a function and fetched only when the script calls, so the stub
// does not depend on the record being ready while static data is set up.
template <rtClass* (*Record)()>
bool PushPart(IScriptContext& context, const char* slot)
{
    Vehicle* self = Self(context);
    // A missing vehicle, an empty slot and a part of another class all end as a null object, so
    // the script cannot tell them apart.
    context.PushObject(PartOfClass(self, slot, Record()));
    return true;
}

bool ScriptGetCabin(IScriptContext& context)
{
    return PushPart<&Cabin::GetStaticClass>(context, "CABIN");
}

bool ScriptGetBasket(IScriptContext& context)
{
    return PushPart<&Basket::GetStaticClass>(context, "BASKET");
}

bool ScriptGetChassis(IScriptContext& context)
{
    return PushPart<&Chassis::GetStaticClass>(context, "CHASSIS");
}

// Keeps the CStr out of the stub, as CallItems does. The 0 for a missing vehicle or name is not a
// path number: SetExternalPath counts up before it returns one.
int SetExternalPathNamed(Vehicle* self, const char* name)
{
    return self && name ? self->SetExternalPathByName(CStr(name)) : 0;
}

bool ScriptSetExternalPathByName(IScriptContext& context)
{
    Vehicle* self = Self(context);
    const char* name = context.GetString(1);
    // The path number is dropped, in line with the void in the binding table. A script meets it
    // only through the event sent at the path's end.
    SetExternalPathNamed(self, name);
    return true;
}

bool ScriptSetThrottle(IScriptContext& context)
{
    Vehicle* self = Self(context);
    const float throttle = context.GetFloat(1);
    if (self)
        self->SetThrottle(throttle, true);
    return true;
}

bool ScriptFireFromWeaponCustom(IScriptContext& context)
{
    Vehicle* self = Self(context);
    const bool enable = context.GetBool(1);
    const CVector target = context.GetVector(2);
    // Scripts cannot supply the third argument, so null is passed for it. The target is read even
    // when enable is false, so a script has to give both arguments.
    if (self)
        self->FireFromWeaponCustom(enable, target, nullptr);
    return true;
}

bool ScriptFireFromWeaponCustom2(IScriptContext& context)
{
    Vehicle* self = Self(context);
    const bool enable = context.GetBool(1);
    // The target is named by id, not by object, and the id goes to the vehicle without a check
    // that such an object exists.
    const int objectId = context.GetInt(2);
    if (self)
        self->FireFromWeaponCustom2(enable, objectId);
    return true;
}

bool ScriptSetCustomControlWeaponsTarget(IScriptContext& context)
{
    Vehicle* self = Self(context);
    const CVector target = context.GetVector(1);
    if (self)
        self->SetCustomControlWeaponsTarget(target);
    return true;
}

bool ScriptGetCustomControlWeaponsTarget(IScriptContext& context)
{
    Vehicle* self = Self(context);
    context.PushVector(self ? self->GetCustomControlWeaponsTarget() : CVector(0, 0, 0));
    return true;
}

bool ScriptAddObjectToRepository(IScriptContext& context)
{
    Vehicle* self = Self(context);
    // Both objects are read before anything is done. A null object is left to
    // AddObjectToRepository, which answers false for it.
    Obj* object = static_cast<Obj*>(context.GetObject(1, "Obj"));
    // True can also mean that the object went into a chest on the ground, because
    // AddObjectToRepository falls back to the drop repository when the cargo space refuses it.
    context.PushBool(self && self->AddObjectToRepository(object));
    return true;
}

bool ScriptTakeOffAllGuns(IScriptContext& context)
{
    Vehicle* self = Self(context);
    // Without a vehicle the script still gets an id list, an empty one, so it can go through the
    // result in the same way.
    const AIParam ids(self ? self->TakeOffAllGuns() : AIParam::IdList());
    context.PushAIParam(ids);
    return true;
}

bool ScriptTrailerExists(IScriptContext& context)
{
    Vehicle* self = Self(context);
    // The trailer's id is looked up at each call and no pointer is kept, so a trailer that has
    // been destroyed in the meantime gives false.
    context.PushBool(self && LiveObjectOfId(self->GetTrailerId()));
    return true;
}

bool ScriptGetTrailer(IScriptContext& context)
{
    Vehicle* self = Self(context);
    // Uses the same lookup as TrailerExists, so the two agree: this pushes null exactly when that
    // one answers false.
    context.PushObject(self ? LiveObjectOfId(self->GetTrailerId()) : nullptr);
    return true;
}

bool ScriptSetMaxTorque(IScriptContext& context)
{
    Vehicle* self = Self(context);
    const float torque = context.GetFloat(1);
    // The value is written to the cabin itself, so it belongs to that part and not to the vehicle.
    // Without a cabin the call does nothing and still reports success.
    if (Cabin* cabin = CabinOf(self))
        cabin->SetMaxTorque(torque);
    return true;
}

bool ScriptSetMaxSpeed(IScriptContext& context)
{
    Vehicle* self = Self(context);
    const float speed = context.GetFloat(1);
    // As with the torque, the speed is set on the cabin. LimitMaxSpeed and UnlimitMaxSpeed are
    // separate: they go through the vehicle's own methods.
    if (Cabin* cabin = CabinOf(self))
        cabin->SetMaxSpeed(speed);
    return true;
}

}  // namespace

// Each entry holds the script name, the stub, the result type, the argument list and a help text.
// The compiler checks that a method fits its stub shape, but the type texts are plain strings:
// they have to be kept in step by hand with what the stub reads, as "bool enable, int objId"
// matches GetBool(1) and GetInt(2). Script names need not match the methods: SetVisible calls Show
// and HoldFire calls StartBurstTimer. The list closes with a default-built entry, so new methods
// go before it.
const ScriptMethodBinding Vehicle::s_scriptMethods[] = {
    ScriptMethodBinding("SetRandomSkin", Do<&Vehicle::SetRandomSkin>, "void", "",
                        "Sets random skin from loaded on this map"),
    ScriptMethodBinding("SetGamePositionOnGround", ScriptSetGamePositionOnGround, "void", "CVector pos",
                        "Sets position of vehicle so that it touches ground"),
    ScriptMethodBinding("GetSize", ScriptGetSize, "CVector", "", ""),
    ScriptMethodBinding("GetCabin", ScriptGetCabin, "Cabin", "", ""),
    ScriptMethodBinding("GetBasket", ScriptGetBasket, "Basket", "", ""),
    ScriptMethodBinding("GetChassis", ScriptGetChassis, "Chassis", "", ""),
    ScriptMethodBinding("GetHealth", PushFloatOf<&Vehicle::GetHealth>, "float", "", "returns health of vehicle"),
    ScriptMethodBinding("GetMaxHealth", PushFloatOf<&Vehicle::GetMaxHealth>, "float", "",
                        "returns maximum health of vehicle"),
    ScriptMethodBinding("GetFuel", PushFloatOf<&Vehicle::GetFuel>, "float", "", "returns fuel of vehicle"),
    ScriptMethodBinding("GetMaxFuel", PushFloatOf<&Vehicle::GetMaxFuel>, "float", "",
                        "returns maximum fuel of vehicle"),
    ScriptMethodBinding("SetExternalPathByName", ScriptSetExternalPathByName, "void", "string pathName", ""),
    ScriptMethodBinding("SetCanBeDistractedFromMoving", SetBoolOf<&Vehicle::SetCanBeDistractedFromMoving>, "void",
                        "bool bCanBeDistracted", ""),
    ScriptMethodBinding("PlaceToEndOfPath", Do<&Vehicle::PlaceToEndOfPath>, "void", "", ""),
    ScriptMethodBinding("SetThrottle", ScriptSetThrottle, "void", "float Throttle", ""),
    ScriptMethodBinding("GetThrottle", PushFloatOf<&Vehicle::GetThrottle>, "float", "", ""),
    ScriptMethodBinding("SetCustomControlEnabled", SetBoolOf<&Vehicle::SetCustomControl>, "void", "bool Value", ""),
    ScriptMethodBinding("SetSteer", SetFloatOf<&Vehicle::SetSteer>, "void", "float Steer", ""),
    ScriptMethodBinding("GetSteer", PushFloatOf<&Vehicle::GetSteer>, "float", "", ""),
    ScriptMethodBinding("FireFromWeaponCustom", ScriptFireFromWeaponCustom, "void", "bool enable, CVector targetPoint",
                        "Fires to given point"),
    ScriptMethodBinding("FireFromWeaponCustom2", ScriptFireFromWeaponCustom2, "void", "bool enable, int objId",
                        "Fires to given object"),
    ScriptMethodBinding("HoldFire", SetIntOf<&Vehicle::StartBurstTimer>, "void", "int msc",
                        "Cease fire for msc milliseconds"),
    ScriptMethodBinding("SetCustomControlWeapons", SetIntOf<&Vehicle::SetCustomControlWeapons>, "void", "int Value",
                        ""),
    ScriptMethodBinding("GetCustomControlWeapons", PushIntOf<&Vehicle::GetCustomControlWeapons>, "int", "", ""),
    ScriptMethodBinding("SetCustomControlWeaponsTarget", ScriptSetCustomControlWeaponsTarget, "void", "CVector targetPos",
                        ""),
    ScriptMethodBinding("GetCustomControlWeaponsTarget", ScriptGetCustomControlWeaponsTarget, "CVector", "", ""),
    ScriptMethodBinding("SetCustomControlWeaponsTargetObj", SetIntOf<&Vehicle::SetCustomControlWeaponsTargetObj>,
                        "void", "int objId", "Sets target object to given ObjId"),
    ScriptMethodBinding("GetCustomControlWeaponsTargetObj", PushIntOf<&Vehicle::GetCustomControlWeaponsTargetObj>,
                        "int", "", ""),
    ScriptMethodBinding("SetCustomLinearVelocity", SetFloatOf<&Vehicle::SetCustomLinearVelocity>, "void",
                        "float Value", ""),
    ScriptMethodBinding("AddItemsToRepository", Items<&Vehicle::AddItemsToRepository>, "bool",
                        "string prototypeName, int amount", ""),
    ScriptMethodBinding("RemoveItemsFromRepository", Items<&Vehicle::RemoveItemsFromRepository>, "bool",
                        "string prototypeName, int amount", ""),
    ScriptMethodBinding("HasAmountOfItemsInRepository", ItemsQuestionOf<&Vehicle::HasAmountOfItemsInRepository>,
                        "bool", "string prototypeName, int amount", ""),
    ScriptMethodBinding("CanPlaceItemsToRepository", ItemsQuestionOf<&Vehicle::CanPlaceItemsToRepository>, "bool",
                        "string prototypeName, int amount", ""),
    ScriptMethodBinding("AddObjectToRepository", ScriptAddObjectToRepository, "bool", "object obj", ""),
    ScriptMethodBinding("TakeOffAllGuns", ScriptTakeOffAllGuns, "AIParam", "",
                        "takes off all guns and returns an array of their ids"),
    ScriptMethodBinding("AttachTrailer", WithName<&Vehicle::AttachTrailer>, "void", "string prototypeName",
                        "Attaches a new trailer with given prototype name"),
    ScriptMethodBinding("DetachTrailer", Do<&Vehicle::DetachTrailer>, "void", "", "Destroys trailer if exists"),
    ScriptMethodBinding("TrailerExists", ScriptTrailerExists, "bool", "", "Returns true if trailer exists"),
    ScriptMethodBinding("GetTrailer", ScriptGetTrailer, "Obj*", "", "Returns trailer if exists or nil"),
    ScriptMethodBinding("getGodMode", PushBoolOf<&Vehicle::IsGodMode>, "bool", "", ""),
    ScriptMethodBinding("setGodMode", SetBoolOf<&Vehicle::SetGodMode>, "void", "bool Value", ""),
    ScriptMethodBinding("getImmortalMode", PushBoolOf<&Vehicle::IsImmortalMode>, "bool", "", ""),
    ScriptMethodBinding("setImmortalMode", SetBoolOf<&Vehicle::SetImmortalMode>, "void", "bool Value", ""),
    ScriptMethodBinding("GetHorn", PushBoolOf<&Vehicle::IsHornOn>, "bool", "", ""),
    ScriptMethodBinding("SetHorn", SetBoolOf<&Vehicle::SetHorn>, "void", "bool horn", "Sets vehicle horning"),
    ScriptMethodBinding("SetVisible", Do<&Vehicle::Show>, "void", "", "Shows object on scene"),
    ScriptMethodBinding("SetInvisible", Do<&Vehicle::Hide>, "void", "", "Hides object from scene"),
    ScriptMethodBinding("GetMaxTorque", PushFloatOf<&Vehicle::GetMaxTorque>, "float", "",
                        "Returns max torque of vehicle"),
    ScriptMethodBinding("SetMaxTorque", ScriptSetMaxTorque, "void", "float torque", "Sets max torque to vehicle"),
    ScriptMethodBinding("GetMaxSpeed", PushFloatOf<&Vehicle::GetMaxSpeed>, "float", "",
                        "Returns max speed of vehicle"),
    ScriptMethodBinding("SetMaxSpeed", ScriptSetMaxSpeed, "void", "float speed", "Sets max speed to vehicle"),
    ScriptMethodBinding("GetCruisingSpeed", PushFloatOf<&Vehicle::GetCruisingSpeed>, "float", "",
                        "Returns cruising speed of vehicle"),
    ScriptMethodBinding("SetCruisingSpeed", SetFloatOf<&Vehicle::SetCruisingSpeed>, "void", "float speed",
                        "Sets cruising speed to vehicle"),
    ScriptMethodBinding("LimitMaxSpeed", SetFloatOf<&Vehicle::LimitMaxSpeed>, "void", "float maxSpeedLimit",
                        "Limits max vehicle speed in m/s"),
    ScriptMethodBinding("UnlimitMaxSpeed", Do<&Vehicle::UnlimitMaxSpeed>, "void", "",
                        "Removes previously set max speed limit"),
    ScriptMethodBinding("SetForcedMaxTorque", SetFloatOf<&Vehicle::SetForcedMaxTorque>, "void",
                        "float forcedMaxTorque", "Sets max torque to given value"),
    ScriptMethodBinding("ResetForcedMaxTorque", Do<&Vehicle::ResetForcedMaxTorque>, "void", "",
                        "Removes previously set forced max torque"),
    ScriptMethodBinding(),
};
