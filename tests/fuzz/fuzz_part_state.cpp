// A vehicle part's prototype element and run-time state on arbitrary text:
// the input's first "Prototype" element is read as a part prototype
// against the fixture model, and its first "Object" element as the
// run-time state of a part of the fixture prototype (with a model node
// and a decals server), which takes a frame, a hit and a repair and is
// saved; the save read back must save the same. Critical stops go to an
// assertion hook that only counts; nothing may crash or trip a sanitizer.
#include "../Server/Objects/Base/PhysicTestSupport.h"
#include "../Server/Objects/PhysicBodies/ModelItemServer.h"
#include "../Server/Objects/PhysicBodies/PartModelSupport.h"
#include "FuzzActions.h"
#include "FuzzObjects.h"
#include "FuzzSupport.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/ref_ptr.h"
#include "plugins/RecordingRenderDevice.h"
#include "scene/NameIndexRegistry.h"
#include "scene/NodeRecords.h"
#include "scene/SceneWorld.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/servers/DecalsServer.h"
#include "scene/servers/ServerHost.h"

#include <cstdio>
#include <string>

namespace {

struct Fixture
{
    Fixture()
    {
        SetServerHost(&host);
        host.servers.animatedModels = &models;
        host.servers.decals = &decals;
        test::BuildGroupModel(models.model, {3, 2, 1}, {"root", "LP_LIGHT", "LP_PROJECTOR"}, {1, 0, 0, 2});
        modelItem = models.AddItem("", "fuzzpart");
        const std::string mark = FuzzFile("part-decal");
        WriteFuzzFile(mark, std::string("<Decal width=\"0.3\" height=\"0.3\" depth=\"0.2\"/>"));
        decals.AddItem(("file:" + mark).c_str(), "mark");
        decals.RebuildNameIndex();
        info.m_name = CStr("fixture");
        info.m_modelFile = CStr("fuzzpart");
        info.m_durability = 60;
        info.LoadFromModel(nullptr, nullptr);
    }
    ~Fixture() { SetServerHost(nullptr); }

    fuzz::FixtureHost host;
    fuzz::FixtureModels models;
    DecalsServer decals;
    VehiclePartPrototypeInfo info;
    int modelItem = -1;
};

void ReadPrototype(XmlDocument* doc)
{
    ref_ptr<XmlNode> element = fuzz::FirstElement(doc, "Prototype");
    if (!element)
        return;
    VehiclePartPrototypeInfo info;
    info.m_name = CStr("fuzzed");
    info.LoadFromXML(doc, element.get());
    info.m_modelFile = CStr("fuzzpart");
    info.LoadFromModel(doc, element.get());
}

// A part of the fixture prototype showing the fixture model.
void ShowModel(VehiclePart& part, int item)
{
    SgAnimatedModelNode* node = new SgAnimatedModelNode;
    int32_t word = item;
    node->SetPropertyRaw(SGNODE_PROP_ITEM_ID, &word);
    part.SetNode(node);
    part.SetCfg(0);
}

std::string Round(Fixture& fixture, const std::string& in, const std::string& out, bool act)
{
    ref_ptr<XmlDocument> doc = ReadFuzzDocument(in);
    ReadPrototype(doc.get());
    ref_ptr<XmlNode> element = fuzz::FirstElement(doc.get(), "Object");
    if (!element)
        return std::string();
    VehiclePart part(&fixture.info);
    ShowModel(part, fixture.modelItem);
    part.LoadRuntimeFromXML(doc.get(), element.get());
    part.UpdateHiddenLoadPoints();
    if (act)
        fuzz::ActAfterLoad(&part);
    ref_ptr<XmlDocument> saved(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> state(saved->CreateNode(XML_NODE_ELEMENT, "Object"));
    saved->AppendChild(state.get());
    part.SaveRuntimeToXML(saved.get(), state.get());
    return SaveFuzzDocument(saved.get(), out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static test::ObjectWorld* world = new test::ObjectWorld;
    static test::PhysicsScope* physics = new test::PhysicsScope;
    // Destroyed at exit, before the kernel closes the physics library that
    // the prototype's meshes live in.
    static Fixture fixture;
    (void)world;
    (void)physics;
    AssertHandler previous = SetAssertHandler(&fuzz::CountAssertion);
    const std::string input = FuzzFile("part-state");
    WriteFuzzFile(input, data, size);
    fuzz::CheckSaveReadsBack(input, [&](const std::string& in, const std::string& out, bool act) {
        return Round(fixture, in, out, act);
    });
    SetAssertHandler(previous);
    std::remove(input.c_str());
    return 0;
}
