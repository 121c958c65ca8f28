#pragma once
// Script value types: vectors, quaternions and AIParam values as Lua full
// user values that hold the value itself.
//
// Every new value gets a metatable of its own with fresh closures, so two
// values never share metamethods (Lua's == between two different AIParam
// values is false without calling __eq). Conditions a method or operator
// states are checked; a broken one raises a script error that names it.

#include "core/CVector.h"
#include "core/Quaternion.h"

struct lua_State;
class AIParam;

// Push a new value (floats not set / AIParam undefined) and return a
// pointer to its contents, valid while the value lives.
float* NewScriptVector(lua_State* L);
float* NewScriptQuaternion(lua_State* L);
AIParam* NewScriptAIParam(lua_State* L);

void PushScriptVector(lua_State* L, const CVector& v);
void PushScriptQuaternion(lua_State* L, const Quaternion& q);

// The contents of the value at index, or null when it is not of that type.
float* ToScriptVector(lua_State* L, int index);
float* ToScriptQuaternion(lua_State* L, int index);
AIParam* ToScriptAIParam(lua_State* L, int index);

// The globals CVector and Quaternion (constructors).
void RegisterScriptVectorTypes(lua_State* L);
// The globals AIParam (constructor of an undefined value) and Compare.
void RegisterScriptAIParam(lua_State* L);
