#pragma once
// What every monster and boss class shares: objects exist only through
// their prototype, so the class record refuses a direct creation and the
// object refuses to be cloned (both through the assertion hook, answering
// null); the prototype description is handed out typed as the class's own;
// and the classes that publish properties chain their table to the base's,
// so a name is looked up in the class's own maps first and then in the
// base's (PropertyTable does the chaining).
//
// A class uses the two macros in its source file:
//   MONSTER_RTCLASS(BossArm, VehiclePart, nullptr)   // record "BossArm"
//   MONSTER_PROPERTY_TABLE(Boss04, ComplexPhysicObj) // its table
// and, in its declaration, DECLARE_RTCLASS and, with properties,
// DECLARE_MONSTER_PROPERTY_TABLE.
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PropertyTable.h"
#include "core/rtClass.h"
#include "script/ScriptContext.h"

class ComplexPhysicObj;
class PrototypeInfo;
class VehiclePart;
struct DamageInfo;

namespace monsters {

// The visual state (skin) a dying boss or drone shows: its burnt look.
const int DEAD_VISUAL_STATE = 8;

// The create function of every monster record: assertion "Object cannot be
// created directly", null.
Object* RefuseDirectCreation();
// What Clone answers: assertion "Object cannot be cloned", null.
Object* RefuseClone();

// The receiver of a script method as T: the context checks the object's
// class by T's record name, the cast checks the C++ type too, so a record
// shared by mistake gives null rather than a wrongly typed object.
template <class T>
T* ScriptReceiver(IScriptContext& context)
{
    return dynamic_cast<T*>(context.GetObject(0, T::GetStaticClass()->m_name));
}

// The object's description from the prototype manager's table, typed as
// Info; null outside the table or for a description of another kind.
template <class Info>
Info* TypedPrototypeInfo(const Obj* object)
{
    return object ? dynamic_cast<Info*>(object->Obj::GetPrototypeInfo()) : nullptr;
}

// The part of the object a hit names, for the monsters built of parts: a
// hit without a part name, or naming none of the object's parts, is logged
// and answers null.
VehiclePart* DamagedPart(const ComplexPhysicObj* object, const DamageInfo& damage);
// The hit passed on to the part's own damage (its marks and breaking),
// the hit's damage as the part's loss.
void PassHitToPart(VehiclePart* part, const DamageInfo& damage);

}  // namespace monsters

// The class record of a monster class: its name, size, the refused
// creation and the base getter.
#define MONSTER_RTCLASS(Class, Base, methods)                                                             \
    static rtClass* Class##_MonsterBase() { return Base::GetStaticClass(); }                             \
    rtClass Class::s_rtClass = {#Class, sizeof(Class), &monsters::RefuseDirectCreation, &Class##_MonsterBase, \
                                -1, methods, 0};

// The property table of a class level and its registration, called by the
// game server when it registers the property names of each class.
#define DECLARE_MONSTER_PROPERTY_TABLE()                                          \
    static PropertyTable s_properties;                                            \
    static void RegisterPropertyNames();                                          \
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }

#define MONSTER_PROPERTY_TABLE(Class, Base) PropertyTable Class::s_properties(&Base::s_properties);
