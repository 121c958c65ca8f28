// Static auto guns on arbitrary text: every "Object" element under the
// input's "DynamicScene" root (at most eight) is read as a level's
// element, or a saved game's for inputs of odd length, over fixture gun
// tower prototypes (a base part and a look sphere, or nothing and no
// health); each gun is hit by the physics level's "thing" of another side,
// and the objects are post-loaded, updated 100 times and saved. Nothing
// may crash, trip a sanitizer or leak.
#include "../Server/Objects/Base/PhysicTestSupport.h"
#include "FuzzActions.h"
#include "FuzzSupport.h"
#include "Server/AIFrameTime.h"
#include "Server/Objects/DamageInfo.h"
#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ComplexPhysicObj.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "Server/Objects/StaticAutoGun.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Relationship.h"
#include "core/Kernel.h"
#include "core/ref_ptr.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Runs each input through one GunFuzzLevel that is built on the first call and kept for the life
// of the process. The bytes go to a file, the file to a document and its elements to objects in
// the level's container. From there the steps hand on ids, not pointers, and look the object up
// again each time, because an update or ProcessQueues may have removed it. Each run ends by
// emptying the container, setting the runtime mode back to 0 and initialising the events again, so
// that one input does not colour the next.
const char kGunPrototypes[] =
    "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
    "<Prototype Class=\"VehiclePart\" Name=\"tower_base\" ModelFile=\"base\" Mass=\"50\" />\n"
    "<Prototype Class=\"StaticAutoGun\" Name=\"tower\" MaxHealth=\"100\" DestroyedModel=\"ruin\" LookRadius=\"40\">\n"
    "  <MainPartDescription id=\"DOT\"><PartDescription id=\"CANNON\" lpName=\"NO_LP\" /></MainPartDescription>\n"
    "  <Parts><Part id=\"DOT\" Prototype=\"tower_base\" /></Parts>\n"
    "</Prototype>\n"
    "<Prototype Class=\"StaticAutoGun\" Name=\"bare_tower\" MaxHealth=\"0\" />\n"
    "</Prototypes>\n";

// Answers the two classes named in kGunPrototypes and passes other names on to the physics
// fixture's own factory, so that fixture's classes stay loadable after this function is installed
// in its place.
PrototypeInfo* CreateGunFuzzInfo(const CStr& className)
{
    if (className == "StaticAutoGun")
        return new StaticAutoGunPrototypeInfo;
    if (className == "VehiclePart")
        return new VehiclePartPrototypeInfo;
    return test::CreatePhysicInfo(className);
}

// The level the inputs load into, made once.
struct GunFuzzLevel
{
    // The member level is constructed before this body runs, so the set-up here is added to a
    // finished physics level. Classes, property names and the factory come first, because reading
    // the prototypes depends on them.
    GunFuzzLevel()
    {
        RegisterComplexObjectClasses();
        PhysicBody::RegisterClasses();
        // A class the kernel already knows is skipped, so it does not matter which of them the
        // calls above have registered.
        for (rtClass* record : {VehiclePart::GetStaticClass(), Vehicle::GetStaticClass(),
                                StaticAutoGun::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        for (void (*registerNames)() : {&Obj::RegisterPropertyNames, &PhysicObj::RegisterPropertyNames,
                                        &VehiclePart::RegisterPropertyNames, &StaticAutoGun::RegisterPropertyNames,
                                        &test::TestThing::RegisterPropertyNames})
            registerNames();
        PrototypeManager::SetInfoFactory(CreateGunFuzzInfo);
        // The loader takes a path, so the table makes a detour through a file. The refresh names
        // the same path, which is why the file is removed only after both calls.
        const std::string path = FuzzFile("static-gun-prototypes");
        WriteFuzzFile(path, kGunPrototypes);
        level.prototypes.LoadPrototypes(path.c_str());
        level.prototypes.RefreshPrototypes(path.c_str());
        std::remove(path.c_str());
        g_Relationship = new Relationship;
    }

    test::PhysicsLevel level;
};

// Returns the ids in document order, or an empty list without a "DynamicScene" root. Each id is
// stored as the load answered it, unchecked, so HitGuns and the update and save loops test what
// their look-up finds.
std::vector<int> LoadObjects(XmlDocument* doc)
{
    std::vector<int> ids;
    ref_ptr<XmlNode> root = FindRootElement(doc, "DynamicScene");
    if (!root)
        return ids;
    // An empty node serves as the cursor: FirstChild fills it, and NextSibling reads its position
    // and writes the next one into the same node. Nodes that are not elements are passed over and
    // do not count towards the eight.
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_NONE, nullptr));
    for (bool more = root->FirstChild(element.get(), "Object"); more && ids.size() < 8;
         more = element->NextSibling(element.get(), "Object"))
        if (element->IsType(XML_NODE_ELEMENT))
            ids.push_back(DynamicScene::LoadObjectFromXml(doc, element.get(), ObjectClassFilter()));
    return ids;
}

void HitGuns(GunFuzzLevel& fixture, const std::vector<int>& ids)
{
    ObjContainer* objects = fixture.level.world.container;
    // Made anew for each input, since the clean-up at the end of the run takes the attacker away
    // with the other objects.
    const int thingId = objects->CreateNewObject(fixture.level.prototypes.GetPrototypeId(CStr("thing")), CStr(), -1, 7);
    // The cast gives null both for an id with no object and for an object of another class, so
    // either is skipped.
    for (int id : ids)
        if (StaticAutoGun* gun = dynamic_cast<StaticAutoGun*>(objects->GetEntityByObjId(id)))
        {
            DamageInfo damage;
            damage.m_sourceId = thingId;
            damage.m_damage = 30.0f;
            gun->Damage(damage);
            // The same record is used again with only the flag changed: 30 points unforced, then
            // 30 forced, so Damage sees both settings.
            damage.m_forced = true;
            gun->Damage(damage);
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static GunFuzzLevel* fixture = new GunFuzzLevel;
    ObjContainer* objects = fixture->level.world.container;
    const std::string input = FuzzFile("static-gun-state");
    WriteFuzzFile(input, data, size);
    // Has to precede LoadObjects, as the mode decides how the elements are read. An input of 7
    // bytes gives 7 % 2 == 1 and mode 1, one of 8 bytes gives mode 0.
    objects->SetRuntimeMode(size % 2 == 1 ? 1 : 0);
    ref_ptr<XmlDocument> doc = ReadFuzzDocument(input);
    // Text that does not parse gives an empty list. The loops below then do nothing, but the
    // clean-up still runs.
    const std::vector<int> ids = doc ? LoadObjects(doc.get()) : std::vector<int>();
    objects->ProcessQueues();
    HitGuns(*fixture, ids);
    // A frame, a hit and a repair, as the game does next to a loaded gun.
    for (int id : ids)
        fuzz::ActAfterLoad(objects->GetEntityByObjId(id));
    // Set once, because each frame has the same length: 100 frames of 0.1 s make 10 s of game
    // time.
    AIFrameTime::Set(0.1f, 0);
    for (int frame = 0; frame < 100; ++frame)
    {
        for (int id : ids)
            if (Obj* object = objects->GetEntityByObjId(id))
                object->Update(0.1f, 0);
        fixture->level.world.events.Update(0.1f, 1);
        objects->ProcessQueues();
    }
    ref_ptr<XmlDocument> saved(g_Kernel->NewXmlDocument());
    for (int id : ids)
        if (Obj* object = objects->GetEntityByObjId(id))
        {
            ref_ptr<XmlNode> element(saved->CreateNode(XML_NODE_ELEMENT, "Object"));
            saved->AppendChild(element.get());
            // Clears the mark of an earlier save first, so that the object is written in this one.
            object->ResetSavedFlag();
            object->SaveToXML(saved.get(), element.get());
        }
    SaveFuzzDocument(saved.get(), input + ".saved");
    objects->RemoveAllObjects(true);
    objects->SetRuntimeMode(0);
    fixture->level.world.events.Init();
    std::remove(input.c_str());
    std::remove((input + ".saved").c_str());
    return 0;
}
