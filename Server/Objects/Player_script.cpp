// Player: the script methods. Lua raises with longjmp: every stub reads its
// arguments first, and texts become CStr only inside helpers that return
// before anything is pushed.
#include "Server/Objects/Player.h"

#include "script/ScriptContext.h"

namespace {

// Slot 0 holds the object the method was called on; the script's own arguments start at 1. The
// static_cast is valid only because GetObject is asked for the "Player" class, so the name and the
// cast must change together. Callers allow for null.
Player* PlayerSelf(IScriptContext& context)
{
    return static_cast<Player*>(context.GetObject(0, "Player"));
}

typedef float (Player::*FloatReading)() const;

// The member pointer is a template argument, so each reading becomes a plain function of its own
// that the binding table can hold. Without a player it pushes 0, the same answer the readings give
// without a vehicle.
template <FloatReading Reading>
bool ScriptFloatReading(IScriptContext& context)
{
    Player* self = PlayerSelf(context);
    context.PushFloat(self ? (self->*Reading)() : 0.0f);
    return true;
}

bool ScriptGetMoney(IScriptContext& context)
{
    Player* self = PlayerSelf(context);
    context.PushInt(self ? self->GetMoney() : 0);
    return true;
}

// Pushes nothing, in line with the "void" in its table entry. The amount is read even when there
// is no player, and then dropped.
bool ScriptAddMoney(IScriptContext& context)
{
    Player* self = PlayerSelf(context);
    const int amount = context.GetInt(1);
    if (self)
        self->AddMoney(amount);
    return true;
}

// Pushes a null object when there is no player or no live vehicle, so scripts have to test the
// result.
bool ScriptGetVehicle(IScriptContext& context)
{
    Player* self = PlayerSelf(context);
    context.PushObject(self ? self->GetVehicle() : nullptr);
    return true;
}

typedef bool (Player::*ItemsOperation)(const CStr&, int);
typedef bool (Player::*ItemsQuestion)(const CStr&, int) const;

// The null tests come before the CStr is built from the name. That temporary is destroyed before
// the function returns, so a raise in the caller's push cannot skip its destructor.
bool PlayerCallItems(Player* self, ItemsOperation operation, const char* name, int amount)
{
    return self && name && (self->*operation)(CStr(name), amount);
}

// Separate from PlayerCallItems because a pointer to a const method does not convert to the
// non-const pointer type.
bool PlayerAskItems(Player* self, ItemsQuestion question, const char* name, int amount)
{
    return self && name && (self->*question)(CStr(name), amount);
}

// Only plain values are alive in this frame when the result is pushed, which keeps a longjmp from
// skipping a destructor. False can mean no player, no name or a refused operation; the script
// cannot tell them apart.
template <ItemsOperation Operation>
bool ScriptItems(IScriptContext& context)
{
    Player* self = PlayerSelf(context);
    const char* name = context.GetString(1);
    const int amount = context.GetInt(2);
    const bool done = PlayerCallItems(self, Operation, name, amount);
    context.PushBool(done);
    return true;
}

// Same steps as ScriptItems, for the const methods that only ask about the repository.
template <ItemsQuestion Question>
bool ScriptItemsQuestion(IScriptContext& context)
{
    Player* self = PlayerSelf(context);
    const char* name = context.GetString(1);
    const int amount = context.GetInt(2);
    const bool answer = PlayerAskItems(self, Question, name, amount);
    context.PushBool(answer);
    return true;
}

// Keeps the CStr out of the stub below, as PlayerCallItems does for the item operations.
bool IsQuestItemPresentNamed(Player* self, const char* name)
{
    return self && name && self->IsQuestItemPresent(CStr(name));
}

bool ScriptIsQuestItemPresent(IScriptContext& context)
{
    Player* self = PlayerSelf(context);
    const char* name = context.GetString(1);
    const bool present = IsQuestItemPresentNamed(self, name);
    context.PushBool(present);
    return true;
}

typedef int (Player::*QuestItemOperation)(const CStr&);

// A missing player or name gives 0, the value AddQuestItem and RemoveQuestItem themselves use for
// failure; in this case nothing is logged.
int PlayerCallQuestItem(Player* self, QuestItemOperation operation, const char* name)
{
    return self && name ? (self->*operation)(CStr(name)) : 0;
}

// Pushes an int rather than a bool, since the quest item methods answer 1 or 0 and their table
// entries declare "int".
template <QuestItemOperation Operation>
bool ScriptQuestItem(IScriptContext& context)
{
    Player* self = PlayerSelf(context);
    const char* name = context.GetString(1);
    const int result = PlayerCallQuestItem(self, Operation, name);
    context.PushInt(result);
    return true;
}

}  // namespace

// Each entry gives the script name, the stub, the result type, the arguments and a help text. The
// types are plain text that the compiler does not compare with the stub, so they must be kept in
// step by hand. The class record receives the table as a bare pointer; new entries go before the
// empty last one.
const ScriptMethodBinding Player::s_scriptMethods[] = {
    ScriptMethodBinding("GetMoney", ScriptGetMoney, "int", "", ""),
    ScriptMethodBinding("AddMoney", ScriptAddMoney, "void", "int amount", ""),
    ScriptMethodBinding("GetHealth", ScriptFloatReading<&Player::GetHealth>, "float", "",
                        "returns health of players's vehicle"),
    ScriptMethodBinding("GetMaxHealth", ScriptFloatReading<&Player::GetMaxHealth>, "float", "",
                        "returns maximum health of players's vehicle"),
    ScriptMethodBinding("GetFuel", ScriptFloatReading<&Player::GetFuel>, "float", "",
                        "returns fuel of players's vehicle"),
    ScriptMethodBinding("GetMaxFuel", ScriptFloatReading<&Player::GetMaxFuel>, "float", "",
                        "returns maximum fuel of players's vehicle"),
    ScriptMethodBinding("GetVehicle", ScriptGetVehicle, "void", "", ""),
    ScriptMethodBinding("AddItemsToRepository", ScriptItems<&Player::AddItemsToRepository>, "bool",
                        "string prototypeName, int amount", ""),
    ScriptMethodBinding("RemoveItemsFromRepository", ScriptItems<&Player::RemoveItemsFromRepository>, "bool",
                        "string prototypeName, int amount", ""),
    ScriptMethodBinding("HasAmountOfItemsInRepository", ScriptItemsQuestion<&Player::HasAmountOfItemsInRepository>,
                        "bool", "string prototypeName, int amount", ""),
    ScriptMethodBinding("CanPlaceItemsToRepository", ScriptItemsQuestion<&Player::CanPlaceItemsToRepository>, "bool",
                        "string prototypeName, int amount", ""),
    ScriptMethodBinding("IsQuestItemPresent", ScriptIsQuestItemPresent, "bool", "string itemPrototypeName",
                        "Return true if quest item of specified prototype name exists in list"),
    ScriptMethodBinding("AddQuestItem", ScriptQuestItem<&Player::AddQuestItem>, "int", "string itemPrototypeName",
                        "Add quest item with specified prototype name to list"),
    ScriptMethodBinding("RemoveQuestItem", ScriptQuestItem<&Player::RemoveQuestItem>, "int",
                        "string itemPrototypeName", "Remove quest item with specified prototype name from list"),
    ScriptMethodBinding(),
};
