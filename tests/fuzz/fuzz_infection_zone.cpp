// The infection zone's readers on arbitrary text: the input's first
// "Object" element is read as a zone's object element (its "Polygon" and
// "DropOut" points, attributes, properties, children and "Runtime") into a
// fresh zone of the fixture prototypes, whose team is made of vehicle
// doubles; the player's vehicle stands on the zone's first polygon point
// (inside, as an edge counts), facing +z, worth 100. Then the post-load
// step and 100 updates of the container run, the zone is saved and
// everything is removed for the next input. Nothing may crash or trip a
// sanitizer, and the container must stay consistent.
#include "../Server/Objects/Base/PhysicTestSupport.h"
#include "../Server/Objects/TeamTestSupport.h"
#include "FuzzObjects.h"
#include "FuzzSupport.h"

#include "Server/AIFrameTime.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/InfectionTeam.h"
#include "Server/Objects/InfectionZone.h"

#include <cstdio>
#include <cstdlib>

namespace {

class ZoneFuzzPlayer : public test::TestThing, public IPlayer
{
public:
    using TestThing::TestThing;
    Obj* GetVehicle() const override { return vehicle; }
    Obj* vehicle = nullptr;
};

ref_ptr<XmlNode> FirstObjectElement(XmlDocument* doc)
{
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!element || !doc->FirstChild(element.get(), "Object") || !element->IsType(XML_NODE_ELEMENT))
        return ref_ptr<XmlNode>();
    return element;
}

void ExerciseZone(test::TeamLevel& level, XmlDocument* doc)
{
    const int id = theObjects->CreateObject(level.prototypes.GetPrototypeId(CStr("zone")), CStr(), -1, -1);
    InfectionZone* zone = dynamic_cast<InfectionZone*>(theObjects->GetEntityByObjId(id));
    FuzzCheck(zone != nullptr, "the fixture zone was not made");
    zone->SetBelong(test::TeamLevel::kEnemy);
    if (ref_ptr<XmlNode> object = FirstObjectElement(doc))
        zone->LoadFromXML(doc, object.get());
    zone->RunPostLoadStep1();
    zone->RunPostLoadStep2();

    ZoneFuzzPlayer* player = new ZoneFuzzPlayer(level.prototypes.GetPrototypeInfo(level.prototypes.GetPrototypeId(CStr("thing"))));
    theObjects->AddObject(player);
    const CVector2 corner = zone->GetPolygon().empty() ? CVector2() : zone->GetPolygon().front();
    test::TeamTestVehicle* vehicle = level.NewVehicle(nullptr, CVector(corner.x, 0, corner.y), test::TeamLevel::kBelong);
    player->vehicle = vehicle;
    SetGlobalPlayer(player);
    for (int frame = 0; frame < 100; ++frame)
    {
        g_AIManager->m_frameTime = 0.1f;
        AIFrameTime::Set(0.1f, 0);
        theObjects->Update(0.1f, 0, false);
        theObjects->ProcessQueues();
        level.events.Update(0.1f, 1);
    }
    if (theObjects->GetEntityByObjId(id) == zone)
    {
        ref_ptr<XmlDocument> out(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> element(out->CreateNode(XML_NODE_ELEMENT, "Object"));
        out->AppendChild(element.get());
        zone->ResetSavedFlag();
        zone->SaveToXML(out.get(), element.get());
        zone->SaveRuntimeToXML(out.get(), element.get());
    }
    SetGlobalPlayer(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    // The free-place searches and ground rays need the physics world;
    // both live as long as the program.
    static test::PhysicsScope* const physics = new test::PhysicsScope;
    (void)physics;
    static test::TeamLevel* level = nullptr;
    if (!level)
    {
        level = new test::TeamLevel;
        InfectionZone::RegisterPropertyNames();
        level->AddPrototypes("<Prototype Class=\"InfectionTeam\" Name=\"infectionTeam\" RemoveWhenChildrenDead=\"0\">"
                             "<Vehicles><Vehicle PrototypeName=\"car\" Count=\"2\"/><Vehicle PrototypeName=\"car\" "
                             "Count=\"1\"/><Vehicle PrototypeName=\"car\" Count=\"1\"/></Vehicles></Prototype>\n"
                             "<Prototype Class=\"InfectionZone\" Name=\"zone\" MinDistToPlayer=\"10\" "
                             "CriticalTeamDist=\"300\" CriticalTeamTime=\"3\" BlindTeamDist=\"200\" BlindTeamTime=\"2\" "
                             "DropOutSegmentAngle=\"360\" />\n"
                             "<Prototype Class=\"InfectionLair\" Name=\"infectionLair\" />\n");
        FuzzCheck(level->prototypes.FindPrototypeInfo(CStr("zone")) != nullptr, "the fixture zone did not load");
    }
    fuzz::RunLevelInput(*level, "infection-zone", data, size, [](XmlDocument* doc) { ExerciseZone(*level, doc); });
    return 0;
}
