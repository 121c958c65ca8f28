// The wanderers manager's loader on arbitrary text: the input's first
// "Object" element is read as the element of a fresh manager over the
// wanderers' fixture prototypes (caravans, vagabonds, generators, the
// waypoint locations' prototype), in runtime mode 0, 1 or 2 by the input's
// length; then the post-load steps and 500 frames run, in which every team
// of the manager reports the end of its drive and an arrival at its leg's
// end now and then, and the manager is saved. Nothing may crash, trip a
// sanitizer or loop for ever: an input that runs longer than the time
// limit aborts.
#include "../Server/Objects/WanderersTestSupport.h"
#include "FuzzSupport.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

// Far above what 500 frames take under the sanitizers.
const unsigned kWanderersFuzzSeconds = 60;

void OnWanderersFuzzTimeLimit(int)
{
    const char text[] = "fuzz_wanderers_manager: the time limit passed (an endless loop?)\n";
    ssize_t written = write(2, text, sizeof text - 1);
    (void)written;
    abort();
}

void CheckWanderersFuzz(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "%s\n", what);
    abort();
}

ref_ptr<XmlNode> FirstWanderersElement(XmlDocument* doc, const char* name)
{
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!element || !doc->FirstChild(element.get(), name) || !element->IsType(XML_NODE_ELEMENT))
        return ref_ptr<XmlNode>();
    return element;
}

// What the teams and the locations would tell the manager as they drive.
void ReportJourneys(WanderersManager* manager, int frame)
{
    std::vector<int> teams;
    for (const auto& entry : manager->GetWandererStates())
        teams.push_back(entry.first);
    for (int id : teams)
    {
        Team* team = dynamic_cast<Team*>(theObjects->GetEntityByObjId(id));
        const WanderersManager::WandererState* state = manager->FindState(id);
        if (!team || !state || team->IsRemoved())
            continue;
        team->SendEvent(GE_TARGET_REACHED, 0.0f, AIParam(), AIParam());
        if (frame % 7 == 0)
            team->SendEvent(GE_LOST_GUARDS_NEED_DIRECTION, 0.0f, AIParam(), AIParam());
        const int end = state->legEnd;
        if (frame % 3 != 0 || end < 0 || end >= int(manager->GetWaypoints().size()) || team->GetVehicleCount() == 0)
            continue;
        Obj* location = theObjects->GetEntityByObjId(manager->GetWaypoints()[size_t(end)].locationId);
        if (!location)
            continue;
        AIParam entering;
        entering.SetId(team->GetVehicle(0)->GetId());
        location->SendEvent(GE_OBJECT_ENTERS_LOCATION, 0.0f, entering, AIParam());
    }
}

void ExerciseManager(test::WanderersLevel& level, XmlDocument* doc, int mode)
{
    ref_ptr<XmlNode> element = FirstWanderersElement(doc, "Object");
    if (!element)
        return;
    const int id = theObjects->CreateObject(level.prototypes.GetPrototypeId(CStr("wanderersManager")), CStr(), -1, -1);
    WanderersManager* manager = dynamic_cast<WanderersManager*>(theObjects->GetEntityByObjId(id));
    CheckWanderersFuzz(manager != nullptr, "the fixture manager was not made");
    theObjects->SetRuntimeMode(mode);
    manager->LoadFromXML(doc, element.get());
    manager->RunPostLoadStep1();
    manager->RunPostLoadStep2();
    theObjects->SetRuntimeMode(0);
    for (int frame = 0; frame < 500 && theObjects->GetEntityByObjId(id) == manager; ++frame)
    {
        ReportJourneys(manager, frame);
        level.Frame(0.1f);
    }
    if (theObjects->GetEntityByObjId(id) != manager)
        return;
    theObjects->SetRuntimeMode(1);
    ref_ptr<XmlDocument> out(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> saved(out->CreateNode(XML_NODE_ELEMENT, "Object"));
    out->AppendChild(saved.get());
    manager->ResetSavedFlag();
    manager->SaveToXML(out.get(), saved.get());
    theObjects->SetRuntimeMode(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    // Destroyed at exit: the prototypes' lists live in memory that only the
    // kernel's pool points to, which the leak check cannot see into.
    static test::WanderersLevel level;
    CheckWanderersFuzz(level.prototypes.FindPrototypeInfo(CStr("wanderersManager")) != nullptr,
                       "the fixture prototypes did not load");
    signal(SIGALRM, OnWanderersFuzzTimeLimit);
    alarm(kWanderersFuzzSeconds);
    const std::string& path = FuzzFile("wanderers-manager");
    WriteFuzzFile(path, data, size);
    if (ref_ptr<XmlDocument> doc = ReadFuzzDocument(path))
        ExerciseManager(level, doc.get(), int(size % 3));
    theObjects->RemoveAllObjects(true);
    CheckWanderersFuzz(theObjects->Validate(), "the container is inconsistent");
    level.events.Init();
    SetGlobalPlayer(nullptr);
    std::remove(path.c_str());
    alarm(0);
    signal(SIGALRM, SIG_DFL);
    return 0;
}
