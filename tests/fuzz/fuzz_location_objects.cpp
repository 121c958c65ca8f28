// Locations, chests, light objects and barricades on arbitrary text: every
// "Object" element under the input's "DynamicScene" root (at most eight) is read as a
// level's element, or a saved game's for inputs of odd length, over the
// fixture prototypes; the objects are post-loaded, updated ten times and
// saved. Nothing may crash, trip a sanitizer or leak.
#include "../Server/Objects/Base/PhysicTestSupport.h"
#include "../Server/RepositoryTestSupport.h"
#include "FuzzSupport.h"
#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Barricade.h"
#include "Server/Objects/Chest.h"
#include "Server/Objects/LightObj.h"
#include "Server/Objects/Location.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "Server/Relationship.h"
#include "core/Kernel.h"
#include "core/ref_ptr.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One prototype for each class the inputs can name. The chest's LifeTime of 0.5 is shorter than
// the ten updates of 0.1, which add up to 1.0, so its expiry falls within a run.
const char kLocationPrototypes[] =
    "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
    "<Prototype Class=\"Location\" Name=\"genericLocation\" Radius=\"6\" />\n"
    "<Prototype Class=\"Chest\" Name=\"someChest\" LifeTime=\"0.5\" Size=\"1 1 1\" />\n"
    "<Prototype Class=\"LightObj\" Name=\"lamp\" ModelFile=\"lamp\" />\n"
    "<Prototype Class=\"SgNodeObj\" Name=\"post\" />\n"
    "<Prototype Class=\"Barricade\" Name=\"fence\" Size=\"1 1 1\" Probability=\"0.5\" />\n"
    "<Prototype Class=\"TestThing\" Name=\"small\" ResourceType=\"SMALL\" />\n"
    "</Prototypes>\n";

// Maps a prototype's Class attribute to a new info object. Names not listed here, such as
// TestThing, go on to the physics test factory. A class added to the prototype text needs a branch
// here unless that factory knows it.
PrototypeInfo* CreateLocationFuzzInfo(const CStr& className)
{
    if (className == "Location")
        return new LocationPrototypeInfo;
    if (className == "Chest")
        return new ChestPrototypeInfo;
    if (className == "LightObj")
        return new LightObjPrototypeInfo;
    if (className == "SgNodeObj")
        return new SgNodeObjPrototypeInfo;
    if (className == "Barricade")
        return new BarricadePrototypeInfo;
    return test::CreatePhysicInfo(className);
}

// The level the inputs load into, made once.
struct LocationFuzzLevel
{
    // The members are constructed before this body runs, so the test world already stands when
    // classes and prototypes are added to it. Classes, property names and the info factory come
    // first, because loading the prototypes relies on them.
    LocationFuzzLevel()
    {
        // Each class is registered only if the kernel doesn't know its name yet, as the fixture
        // members may have registered some already.
        for (rtClass* record : {Location::GetStaticClass(), Chest::GetStaticClass(), SgNodeObj::GetStaticClass(),
                                LightObj::GetStaticClass(), ObjPrefab::GetStaticClass(), Barricade::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        PhysicBody::RegisterClasses();
        RegisterRepositoryClasses();
        for (void (*registerNames)() : {&Obj::RegisterPropertyNames, &PhysicObj::RegisterPropertyNames,
                                        &SimplePhysicObj::RegisterPropertyNames, &Location::RegisterPropertyNames,
                                        &SgNodeObj::RegisterPropertyNames, &Barricade::RegisterPropertyNames,
                                        &test::TestThing::RegisterPropertyNames})
            registerNames();
        PrototypeManager::SetInfoFactory(CreateLocationFuzzInfo);
        // Both passes of the prototype files: the second one loads the
        // models' and the parents' parts.
        const std::string path = FuzzFile("location-prototypes");
        WriteFuzzFile(path, kLocationPrototypes);
        level.prototypes.LoadPrototypes(path.c_str());
        level.prototypes.RefreshPrototypes(path.c_str());
        std::remove(path.c_str());
        // Never freed: the fixture is made once and lives until the program ends.
        g_Relationship = new Relationship;
    }

    // Declared ahead of the level so that the resource types exist before the level is
    // constructed.
    test::ResourceTypesScope types;
    test::PhysicsLevel level;
};

// Returns ids rather than pointers, because objects can disappear during the updates. An id is
// stored without checking that its load succeeded, so users of the list must look it up and test
// for null. A missing root gives an empty list.
std::vector<int> LoadObjects(XmlDocument* doc)
{
    std::vector<int> ids;
    ref_ptr<XmlNode> root = FindRootElement(doc, "DynamicScene");
    if (!root)
        return ids;
    // An untyped node used as a cursor: FirstChild and NextSibling point it at the next match
    // instead of making a new node each time.
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_NONE, nullptr));
    // The limit counts loaded elements, so a node of another type is skipped without using up one
    // of the eight places. It keeps a large input from making the run slow.
    for (bool more = root->FirstChild(element.get(), "Object"); more && ids.size() < 8;
         more = element->NextSibling(element.get(), "Object"))
        if (element->IsType(XML_NODE_ELEMENT))
            ids.push_back(DynamicScene::LoadObjectFromXml(doc, element.get(), ObjectClassFilter()));
    return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static LocationFuzzLevel* fixture = new LocationFuzzLevel;
    ObjContainer* objects = fixture->level.world.container;
    const std::string input = FuzzFile("location-objects");
    WriteFuzzFile(input, data, size);
    // The input's length picks the mode: 7 bytes give runtime mode 1, 8 bytes or none give 0. It
    // has to be set before the objects are loaded, since it decides how their elements are read.
    objects->SetRuntimeMode(size % 2 == 1 ? 1 : 0);
    ref_ptr<XmlDocument> doc = ReadFuzzDocument(input);
    // Text that doesn't parse leaves the list empty; the rest still runs, so the cleanup at the
    // end is reached in that case too.
    const std::vector<int> ids = doc ? LoadObjects(doc.get()) : std::vector<int>();
    objects->ProcessQueues();
    // Matches the 0.1 step passed to the updates below, so code reading the global frame time sees
    // the same value.
    AIFrameTime::Set(0.1f, 0);
    for (int frame = 0; frame < 10; ++frame)
    {
        // Looked up again in every frame, because an object may have been removed since the last
        // one and a kept pointer would dangle.
        for (int id : ids)
            if (Obj* object = objects->GetEntityByObjId(id))
                object->Update(0.1f, 0);
        fixture->level.world.events.Update(0.1f, 1);
        // Runs after the objects and events have been updated, so that removals queued in this
        // frame take effect before the next lookup.
        objects->ProcessQueues();
    }
    ref_ptr<XmlDocument> saved(g_Kernel->NewXmlDocument());
    // Saves only the objects that are still in the container after the updates.
    for (int id : ids)
        if (Obj* object = objects->GetEntityByObjId(id))
        {
            ref_ptr<XmlNode> element(saved->CreateNode(XML_NODE_ELEMENT, "Object"));
            saved->AppendChild(element.get());
            object->ResetSavedFlag();
            object->SaveToXML(saved.get(), element.get());
        }
    SaveFuzzDocument(saved.get(), input + ".saved");
    // The container, its mode and the event queue are shared by all inputs. Each is put back here,
    // or an input's outcome would depend on those before it and a failure could not be repeated
    // from its file alone.
    objects->RemoveAllObjects(true);
    objects->SetRuntimeMode(0);
    fixture->level.world.events.Init();
    std::remove(input.c_str());
    std::remove((input + ".saved").c_str());
    return 0;
}
