// Obj: the properties by name and id. A derived class serves its own ids
// first and passes the rest here, so an id that no class serves ends in the
// error lines below.
#include "Server/Objects/Base/Obj.h"

#include "Server/Ai/AIManager.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "core/Log.h"
#include "core/Kernel.h"

// One table shared by all objects, filled by RegisterPropertyNames. The lookups below ask
// GetPropertyTable() for the table to use.
PropertyTable Obj::s_properties;

namespace {

// The index is a template argument because a native function receives nothing but the object: each
// index becomes a function of its own. Indices start at 0 and the registered names at 1, so
// "AIGetCmdParam1" reads index 0.
template <int Index>
AIParam AICmdParam(Obj* object)
{
    return Obj::AIGetCmdParam(object, Index);
}

// The same device with two numbers, the state and the parameter index within it.
template <int State, int Index>
AIParam AIStateParam(Obj* object)
{
    return Obj::AIGetStateParam(object, State, Index);
}

AIParam AIParentId(Obj* object)
{
    return Obj::AIGetParentID(object);
}

AIParam AIOwnerId(Obj* object)
{
    return Obj::AIGetOwnerID(object);
}

// The names the matrices call them by: the "State2" names read state 1 and
// the "State1" names state 2, as the matrices written for them expect.
const struct
{
    const char* name;
    AINativeFunction function;
} kAIFunctions[] = {
    {"AIGetCmdParam1", &AICmdParam<0>},         {"AIGetCmdParam2", &AICmdParam<1>},
    {"AIGetCmdParam3", &AICmdParam<2>},         {"AIGetState2Param1", &AIStateParam<1, 0>},
    {"AIGetState2Param2", &AIStateParam<1, 1>}, {"AIGetState2Param3", &AIStateParam<1, 2>},
    {"AIGetState1Param1", &AIStateParam<2, 0>}, {"AIGetState1Param2", &AIStateParam<2, 1>},
    {"AIGetState1Param3", &AIStateParam<2, 2>}, {"AIGetParentID", &AIParentId},
    {"AIGetOwnerID", &AIOwnerId},
};

}  // namespace

void Obj::RegisterPropertyNames()
{
    s_properties.RegisterProperty("Name", OBJ_PROPERTY_NAME, PROPERTY_SAVE_NEVER);
    s_properties.RegisterProperty("Prototype", OBJ_PROPERTY_PROTOTYPE, PROPERTY_SAVE_ALWAYS);
    s_properties.RegisterProperty("PrototypeId", OBJ_PROPERTY_PROTOTYPE_ID, PROPERTY_SAVE_NEVER);
    s_properties.RegisterProperty("Belong", OBJ_PROPERTY_BELONG, PROPERTY_SAVE_IF_CHANGED);
    // Without an AI manager the properties are still registered but the matrix functions are not,
    // so the manager has to exist before this call for matrices to find them.
    if (g_AIManager)
        for (const auto& entry : kAIFunctions)
            g_AIManager->AddFunction(CStr(entry.name), entry.function);
}

void Obj::LogPropertyError(const char* what, int id, const char* preposition) const
{
    // Yields, for example, "Error: getting invalid property 99 of " and then the description. The
    // description is appended after formatting, so a percent sign in it is not taken for a format
    // code.
    KLOG(LOG_LEVEL_ERROR, StrFormat("Error: %s %d %s ", what, id, preposition) + Describe());
}

int Obj::GetPropertySaveMode(int id) const
{
    return GetPropertyTable()->GetPropertySaveMode(id);
}

void Obj::CollectPropertyNames(NameSet& names) const
{
    GetPropertyTable()->CollectPropertyNames(names);
}

void Obj::CollectPropertyIds(IdSet& ids) const
{
    GetPropertyTable()->CollectPropertyIds(ids);
}

int Obj::GetPropertyId(const char* name) const
{
    return GetPropertyTable()->GetPropertyId(name);
}

CStr Obj::GetPropertyNameById(int id) const
{
    return GetPropertyTable()->GetPropertyNameById(id);
}

AIParam Obj::GetProperty(const char* name)
{
    // The name is turned into an id first, so access by name and by id share one switch and one
    // error line.
    return GetPropertyById(GetPropertyId(name));
}

AIParam Obj::GetDefaultProperty(const char* name)
{
    return GetDefaultPropertyById(GetPropertyId(name));
}

AIParam Obj::GetPropertyById(int id)
{
    AIParam value;
    // Clearing on failure drops anything written before the refusal. The caller gets no sign of
    // the failure itself; GetPropertyValueById reports it.
    if (!GetPropertyValueById(id, value))
        value.Clear();
    return value;
}

AIParam Obj::GetDefaultPropertyById(int id)
{
    AIParam value;
    if (!GetDefaultPropertyValueById(id, value))
        value.Clear();
    return value;
}

bool Obj::GetPropertyValueById(int id, AIParam& value)
{
    switch (id)
    {
    case OBJ_PROPERTY_NAME: value.SetString(m_name); return true;
    case OBJ_PROPERTY_PROTOTYPE:
        // Without a prototype manager the text "Unknown" is returned as a normal value, and the
        // call still counts as a success.
        value.SetString(G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeName(m_prototypeId) : CStr("Unknown"));
        return true;
    case OBJ_PROPERTY_PROTOTYPE_ID: value.SetId(m_prototypeId); return true;
    case OBJ_PROPERTY_BELONG: value.SetId(m_belong); return true;
    default: LogPropertyError("getting invalid property", id, "of"); return false;
    }
}

bool Obj::GetDefaultPropertyValueById(int id, AIParam& value)
{
    switch (id)
    {
    case OBJ_PROPERTY_NAME: value.Clear(); return true;
    case OBJ_PROPERTY_PROTOTYPE:
        // For an object with a prototype the default equals the current value, so a comparison
        // would see no change. The PROPERTY_SAVE_ALWAYS mode set at registration does not depend
        // on such a comparison.
        if (m_prototypeId == -1)
            value.Clear();
        else
            value.SetString(G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeName(m_prototypeId)
                                                : CStr("Unknown"));
        return true;
    case OBJ_PROPERTY_PROTOTYPE_ID: value.SetId(-1); return true;
    case OBJ_PROPERTY_BELONG: value.SetId(OBJ_DEFAULT_BELONG); return true;
    default: LogPropertyError("getting invalid default property", id, "of"); return false;
    }
}

// Only the name and the belong can be set here. The prototype and its id can be read, but an
// attempt to set them ends in the error line and false. The values go through SetName and
// SetBelong, not straight into the fields, so whatever those do besides storing happens here too.
bool Obj::SetPropertyById(int id, const AIParam& value)
{
    switch (id)
    {
    case OBJ_PROPERTY_NAME: SetName(value.ToString()); return true;
    case OBJ_PROPERTY_BELONG: SetBelong(value.AsInt()); return true;
    default: LogPropertyError("setting invalid property", id, "to"); return false;
    }
}
