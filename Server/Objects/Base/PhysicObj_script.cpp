// PhysicObj: the script methods. As in Obj's, every stub reads its
// arguments before it acts and pushes only plain values (Lua raises with
// longjmp).
#include "Server/Objects/Base/PhysicObj.h"

#include "script/ScriptContext.h"

namespace {

// Slot 0 of the call holds the object itself, so a method's own arguments start at 1. The class
// name handed to GetObject is what the downcast relies on, and each stub tests the result for null
// before using it.
PhysicObj* Self(IScriptContext& context)
{
    return static_cast<PhysicObj*>(context.GetObject(0, "PhysicObj"));
}

typedef void (PhysicObj::*VectorSetter)(const CVector&);

// One stub per setter: the setter is a template argument, so each instantiation is a plain
// function that fits a ScriptMethodBinding without any extra data. A setter can be bound this way
// only if it matches VectorSetter exactly, void with one const CVector&.
template <VectorSetter Setter>
bool ScriptSetVector(IScriptContext& context)
{
    PhysicObj* self = Self(context);
    const CVector v = context.GetVector(1);
    // With a null self the call has no effect, yet the stub still answers true.
    if (self)
        (self->*Setter)(v);
    return true;
}

bool ScriptGetPosition(IScriptContext& context)
{
    PhysicObj* self = Self(context);
    // The zero vector stands in for a missing object, so the script receives a CVector on either
    // path.
    context.PushVector(self ? self->GetPosition() : CVector(0, 0, 0));
    return true;
}

bool ScriptSetRotation(IScriptContext& context)
{
    PhysicObj* self = Self(context);
    const Quaternion q = context.GetQuaternion(1);
    if (self)
        self->SetRotation(q);
    return true;
}

bool ScriptGetRotation(IScriptContext& context)
{
    PhysicObj* self = Self(context);
    context.PushQuaternion(self ? self->GetRotation() : Quaternion());
    return true;
}

bool ScriptGetDirection(IScriptContext& context)
{
    PhysicObj* self = Self(context);
    // The fallback is the +Z unit vector rather than zero, so a script that normalizes or scales
    // the direction still gets a usable length of 1.
    context.PushVector(self ? self->GetDirection() : CVector(0, 0, 1));
    return true;
}

bool ScriptGetLinearVelocity(IScriptContext& context)
{
    PhysicObj* self = Self(context);
    context.PushVector(self ? self->GetLinearVelocity() : CVector(0, 0, 0));
    return true;
}

bool ScriptGetAngularVelocity(IScriptContext& context)
{
    PhysicObj* self = Self(context);
    // Reads through the Impl getter, the same one that SaveRuntimeToXML and DumpPhysicInfo use.
    context.PushVector(self ? self->GetAngularVelocityImpl() : CVector(0, 0, 0));
    return true;
}

bool ScriptSetUpdatingByODE(IScriptContext& context)
{
    PhysicObj* self = Self(context);
    const bool on = context.GetBool(1);
    if (self)
        self->SetUpdatingByODE(on);
    return true;
}

bool ScriptGetSkin(IScriptContext& context)
{
    PhysicObj* self = Self(context);
    // 0 is also the skin that SaveRuntimeToXML leaves out of the saved game.
    context.PushInt(self ? self->GetSkin() : 0);
    return true;
}

bool ScriptSetSkin(IScriptContext& context)
{
    PhysicObj* self = Self(context);
    const int skin = context.GetInt(1);
    if (self)
        self->SetSkin(skin);
    return true;
}

bool ScriptIsVisible(IScriptContext& context)
{
    PhysicObj* self = Self(context);
    // The null test comes first and short-circuits, so a missing object reads as not visible.
    context.PushBool(self && self->IsVisible());
    return true;
}

}  // namespace

// Each row gives the script name, the stub, the result and argument types as text, and a help
// text; the types the stub really reads and pushes are set in its code, so change both together.
// The default-constructed row names no method and closes the list: add new rows above it.
const ScriptMethodBinding PhysicObj::s_scriptMethods[] = {
    ScriptMethodBinding("SetPosition", ScriptSetVector<&PhysicObj::SetPosition>, "void", "const CVector& pos",
                        "Sets position of the mass center of object"),
    ScriptMethodBinding("GetPosition", ScriptGetPosition, "CVector", "void",
                        "Gets position of the mass center of object"),
    ScriptMethodBinding("SetRotation", ScriptSetRotation, "void", "const Quaternion& rot",
                        "Sets rotation quaternion of object"),
    ScriptMethodBinding("GetRotation", ScriptGetRotation, "Quaternion", "void", "Gets rotation quaternion of object"),
    ScriptMethodBinding("SetDirection", ScriptSetVector<&PhysicObj::SetDirection>, "CVector", "const CVector& dir",
                        "Sets direction vector of object"),
    ScriptMethodBinding("GetDirection", ScriptGetDirection, "CVector", "void", "Gets direction vector of object"),
    ScriptMethodBinding("GetLinearVelocity", ScriptGetLinearVelocity, "CVector", "void", ""),
    ScriptMethodBinding("SetLinearVelocity", ScriptSetVector<&PhysicObj::SetLinearVelocity>, "void", "const CVector& pos", ""),
    ScriptMethodBinding("GetAngularVelocity", ScriptGetAngularVelocity, "CVector", "void", ""),
    ScriptMethodBinding("SetAngularVelocity", ScriptSetVector<&PhysicObj::SetAngularVelocityImpl>, "void", "const CVector& pos", ""),
    ScriptMethodBinding("SetUpdatingByODE", ScriptSetUpdatingByODE, "void", "bool byODE", ""),
    ScriptMethodBinding("GetSkin", ScriptGetSkin, "int", "", "returns skin of physic object"),
    ScriptMethodBinding("SetSkin", ScriptSetSkin, "void", "int skin", "sets new skin to physic object"),
    ScriptMethodBinding("IsVisible", ScriptIsVisible, "bool", "void", "defines is Object visible"),
    ScriptMethodBinding(),
};
