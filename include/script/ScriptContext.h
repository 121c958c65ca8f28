#pragma once
// Script bindings: how engine classes and objects appear in Lua.
//
// A class record (rtClass) may carry a table of ScriptMethodBinding records,
// ended by a record whose name is null. A script reaches an engine object as
// a Lua table (its object table) and calls obj:Method(...); the call lands
// in the binding's native function, which reads its arguments and pushes its
// results through an IScriptContext (kind 0) or receives a FuncStack
// (kind 1).
//
// Lifetimes: class tables and object tables are built on first use and live
// as long as the Lua state; their registry references are cached in the
// class record and in the object. The object table holds a plain pointer and
// takes no reference; when the object is destroyed its table stops reaching
// it, and a later call through the table is a script error.
//
// Errors: argument getters raise Lua errors (argument-type errors, "not
// enough arguments", "Invalid argument type."), which unwind with longjmp to
// the protected call that started the script. A binding function must not
// hold an object with a destructor (CStr, containers) across a getter or a
// push: read the arguments first, then work, then push.

#include "core/CVector.h"
#include "core/Quaternion.h"

struct lua_State;
class AIParam;
class FuncStack;
class Object;
struct rtClass;

// The "internalTag" every engine value answers in Lua.
enum ScriptValueTag
{
    tag_luaAIParam = 1000,
    tag_luaVector = 1001,
    tag_luaObject = 1002,
    tag_luaQuaternion = 1003,
};

// The call context of a kind-0 method. Argument 0 is the receiver of a method
// call; argument i stands at Lua stack position i + 2.
class IScriptContext
{
public:
    virtual int GetNumArgs() = 0;
    // nil: false; boolean: its value; number: truncated toward zero, then
    // non-zero; anything else and a missing argument: true.
    virtual bool GetBool(int i) = 0;
    // nil: null; an object table whose object is of class className or
    // derived from it: the object; anything else (a destroyed object's table
    // included) is logged and raises a script error.
    virtual Object* GetObject(int i, const char* className) = 0;
    // number: truncated toward zero; string: atoi; else an argument error.
    virtual int GetInt(int i) = 0;
    // number; string: atof; else an argument error.
    virtual float GetFloat(int i) = 0;
    // A string only (numbers included in the error); the text lives as long
    // as the argument.
    virtual const char* GetString(int i) = 0;
    // A script vector; anything else raises a script error.
    virtual CVector GetVector(int i) = 0;
    // number: a new FLOAT value; string: a new STRING value; a script
    // AIParam: that value itself; a script vector: a new VECTOR value; else
    // "Invalid argument type." is logged and raised. New values stay on the
    // Lua stack until the call returns.
    virtual AIParam* GetAIParam(int i) = 0;
    // A script quaternion; anything else raises a script error.
    virtual Quaternion GetQuaternion(int i) = 0;

    // Each push adds one result: true as the number 1, false as nil.
    virtual void PushBool(bool b) = 0;
    // The object's table, nil for null.
    virtual void PushObject(Object* object) = 0;
    virtual void PushFloat(float f) = 0;
    virtual void PushInt(int n) = 0;
    virtual void PushString(const char* text) = 0;
    virtual void PushVector(const CVector& v) = 0;
    virtual void PushAIParam(const AIParam& value) = 0;
    virtual void PushQuaternion(const Quaternion& q) = 0;

protected:
    ~IScriptContext() {}
};

// Kind 0: called with the context; the return value is not used.
typedef bool (*ScriptContextFunction)(IScriptContext& context);
// Kind 1: called with the receiver and a FuncStack; true delivers the
// output slots as results.
typedef bool (*ScriptStackFunction)(Object* object, FuncStack& stack);

enum ScriptMethodKind
{
    SCRIPT_METHOD_CONTEXT = 0,
    SCRIPT_METHOD_STACK = 1,
};

// One record of a class's script-method table. The constructors are
// constexpr, so the tables are constant data ready before any static
// constructor runs.
struct ScriptMethodBinding
{
    const char* m_name;
    int m_kind;
    union
    {
        ScriptContextFunction m_contextFunction;
        ScriptStackFunction m_stackFunction;
    };
    const char* m_resultType;
    const char* m_arguments;
    const char* m_help;

    // The record that ends a table.
    constexpr ScriptMethodBinding()
        : m_name(nullptr), m_kind(SCRIPT_METHOD_CONTEXT), m_contextFunction(nullptr), m_resultType(""),
          m_arguments(""), m_help("")
    {
    }
    constexpr ScriptMethodBinding(const char* name, ScriptContextFunction function, const char* resultType,
                                  const char* arguments, const char* help)
        : m_name(name), m_kind(SCRIPT_METHOD_CONTEXT), m_contextFunction(function), m_resultType(resultType),
          m_arguments(arguments), m_help(help)
    {
    }
    constexpr ScriptMethodBinding(const char* name, ScriptStackFunction function, const char* resultType,
                                  const char* arguments, const char* help)
        : m_name(name), m_kind(SCRIPT_METHOD_STACK), m_stackFunction(function), m_resultType(resultType),
          m_arguments(arguments), m_help(help)
    {
    }
};

// The "internalTag" of the value at index (tables and user values, read
// with ordinary indexing); 0 for anything else or a non-number tag.
int ext_getTag(lua_State* L, int index);
inline bool ext_checkTag(lua_State* L, int index, int tag) { return ext_getTag(L, index) == tag; }

// The registry reference of a class's table, built on first use; 0 while no
// Lua state is open.
int BuildScriptClassTable(rtClass* record);
int GetScriptClassTable(rtClass* record);

// Pushes the object's table (built on first use), nil for null or while no
// Lua state is open.
void PushScriptObject(lua_State* L, Object* object);
// The object behind the value at index: an object table of a live object
// gives it; anything else gives null. Destroyed objects give null.
Object* ToScriptObject(lua_State* L, int index);
// Called by Object's destructor: the object's table stops reaching it.
void ScriptForgetObject(Object* object);
