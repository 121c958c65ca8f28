// The team's readers on arbitrary text: the input's first "Object" element
// is read as a team's object element (its "AI", "Formation", "Runtime"
// with "Path" and child objects) into a fresh team of the teams' fixture
// prototypes, its first "Runtime" element as the team's runtime element;
// then the post-load step, an attack on it and 100 updates of the
// container run, the team is saved, and everything is removed for the
// next input. Nothing may crash or trip a sanitizer, and the container
// must stay consistent.
#include "../Server/Objects/TeamTestSupport.h"
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

namespace {

void CheckTeamFuzz(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "%s\n", what);
    abort();
}

ref_ptr<XmlNode> FirstTopElement(XmlDocument* doc, const char* name)
{
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!element || !doc->FirstChild(element.get(), name) || !element->IsType(XML_NODE_ELEMENT))
        return ref_ptr<XmlNode>();
    return element;
}

// The input's first byte picks the team's prototype: the fixture matrix
// or the scenario's, which calls the team's native functions.
const char* TeamPrototypeFor(const unsigned char* data, size_t size)
{
    return size && (data[0] & 1) ? "attackTeam" : "team";
}

void ExerciseTeam(test::TeamLevel& level, XmlDocument* doc, const char* prototype)
{
    const int id = theObjects->CreateObject(level.prototypes.GetPrototypeId(CStr(prototype)), CStr(), -1, -1);
    Team* team = dynamic_cast<Team*>(theObjects->GetEntityByObjId(id));
    CheckTeamFuzz(team != nullptr, "the fixture team was not made");
    team->SetBelong(test::TeamLevel::kBelong);
    if (ref_ptr<XmlNode> object = FirstTopElement(doc, "Object"))
        team->LoadFromXML(doc, object.get());
    if (ref_ptr<XmlNode> runtime = FirstTopElement(doc, "Runtime"))
        team->LoadRuntimeFromXML(doc, runtime.get());
    team->RunPostLoadStep1();
    team->RunPostLoadStep2();
    test::TeamTestVehicle* enemy = level.NewVehicle(nullptr, CVector(0, 0, 60), test::TeamLevel::kEnemy);
    GameEventRecord attack;
    attack.m_eventId = GE_UNDER_ATTACK;
    attack.m_senderId = enemy->GetId();
    attack.m_param1.SetId(enemy->GetId());
    team->ProcessEvent(attack);
    for (int frame = 0; frame < 100; ++frame)
    {
        g_AIManager->m_frameTime = 0.1f;
        GetPathSearchesThisFrame() = 0;
        theObjects->Update(0.1f, 0, false);
        theObjects->ProcessQueues();
        level.events.Update(0.1f, 1);
    }
    if (theObjects->GetEntityByObjId(id) == team)
    {
        ref_ptr<XmlDocument> out(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> element(out->CreateNode(XML_NODE_ELEMENT, "Object"));
        out->AppendChild(element.get());
        team->ResetSavedFlag();
        team->SaveToXML(out.get(), element.get());
        team->SaveRuntimeToXML(out.get(), element.get());
        team->Validate();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static test::TeamLevel* level = nullptr;
    if (!level)
    {
        level = new test::TeamLevel;
        level->AddAttackTeamPrototype();
        test::Tactics().ratings = {{"tacticA", 1.0f}};
        for (const char* name : {"team", "attackTeam"})
        {
            const auto* info = dynamic_cast<const TeamPrototypeInfo*>(level->prototypes.FindPrototypeInfo(CStr(name)));
            CheckTeamFuzz(info && g_AIManager->GetMatrix(info->m_decisionMatrix), "a fixture matrix did not load");
        }
        CheckTeamFuzz(GetTeamTacticPrototypeIds().size() == 3, "the fixture tactics did not load");
    }
    const std::string& path = FuzzFile("team-state");
    WriteFuzzFile(path, data, size);
    if (ref_ptr<XmlDocument> doc = ReadFuzzDocument(path))
        ExerciseTeam(*level, doc.get(), TeamPrototypeFor(data, size));
    theObjects->RemoveAllObjects(true);
    CheckTeamFuzz(theObjects->Validate(), "the container is inconsistent");
    level->events.Init();
    test::Tactics().calls.clear();
    std::remove(path.c_str());
    return 0;
}
