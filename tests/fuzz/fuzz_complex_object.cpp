// A complex object's state on arbitrary text: the input's first "Object"
// element is read as the element of a fixture tank (a level's element, or
// a full save's for inputs of odd length), the tank is post-loaded, takes
// a frame, a hit and a repair and is saved, and the save read back into a
// fresh tank must save the same. Part elements name any
// fixture prototype, nest parts and carry run-time state; nothing may
// crash, trip a sanitizer or leak.
#include "../Server/Objects/Base/CompositeTestSupport.h"
#include "../Server/Objects/Base/ComplexTestClasses.h"
#include "../Server/Objects/PhysicBodies/PartModelSupport.h"
#include "FuzzActions.h"
#include "FuzzSupport.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/ref_ptr.h"

#include <cstdio>
#include <string>

namespace {

const char kComplexPrototypes[] =
    "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
    "<Prototype Class=\"VehiclePart\" Name=\"hull_part\" ModelFile=\"hull\" Mass=\"100\" Durability=\"100\""
    " LoadPoints=\"LP_TURRET, LP_SIDE, NO_LP\" />\n"
    "<Prototype Class=\"VehiclePart\" Name=\"turret_part\" ModelFile=\"turret\" Mass=\"20\" Durability=\"50\""
    " LoadPoints=\"LP_GUN\" />\n"
    "<Prototype Class=\"TestGunPart\" Name=\"gun_part\" ModelFile=\"gun\" Mass=\"5\" Durability=\"20\" />\n"
    "<Prototype Class=\"TestCompoundGun\" Name=\"twin_gun\" ModelFile=\"gun\">"
    "<Part id=\"left\" Prototype=\"gun_part\" /><Part id=\"right\" Prototype=\"gun_part\" /></Prototype>\n"
    "<Prototype Class=\"TestSplinter\" Name=\"vehicleSplinter\" ModelFile=\"gun\" />\n"
    "<Prototype Class=\"TestComplex\" Name=\"fuzz_tank\" MassSize=\"2 3 4\" MassTranslation=\"0 -0.5 0\">"
    "<MainPartDescription id=\"HULL\"><PartDescription id=\"TURRET\" lpName=\"LP_TURRET\">"
    "<PartDescription id=\"GUN\" lpName=\"LP_GUN\" /></PartDescription>"
    "<PartDescription id=\"SIDE\" lpName=\"LP_SIDE\" /><PartDescription id=\"REAR\" /></MainPartDescription>"
    "<Parts><Part id=\"HULL\" Prototype=\"hull_part\" /><Part id=\"TURRET\" Prototype=\"turret_part\" />"
    "<Part id=\"GUN\" Prototype=\"gun_part\" /></Parts></Prototype>\n"
    "</Prototypes>\n";

PrototypeInfo* CreateComplexFuzzInfo(const CStr& className)
{
    PrototypeInfo* info = test::CreateComplexClassInfo(className);
    return info ? info : test::CreatePiecesInfo(className);
}

int g_assertions = 0;

void CountAssertion(const char*, const char*, int)
{
    ++g_assertions;
}

class ComplexFuzzLevel
{
public:
    ComplexFuzzLevel()
    {
        test::RegisterComplexTestClasses();
        VehiclePart::RegisterPropertyNames();
        SimplePhysicObj::RegisterPropertyNames();
        m_previousFactory = PrototypeManager::SetInfoFactory(CreateComplexFuzzInfo);
        test::BuildGroupModel(level.AddModel("hull"), {1}, {"root", "LP_TURRET", "LP_SIDE"});
        test::BuildGroupModel(level.AddModel("turret"), {1}, {"root", "LP_GUN"});
        for (const char* name : {"gun", "barrel"})
            test::BuildGroupModel(level.AddModel(name), {1});
        const std::string path = FuzzFile("complex-object") + ".prototypes";
        WriteFuzzFile(path, std::string(kComplexPrototypes));
        level.level.prototypes.LoadPrototypes(path.c_str());
        level.level.prototypes.RefreshPrototypes(path.c_str());
        std::remove(path.c_str());
        tank = level.level.prototypes.GetPrototypeId(CStr("fuzz_tank"));
    }
    ~ComplexFuzzLevel() { PrototypeManager::SetInfoFactory(m_previousFactory); }

    test::PiecesLevel level;
    int tank = -1;

private:
    PrototypeManager::InfoFactory m_previousFactory = nullptr;
};

ref_ptr<XmlNode> FirstObject(XmlDocument* doc)
{
    ref_ptr<XmlNode> element(doc ? doc->CreateNode(XML_NODE_NONE, nullptr) : nullptr);
    if (!element || !doc->FirstChild(element.get(), "Object") || !element->IsType(XML_NODE_ELEMENT))
        return ref_ptr<XmlNode>();
    return element;
}

// The tank read from the input and saved to out; "" when the input holds no
// object element.
std::string Round(ComplexFuzzLevel& fixture, const std::string& in, const std::string& out, int mode, bool act)
{
    ref_ptr<XmlDocument> doc = ReadFuzzDocument(in);
    ref_ptr<XmlNode> element = FirstObject(doc.get());
    if (!element)
        return std::string();
    ObjContainer& container = fixture.level.Container();
    container.SetRuntimeMode(mode);
    std::string text;
    const int id = container.CreateObject(fixture.tank, CStr(), -1, -1);
    if (Obj* tank = container.GetEntityByObjId(id))
    {
        tank->LoadFromXML(doc.get(), element.get());
        tank->RunPostLoadStep1();
        tank->RunPostLoadStep2();
        if (act)
        {
            fuzz::ActAfterLoad(tank);
            container.ProcessQueues();
        }
        if (container.GetEntityByObjId(id) == tank)
        {
            ref_ptr<XmlDocument> saved(g_Kernel->NewXmlDocument());
            ref_ptr<XmlNode> state(saved->CreateNode(XML_NODE_ELEMENT, "Object"));
            saved->AppendChild(state.get());
            tank->ResetSavedFlag();
            tank->SaveToXML(saved.get(), state.get());
            text = SaveFuzzDocument(saved.get(), out);
        }
    }
    container.RemoveAllObjects(true);
    container.SetRuntimeMode(0);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    // Destroyed at exit, before the kernel closes the physics library that
    // the part prototypes' meshes live in.
    static ComplexFuzzLevel fixture;
    AssertHandler previous = SetAssertHandler(&CountAssertion);
    const std::string input = FuzzFile("complex-object");
    WriteFuzzFile(input, data, size);
    const int mode = int(size % 2);
    fuzz::CheckSaveReadsBack(input, [&](const std::string& in, const std::string& out, bool act) {
        return Round(fixture, in, out, mode, act);
    });
    SetAssertHandler(previous);
    std::remove(input.c_str());
    return 0;
}
