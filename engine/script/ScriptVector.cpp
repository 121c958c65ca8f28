// Script vectors and quaternions: full user values of three or four floats,
// each with a metatable of its own.
#include "script/ScriptInternal.h"
#include "script/ScriptTypes.h"

#include <cmath>
#include <cstring>

using script_detail::RaiseCondition;

namespace {

// These texts are never evaluated. They are the wording handed to RaiseCondition when a check in
// C++ fails, so they must be kept in step with those checks by hand. The pair text serves both
// operands, so the error does not tell which of the two was wrong.
const char* const kVectorReceiver = "ext_checkTag( L, 1, tag_luaVector )";
const char* const kVectorPair = "ext_checkTag( L, 1, tag_luaVector ) && ext_checkTag( L, 2, tag_luaVector )";
const char* const kQuaternionReceiver = "ext_checkTag( L, 1, tag_luaQuaternion )";

// Returns a writable pointer into the user value itself, so a write through it changes the
// script's own vector. Callers use the result without a null test, which relies on RaiseCondition
// leaving by a Lua error instead of returning.
float* CheckVector(lua_State* L, int index, const char* what, const char* condition)
{
    float* v = ToScriptVector(L, index);
    if (!v)
        RaiseCondition(L, what, condition);
    return v;
}

float* CheckQuaternion(lua_State* L, int index, const char* what, const char* condition)
{
    float* q = ToScriptQuaternion(L, index);
    if (!q)
        RaiseCondition(L, what, condition);
    return q;
}

// Expects the new user value on top of the stack and leaves it there, so a constructor can return
// it at once. The entry list must end with a null name, which is what stops the loop.
void SetMetatable(lua_State* L, const luaL_Reg* entries)
{
    lua_newtable(L);
    for (const luaL_Reg* e = entries; e->name; ++e)
    {
        lua_pushcfunction(L, e->func);
        // Pops the function just pushed, so the table is back on top for the next entry and for
        // lua_setmetatable.
        lua_setfield(L, -2, e->name);
    }
    lua_setmetatable(L, -2);
}

// ---- vector ---------------------------------------------------------------

int VectorNormalize(lua_State* L)
{
    const float* v = CheckVector(L, 1, "CVector:normalize", kVectorReceiver);
    // The result goes into a new value and the receiver keeps its length, unlike
    // Quaternion:Normalize, which overwrites its receiver.
    CVector n = CVector(v[0], v[1], v[2]).GetNormalized();
    PushScriptVector(L, n);
    return 1;
}

int VectorLength(lua_State* L)
{
    const float* v = CheckVector(L, 1, "CVector:length", kVectorReceiver);
    lua_pushnumber(L, CVector(v[0], v[1], v[2]).Length());
    return 1;
}

int VectorLengthSq(lua_State* L)
{
    const float* v = CheckVector(L, 1, "CVector:lengthSq", kVectorReceiver);
    lua_pushnumber(L, CVector(v[0], v[1], v[2]).LengthSq());
    return 1;
}

int VectorZero(lua_State* L)
{
    float* v = CheckVector(L, 1, "CVector:zero", kVectorReceiver);
    v[0] = v[1] = v[2] = 0;
    // Drops extra arguments so that the receiver is on top and is what the call answers; v:zero()
    // can therefore be chained.
    lua_settop(L, 1);
    return 1;
}

int VectorOne(lua_State* L)
{
    float* v = CheckVector(L, 1, "CVector:one", kVectorReceiver);
    v[0] = v[1] = v[2] = 1;
    lua_settop(L, 1);
    return 1;
}

int VectorDot(lua_State* L)
{
    const float* a = CheckVector(L, 1, "CVector:dot", kVectorPair);
    const float* b = CheckVector(L, 2, "CVector:dot", kVectorPair);
    lua_pushnumber(L, DotProduct(CVector(a[0], a[1], a[2]), CVector(b[0], b[1], b[2])));
    return 1;
}

int VectorCross(lua_State* L)
{
    const float* a = CheckVector(L, 1, "CVector:cross", kVectorPair);
    const float* b = CheckVector(L, 2, "CVector:cross", kVectorPair);
    PushScriptVector(L, CrossProduct(CVector(a[0], a[1], a[2]), CVector(b[0], b[1], b[2])));
    return 1;
}

// Resolves a name in a fixed order: internalTag, then a component, then a method. An unknown name
// gives 0 and not nil, so a script cannot detect a missing field by testing for nil.
int VectorIndex(lua_State* L)
{
    const float* v = static_cast<const float*>(lua_touserdata(L, 1));
    const char* key = luaL_checkstring(L, 2);
    static const luaL_Reg kMethods[] = {
        {"normalize", VectorNormalize}, {"length", VectorLength}, {"lengthSq", VectorLengthSq},
        {"zero", VectorZero},           {"one", VectorOne},       {"dot", VectorDot},
        {"cross", VectorCross},         {nullptr, nullptr},
    };
    // Components are found by letter distance: "y" gives 'y' - 'x' = 1 and reads v[1]. The test
    // for a terator after the first letter keeps names such as "xy" out of this branch.
    if (strcmp(key, "internalTag") == 0)
        lua_pushnumber(L, tag_luaVector);
    else if (v && key[0] >= 'x' && key[0] <= 'z' && key[1] == 0)
        lua_pushnumber(L, v[key[0] - 'x']);
    else
    {
        for (const luaL_Reg* m = kMethods; m->name; ++m)
            if (strcmp(key, m->name) == 0)
            {
                lua_pushcfunction(L, m->func);
                return 1;
            }
        lua_pushnumber(L, 0);
    }
    return 1;
}

// The value is checked before the name is looked at: v.foo = 5 is silently ignored, but v.foo = {}
// raises an error although foo would not be stored.
int VectorNewIndex(lua_State* L)
{
    float* v = static_cast<float*>(lua_touserdata(L, 1));
    const char* key = luaL_checkstring(L, 2);
    float value = float(luaL_checknumber(L, 3));
    if (v && key[0] >= 'x' && key[0] <= 'z' && key[1] == 0)
        v[key[0] - 'x'] = value;
    return 0;
}

// Lua calls this when either operand supplies the handler, so the other may be of another type;
// both are checked. The sum is a new value and the operands stay as they were.
int VectorAdd(lua_State* L)
{
    const float* a = CheckVector(L, 1, "CVector:__add", kVectorPair);
    const float* b = CheckVector(L, 2, "CVector:__add", kVectorPair);
    PushScriptVector(L, CVector(a[0] + b[0], a[1] + b[1], a[2] + b[2]));
    return 1;
}

int VectorSub(lua_State* L)
{
    const float* a = CheckVector(L, 1, "CVector:__sub", kVectorPair);
    const float* b = CheckVector(L, 2, "CVector:__sub", kVectorPair);
    PushScriptVector(L, CVector(a[0] - b[0], a[1] - b[1], a[2] - b[2]));
    return 1;
}

int VectorUnm(lua_State* L)
{
    // Lua passes the operand of a unary minus twice; only the first copy is read.
    const float* a = CheckVector(L, 1, "CVector:__unm", kVectorReceiver);
    PushScriptVector(L, CVector(-a[0], -a[1], -a[2]));
    return 1;
}

// Handles both v * 2 and 2 * v. The product of two vectors is refused here; dot and cross serve
// for that.
int VectorMul(lua_State* L)
{
    // The two positions add up to 3, so a vector at 1 puts the number at 2 and the reverse. If
    // neither argument is a vector, position 2 is assumed and the null test below raises the
    // error.
    int vectorAt = ext_checkTag(L, 1, tag_luaVector) ? 1 : 2;
    int numberAt = 3 - vectorAt;
    const float* v = ToScriptVector(L, vectorAt);
    // The exact type is compared, so a numeric string is refused: v * "2" raises an error, while
    // (1, 2, 3) * 2 gives (2, 4, 6).
    if (!v || lua_type(L, numberAt) != LUA_TNUMBER)
        return luaL_error(L, "CVector: bad multiplier");
    float k = float(lua_tonumber(L, numberAt));
    PushScriptVector(L, CVector(v[0] * k, v[1] * k, v[2] * k));
    return 1;
}

// Serves as __call for both types: calling a vector or quaternion as a function gives 0 whatever
// the arguments.
int ReturnZero(lua_State* L)
{
    lua_pushnumber(L, 0);
    return 1;
}

// Serves as __gc for vectors. The floats lie inside the user value, so Lua frees them with it and
// there is nothing else to release.
int DoNothing(lua_State*)
{
    return 0;
}

// ---- quaternion -------------------------------------------------------------

void SetQuaternion(float* q, const Quaternion& value)
{
    q[0] = value.x;
    q[1] = value.y;
    q[2] = value.z;
    q[3] = value.w;
}

// The component order must match SetQuaternion, since methods read a value out with this, change
// it and store it back with the other.
Quaternion GetQuaternionOf(const float* q)
{
    return Quaternion(q[0], q[1], q[2], q[3]);
}

// x, y, z, w as 0 to 3; -1 for any other character.
int ComponentIndex(char c)
{
    switch (c)
    {
    case 'x': return 0;
    case 'y': return 1;
    case 'z': return 2;
    case 'w': return 3;
    default: return -1;
    }
}

// In-place methods answer the last argument of the call.
int ReturnLastArgument(lua_State* L)
{
    // For a call without arguments the last one is the receiver, so q:Identity() answers q. With
    // arguments it is not: q:RotX(1.5) answers 1.5, so such a call cannot be chained.
    lua_pushvalue(L, lua_gettop(L));
    return 1;
}

int QuaternionIdentity(lua_State* L)
{
    SetQuaternion(CheckQuaternion(L, 1, "Quaternion:Identity", kQuaternionReceiver), Quaternion());
    return ReturnLastArgument(L);
}

int QuaternionZero(lua_State* L)
{
    SetQuaternion(CheckQuaternion(L, 1, "Quaternion:Zero", kQuaternionReceiver), Quaternion(0, 0, 0, 0));
    return ReturnLastArgument(L);
}

int QuaternionNorm(lua_State* L)
{
    lua_pushnumber(L, GetQuaternionOf(CheckQuaternion(L, 1, "Quaternion:Norm", kQuaternionReceiver)).Norm());
    return 1;
}

// Works on a copy and writes the result back into the receiver, so every script variable that
// refers to this value sees the change.
int QuaternionNormalize(lua_State* L)
{
    float* q = CheckQuaternion(L, 1, "Quaternion:Normalize", kQuaternionReceiver);
    Quaternion value = GetQuaternionOf(q);
    value.Normalize();
    SetQuaternion(q, value);
    return ReturnLastArgument(L);
}

// Replaces the receiver with a rotation about one main axis; the earlier rotation is lost, not
// combined. The axis must be 0, 1 or 2, as index 3 holds w. The angle is in radians.
int RotateAbout(lua_State* L, int axis, const char* what)
{
    float* q = ToScriptQuaternion(L, 1);
    if (!q || lua_type(L, 2) != LUA_TNUMBER)
        return RaiseCondition(L, what, "tag_luaQuaternion == param1tag && LUA_TNUMBER == param2type");
    // A rotation by angle a is stored as sin(a/2) on the axis and cos(a/2) in w. RotZ(3.14159) has
    // a half angle of about 1.5708 and gives roughly (0, 0, 1, 0).
    float half = float(lua_tonumber(L, 2)) * 0.5f;
    q[0] = q[1] = q[2] = 0;
    q[axis] = std::sin(half);
    q[3] = std::cos(half);
    return ReturnLastArgument(L);
}

int QuaternionRotX(lua_State* L) { return RotateAbout(L, 0, "Quaternion:RotX"); }
int QuaternionRotY(lua_State* L) { return RotateAbout(L, 1, "Quaternion:RotY"); }
int QuaternionRotZ(lua_State* L) { return RotateAbout(L, 2, "Quaternion:RotZ"); }

// All three arguments are checked before the receiver is written, so a failed call leaves it
// unchanged. On success the call answers the angle, its last argument, and not the quaternion.
int QuaternionFromAxisAngle(lua_State* L)
{
    float* q = ToScriptQuaternion(L, 1);
    const float* axis = ToScriptVector(L, 2);
    if (!q || !axis || lua_type(L, 3) != LUA_TNUMBER)
        return RaiseCondition(L, "Quaternion:FromAxisAngle",
                              "tag_luaQuaternion == param1tag && tag_luaVector == param2tag && LUA_TNUMBER == "
                              "param3type");
    Quaternion value;
    value.FromAxisAngle(CVector(axis[0], axis[1], axis[2]), float(lua_tonumber(L, 3)));
    SetQuaternion(q, value);
    return ReturnLastArgument(L);
}

// Answers a new quaternion and leaves the receiver alone, as getInversed does too.
int QuaternionGetConjugated(lua_State* L)
{
    const float* q = CheckQuaternion(L, 1, "Quaternion:getConjugated", kQuaternionReceiver);
    PushScriptQuaternion(L, GetQuaternionOf(q).GetConjugated());
    return 1;
}

int QuaternionGetInversed(lua_State* L)
{
    const float* q = CheckQuaternion(L, 1, "Quaternion:getInversed", kQuaternionReceiver);
    PushScriptQuaternion(L, GetQuaternionOf(q).GetInversed());
    return 1;
}

// The receiver is checked first, with its own error text, then the three angles together. They go
// to FromEulerAngles in the order the script gave them, and numeric strings are refused.
int QuaternionFromYPR(lua_State* L)
{
    float* q = CheckQuaternion(L, 1, "Quaternion:fromYPR", kQuaternionReceiver);
    if (lua_type(L, 2) != LUA_TNUMBER || lua_type(L, 3) != LUA_TNUMBER || lua_type(L, 4) != LUA_TNUMBER)
        return RaiseCondition(L, "Quaternion:fromYPR",
                              "LUA_TNUMBER == lua_type( L, 2 ) && LUA_TNUMBER == lua_type( L, 3 ) && LUA_TNUMBER "
                              "== lua_type( L, 4 )");
    Quaternion value;
    value.FromEulerAngles(float(lua_tonumber(L, 2)), float(lua_tonumber(L, 3)), float(lua_tonumber(L, 4)));
    SetQuaternion(q, value);
    return ReturnLastArgument(L);
}

// Differs from the vector's lookup for unknown names: a single unknown letter gives nil, while a
// longer unknown name, or an empty one, gives 0.
int QuaternionIndex(lua_State* L)
{
    const float* q = static_cast<const float*>(lua_touserdata(L, 1));
    const char* key = luaL_checkstring(L, 2);
    static const luaL_Reg kMethods[] = {
        {"Identity", QuaternionIdentity},
        {"Zero", QuaternionZero},
        {"Norm", QuaternionNorm},
        {"Normalize", QuaternionNormalize},
        {"RotX", QuaternionRotX},
        {"RotY", QuaternionRotY},
        {"RotZ", QuaternionRotZ},
        {"FromAxisAngle", QuaternionFromAxisAngle},
        {"getConjugated", QuaternionGetConjugated},
        {"getInversed", QuaternionGetInversed},
        {"fromYPR", QuaternionFromYPR},
        {nullptr, nullptr},
    };
    if (strcmp(key, "internalTag") == 0)
    {
        lua_pushnumber(L, tag_luaQuaternion);
        return 1;
    }
    if (key[0] && !key[1])
    {
        int c = ComponentIndex(key[0]);
        // Returning no result makes Lua answer nil for the field.
        if (c < 0 || !q)
            return 0;
        lua_pushnumber(L, q[c]);
        return 1;
    }
    for (const luaL_Reg* m = kMethods; m->name; ++m)
        if (strcmp(key, m->name) == 0)
        {
            lua_pushcfunction(L, m->func);
            return 1;
        }
    lua_pushnumber(L, 0);
    return 1;
}

int QuaternionNewIndex(lua_State* L)
{
    float* q = static_cast<float*>(lua_touserdata(L, 1));
    const char* key = luaL_checkstring(L, 2);
    float value = float(luaL_checknumber(L, 3));
    // Only a name of exactly one letter can match: "w" gives 3, while "ww" and the empty name give
    // -1 and the assignment is ignored. As with vectors, a value that is not a number raises an
    // error first.
    int c = key[0] && !key[1] ? ComponentIndex(key[0]) : -1;
    if (q && c >= 0)
        q[c] = value;
    return 0;
}

// Scales by a number on either side, or multiplies two quaternions. For the latter the operand
// order is kept, because a * b and b * a are in general different rotations.
int QuaternionMul(lua_State* L)
{
    // The lookups that give null are used here, not CheckQuaternion, since one operand may rightly
    // be a number. A vector operand matches no branch and ends in the error.
    const float* a = ToScriptQuaternion(L, 1);
    const float* b = ToScriptQuaternion(L, 2);
    if (a && lua_type(L, 2) == LUA_TNUMBER)
        PushScriptQuaternion(L, GetQuaternionOf(a) * float(lua_tonumber(L, 2)));
    else if (b && lua_type(L, 1) == LUA_TNUMBER)
        PushScriptQuaternion(L, GetQuaternionOf(b) * float(lua_tonumber(L, 1)));
    else if (a && b)
        PushScriptQuaternion(L, GetQuaternionOf(a) * GetQuaternionOf(b));
    else
        return luaL_error(L, "Quaternion: bad multiplier");
    return 1;
}

// ---- constructors -----------------------------------------------------------

int NewVectorGlobal(lua_State* L)
{
    // A single user value selects copying: CVector(v) gives an independent vector, whereas plain
    // assignment in Lua would share the same one.
    if (lua_gettop(L) == 1 && lua_type(L, 1) == LUA_TUSERDATA)
    {
        if (const float* v = ToScriptVector(L, 1))
        {
            CVector copy(v[0], v[1], v[2]);
            PushScriptVector(L, copy);
        }
        return 1;  // any other user value is answered as it is
    }
    // Missing or nil arguments count as 0, so CVector(5) gives (5, 0, 0) and CVector(nil, 2) gives
    // (0, 2, 0). Any other argument that cannot be read as a number raises an error.
    float x = float(luaL_optnumber(L, 1, 0));
    float y = float(luaL_optnumber(L, 2, 0));
    float z = float(luaL_optnumber(L, 3, 0));
    PushScriptVector(L, CVector(x, y, z));
    return 1;
}

int NewQuaternionGlobal(lua_State* L)
{
    if (lua_gettop(L) == 1 && lua_type(L, 1) == LUA_TUSERDATA)
    {
        if (const float* q = ToScriptQuaternion(L, 1))
        {
            Quaternion copy = GetQuaternionOf(q);
            PushScriptQuaternion(L, copy);
        }
        return 1;
    }
    // Missing components are 0, w included, so Quaternion() in a script gives (0, 0, 0, 0) and not
    // the identity rotation; a script calls Identity for that.
    Quaternion q(float(luaL_optnumber(L, 1, 0)), float(luaL_optnumber(L, 2, 0)), float(luaL_optnumber(L, 3, 0)),
                 float(luaL_optnumber(L, 4, 0)));
    PushScriptQuaternion(L, q);
    return 1;
}

// A user value of ours: the tag, and room for the floats.
float* ToTagged(lua_State* L, int index, int tag, size_t floats)
{
    // Light user values have a different Lua type and fail here, as they are bare pointers without
    // a block of floats. The size test ensures that the caller can access all its floats.
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < floats * sizeof(float))
        return nullptr;
    // Size alone cannot tell the types apart: a quaternion's four floats also satisfy the three a
    // vector needs.
    if (ext_getTag(L, index) != tag)
        return nullptr;
    return static_cast<float*>(lua_touserdata(L, index));
}

}  // namespace

// Leaves the new value on the stack for the caller. There is no __eq entry, so == compares
// identity: two vectors with equal components are not equal in a script.
float* NewScriptVector(lua_State* L)
{
    static const luaL_Reg kMeta[] = {
        {"__gc", DoNothing},  {"__index", VectorIndex}, {"__newindex", VectorNewIndex}, {"__add", VectorAdd},
        {"__sub", VectorSub}, {"__unm", VectorUnm},     {"__mul", VectorMul},           {"__call", ReturnZero},
        {nullptr, nullptr},
    };
    float* v = static_cast<float*>(lua_newuserdata(L, 3 * sizeof(float)));
    SetMetatable(L, kMeta);
    return v;
}

// Multiplication is the only arithmetic given to quaternions; adding, subtracting or negating them
// raises an error in Lua.
float* NewScriptQuaternion(lua_State* L)
{
    static const luaL_Reg kMeta[] = {
        {"__index", QuaternionIndex}, {"__newindex", QuaternionNewIndex}, {"__mul", QuaternionMul},
        {"__call", ReturnZero},       {nullptr, nullptr},
    };
    float* q = static_cast<float*>(lua_newuserdata(L, 4 * sizeof(float)));
    SetMetatable(L, kMeta);
    return q;
}

void PushScriptVector(lua_State* L, const CVector& v)
{
    // The floats are unset until the three writes below, and no Lua call comes between, so a
    // script never sees the value half filled.
    float* f = NewScriptVector(L);
    f[0] = v.x;
    f[1] = v.y;
    f[2] = v.z;
}

void PushScriptQuaternion(lua_State* L, const Quaternion& q)
{
    SetQuaternion(NewScriptQuaternion(L), q);
}

float* ToScriptVector(lua_State* L, int index)
{
    return ToTagged(L, index, tag_luaVector, 3);
}

float* ToScriptQuaternion(lua_State* L, int index)
{
    return ToTagged(L, index, tag_luaQuaternion, 4);
}

// The constructors are plain global functions, so the script's first argument is at stack index 1,
// as they expect.
void RegisterScriptVectorTypes(lua_State* L)
{
    lua_register(L, "CVector", NewVectorGlobal);
    lua_register(L, "Quaternion", NewQuaternionGlobal);
}
