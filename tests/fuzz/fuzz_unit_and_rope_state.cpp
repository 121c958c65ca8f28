// A walking unit's and a rope's saved elements on arbitrary text: the
// input's "Unit" and "Rope" elements are read as the objects' elements and
// their "UnitRuntime" and "RopeRuntime" elements as their run-time states,
// over fixture paths, poles and models; then the post-load steps and 100
// updates run. Path names, waypoint indices, walk states, posts and tie
// points come from the input; nothing may crash or trip a sanitizer.
#include "../Server/Objects/Base/CompositeTestSupport.h"
#include "FuzzSupport.h"
#include "Server/ExternalPaths.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "Server/Objects/PhysicUnit.h"
#include "Server/Objects/RopeObj.h"
#include "core/Kernel.h"
#include "core/ref_ptr.h"
#include "scene/SceneGraph.h"

#include <cstdio>

namespace {

// Knows the two classes under test and leaves every other class name to the shared test factory,
// so the fixture can still load prototypes of the classes that one covers.
PrototypeInfo* CreateUnitRopeInfo(const CStr& className)
{
    if (className == "PhysicUnit")
        return new PhysicUnitPrototypeInfo;
    if (className == "RopeObj")
        return new RopeObjPrototypeInfo;
    return test::CreatePiecesInfo(className);
}

// Two paths, a pole with two load points standing in the scene, a walker's
// box model and a 4 m rope model with a skeleton.
class UnitRopeFuzzLevel
{
public:
    UnitRopeFuzzLevel()
    {
        // The lookup by name keeps a class that is already in the kernel from being registered a
        // second time.
        for (rtClass* record : {PhysicUnit::GetStaticClass(), RopeObj::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        PhysicUnit::RegisterPropertyNames();
        test::ModelBuilder(level.AddModel("walker")).Bone("root", -1, CVector(0, 0, 0)).Box(CVector(-0.3f, 0, -0.3f), CVector(0.3f, 1.8f, 0.3f));
        test::ModelBuilder(level.AddModel("cable")).Bone("root", -1, CVector(0, 0, 0)).Box(CVector(0, 0, 0), CVector(0.1f, 0.1f, 4));
        test::ModelBuilder(level.AddModel("pole"))
            .Bone("root", -1, CVector(0, 0, 0))
            .Bone("LP_PART01", 0, CVector(0, 5, 0))
            .Bone("LP_PART02", 0, CVector(0, 5.5f, 0))
            .Box(CVector(-0.2f, 0, -0.2f), CVector(0.2f, 6, 0.2f));
        // The factory has to be in place before the text below is loaded, because the PhysicUnit
        // and RopeObj prototypes are made through it.
        PrototypeManager::SetInfoFactory(CreateUnitRopeInfo);
        test::LoadPrototypeText(level.level.prototypes,
                                "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
                                "<Prototype Class=\"PhysicUnit\" Name=\"walker\" ModelFile=\"walker\" WalkSpeed=\"3\""
                                " TurnSpeed=\"180\" MaxStandTime=\"0.2\" />\n"
                                "<Prototype Class=\"RopeObj\" Name=\"rope\" ModelFile=\"cable\" BrokenModel=\"cable\""
                                " Size=\"0.1 0.1 1\" />\n"
                                "</Prototypes>\n");
        // The paths differ in length so that the input's waypoint indices can fall inside one and
        // outside the other: index 2 is the last point of "a", but past the end of "b", which has
        // index 0 only.
        paths.SetPath(CStr("a"), ExternalPath{{10, 10}, {20, 10}, {20, 20}});
        paths.SetPath(CStr("b"), ExternalPath{{15, 15}});
        // Hands out a pointer to a member, so this fixture must live as long as units may look up
        // paths.
        SetPhysicUnitPathSource(&paths);
        SgNode* pole = CreateSgNodeAt(CStr("pole"), CVector(30, 0, 30), Quaternion(), false);
        if (pole)
        {
            pole->SetName(CStr("pole"));
            level.scene->GetRoot()->AddChild(pole);
            // The transforms are brought up to date after the pole gets its parent and before it
            // is relinked, so that the scene files it under its position at (30, 0, 30).
            pole->UpdateXForms(false, true);
            level.scene->RelinkNode(pole, true);
        }
    }

    test::PiecesLevel level;
    ExternalPaths paths;
};

// FirstChild fills the blank node with the first child of that name. An empty reference means
// there is no such element, and the callers then skip that load.
ref_ptr<XmlNode> Element(XmlDocument* doc, const char* name)
{
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!element || !doc->FirstChild(element.get(), name) || !element->IsType(XML_NODE_ELEMENT))
        return ref_ptr<XmlNode>();
    return element;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    // Built for the first input and never deleted. Later inputs share it, which is why each run
    // has to remove its own objects at the end.
    static UnitRopeFuzzLevel* fixture = new UnitRopeFuzzLevel;
    const std::string& path = FuzzFile("unit-rope-state");
    WriteFuzzFile(path, data, size);
    ref_ptr<XmlDocument> doc = ReadFuzzDocument(path);
    if (doc)
    {
        PhysicUnit* unit = fixture->level.Create<PhysicUnit>("walker");
        RopeObj* rope = fixture->level.Create<RopeObj>("rope");
        // Each of the four elements is optional and is looked up on its own, so an input may give
        // run-time state to an object whose plain element is missing. The plain element is read
        // before the run-time one.
        if (ref_ptr<XmlNode> element = Element(doc.get(), "Unit"))
            unit->LoadFromXML(doc.get(), element.get());
        if (ref_ptr<XmlNode> element = Element(doc.get(), "UnitRuntime"))
            unit->LoadRuntimeFromXML(doc.get(), element.get());
        if (ref_ptr<XmlNode> element = Element(doc.get(), "Rope"))
            rope->LoadFromXML(doc.get(), element.get());
        if (ref_ptr<XmlNode> element = Element(doc.get(), "RopeRuntime"))
            rope->LoadRuntimeFromXML(doc.get(), element.get());
        // Both objects are fully read before either takes a post-load step. The unit then finishes
        // both of its steps before the rope begins.
        for (Obj* object : {static_cast<Obj*>(unit), static_cast<Obj*>(rope)})
        {
            object->PostLoadStep1();
            object->PostLoadStep2();
        }
        // A hundred steps of 0.05 make 5 units of simulated time. IsAlive is asked anew before
        // each update because an earlier step may have ended the object, while SyncNode runs in
        // either case.
        for (int i = 0; i < 100; ++i)
        {
            if (unit->IsAlive())
                unit->Update(0.05f, 0);
            unit->SyncNode();
            if (rope->IsAlive())
                rope->Update(0.05f, 0);
        }
        // A rope that survived the updates is broken here, so the breaking code and the saving of
        // a broken rope run for such inputs too.
        if (rope->IsAlive())
            rope->Break(-1, true);
        ref_ptr<XmlDocument> out(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> saved(out->CreateNode(XML_NODE_ELEMENT, "Runtime"));
        out->AppendChild(saved.get());
        // Both objects write into the same element and the result is dropped; only the saving
        // itself is exercised.
        unit->SaveRuntimeToXML(out.get(), saved.get());
        rope->SaveToXML(out.get(), saved.get());
        theObjects->ProcessQueues();
    }
    // Runs for unreadable input as well, and leaves the shared fixture without objects for the
    // next one.
    theObjects->RemoveAllObjects(true);
    std::remove(path.c_str());
    return 0;
}
