// Npc: the class record, properties, object XML, the dynamic-quest
// questions and the script methods.
#include "Server/Objects/Npc.h"

#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/DynamicQuest.h"
#include "Server/Objects/NameTables.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/StringList.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/XmlAttributes.h"
#include "script/ScriptContext.h"

#include <set>

// The pointer does not own the npc. SetCurrentNpc keeps it and the kernel's registration in step,
// so change it there and not directly.
Npc* g_CurrentNpc = nullptr;

namespace {

const char kCurrentNpcName[] = "g_CurrentNpc";

Object* CreateNpcDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* NpcBase()
{
    return Obj::GetStaticClass();
}

AIParam NpcText(const CStr& text)
{
    AIParam param;
    param.SetString(text);
    return param;
}

// Slot 0 holds the npc the script calls on, and the arguments start at slot 1. The result may be
// null, so the wrappers then answer 0 or false, or change nothing, and still return true.
Npc* NpcSelf(IScriptContext& context)
{
    return static_cast<Npc*>(context.GetObject(0, "Npc"));
}

bool ScriptGetSpokenCount(IScriptContext& context)
{
    Npc* self = NpcSelf(context);
    context.PushInt(self ? self->GetSpokenCount() : 0);
    return true;
}

bool ScriptSetSpokenCount(IScriptContext& context)
{
    Npc* self = NpcSelf(context);
    const int spoken = context.GetInt(1);
    if (self)
        self->SetSpokenCount(spoken);
    return true;
}

bool ScriptHasDynamicQuests(IScriptContext& context)
{
    Npc* self = NpcSelf(context);
    context.PushBool(self && self->HasDynamicQuests());
    return true;
}

bool ScriptHasNotTakenDynamicQuests(IScriptContext& context)
{
    Npc* self = NpcSelf(context);
    context.PushBool(self && self->HasNotTakenDynamicQuests());
    return true;
}

// Calls the visit with each town among the ancestors, from the parent up,
// until it answers true; a loop in the parent chain ends the walk.
template <class F>
bool AnyAncestorTown(const Obj* npc, F visit)
{
    std::set<int> seen;
    for (Obj* up = npc->GetParent(); up && seen.insert(up->GetId()).second; up = up->GetParent())
        if (const ITown* town = dynamic_cast<const ITown*>(up))
            if (visit(*town))
                return true;
    return false;
}

}  // namespace

const ScriptMethodBinding Npc::s_scriptMethods[] = {
    ScriptMethodBinding("GetSpokenCount", ScriptGetSpokenCount, "int", "", "Return if Npc was already met before"),
    ScriptMethodBinding("SetSpokenCount", ScriptSetSpokenCount, "void", "int spoken",
                        "Mark Npc as already met ( unmet )"),
    ScriptMethodBinding("HasDynamicQuests", ScriptHasDynamicQuests, "bool", "",
                        "If or not has npc any quests ( taken or not )"),
    ScriptMethodBinding("HasNotTakenDynamicQuests", ScriptHasNotTakenDynamicQuests, "bool", "",
                        "If or not has npc not taken quests"),
    ScriptMethodBinding(),
};

rtClass Npc::s_rtClass = {"Npc", sizeof(Npc), &CreateNpcDirectly, &NpcBase, -1, Npc::s_scriptMethods, 0};

PropertyTable Npc::s_properties(&Obj::s_properties);

NpcPrototypeInfo::NpcPrototypeInfo()
{
    m_isUpdating = false;
}

Obj* NpcPrototypeInfo::CreateObject()
{
    return new Npc(this);
}

// The model name starts as the global barmen model, while GetDefaultPropertyValueById reports
// "mask1"; setting ModelName replaces the starting value.
Npc::Npc(const NpcPrototypeInfo* info) : Obj(info), m_modelName(g_GlobalProperties.m_barmenModelName) {}

Npc::~Npc()
{
    // Without this the global pointer and the kernel's name would outlive the npc. The comparison
    // matters as well: destroying some other npc must leave the current one registered.
    if (g_CurrentNpc == this)
        SetCurrentNpc(nullptr);
}

Object* Npc::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

NpcPrototypeInfo* Npc::GetPrototypeInfo() const
{
    return dynamic_cast<NpcPrototypeInfo*>(Obj::GetPrototypeInfo());
}

// A new property needs its name here and a case in each of the three switches below, because an id
// without a case goes on to Obj.
void Npc::RegisterPropertyNames()
{
    s_properties.RegisterProperty("ModelName", PropertyIds::ModelName, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("skin", PropertyIds::skin, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("cfg", PropertyIds::cfg, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("helloReplyNames", PropertyIds::helloReplyNames, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("NpcType", PropertyIds::NpcType, PROPERTY_SAVE_IF_CHANGED);
}

bool Npc::SetPropertyById(int id, const AIParam& value)
{
    switch (id)
    {
    case PropertyIds::ModelName: m_modelName = value.ToString(); return true;
    case PropertyIds::skin: m_skin = value.AsInt(); return true;
    case PropertyIds::cfg: m_cfg = value.AsInt(); return true;
    case PropertyIds::helloReplyNames: SplitString(m_helloReplyNames, value.ToString()); return true;
    // Names are matched with case, and an unknown one counts as a client: "BARMAN" gives 0, but
    // "barman" gives 1.
    case PropertyIds::NpcType: m_type = NpcKindFromName(value.ToString()); return true;
    default: return Obj::SetPropertyById(id, value);
    }
}

bool Npc::GetPropertyValueById(int id, AIParam& value)
{
    switch (id)
    {
    case PropertyIds::ModelName: value = NpcText(m_modelName); return true;
    case PropertyIds::skin: value = NpcText(CStr(m_skin)); return true;
    case PropertyIds::cfg: value = NpcText(CStr(m_cfg)); return true;
    // The list travels as one string, split on setting and joined here, so both helpers must agree
    // on the separator.
    case PropertyIds::helloReplyNames: value = NpcText(JoinStrings(m_helloReplyNames)); return true;
    case PropertyIds::NpcType: value = NpcText(NpcKindName(m_type)); return true;
    default: return Obj::GetPropertyValueById(id, value);
    }
}

bool Npc::GetDefaultPropertyValueById(int id, AIParam& value)
{
    switch (id)
    {
    case PropertyIds::ModelName: value = NpcText(CStr("mask1")); return true;
    case PropertyIds::skin:
    case PropertyIds::cfg: value = NpcText(CStr("0")); return true;
    case PropertyIds::helloReplyNames: value = NpcText(CStr()); return true;
    case PropertyIds::NpcType: value = NpcText(NpcKindName(NPC_CLIENT)); return true;
    default: return Obj::GetDefaultPropertyValueById(id, value);
    }
}

bool Npc::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::LoadFromXML(doc, element))
        return false;
    // The count is not a registered property, so it has its own key here and in SaveToXML, and the
    // two spellings must match.
    ReadIntAttribute(m_spokenCount, element, "SpokenCount");
    return true;
}

bool Npc::SaveToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::SaveToXML(doc, element))
        return false;
    WriteIntAttribute(element, "SpokenCount", m_spokenCount);
    return true;
}

bool Npc::HasDynamicQuests() const
{
    if (m_type != NPC_BARMAN)
        return false;
    // Only the nearest town answers.
    bool answer = false;
    // Answering true ends the walk at the first town found, whatever its list holds. If the parent
    // town has no quests and a town above it has two, the result is still false. With no town at
    // all, answer keeps its initial false.
    AnyAncestorTown(this, [&answer](const ITown& town) {
        answer = !town.GetDynamicQuestIds().empty();
        return true;
    });
    return answer;
}

bool Npc::HasNotTakenDynamicQuests() const
{
    // The object container is needed here, unlike in HasDynamicQuests, because each quest id must
    // be resolved to read its status.
    if (m_type != NPC_BARMAN || !theObjects)
        return false;
    // The walk goes on past a town without a free quest, since the visit then answers false. If
    // the nearest town has only a quest in PROCESSING and a town above it has one NOT_TAKEN, the
    // result is true.
    return AnyAncestorTown(this, [](const ITown& town) {
        for (int id : town.GetDynamicQuestIds())
        {
            const DynamicQuest* quest = dynamic_cast<const DynamicQuest*>(theObjects->GetEntityByObjId(id));
            // An id that resolves to nothing, or to an object that is no DynamicQuest, is skipped.
            if (quest && quest->GetStatus() == DQ_NOT_TAKEN)
                return true;
        }
        return false;
    });
}

void Npc::SetCurrentNpc(Npc* npc)
{
    // One name serves whichever npc is current, so the old registration goes before the new npc
    // takes the name. Null ends with the name unregistered, and without a kernel only the pointer
    // changes. The destructor relies on the null case.
    if (g_Kernel)
        g_Kernel->UnregisterObject(kCurrentNpcName);
    g_CurrentNpc = npc;
    if (npc && g_Kernel)
        g_Kernel->RegisterObject(npc, kCurrentNpcName);
}

Npc* Npc::GetCurrentNpc()
{
    return g_CurrentNpc;
}
