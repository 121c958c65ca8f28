/*
 * Checks how Lua method calls reach native functions through the per-class binding tables, and how
 * values travel back. Two small classes carry tables of test functions; each function reads its
 * arguments from a context or a FuncStack and pushes results, and the tests run Lua text and
 * compare what arrives. The fixture publishes one Derived object as the Lua global obj, while the
 * lifetime tests manage their own objects and close or reopen the server's Lua state. Native
 * functions have no test object to write to, so they report through file-level vectors that have
 * to be cleared before a new round.
 */
#include "ScriptTestSupport.h"
#include "core/AIParam.h"
#include "core/clazz.h"
#include "script/ScriptTypes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using test::Eval;
using test::EvalString;
using test::Number;
using test::RunText;
using test::RunError;
using test::RunOk;
using test::Server;

namespace {

// A small class family with bindings of both kinds.
class Base : public Object
{
    DECLARE_RTCLASS(Base)
public:
    static const ScriptMethodBinding s_methods[];
};

class Derived : public Base
{
    DECLARE_RTCLASS(Derived)
public:
    static const ScriptMethodBinding s_methods[];
};

// Pushes a result only when the receiver passes the class check, so a wrong receiver can never
// produce the text that the tests look for.
bool BaseWho(IScriptContext& c)
{
    if (c.GetObject(0, "Base"))
        c.PushString("base");
    return true;
}

bool BaseOnly(IScriptContext& c)
{
    // Index 0 is the receiver, and the check accepts a derived object too. GetNumArgs counts the
    // receiver, so obj:BaseOnly(1, 2) pushes 3.
    if (c.GetObject(0, "Base"))
        c.PushInt(c.GetNumArgs());
    return true;
}

bool DerivedWho(IScriptContext& c)
{
    if (c.GetObject(0, "Derived"))
        c.PushString("derived");
    return true;
}

// Answers GetBool of every argument after the receiver, as 1 or nil.
bool Bools(IScriptContext& c)
{
    int n = c.GetNumArgs();
    // Starts at 1 to skip the receiver. The seven arguments in GetBoolCases give n = 8, so i runs
    // from 1 to 7 and seven results are pushed.
    for (int i = 1; i < n; ++i)
        c.PushBool(c.GetBool(i));
    return true;
}

bool Missing(IScriptContext& c)
{
    // obj:Missing() passes the receiver alone, so index 5 lies well past the last argument.
    c.PushBool(c.GetBool(5));
    return true;
}

bool Int(IScriptContext& c)
{
    // The conversion cuts towards zero: 3.9 gives 3 and -3.9 gives -3.
    c.PushInt(c.GetInt(1));
    return true;
}

bool Float(IScriptContext& c)
{
    c.PushFloat(c.GetFloat(1));
    return true;
}

bool String(IScriptContext& c)
{
    c.PushString(c.GetString(1));
    return true;
}

bool Vector(IScriptContext& c)
{
    // Doubling proves that the components were really read and a new vector sent back: (1, 2, 3)
    // returns as (2, 4, 6).
    CVector v = c.GetVector(1);
    c.PushVector(CVector(v.x * 2, v.y * 2, v.z * 2));
    return true;
}

bool QuaternionArg(IScriptContext& c)
{
    // Conjugation flips the sign of x, so an argument handed back unchanged would be noticed: x =
    // 1 has to return as -1.
    Quaternion q = c.GetQuaternion(1);
    c.PushQuaternion(q.GetConjugated());
    return true;
}

bool Param(IScriptContext& c)
{
    // Pushes two results, the type name first and the text second; the test receives them in that
    // order as t and s.
    AIParam* p = c.GetAIParam(1);
    c.PushString(AIParam::TypeName(p->GetType()));
    c.PushString(p->ToString().c_str());
    return true;
}

bool Negative(IScriptContext& c)
{
    // Lua's own API counts negative indices from the top of the stack. Here -1 has to end in a
    // "not enough arguments" error instead.
    c.PushInt(c.GetInt(-1));
    return true;
}

// Pushes ten values through the different push calls. The order is fixed by EveryPushIsOneResult,
// which reads them back by position.
bool Pushes(IScriptContext& c)
{
    Object* self = c.GetObject(0, "Object");
    AIParam p;
    p.SetString(CStr("param"));
    c.PushBool(true);
    c.PushBool(false);
    c.PushObject(self);
    c.PushObject(nullptr);
    c.PushFloat(0.5f);
    c.PushInt(-4);
    c.PushString("text");
    c.PushVector(CVector(1, 2, 3));
    // p is a local and is gone once this function returns, yet the test reads got[9].AsString in a
    // later chunk, so the pushed value must not depend on it.
    c.PushAIParam(p);
    c.PushQuaternion(Quaternion(0, 0, 0, 1));
    return true;
}

// Argument kinds seen by the latest StackStyle call, in the order they were read.
std::vector<int> g_stackKinds;

bool StackStyle(Object* object, FuncStack& stack)
{
    g_stackKinds.clear();
    // NextInArg moves on by one at each call and hands out the last argument first. GetNumInArgs
    // does not shrink while reading, so it can serve as the loop bound and again as a result
    // below.
    for (int i = 0; i < stack.GetNumInArgs(); ++i)
        g_stackKinds.push_back(stack.NextInArg().GetType());
    // The name is read through object, so a null receiver has to leave before that.
    if (!object)
        return false;
    stack.AddOutArg().SetString(object->GetName().c_str());
    stack.AddOutArg().SetInt(stack.GetNumInArgs());
    return true;
}

// The empty last row ends the table: its null m_name is what a walk over the rows stops at. The
// type texts do not limit a call; Param names one result type but delivers two values.
const ScriptMethodBinding Base::s_methods[] = {
    {"Who", BaseWho, "const char*", "", "who answers"},
    {"BaseOnly", BaseOnly, "int", "", ""},
    {"Bools", Bools, "bool...", "...", ""},
    {"Missing", Missing, "bool", "", ""},
    {"Int", Int, "int", "int", ""},
    {"Float", Float, "float", "float", ""},
    {"String", String, "const char*", "const char*", ""},
    {"Vector", Vector, "CVector", "CVector", ""},
    {"Quaternion", QuaternionArg, "Quaternion", "Quaternion", ""},
    {"Param", Param, "const char*", "AIParam", ""},
    {"Negative", Negative, "int", "", ""},
    {"Pushes", Pushes, "...", "", ""},
    {},
};

// Repeats the name Who on purpose, to show which table is asked first for a Derived object. Stack
// uses the other function signature, so one table can mix both kinds of binding.
const ScriptMethodBinding Derived::s_methods[] = {
    {"Who", DerivedWho, "const char*", "", "the derived one wins"},
    {"Stack", StackStyle, "...", "...", "stack-style"},
    {},
};

IMPLEMENT_RTCLASS(Base, Object, Base::s_methods)
IMPLEMENT_RTCLASS(Derived, Base, Derived::s_methods)

void SetGlobalObject(const char* name, Object* object)
{
    // PushScriptObject leaves one value on the Lua stack and lua_setglobal takes it off again, so
    // the stack ends level. The global adds no reference to the object; the caller still has to
    // keep it alive.
    lua_State* L = ScriptServer::GetLuaState();
    PushScriptObject(L, object);
    lua_setglobal(L, name);
}

std::vector<std::string> g_appAsserts;

void RecordAppAssert(const CStr& location, const CStr& expression)
{
    // Location and expression are joined by one space, which the comparison in the '.' test relies
    // on.
    g_appAsserts.push_back(std::string(location.c_str()) + " " + expression.c_str());
}

// Gives each test a fresh Derived named "thing", reachable from Lua as obj.
class ScriptBinding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        object = new Derived;
        object->SetName("thing");
        // Raises the count from 0 to 1, the number that obj:GetRefCount() is expected to show.
        // TearDown gives this reference back.
        object->AddRef();
        SetGlobalObject("obj", object);
    }
    void TearDown() override { object->Release(); }

    Derived* object = nullptr;
};

// The expected texts of one table row. Kind and function pointer are missing because ExpectTable
// demands the same of every row.
struct BindingText
{
    const char* name;
    const char* result;
    const char* arguments;
    const char* help;
};

// Walks table and expectation side by side, so the order of the rows matters as well as their
// texts.
void ExpectTable(const ScriptMethodBinding* table, const std::vector<BindingText>& expected)
{
    size_t i = 0;
    for (; table[i].m_name; ++i)
    {
        // A fatal check, because expected[i] below would read past the end if the table had more
        // rows than expected. It leaves this helper only; the calling test goes on.
        ASSERT_LT(i, expected.size());
        EXPECT_STREQ(table[i].m_name, expected[i].name);
        EXPECT_EQ(table[i].m_kind, SCRIPT_METHOD_CONTEXT);
        EXPECT_NE(table[i].m_contextFunction, nullptr);
        EXPECT_STREQ(table[i].m_resultType, expected[i].result) << expected[i].name;
        EXPECT_STREQ(table[i].m_arguments, expected[i].arguments) << expected[i].name;
        EXPECT_STREQ(table[i].m_help, expected[i].help) << expected[i].name;
    }
    // Catches the opposite case, a table that ends too early: three rows against four expected
    // stop with i = 3.
    EXPECT_EQ(i, expected.size());
}

TEST(ScriptMethodTables, ObjectAndScriptServerDescribeTheirMethods)
{
    // Compares pointers: the class has to refer to this very table and not to another one with
    // equal texts.
    EXPECT_EQ(Object::GetStaticClass()->m_scriptMethods, Object::s_scriptMethods);
    ExpectTable(Object::s_scriptMethods,
                {
                    {"GetName", "const char*", "", ""},
                    {"GetRefCount", "int", "", "return the number of references held against this instance"},
                    {"GetClassName", "void", "", "get object's class name"},
                    {"IsKindOf", "bool", "const char*", "finds out if objects is of given class"},
                });
    ExpectTable(ScriptServer::GetStaticClass()->m_scriptMethods,
                {
                    {"addScript", "eScriptError[int]", "const char* fileName", "load script"},
                    {"executeScriptFile", "eScriptError[int]", "const char* fileName", "load and run script"},
                    {"reloadScript", "eScriptError[int]", "const char* fileName", ""},
                    {"reloadAllScripts", "eScriptError[int]", "", ""},
                    {"dumpStack", "void", "", "log current script stack contents"},
                });
}

TEST_F(ScriptBinding, ClassTableHoldsTheMethodsOfTheClassAndItsBases)
{
    lua_State* L = ScriptServer::GetLuaState();
    int ref = GetScriptClassTable(Derived::GetStaticClass());
    ASSERT_NE(ref, 0);
    // Asking again has to give the same registry reference, so the class table is built once and
    // then kept.
    EXPECT_EQ(GetScriptClassTable(Derived::GetStaticClass()), ref);
    // Copies the table from the registry into a global so that Lua text can inspect it.
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_setglobal(L, "derivedClass");
    EXPECT_EQ(Eval("derivedClass.internalTag"), tag_luaObject);
    // One method from each level, Object, Base and Derived, found in a single table. Bound methods
    // are userdata and not Lua functions, hence the expected type names.
    EXPECT_EQ(EvalString("type(derivedClass.GetName) .. type(derivedClass.BaseOnly) .. type(derivedClass.Stack)"),
              "userdatauserdatauserdata");
    EXPECT_EQ(EvalString("tostring(derivedClass.NoSuchMethod)"), "nil");
    EXPECT_EQ(Eval("obj.internalTag"), tag_luaObject);
}

TEST_F(ScriptBinding, TheSameObjectAlwaysGivesTheSameTable)
{
    lua_State* L = ScriptServer::GetLuaState();
    PushScriptObject(L, object);
    PushScriptObject(L, object);
    // Raw comparison ignores any __eq metamethod, so both pushes must have given the identical
    // table.
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_pop(L, 2);
    EXPECT_EQ(EvalString("tostring(GET_GLOBAL_OBJECT('script server') == GET_GLOBAL_OBJECT('script server'))"),
              "true");
}

TEST_F(ScriptBinding, ObjectsScriptMethods)
{
    EXPECT_EQ(EvalString("obj:GetName()"), "thing");
    EXPECT_EQ(Eval("obj:GetRefCount()"), 1);
    EXPECT_EQ(EvalString("obj:GetClassName()"), "Derived");
    EXPECT_EQ(Eval("obj:IsKindOf('Base')"), 1);
    EXPECT_EQ(Eval("obj:IsKindOf('Object')"), 1);
    // False reaches Lua as nil, so the expected text is "nil" and not "false".
    EXPECT_EQ(EvalString("tostring(obj:IsKindOf('ScriptServer'))"), "nil");
}

TEST_F(ScriptBinding, BaseMethodsReachDerivedObjectsAndDerivedBindingsWin)
{
    EXPECT_EQ(EvalString("obj:Who()"), "derived");
    EXPECT_EQ(Eval("obj:BaseOnly(1, 2)"), 3);  // the receiver counts
    Base base;
    SetGlobalObject("base", &base);
    EXPECT_EQ(EvalString("base:Who()"), "base");
    EXPECT_EQ(EvalString("tostring(base.Stack)"), "nil");
}

TEST_F(ScriptBinding, GetBoolCases)
{
    // Seven arguments give seven results; h is one name too many and is not checked. Note that 0.5
    // reads as false but 2 as true, and that any text counts as true, even 'no'.
    RunOk("a, b, c, d, e, f, g, h = obj:Bools(nil, true, false, 0.5, 2, 'no', {})");
    const char* names[] = {"a", "b", "c", "d", "e", "f", "g"};
    bool expected[] = {false, true, false, false, true, true, true};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(test::Type(names[i]) != LUA_TNIL, expected[i]) << names[i];
    // A missing argument reads as true.
    EXPECT_EQ(Eval("obj:Missing()"), 1);
}

TEST_F(ScriptBinding, NumberAndTextGetters)
{
    struct
    {
        const char* expression;
        double expected;
    } numbers[] = {
        {"obj:Int(3.9)", 3}, {"obj:Int(-3.9)", -3}, {"obj:Int('12abc')", 12}, {"obj:Float('2.5')", 2.5},
        {"obj:Float(-0.25)", -0.25},
    };
    for (auto& c : numbers)
        EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
    EXPECT_EQ(EvalString("obj:String('text')"), "text");

    // Number getters accept numeric text, but the text getter refuses a number, unlike Lua's own
    // conversion. For vectors and quaternions the failed check itself is the message.
    struct
    {
        const char* call;
        const char* message;
    } errors[] = {
        {"obj:Int({})", "number expected, got table"},
        {"obj:Float(nil)", "number expected, got nil"},
        {"obj:String(5)", "string expected, got number"},
        {"obj:Negative()", "not enough arguments"},
        {"obj:Vector(5)", "ext_checkTag( L, pos, tag_luaVector )"},
        {"obj:Quaternion(CVector())", "ext_checkTag( L, pos, tag_luaQuaternion )"},
    };
    for (auto& c : errors)
    {
        std::string message = RunError(c.call);
        // Searches for a part only, since the message may carry a position in front.
        EXPECT_NE(message.find(c.message), std::string::npos) << c.call << ": " << message;
    }
}

TEST_F(ScriptBinding, VectorQuaternionAndAIParamArguments)
{
    EXPECT_EQ(Eval("obj:Vector(CVector(1, 2, 3)).z"), 6);
    EXPECT_EQ(Eval("obj:Quaternion(Quaternion(1, 2, 3, 4)).x"), -1);

    // The Lua type of a plain value picks the AIParam type, and numbers are written with three
    // decimals: 2.5 becomes "2.500".
    struct
    {
        const char* argument;
        const char* type;
        const char* text;
    } params[] = {
        {"2.5", "AIPARAM_FLOAT", "2.500"},
        {"'words'", "AIPARAM_STRING", "words"},
        {"CVector(1, 2, 3)", "AIPARAM_VECTOR", "1.000 2.000 3.000"},
    };
    for (auto& c : params)
    {
        RunOk(std::string("t, s = obj:Param(") + c.argument + ")");
        EXPECT_EQ(test::String("t"), c.type) << c.argument;
        EXPECT_EQ(test::String("s"), c.text) << c.argument;
    }
    // A script AIParam is handed over as it is.
    RegisterScriptAIParam(ScriptServer::GetLuaState());
    RunOk("p = AIParam() p.AsString = 'held' t, s = obj:Param(p)");
    EXPECT_EQ(test::String("s"), "held");

    test::KernelLog log;
    EXPECT_NE(RunError("obj:Param({})").find("Invalid argument type."), std::string::npos);
    EXPECT_TRUE(log.Contains("Invalid argument type."));
}

TEST_F(ScriptBinding, EveryPushIsOneResult)
{
    // got has holes where nil was pushed, so its length would be unreliable; select('#') counts
    // nils as well.
    RunOk("got = { obj:Pushes() } n = select('#', obj:Pushes())");
    EXPECT_EQ(Number("n"), 10);
    EXPECT_EQ(Eval("got[1]"), 1);
    EXPECT_EQ(EvalString("tostring(got[2]) .. tostring(got[4])"), "nilnil");
    EXPECT_EQ(EvalString("got[3]:GetName()"), "thing");
    // 0.5 + -4 = -3.5 covers the float and the integer push at once.
    EXPECT_EQ(Eval("got[5] + got[6]"), -3.5);
    EXPECT_EQ(EvalString("got[7]"), "text");
    EXPECT_EQ(Eval("got[8].y"), 2);
    EXPECT_EQ(EvalString("got[9].AsString"), "param");
    EXPECT_EQ(Eval("got[10].w"), 1);
}

TEST_F(ScriptBinding, DotInsteadOfColonIsReportedAndRaised)
{
    g_appAsserts.clear();
    g_Kernel->m_appAssertHandler = RecordAppAssert;
    test::KernelLog log;
    // With '.', no receiver is passed, so 5 lands at index 0 where DerivedWho asks for a Derived
    // object.
    int status = RunText("obj.Who(5)");
    EXPECT_EQ(status, SCRIPT_ERROR_RUNTIME);
    EXPECT_TRUE(log.Contains("Invalid argument, Derived expected"));
    EXPECT_TRUE(log.Contains("Did you use '.' instead of ':'?"));
    ASSERT_EQ(g_appAsserts.size(), 1u);
    // Position 0 means that the recorded text starts with this location and expression; whatever
    // follows is left open.
    EXPECT_EQ(g_appAsserts[0].find("engine\\script\\scriptContext:68 !\"Very bad!!! Most likely you've typed '.' "
                                   "instead of ':'."),
              0u)
        << g_appAsserts[0];

    // An object of the wrong class names its class.
    test::KernelLog second;
    Base base;
    SetGlobalObject("base", &base);
    // base is a real object but no Derived, so the same check fails and the log can name the class
    // it got.
    EXPECT_EQ(RunText("obj.Who(base)"), SCRIPT_ERROR_RUNTIME);
    // Takes the handler out again, or asserts of later tests would still end up in g_appAsserts.
    g_Kernel->m_appAssertHandler = nullptr;
    EXPECT_TRUE(second.Contains("Got Base"));
    EXPECT_EQ(g_appAsserts.size(), 2u);
}

TEST(ScriptBindingLifetime, ACallThroughADestroyedObjectsTableIsAScriptError)
{
    Derived* doomed = new Derived;
    doomed->SetName("doomed");
    SetGlobalObject("doomed", doomed);
    EXPECT_EQ(EvalString("doomed:GetName()"), "doomed");
    // Deletes the object directly while the Lua global still holds its table.
    delete doomed;

    test::KernelLog log;
    std::string message = RunError("doomed:GetName()");
    EXPECT_NE(message.find("destroyed"), std::string::npos) << message;
    EXPECT_TRUE(log.Contains("Got an engine object that has been destroyed"));
    // The table is still a harmless value: methods are found, objects are not.
    EXPECT_EQ(EvalString("type(doomed.GetName)"), "userdata");
    RunError("doomed:Stack(1)");

    // Handed to native code, it arrives as no object.
    RunOk("function give() return doomed end");
    FuncStack stack;
    ASSERT_EQ(Server()->CallFunction("give", stack, 1), 0);
    EXPECT_EQ(stack.NextOutArg().GetObject(), nullptr);
}

TEST_F(ScriptBinding, StackStyleMethodsTakeTheirArgumentsLastFirst)
{
    RunOk("name, count = obj:Stack(1, 'a', true, nil, CVector(1, 2, 3), Quaternion(), obj)");
    // Seven arguments give six kinds, last first: true and nil together account for the single
    // ARGTYPE_BOOL between vector and string.
    std::vector<int> expected = {ARGTYPE_OBJECT, ARGTYPE_QUATERNION, ARGTYPE_VECTOR, ARGTYPE_BOOL, ARGTYPE_STRING,
                                 ARGTYPE_FLOAT};
    EXPECT_EQ(g_stackKinds, expected);
    EXPECT_EQ(test::String("name"), "thing");
    EXPECT_EQ(Number("count"), 6);

    // Seventeen arguments, one more than the limit.
    std::string message = RunError("obj:Stack(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17)");
    EXPECT_NE(message.find("more than 16 arguments"), std::string::npos) << message;
}

TEST(ScriptBindingLifetime, ClosingTheStateForgetsCachedTables)
{
    Derived kept;
    lua_State* L = ScriptServer::GetLuaState();
    PushScriptObject(L, &kept);
    lua_pop(L, 1);
    EXPECT_NE(kept.m_scriptRef, 0);
    EXPECT_NE(Derived::GetStaticClass()->m_scriptClassRef, 0);
    ASSERT_EQ(Server()->done(), 0);
    // Both references point into the registry of the closed state. Left as they were, they would
    // pick an unrelated value out of the next state's registry.
    EXPECT_EQ(kept.m_scriptRef, 0);
    EXPECT_EQ(Derived::GetStaticClass()->m_scriptClassRef, 0);
    ASSERT_EQ(Server()->init(), 0);
    // Pushing kept again has to build new tables, as the state is a new one.
    SetGlobalObject("kept", &kept);
    EXPECT_EQ(EvalString("kept:Who()"), "derived");
}

}  // namespace
