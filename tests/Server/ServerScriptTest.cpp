// The cinematic flags and the global script functions the level start
// registers, called with argument stacks and from Lua.
#include "LevelTestSupport.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Static2DPath.h"
#include "core/Kernel.h"
#include "script/ScriptServer.h"
#include "script/funcStack.h"

#include <functional>

namespace {

using test::KernelLog;

// Checks script functions that mark objects as cinematic, end a cinematic and create objects by
// class name. The fixture loads the level and its prototypes, then builds a chain, root over child
// over leaf, with other standing apart, so a mark that spreads downwards can be told from one that
// stays put. Flags() turns the four marks into a string that the tests compare after each call.
// The functions are driven through a hand-filled FuncStack, which exposes return codes and output
// arguments, and through Lua source.
class ServerScriptTest : public test::ServerLevelTest
{
protected:
    ServerScriptTest()
    {
        UseLevel("test");
        Init();
        // Must come before the objects are made: Child() looks up the "thing" prototype by name.
        G_PROTOTYPE_MANAGER->LoadPrototypes("data\\gamedata\\prototypes.xml");
        root = CreateThing("root");
        child = Child("child", root);
        leaf = Child("leaf", child);
        other = CreateThing("other");
        // Every test starts from "0000", whatever loading and creation did to the flags.
        ClearCinematicFlags();
    }
    Obj* Child(const char* name, Obj* parent)
    {
        // Creation yields an id, not a pointer, so the object is fetched from the container
        // afterwards. The parent's id is what makes it a descendant.
        int id = theObjects->CreateNewObject(GetPrototypeIdByName(CStr("thing")), CStr(name), parent->GetId(), -1);
        return theObjects->GetEntityByObjId(id);
    }
    static bool Flagged(const Obj* object) { return (object->GetFlags() & OBJ_FLAG_CINEMATIC) != 0; }
    // Which of root, child, leaf and other carry the flag, as "1" and "0".
    std::string Flags() const
    {
        std::string flags;
        // The order fixes the digits: "0110" means child and leaf are marked, root and other are
        // not.
        for (const Obj* object : {root, child, leaf, other})
            flags += Flagged(object) ? "1" : "0";
        return flags;
    }

    Obj* root = nullptr;
    Obj* child = nullptr;
    Obj* leaf = nullptr;
    Obj* other = nullptr;
};

TEST_F(ServerScriptTest, TheFlagFunctionsMarkAnObjectAndItsDescendants)
{
    ASSERT_NE(nullptr, leaf);
    ASSERT_EQ(1u, root->GetChildren().size());
    EXPECT_EQ("0000", Flags());
    // With false the mark stops at child, and leaf below it stays clear.
    SetCinematicFlag(child, false);
    EXPECT_EQ("0100", Flags());
    // Marks add up: root and leaf join child, which was already marked, while other is outside the
    // tree.
    SetCinematicFlagById(root->GetId(), true);
    EXPECT_EQ("1110", Flags());
    SetCinematicFlagById(other->GetId() + 16384, true);  // a stale serial
    SetCinematicFlagById(-1, true);
    SetCinematicFlag(nullptr, true);
    // An id that matches no live object, -1 and null are all ignored without disturbing existing
    // marks.
    EXPECT_EQ("1110", Flags());
    ClearCinematicFlags();
    EXPECT_EQ("0000", Flags());
}

TEST_F(ServerScriptTest, AddToCinematicTakesAnIdANameOrAnObject)
{
    // A wrong argument count gives -1. One or two arguments give 1 even when nothing is found, as
    // with the vector and the unknown name, so only the flags show whether an object was reached.
    // A float id loses its fraction: child's id plus 0.75 still finds child, hence "0110".
    struct Case
    {
        const char* what;
        std::function<void(FuncStack&)> arguments;
        int result;
        const char* flags;
    } cases[] = {
        {"no argument", [](FuncStack&) {}, -1, "0000"},
        {"three arguments",
         [this](FuncStack& s) {
             s.AddInArg().SetInt(root->GetId());
             s.AddInArg().SetBool(true);
             s.AddInArg().SetBool(true);
         },
         -1, "0000"},
        {"a vector", [](FuncStack& s) { s.AddInArg().SetVector(CVector(1, 2, 3)); }, 1, "0000"},
        {"an id", [this](FuncStack& s) { s.AddInArg().SetInt(root->GetId()); }, 1, "1110"},
        {"a float id", [this](FuncStack& s) { s.AddInArg().SetFloat(float(child->GetId()) + 0.75f); }, 1, "0110"},
        {"a name without children",
         [](FuncStack& s) {
             s.AddInArg().SetString("root");
             s.AddInArg().SetBool(false);
         },
         1, "1000"},
        {"an integer 0 as WithChildren",
         [this](FuncStack& s) {
             s.AddInArg().SetObject(root);
             // Numbers serve as booleans here: 0 marks root alone, "1000" instead of "1110".
             s.AddInArg().SetInt(0);
         },
         1, "1000"},
        {"a float above 0 as WithChildren",
         [](FuncStack& s) {
             s.AddInArg().SetString("child");
             // 0.5 must count as true. Cut to an integer first it would be 0, and leaf would stay
             // unmarked.
             s.AddInArg().SetFloat(0.5f);
         },
         1, "0110"},
        {"a float 0 as WithChildren",
         [](FuncStack& s) {
             s.AddInArg().SetString("child");
             s.AddInArg().SetFloat(0.0f);
         },
         1, "0100"},
        {"an unknown name", [](FuncStack& s) { s.AddInArg().SetString("nobody"); }, 1, "0000"},
    };
    for (const Case& c : cases)
    {
        // The cases share the four objects, so marks left by one would show up in the next.
        ClearCinematicFlags();
        FuncStack stack;
        c.arguments(stack);
        EXPECT_EQ(c.result, AddToCinematic(stack)) << c.what;
        EXPECT_EQ(c.flags, Flags()) << c.what;
        // The outcome is the return code alone; nothing is pushed for the script.
        EXPECT_EQ(0, stack.GetNumOutArgs()) << c.what;
    }
}

TEST_F(ServerScriptTest, TheFunctionsWorkFromLua)
{
    RunScript("AddToCinematic(\"child\")");
    EXPECT_EQ("0110", Flags());
    // The flags are not cleared in between, so other joins the "0110" of the previous call.
    RunScript("AddToCinematic(\"other\", false)");
    EXPECT_EQ("0111", Flags());

    server->BeginCinematic();
    RunScript("EndCinematic()");
    EXPECT_FALSE(server->IsCinematicUpdate());
    FuncStack none;
    // Ending a cinematic that is already over still returns 1.
    EXPECT_EQ(1, EndCinematic(none));

    // The Lua wrapper returns the new object, which brings it back to C++ as an output argument.
    RunScript("function MakeByName(name) return CreateObjectByClassName(name) end");
    FuncStack stack;
    stack.AddInArg().SetString("Static2DPath");
    ASSERT_EQ(0, g_Kernel->GetScriptServer()->CallFunction("MakeByName", stack, 1));
    ASSERT_EQ(1, stack.GetNumOutArgs());
    Object* made = stack.NextOutArg().GetObject();
    ASSERT_NE(nullptr, made);
    EXPECT_TRUE(made->IsKindOf(Static2DPath::GetStaticClass()));
    // Taking a reference and dropping it again disposes of the object once nobody else holds it.
    made->AddRef();
    made->Release();
}

TEST_F(ServerScriptTest, CreateObjectByClassNameRefusesGameObjectsAndUnknownNames)
{
    // Three outcomes are told apart: -1 for bad arguments, 0 for a class that is unknown or
    // refused, 1 for an object made. A null logged text means the log is not checked.
    struct Case
    {
        const char* what;
        std::function<void(FuncStack&)> arguments;
        int result;
        bool made;
        const char* logged;
    } cases[] = {
        {"no argument", [](FuncStack&) {}, -1, false, nullptr},
        {"two arguments",
         [](FuncStack& s) {
             s.AddInArg().SetString("Static2DPath");
             s.AddInArg().SetString("Static2DPath");
         },
         -1, false, nullptr},
        {"not a text", [](FuncStack& s) { s.AddInArg().SetInt(3); }, -1, false, nullptr},
        {"an unregistered class", [](FuncStack& s) { s.AddInArg().SetString("NoSuchClass"); }, 0, false,
         "Kernel::New -- class NoSuchClass is not registered"},
        {"a game object class", [](FuncStack& s) { s.AddInArg().SetString("PhysicObj"); }, 0, false,
         "Error: CreateObjectByClassName: PhysicObj is a game object class"},
        {"the game object base", [](FuncStack& s) { s.AddInArg().SetString("Obj"); }, 0, false,
         "Error: CreateObjectByClassName: Obj is a game object class"},
        {"a path", [](FuncStack& s) { s.AddInArg().SetString("Static2DPath"); }, 1, true, nullptr},
    };
    for (const Case& c : cases)
    {
        KernelLog log;
        const int before = theObjects->size();
        FuncStack stack;
        c.arguments(stack);
        EXPECT_EQ(c.result, CreateObjectByClassName(stack)) << c.what;
        // Holds for every row, the successful one included: a path does not enter the game object
        // container.
        EXPECT_EQ(before, theObjects->size()) << c.what;
        if (c.logged)
        {
            EXPECT_TRUE(log.Contains(c.logged)) << c.what;
        }
        // Bad arguments push no output, so there is nothing to read below.
        if (c.result < 0)
        {
            EXPECT_EQ(0, stack.GetNumOutArgs()) << c.what;
            continue;
        }
        // Results 0 and 1 both push one object argument; for 0 it holds null, so a script gets a
        // value either way.
        ASSERT_EQ(1, stack.GetNumOutArgs()) << c.what;
        FuncArg& out = stack.NextOutArg();
        ASSERT_EQ(ARGTYPE_OBJECT, out.GetType()) << c.what;
        Object* made = out.GetObject();
        EXPECT_EQ(c.made, made != nullptr) << c.what;
        if (made)
        {
            EXPECT_TRUE(made->IsKindOf(Static2DPath::GetStaticClass()));
            made->AddRef();
            made->Release();
        }
    }
}

}  // namespace
