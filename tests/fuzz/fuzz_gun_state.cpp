// A gun's prototype element and run-time state on arbitrary text: the
// input's first "Prototype" element is read as a gun prototype (its keys,
// its resolution and its model step against the fixture models), and its
// first "Object" element as the run-time state of a gun of the fixture
// prototype, which is saved, read into a fresh gun and saved again.
// Critical stops go to an assertion hook that only counts; nothing may
// crash or trip a sanitizer.
#include "../Server/Objects/Base/PhysicTestSupport.h"
#include "../Server/Objects/PhysicBodies/ModelItemServer.h"
#include "../Server/Objects/PhysicBodies/PartModelSupport.h"
#include "FuzzActions.h"
#include "FuzzObjects.h"
#include "FuzzSupport.h"
#include "Server/Objects/Guns/Gun.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/ref_ptr.h"
#include "plugins/RecordingRenderDevice.h"
#include "scene/NameIndexRegistry.h"
#include "scene/SceneWorld.h"
#include "scene/servers/ServerHost.h"

#include <cstdio>
#include <string>

namespace {

class FuzzGun : public Gun
{
public:
    explicit FuzzGun(const GunPrototypeInfo* info) : Gun(info) {}
    void Fire() override {}
};

struct Fixture
{
    Fixture()
    {
        SetServerHost(&host);
        host.servers.animatedModels = &models;
        test::BuildGroupModel(models.model, {1}, {"root", "LP_GUN", "LP_FIRE01", "LP_FIRE02"});
        models.AddItem("", "fuzzgun");
        models.AddItem("", "fuzzgunGun");
        info.m_name = CStr("fixture");
        info.m_modelFile = CStr("fuzzgun");
        info.m_barrelModelName = CStr("fuzzgunGun");
        info.LoadFromModel(nullptr, nullptr);
    }
    ~Fixture() { SetServerHost(nullptr); }

    fuzz::FixtureHost host;
    // The one model, every name's: a gun body with "LP_GUN" whose barrel
    // has two fire points.
    fuzz::FixtureModels models;
    GunPrototypeInfo info;
};

void ReadPrototype(XmlDocument* doc)
{
    ref_ptr<XmlNode> element = fuzz::FirstElement(doc, "Prototype");
    if (!element)
        return;
    GunPrototypeInfo info;
    info.m_name = CStr("fuzzed");
    if (!info.LoadFromXML(doc, element.get()))
        return;
    info.PostLoad();
    info.m_modelFile = CStr("fuzzgun");
    info.LoadFromModel(doc, element.get());
    FuzzGun gun(&info);
    gun.GetShellsToLoad();
    gun.GetRechargeTime();
}

std::string Round(Fixture& fixture, const std::string& in, const std::string& out, bool act)
{
    ref_ptr<XmlDocument> doc = ReadFuzzDocument(in);
    ReadPrototype(doc.get());
    ref_ptr<XmlNode> element = fuzz::FirstElement(doc.get(), "Object");
    if (!element)
        return std::string();
    FuzzGun gun(&fixture.info);
    gun.LoadRuntimeFromXML(doc.get(), element.get());
    // What a loaded state drives: the counters, the recharge and the
    // trigger, then a hit and a repair.
    if (act)
    {
        gun.GetShellsToLoad();
        gun.Update(0.5f, 0);
        gun.SetFiring(true);
        fuzz::ActAfterLoad(&gun);
    }
    ref_ptr<XmlDocument> saved(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> state(saved->CreateNode(XML_NODE_ELEMENT, "Object"));
    saved->AppendChild(state.get());
    gun.SaveRuntimeToXML(saved.get(), state.get());
    return SaveFuzzDocument(saved.get(), out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static test::ObjectWorld* world = new test::ObjectWorld;
    static test::PhysicsScope* physics = new test::PhysicsScope;
    static Fixture fixture;
    (void)world;
    (void)physics;
    AssertHandler previous = SetAssertHandler(&fuzz::CountAssertion);
    const std::string input = FuzzFile("gun-state");
    WriteFuzzFile(input, data, size);
    fuzz::CheckSaveReadsBack(input, [&](const std::string& in, const std::string& out, bool act) {
        return Round(fixture, in, out, act);
    });
    SetAssertHandler(previous);
    std::remove(input.c_str());
    return 0;
}
