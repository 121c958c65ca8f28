// The call context of bound methods, class and object tables, and the two
// method-call entry points (ContextCall, StackMethodCall).
#include "core/AIParam.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "script/ScriptInternal.h"
#include "script/ScriptTypes.h"

#include <climits>
#include <cstdlib>

namespace script_detail {

namespace {

// Connects engine classes to Lua. Each engine object gets one table holding its pointer, backed by
// a class table whose entries are callable user values wrapping bound functions. Calling one
// enters ContextCall or StackMethodCall, which read the arguments through ScriptContext, run the
// function and return its results. The registry references of these tables are kept in the objects
// and class records and listed in g_state, so that a dying object or a closing state can cancel
// them. Number conversion here clamps: 3e9 gives INT_MAX, and NaN fails the first comparison and
// gives INT_MIN.
int TruncateToInt(lua_Number n)
{
    // Truncation toward zero, kept inside int's range.
    if (!(n > double(INT_MIN) - 1.0))
        return INT_MIN;
    if (!(n < double(INT_MAX) + 1.0))
        return INT_MAX;
    return static_cast<int>(n);
}

// What a failed GetObject writes before it raises; returns before the raise
// so its texts are gone by then.
void ReportBadObject(lua_State* L, int pos, int i, const char* className, bool destroyed)
{
    // A destroyed object is an expected script mistake with its own log text, so the assertion is
    // raised only for other bad values.
    if (!destroyed)
        g_Kernel->OnAssert(CStr("engine\\script\\scriptContext:68"),
                           CStr("!\"Very bad!!! Most likely you've typed '.' instead of ':'. Or some function param "
                                "is ID but an object type is expected. Ignore this assertion and look to the log "
                                "file for details...\""));
    KLOG(LOG_LEVEL_INFO, CStr("Invalid argument, ") + className + " expected");
    if (destroyed)
        KLOG(LOG_LEVEL_INFO, "Got an engine object that has been destroyed");
    else if (Object* object = ToScriptObject(L, pos))
        KLOG(LOG_LEVEL_INFO, CStr("Got ") + object->GetClassName());
    // Argument 0 is the object before the colon, so a bad value there suggests that the script
    // passed no self.
    if (i == 0 && !destroyed)
        KLOG(LOG_LEVEL_INFO, "Did you use '.' instead of ':'?");
}

// A destroyed object's table keeps false where the object pointer was.
bool IsDestroyedObjectTable(lua_State* L, int pos)
{
    // The raw read avoids metamethods. A missing slot 0 reads as nil, not false, so an ordinary
    // script table does not count as destroyed.
    if (!lua_istable(L, pos))
        return false;
    lua_rawgeti(L, pos, 0);
    bool destroyed = lua_isboolean(L, -1) && !lua_toboolean(L, -1);
    lua_pop(L, 1);
    return destroyed;
}

// Reads arguments and pushes results for one call. Stack slot 1 holds the called user value and
// slot 2 the object, so argument i sits at i + 2. Results must end up as the topmost values, since
// only the last m_pushed slots are returned; GetAIParam may also push a value, so call it before
// pushing any result.
class ScriptContext : public IScriptContext
{
public:
    // The count includes self but not the called user value: obj:f(a, b) arrives with four slots
    // and gives 3.
    explicit ScriptContext(lua_State* L) : m_L(L), m_base(2), m_numArgs(lua_gettop(L) - 1), m_pushed(0) {}

    int GetNumArgs() override { return m_numArgs; }

    bool GetBool(int i) override
    {
        int pos = Position(i);
        switch (lua_type(m_L, pos))
        {
        case LUA_TNIL: return false;
        case LUA_TBOOLEAN: return lua_toboolean(m_L, pos) != 0;
        // Truncated before the test, so 0.5 counts as false.
        case LUA_TNUMBER: return TruncateToInt(lua_tonumber(m_L, pos)) != 0;
        default: return true;
        }
    }

    // Nil is accepted and gives null; any other value must be a live object of the named class, or
    // a Lua error ends the call.
    Object* GetObject(int i, const char* className) override
    {
        int pos = Position(i);
        if (lua_isnil(m_L, pos))
            return nullptr;
        Object* object = ToScriptObject(m_L, pos);
        if (object && object->IsKindOf(className))
            return object;
        bool destroyed = IsDestroyedObjectTable(m_L, pos);
        // The report runs in its own function because luaL_error jumps out without running
        // destructors, and the report builds CStr texts.
        ReportBadObject(m_L, pos, i, className, destroyed);
        if (destroyed)
            luaL_error(m_L, "attempt to use an engine object that has been destroyed");
        luaL_error(m_L, "");
        return nullptr;
    }

    int GetInt(int i) override
    {
        int pos = Position(i);
        switch (lua_type(m_L, pos))
        {
        case LUA_TNUMBER: return TruncateToInt(lua_tonumber(m_L, pos));
        // Text is parsed as far as it goes, without an error: "12abc" gives 12 and "abc" gives 0.
        case LUA_TSTRING: return atoi(lua_tostring(m_L, pos));
        default: luaL_typerror(m_L, pos, lua_typename(m_L, LUA_TNUMBER)); return 0;
        }
    }

    float GetFloat(int i) override
    {
        int pos = Position(i);
        switch (lua_type(m_L, pos))
        {
        case LUA_TNUMBER: return float(lua_tonumber(m_L, pos));
        case LUA_TSTRING: return float(atof(lua_tostring(m_L, pos)));
        default: luaL_typerror(m_L, pos, lua_typename(m_L, LUA_TNUMBER)); return 0;
        }
    }

    const char* GetString(int i) override
    {
        int pos = Position(i);
        // Numbers are refused, since lua_tostring would turn the stack slot itself into a string.
        // The returned pointer belongs to Lua and holds while that string is reachable.
        if (lua_type(m_L, pos) != LUA_TSTRING)
            luaL_typerror(m_L, pos, lua_typename(m_L, LUA_TSTRING));
        return lua_tostring(m_L, pos);
    }

    CVector GetVector(int i) override
    {
        int pos = Position(i);
        const float* v = ToScriptVector(m_L, pos);
        // RaiseCondition does not return, so v is not null below.
        if (!v)
            RaiseCondition(m_L, "GetVector", "ext_checkTag( L, pos, tag_luaVector )");
        return CVector(v[0], v[1], v[2]);
    }

    // Answers the script's own AIParam when given one, so changes through the pointer reach the
    // script. A number, string or vector is first wrapped in a new value, which stays on the stack
    // and is thereby kept from collection until the call ends.
    AIParam* GetAIParam(int i) override
    {
        int pos = Position(i);
        switch (lua_type(m_L, pos))
        {
        case LUA_TNUMBER:
        {
            float f = float(lua_tonumber(m_L, pos));
            AIParam* p = NewScriptAIParam(m_L);
            p->SetFloat(f);
            return p;
        }
        case LUA_TSTRING:
        {
            AIParam* p = NewScriptAIParam(m_L);
            p->SetString(CStr(lua_tostring(m_L, pos)));
            return p;
        }
        default: break;
        }
        if (AIParam* p = ToScriptAIParam(m_L, pos))
            return p;
        if (const float* v = ToScriptVector(m_L, pos))
        {
            CVector value(v[0], v[1], v[2]);
            AIParam* p = NewScriptAIParam(m_L);
            p->SetVector(value);
            return p;
        }
        KLOG(LOG_LEVEL_INFO, "Invalid argument type.");
        luaL_error(m_L, "Invalid argument type.");
        return nullptr;
    }

    Quaternion GetQuaternion(int i) override
    {
        int pos = Position(i);
        const float* q = ToScriptQuaternion(m_L, pos);
        if (!q)
            RaiseCondition(m_L, "GetQuaternion", "ext_checkTag( L, pos, tag_luaQuaternion )");
        return Quaternion(q[0], q[1], q[2], q[3]);
    }

    void PushBool(bool b) override
    {
        // False is pushed as nil because Lua treats the number 0 as true in a condition.
        if (b)
            lua_pushnumber(m_L, 1);
        else
            lua_pushnil(m_L);
        ++m_pushed;
    }
    void PushObject(Object* object) override
    {
        PushScriptObject(m_L, object);
        ++m_pushed;
    }
    void PushFloat(float f) override
    {
        lua_pushnumber(m_L, f);
        ++m_pushed;
    }
    void PushInt(int n) override
    {
        lua_pushnumber(m_L, n);
        ++m_pushed;
    }
    void PushString(const char* text) override
    {
        // A null text becomes nil.
        lua_pushstring(m_L, text);
        ++m_pushed;
    }
    void PushVector(const CVector& v) override
    {
        PushScriptVector(m_L, v);
        ++m_pushed;
    }
    void PushAIParam(const AIParam& value) override
    {
        *NewScriptAIParam(m_L) = value;
        ++m_pushed;
    }
    void PushQuaternion(const Quaternion& q) override
    {
        PushScriptQuaternion(m_L, q);
        ++m_pushed;
    }

    int Pushed() const { return m_pushed; }

private:
    int Position(int i)
    {
        // Negative indexes are refused: -1 would otherwise reach slot 1, the called user value.
        if (i < 0)
            luaL_error(m_L, "not enough arguments");
        return i + m_base;
    }

    lua_State* m_L;
    int m_base;
    int m_numArgs;
    int m_pushed;
};

// Runs as __call, so Lua puts the user value holding the function pointer at slot 1, ahead of the
// script's arguments.
int ContextCall(lua_State* L)
{
    ScriptContextFunction function = *static_cast<ScriptContextFunction*>(lua_touserdata(L, 1));
    ScriptContext context(L);
    function(context);
    return context.Pushed();
}

int StackMethodCall(lua_State* L)
{
    ScriptStackFunction function = *static_cast<ScriptStackFunction*>(lua_touserdata(L, 1));
    ScriptContext context(L);
    Object* object = context.GetObject(0, "Object");
    // Taken before the FuncStack is pushed, so that its slot is not read as an argument.
    int top = lua_gettop(L);
    FuncStack* stack = NewLuaFuncStack(L);
    // Added from last to first, down to slot 3, which is the first argument after self. Values
    // without a slot kind are skipped.
    for (int i = top; i >= 3; --i)
        AddInArgFromLua(L, i, *stack, false);
    // Checked before the call, so the method does not run with arguments missing. The texts
    // already added are freed by the stack's __gc.
    if (stack->Overflowed())
        return luaL_error(L, "method called with more than %d arguments", FuncStack::kMaxArgs);
    bool deliver = function(object, *stack);
    if (stack->Overflowed())
    {
        stack->ReleaseStrings();
        return luaL_error(L, "method returned more than %d results", FuncStack::kMaxArgs);
    }
    // The results must be converted to Lua values before ReleaseStrings frees the texts they may
    // refer to.
    int pushed = deliver ? PushOutArgs(L, *stack) : 0;
    stack->ReleaseStrings();
    return pushed;
}

// Fills the table on top of the stack. Base classes go first, so a derived class's binding of the
// same name replaces the inherited one. The list ends at an entry with a null name.
void AddBindings(lua_State* L, const rtClass* record)
{
    if (const rtClass* base = record->GetBase())
        AddBindings(L, base);
    for (const ScriptMethodBinding* b = record->m_scriptMethods; b && b->m_name; ++b)
    {
        if (b->m_kind == SCRIPT_METHOD_STACK)
            *static_cast<ScriptStackFunction*>(lua_newuserdata(L, sizeof(ScriptStackFunction))) = b->m_stackFunction;
        else
            *static_cast<ScriptContextFunction*>(lua_newuserdata(L, sizeof(ScriptContextFunction))) =
                b->m_contextFunction;
        // Index 1 is the stack kind and 0 the context kind, matching the order of calls in
        // InstallBindingMetatables. A mismatch would read one kind of function pointer as the
        // other.
        lua_rawgeti(L, LUA_REGISTRYINDEX, g_state->methodMeta[b->m_kind == SCRIPT_METHOD_STACK ? 1 : 0]);
        lua_setmetatable(L, -2);
        lua_setfield(L, -2, b->m_name);
    }
}

}  // namespace

int RaiseCondition(lua_State* L, const char* what, const char* condition)
{
    return luaL_error(L, "%s: condition failed: %s", what, condition);
}

void InstallBindingMetatables(lua_State* L)
{
    lua_CFunction calls[2] = {ContextCall, StackMethodCall};
    for (int kind = 0; kind < 2; ++kind)
    {
        lua_newtable(L);
        lua_pushcfunction(L, calls[kind]);
        lua_setfield(L, -2, "__call");
        g_state->methodMeta[kind] = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    InstallFuncStackMetatable(L);
}

// Only zeroes the references held by engine objects and records. A number left behind would make
// GetScriptRef or GetScriptClassTable skip building and hand a later state a reference from the
// closed one.
void ForgetScriptTables()
{
    for (auto& entry : g_state->objects)
        entry.first->m_scriptRef = 0;
    g_state->objects.clear();
    for (rtClass* record : g_state->classes)
        record->m_scriptClassRef = 0;
    g_state->classes.clear();
}

}  // namespace script_detail

using namespace script_detail;

// Answers 0 for a value without a numeric internalTag. The lookup is not raw, so an object's tag
// is found through its class table and an AIParam's through its __index function.
int ext_getTag(lua_State* L, int index)
{
    int type = lua_type(L, index);
    if (type != LUA_TTABLE && type != LUA_TUSERDATA)
        return 0;
    // The pushes below would shift a relative index, so it is made absolute: with five values, -1
    // becomes 5. Pseudo-indexes such as the registry stay as they are.
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    // Indexing a user value without __index would raise.
    if (type == LUA_TUSERDATA)
    {
        if (!lua_getmetatable(L, index))
            return 0;
        lua_getfield(L, -1, "__index");
        bool indexable = !lua_isnil(L, -1);
        lua_pop(L, 2);
        if (!indexable)
            return 0;
    }
    lua_getfield(L, index, "internalTag");
    int tag = lua_type(L, -1) == LUA_TNUMBER ? int(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 1);
    return tag;
}

// Builds the table anew on each call; GetScriptClassTable is the entry that reuses an existing
// one. Answers 0 when no state is open.
int BuildScriptClassTable(rtClass* record)
{
    if (!g_state || !record)
        return 0;
    lua_State* L = g_state->L;
    lua_newtable(L);
    // luaL_ref pops one copy; the other stays on the stack to be filled.
    lua_pushvalue(L, -1);
    record->m_scriptClassRef = luaL_ref(L, LUA_REGISTRYINDEX);
    g_state->classes.push_back(record);
    lua_pushnumber(L, tag_luaObject);
    lua_setfield(L, -2, "internalTag");
    AddBindings(L, record);
    lua_pop(L, 1);
    return record->m_scriptClassRef;
}

int GetScriptClassTable(rtClass* record)
{
    if (!record)
        return 0;
    if (record->m_scriptClassRef)
        return record->m_scriptClassRef;
    return BuildScriptClassTable(record);
}

// Built on first use and then reused, so scripts get the same table for an object each time and
// can compare objects with ==. The registry reference keeps the table alive until
// ScriptForgetObject drops it.
int Object::GetScriptRef()
{
    if (m_scriptRef || !g_state)
        return m_scriptRef;
    lua_State* L = g_state->L;
    int classRef = GetScriptClassTable(GetClass());
    lua_newtable(L);
    // Slot 0 is what ToScriptObject reads back; ScriptForgetObject later overwrites it with false.
    lua_pushlightuserdata(L, this);
    lua_rawseti(L, -2, 0);
    lua_rawgeti(L, LUA_REGISTRYINDEX, classRef);
    lua_rawseti(L, -2, 1);
    // Keys the object table lacks are looked up in the class table. Lua's
    // own indexing does that with the class table as __index, at no cost of
    // a C call per method lookup.
    lua_newtable(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, classRef);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    m_scriptRef = luaL_ref(L, LUA_REGISTRYINDEX);
    g_state->objects[this] = m_scriptRef;
    return m_scriptRef;
}

// Must run while the object's memory is still valid, since it clears m_scriptRef. Does nothing for
// an object whose table this state never built.
void ScriptForgetObject(Object* object)
{
    if (!g_state)
        return;
    auto it = g_state->objects.find(object);
    if (it == g_state->objects.end())
        return;
    // The table may live on in scripts: it keeps false where the pointer
    // was, so a later call is refused instead of reaching freed memory.
    lua_State* L = g_state->L;
    // The table is fetched through its reference, so this has to come before luaL_unref gives the
    // reference up.
    lua_rawgeti(L, LUA_REGISTRYINDEX, it->second);
    lua_pushboolean(L, 0);
    lua_rawseti(L, -2, 0);
    lua_pop(L, 1);
    luaL_unref(L, LUA_REGISTRYINDEX, it->second);
    g_state->objects.erase(it);
    object->m_scriptRef = 0;
}

// Pushes exactly one value in every case: nil stands for a null object or one that has no table
// because no state is open.
void PushScriptObject(lua_State* L, Object* object)
{
    int ref = object ? object->GetScriptRef() : 0;
    if (ref)
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    else
        lua_pushnil(L);
}

// Answers null for anything but a table with a light user value in slot 0, which covers destroyed
// objects. The class is not checked here; GetObject does that with IsKindOf.
Object* ToScriptObject(lua_State* L, int index)
{
    if (!lua_istable(L, index))
        return nullptr;
    lua_rawgeti(L, index, 0);
    void* p = lua_islightuserdata(L, -1) ? lua_touserdata(L, -1) : nullptr;
    lua_pop(L, 1);
    return static_cast<Object*>(p);
}
