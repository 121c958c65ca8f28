// Script AIParam values: full user values holding an AIParam, read in the
// form a script asks for, assigned by the Lua type of the value, compared.
#include "core/AIParam.h"
#include "script/ScriptInternal.h"
#include "script/ScriptTypes.h"

#include <cstring>
#include <new>

using script_detail::RaiseCondition;

namespace {

// Lets scripts hold AIParam values as full user data. NewScriptAIParam builds the value in memory
// owned by Lua and attaches the metatable; from then on reads go through Index, which converts to
// the form the key names, and writes go through NewIndex, which picks the setter by the Lua type
// assigned. ToScriptAIParam recognises such a value by its size and by the internalTag that Index
// answers, so the two must stay in step.
const char* const kPairCondition = "ext_checkTag( L, 1, tag_luaAIParam ) && ext_checkTag( L, 2, tag_luaAIParam )";

// RaiseCondition leaves by a Lua error and does not return, so callers may dereference both
// pointers without a test of their own.
void CheckPair(lua_State* L, const char* what, AIParam*& a, AIParam*& b)
{
    a = ToScriptAIParam(L, 1);
    b = ToScriptAIParam(L, 2);
    if (!a || !b)
        RaiseCondition(L, what, kPairCondition);
}

int Compare(lua_State* L)
{
    AIParam *a, *b;
    CheckPair(L, "Compare", a, b);
    int result = -2;  // the two cannot be ordered
    if (*a == *b)
        result = 0;
    else if (*a > *b)
        result = 1;
    else if (*a < *b)
        result = -1;
    lua_pushnumber(L, result);
    return 1;
}

int Eq(lua_State* L)
{
    AIParam *a, *b;
    CheckPair(L, "AIParam:__eq", a, b);
    lua_pushboolean(L, *a == *b);
    return 1;
}

int Lt(lua_State* L)
{
    AIParam *a, *b;
    CheckPair(L, "AIParam:__lt", a, b);
    lua_pushboolean(L, *a < *b);
    return 1;
}

int Le(lua_State* L)
{
    AIParam *a, *b;
    CheckPair(L, "AIParam:__le", a, b);
    // Computed as "not greater", so a pair for which Compare gives -2 still answers true here.
    lua_pushboolean(L, !(*a > *b));
    return 1;
}

int Gc(lua_State* L)
{
    // Only the destructor runs: the block came from lua_newuserdata and Lua frees it after this
    // call.
    static_cast<AIParam*>(lua_touserdata(L, 1))->~AIParam();
    return 0;
}

void PushIdList(lua_State* L, const AIParam& p)
{
    AIParam::IdList ids = p.GetIdList();
    lua_createtable(L, 0, int(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i)
    {
        lua_pushnumber(L, ids[i]);
        // Keys start at 0, not at Lua's usual 1: the ids 7 and 9 become t[0] = 7 and t[1] = 9, so
        // ipairs would begin at the 9.
        lua_rawseti(L, -2, int(i));
    }
}

void PushText(lua_State* L, const AIParam& p)
{
    CStr text = p.ToString();
    lua_pushlstring(L, text.c_str(), size_t(text.length()));
}

int Index(lua_State* L)
{
    const AIParam* p = static_cast<const AIParam*>(lua_touserdata(L, 1));
    const char* key = luaL_checkstring(L, 2);
    // ext_getTag reads this key to identify the value; without it ToScriptAIParam would refuse
    // every AIParam.
    if (strcmp(key, "internalTag") == 0)
        lua_pushnumber(L, tag_luaAIParam);
    else if (strcmp(key, "Cmp") == 0)
        lua_pushcfunction(L, Compare);
    else if (strcmp(key, "AsFloat") == 0)
        lua_pushnumber(L, p->AsFloat());
    else if (strcmp(key, "AsID") == 0 || strcmp(key, "AsInt") == 0)
        lua_pushnumber(L, p->AsInt());
    else if (strcmp(key, "AsString") == 0)
        PushText(L, *p);
    else if (strcmp(key, "AsVector") == 0)
        PushScriptVector(L, p->GetVector());
    else if (strcmp(key, "AsRange") == 0)
    {
        AIParamRange r = p->GetVector2D();
        PushScriptVector(L, CVector(r.first, r.second, 0));
    }
    else if (strcmp(key, "AsNumList") == 0)
        PushIdList(L, *p);
    else
        lua_pushnumber(L, 0);
    return 1;
}

// The key only has to be one of these names; it does not choose the stored form. Assigning "abc"
// to AsInt stores a string.
bool IsValueKey(const char* key)
{
    static const char* const kKeys[] = {"AsFloat", "AsID", "AsInt", "AsString", "AsVector", "AsRange", "AsNumList"};
    for (const char* k : kKeys)
        if (strcmp(key, k) == 0)
            return true;
    return false;
}

// A table: empty gives an empty id list; a first value (in traversal
// order) that is not a number gives an undefined value; otherwise the
// numbers, truncated toward zero, in traversal order.
void AssignTable(lua_State* L, int index, AIParam& p)
{
    AIParam::IdList ids;
    bool first = true;
    lua_pushnil(L);
    while (lua_next(L, index))
    {
        // Tests the actual type, because lua_isnumber would also accept a string such as "5".
        bool number = lua_type(L, -1) == LUA_TNUMBER;
        if (first && !number)
        {
            // Drops both key and value, since the traversal ends here and the stack must be left
            // as it was found.
            lua_pop(L, 2);
            p.Clear();
            return;
        }
        first = false;
        if (number)
            ids.push_back(static_cast<int>(lua_tonumber(L, -1)));
        // Keeps the key on the stack, because lua_next needs it to find the following entry.
        lua_pop(L, 1);
    }
    p.SetIdList(ids);
}

int NewIndex(lua_State* L)
{
    AIParam* p = static_cast<AIParam*>(lua_touserdata(L, 1));
    const char* key = luaL_checkstring(L, 2);
    if (!IsValueKey(key))
        return 0;
    switch (lua_type(L, 3))
    {
    case LUA_TNUMBER: p->SetFloat(float(lua_tonumber(L, 3))); break;
    case LUA_TSTRING: p->SetString(CStr(lua_tostring(L, 3))); break;
    case LUA_TTABLE: AssignTable(L, 3, *p); break;
    case LUA_TUSERDATA:
        if (const AIParam* other = ToScriptAIParam(L, 3))
        {
            // Skips copying a value onto itself, as when a script assigns p to p.AsFloat.
            if (other != p)
                *p = *other;
        }
        else if (const float* v = ToScriptVector(L, 3))
            p->SetVector(CVector(v[0], v[1], v[2]));
        break;
    default: break;
    }
    return 0;
}

int NewGlobal(lua_State* L)
{
    NewScriptAIParam(L);
    return 1;
}

}  // namespace

// The new value stays on top of the stack for the caller. The returned pointer holds only while
// Lua can still reach that value.
AIParam* NewScriptAIParam(lua_State* L)
{
    static const luaL_Reg kMeta[] = {
        {"__gc", Gc}, {"__index", Index}, {"__newindex", NewIndex}, {"__eq", Eq}, {"__lt", Lt}, {"__le", Le},
    };
    void* memory = lua_newuserdata(L, sizeof(AIParam));
    // Constructed before the metatable is attached, so __gc cannot meet raw memory.
    AIParam* p = new (memory) AIParam;
    // Each value gets fresh closures: Lua compares two values with __eq only
    // when both carry the same one.
    lua_createtable(L, 0, 6);
    for (const luaL_Reg& e : kMeta)
    {
        lua_pushcfunction(L, e.func);
        lua_setfield(L, -2, e.name);
    }
    lua_setmetatable(L, -2);
    return p;
}

AIParam* ToScriptAIParam(lua_State* L, int index)
{
    // The size test comes first, so a smaller foreign block is turned away before its tag is asked
    // for.
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(AIParam))
        return nullptr;
    if (ext_getTag(L, index) != tag_luaAIParam)
        return nullptr;
    return static_cast<AIParam*>(lua_touserdata(L, index));
}

void RegisterScriptAIParam(lua_State* L)
{
    lua_register(L, "AIParam", NewGlobal);
    lua_register(L, "Compare", Compare);
}
