// DynamicQuestDestroy: the kind, its prototype info and the class's pool of
// target names.
#include "Server/Objects/DynamicQuestDestroy.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/ProcessManager.h"
#include "Server/Relationship.h"
#include "Server/StringList.h"
#include "core/Assert.h"
#include "core/Random.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

namespace {

// Pays for the death of one target and keeps the class-wide list of names for such targets. SetUp
// subscribes to the target's death, ProcessEvent turns that event into completion or forgetting,
// and Update forgets the quest when the hirer, the target or their enmity is gone. The death event
// must be handled while the quest is still open, because a quest that Update has forgotten can no
// longer complete. The names live in one static list, reached through the static methods or
// through a stateless adapter for the scene file.
Object* CreateDestroyQuestDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* DestroyQuestBase()
{
    return DynamicQuest::GetStaticClass();
}

class DestroyQuestNamePool : public IDestroyQuestNames
{
public:
    void LoadTargetNames(XmlDocument* doc, XmlNode* element) override
    {
        DynamicQuestDestroy::LoadTargetNames(doc, element);
    }
    void SaveTargetNames(XmlDocument* doc, XmlNode* element) override
    {
        DynamicQuestDestroy::SaveTargetNames(doc, element);
    }
    bool HasTargetNames() const override { return DynamicQuestDestroy::HasTargetNames(); }
    CStr TakeTargetName() override { return DynamicQuestDestroy::TakeTargetName(); }
};

}  // namespace

rtClass DynamicQuestDestroy::s_rtClass = {"DynamicQuestDestroy", sizeof(DynamicQuestDestroy),
                                          &CreateDestroyQuestDirectly, &DestroyQuestBase, -1, nullptr, 0};

bool DynamicQuestDestroyPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!DynamicQuestPrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadFloatAttribute(m_targetSchwarzPart, element, "TargetSchwarzPart");
    return true;
}

Obj* DynamicQuestDestroyPrototypeInfo::CreateObject()
{
    return new DynamicQuestDestroy(this);
}

DynamicQuestDestroy::DynamicQuestDestroy(const DynamicQuestDestroyPrototypeInfo* info) : DynamicQuest(info) {}

DynamicQuestDestroyPrototypeInfo* DynamicQuestDestroy::GetPrototypeInfo() const
{
    return dynamic_cast<DynamicQuestDestroyPrototypeInfo*>(Obj::GetPrototypeInfo());
}

int DynamicQuestDestroy::ProcessEvent(const GameEventRecord& event)
{
    const int handled = DynamicQuest::ProcessEvent(event);
    // The -1 test keeps a quest without a target from matching an event whose sender id is -1.
    if (event.m_eventId != GE_OBJECT_DIE || event.m_senderId != m_targetId || m_targetId == -1)
        return handled;
    // Who killed the target does not matter: the job is done.
    SetStatus(m_status == DQ_NOT_TAKEN || m_status == DQ_FORGOTTEN ? DQ_FORGOTTEN : DQ_COMPLETE);
    // The target id stays set, so a repeated death event would still get this far, but SetStatus
    // leaves a finished quest as it is.
    UnsubscribeFrom(m_targetId, GE_OBJECT_DIE);
    return 1;
}

void DynamicQuestDestroy::Update(float frameTime, int updateMode)
{
    DynamicQuest::Update(frameTime, updateMode);
    Obj* hirer = theObjects ? theObjects->GetEntityByObjId(m_hirerId) : nullptr;
    Obj* target = theObjects ? theObjects->GetEntityByObjId(m_targetId) : nullptr;
    // A relation of 1 or less counts as enmity. A missing hirer, target or relationship table
    // makes this false, which forgets the quest below.
    const bool enemies = hirer && target && g_Relationship &&
                         g_Relationship->GetRelation(hirer->GetBelong(), target->GetBelong()) <= 1;
    if (!hirer || !hirer->IsAlive() || !enemies)
        SetStatus(DQ_FORGOTTEN);
}

void DynamicQuestDestroy::SetUp()
{
    // SetUp also runs before the target id is known, when there is nothing to subscribe to yet.
    if (m_targetId != -1)
        SubscribeTo(m_targetId, GE_OBJECT_DIE);
}

int DynamicQuestDestroy::ComputeReward()
{
    const DynamicQuestDestroyPrototypeInfo* info = GetPrototypeInfo();
    // The vehicle is only a condition here; the amount comes from the target's worth.
    if (!GetPlayerVehicle() || !info)
        return 0;
    Obj* target = theObjects ? theObjects->GetEntityByObjId(m_targetId) : nullptr;
    // With a share of 0.25 and a worth of 1001 the product 250.25 becomes 250; a MinReward of 300
    // would raise it to 300.
    return AtLeastMinReward(TruncToInt(double(info->m_targetSchwarzPart) * double(WorthOf(target))));
}

// ---- the name pool

DynamicQuestDestroy::NameList& DynamicQuestDestroy::GetTargetNames()
{
    // Built on first use, so the list exists however early another static object asks for it.
    // Callers get the list itself, not a copy.
    static NameList names;
    return names;
}

IDestroyQuestNames& DynamicQuestDestroy::TargetNames()
{
    static DestroyQuestNamePool pool;
    return pool;
}

void DynamicQuestDestroy::LoadTargetNames(XmlDocument*, XmlNode* element)
{
    NameList& names = GetTargetNames();
    // Clearing comes before the null test, so loading without a node empties the pool instead of
    // keeping the previous scene's names.
    names.clear();
    if (!element)
        return;
    NameList pieces;
    SplitString(pieces, CStr(XmlAttributeText(element, "Names")));
    for (const CStr& piece : pieces)
        if (!piece.empty())
            names.push_back(piece);
}

void DynamicQuestDestroy::SaveTargetNames(XmlDocument*, XmlNode* element)
{
    // Loading splits at spaces, so a name in the pool must not contain one.
    if (element)
        WriteStringAttribute(element, "Names", JoinStrings(GetTargetNames()));
}

bool DynamicQuestDestroy::HasTargetNames()
{
    return !GetTargetNames().empty();
}

CStr DynamicQuestDestroy::TakeTargetName()
{
    NameList& names = GetTargetNames();
    // An empty pool is no error: the made-up name takes over, though nothing prevents the same
    // number from coming up twice.
    if (names.empty())
        return CStr("DynamicQuestDestroyTarget") + CStr(EngineRand());
    // Scales a random number below 32768 to an index: with 5 names, 16384 gives 81920 >> 15 = 2,
    // and 32767 gives 4, the last. A larger random range would run past the end.
    const size_t index = (size_t(EngineRand()) * names.size()) >> 15;
    // Must be a copy, because the erase below destroys or overwrites the element. Erasing keeps
    // this entry from being drawn again.
    const CStr name = names[index];
    names.erase(names.begin() + index);
    return name;
}
