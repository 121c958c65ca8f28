// The town's readers on arbitrary text: the input's first "Object" element
// is read as a town's object element (paths, the view's offset, the
// caravans' destination, the ruin flag) and its "Runtime" child (or the
// element itself) as the town's run-time state (coefficients, gate keys,
// flags); its first "Workshop" child is read as a shop's object and
// run-time elements (repositories, articles). Both are post-loaded, the
// town runs 40 updates of 0.5 s (its workshops' set-up, quest offers and
// gate) and both are saved. Nothing may crash or trip a sanitizer, and the
// container must stay consistent.
#include "../Server/Objects/Base/PhysicTestSupport.h"
#include "../Server/Objects/TeamTestSupport.h"
#include "FuzzObjects.h"
#include "FuzzSupport.h"

#include "Server/AIFrameTime.h"
#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Town.h"
#include "Server/Objects/Workshop.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Builds a town with one shop as its child, fills both from the input's elements, lets the town
// run beside a player with a vehicle, and saves what is left of them. The level behind it is made
// on the first call and shared by later inputs; its resource types are loaded before its
// prototypes, which refer to them by name. RunLevelInput hands each document to ExerciseTown.
// There the object element is read before the run-time state, and the post-load steps follow only
// when both the town and the shop have been read.
const char kTownResourceTypes[] =
    "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<ResourceTypes>\n"
    "<Type Name=\"VEHICLE\" geomsize=\"1 1\" />\n"
    "<Type Name=\"VEHICLE_PART\" geomsize=\"1 1\"><Type Name=\"GUN\" /></Type>\n"
    "<Type Name=\"GADGET\" geomsize=\"1 1\" />\n"
    "<Type Name=\"GOODS\" geomsize=\"1 1\"><Type Name=\"FOOD\" /></Type>\n"
    "<Type Name=\"TEAMTACTIC\" />\n"
    "</ResourceTypes>\n";

// A test object that is also the IPlayer that SetGlobalPlayer takes. Its vehicle is null until
// ExerciseTown sets it, which happens before the player is made global.
class TownFuzzPlayer : public test::TestThing, public IPlayer
{
public:
    using TestThing::TestThing;
    Obj* GetVehicle() const override { return vehicle; }
    Obj* vehicle = nullptr;
};

// Writes the object and its run-time state into one element. The document is dropped on return and
// compared with nothing: running the save code is the whole purpose.
void Save(Obj* object)
{
    ref_ptr<XmlDocument> out(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(out->CreateNode(XML_NODE_ELEMENT, "Object"));
    out->AppendChild(element.get());
    object->ResetSavedFlag();
    object->SaveToXML(out.get(), element.get());
    object->SaveRuntimeToXML(out.get(), element.get());
}

void ExerciseTown(test::TeamLevel& level, XmlDocument* doc)
{
    ref_ptr<XmlNode> object(doc->CreateNode(XML_NODE_NONE, nullptr));
    // Leaves before anything is created when the document has no "Object" element at its top.
    if (!object || !doc->FirstChild(object.get(), "Object") || !object->IsType(XML_NODE_ELEMENT))
        return;
    const int id = theObjects->CreateNewObject(level.prototypes.GetPrototypeId(CStr("town")), CStr("Fuzz"), -1,
                                               test::TeamLevel::kBelong);
    Town* town = dynamic_cast<Town*>(theObjects->GetEntityByObjId(id));
    // The prototype comes from the fixture and not from the input, so a failure here means a
    // broken fixture.
    FuzzCheck(town != nullptr, "the fixture town was not made");
    const int shopId = theObjects->CreateNewObject(level.prototypes.GetPrototypeId(CStr("shop")), CStr(), -1, -1);
    Workshop* shop = dynamic_cast<Workshop*>(theObjects->GetEntityByObjId(shopId));
    FuzzCheck(shop != nullptr, "the fixture shop was not made");
    // The shop joins the town before either is loaded, so that reading and post-loading already
    // find it as a child.
    town->AddChild(shop);

    town->LoadFromXML(doc, object.get());
    ref_ptr<XmlNode> runtime = FirstChildElement(doc, object.get(), "Runtime");
    town->LoadRuntimeFromXML(doc, runtime ? runtime.get() : object.get());
    // Without a "Workshop" element the shop stays as its prototype made it, and it is still saved
    // at the end. With one, both readers get the same element, unlike the town's, which may have a
    // separate "Runtime".
    if (ref_ptr<XmlNode> workshop = FirstChildElement(doc, object.get(), "Workshop"))
    {
        shop->LoadFromXML(doc, workshop.get());
        shop->LoadRuntimeFromXML(doc, workshop.get());
    }
    // Only the town is called; the shop has no post-load call of its own here, being the town's
    // child.
    town->PostLoadStep1();
    town->PostLoadStep2();

    TownFuzzPlayer* player =
        new TownFuzzPlayer(level.prototypes.GetPrototypeInfo(level.prototypes.GetPrototypeId(CStr("thing"))));
    theObjects->AddObject(player);
    // Placed after the load, because the input may have moved the town, and the vehicle is to
    // stand at the position the town has now.
    player->vehicle = level.NewVehicle(nullptr, town->GetPosition(), test::TeamLevel::kBelong);
    SetGlobalPlayer(player);
    for (int frame = 0; frame < 40; ++frame)
    {
        AIFrameTime::Set(0.5f, 0);
        // The town may be removed during the run. Its pointer is used only while the id still
        // leads to that same object, so it is compared here but not followed. The 40 frames of 0.5
        // s make 20 s.
        if (theObjects->GetEntityByObjId(id) == town)
            town->Update(0.5f, 0);
        theObjects->ProcessQueues();
        level.events.Update(0.5f, 1);
    }
    if (theObjects->GetEntityByObjId(id) == town)
        Save(town);
    if (theObjects->GetEntityByObjId(shopId) == shop)
        Save(shop);
    // The player belongs to this input's objects, so the global must not go on pointing at it once
    // they are cleared.
    SetGlobalPlayer(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    // Created once, before the level, and kept for the whole process; the cast to void only quiets
    // the warning about an unused variable.
    static test::PhysicsScope* const physics = new test::PhysicsScope;
    (void)physics;
    static test::TeamLevel* level = nullptr;
    if (!level)
    {
        level = new test::TeamLevel;
        const std::string& types = FuzzFile("town-types");
        WriteFuzzFile(types, std::string(kTownResourceTypes));
        // Must come before AddPrototypes: the ware "grain" names the type FOOD and the town's
        // coefficient names GOODS, the parent of FOOD in this table.
        level->types.LoadResourceTypes(types.c_str());
        Town::RegisterPropertyNames();
        // Registers just those classes the kernel does not know yet, since the fixture may have
        // brought some of them.
        for (rtClass* record : {Town::GetStaticClass(), Building::GetStaticClass(), Workshop::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        level->AddPrototypes("<Prototype Class=\"Location\" Name=\"genericLocation\" Radius=\"5\" />\n"
                             "<Prototype Class=\"Team\" Name=\"settlementTeam\" RemoveWhenChildrenDead=\"0\" />\n"
                             "<Prototype Class=\"Team\" Name=\"caravanTeam\" RemoveWhenChildrenDead=\"0\" />\n"
                             "<Prototype Class=\"Ware\" Name=\"grain\" ResourceType=\"FOOD\" BasePrice=\"10\" />\n"
                             "<Prototype Class=\"Workshop\" Name=\"shop\" BuildingType=\"Shop\" />\n"
                             "<Prototype Class=\"Town\" Name=\"town\" Vehicles=\"car\" StayOpenTime=\"2\" "
                             "GateModelFile=\"gate\"><Article Prototype=\"grain\" Amount=\"3\" />"
                             "<ResourceCoeff Resource=\"GOODS\" Coeff=\"2\" Dispersion=\"10\" /></Prototype>\n");
        // Checked once at set-up, because without this prototype no input could reach the town's
        // readers.
        FuzzCheck(level->prototypes.FindPrototypeInfo(CStr("town")) != nullptr, "the fixture town did not load");
    }
    // The lambda needs no capture, as level is a static variable.
    fuzz::RunLevelInput(*level, "town-state", data, size, [](XmlDocument* doc) { ExerciseTown(*level, doc); });
    return 0;
}
