// A vehicle's state on arbitrary text: the input's first "Object" element
// is read as the element of a fixture truck (the object half, and for
// inputs of odd length the run-time half of a full save as well), the
// truck takes a frame, a hit and a repair and is saved, and the save read
// back into a fresh truck must save the same.
// Wheel and trailer elements may name any fixture prototype and nest
// vehicles; nothing may crash or trip a sanitizer.
#include "../Server/Objects/Base/CompositeTestSupport.h"
#include "../Server/Objects/PhysicBodies/PartModelSupport.h"
#include "FuzzActions.h"
#include "FuzzSupport.h"
#include "Server/GeomRepository.h"
#include "Server/IzvratRepository.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Basket.h"
#include "Server/Objects/Cabin.h"
#include "Server/Objects/Chassis.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Objects/Wheel.h"
#include "Server/ResourceManager.h"
#include "Server/Server.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/ref_ptr.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

const char kVehicleStateTypes[] =
    "<ResourceTypes><Type Name=\"GADGET\" geomsize=\"1 1\" /><Type Name=\"GOODS\" geomsize=\"1 1\" />"
    "</ResourceTypes>";

// The truck has a chassis, cabin, basket and two wheels, the wagon only a chassis and one wheel.
// Being a second vehicle prototype, the wagon gives the input something other than the truck to
// name when it nests vehicles. NO_LP is none of the bone names that the fixture models are given
// below.
const char kVehicleStatePrototypes[] =
    "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
    "<Prototype Class=\"Chassis\" Name=\"fuzz_chassis\" ModelFile=\"fuzz_chassis\" Mass=\"400\" MaxHealth=\"100\""
    " MaxFuel=\"50\" LoadPoints=\"NO_LP\" Durability=\"80\" />\n"
    "<Prototype Class=\"Cabin\" Name=\"fuzz_cabin\" ModelFile=\"fuzz_part\" Mass=\"50\" Durability=\"30\" />\n"
    "<Prototype Class=\"Basket\" Name=\"fuzz_basket\" ModelFile=\"fuzz_basket\" Mass=\"50\" Durability=\"20\">"
    "<RepositoryDescription RepositorySize=\"4 3\" /></Prototype>\n"
    "<Prototype Class=\"Wheel\" Name=\"fuzz_wheel\" ModelFile=\"fuzz_wheel\" SuspensionModelFile=\"fuzz_part\""
    " Radius=\"0.4\" Mass=\"20\" />\n"
    "<Prototype Class=\"Vehicle\" Name=\"fuzz_truck\"><MainPartDescription id=\"CHASSIS\">"
    "<PartDescription id=\"CABIN\" lpName=\"NO_LP\" /><PartDescription id=\"BASKET\" lpName=\"NO_LP\" />"
    "</MainPartDescription><Parts><Part id=\"CHASSIS\" Prototype=\"fuzz_chassis\" />"
    "<Part id=\"CABIN\" Prototype=\"fuzz_cabin\" /><Part id=\"BASKET\" Prototype=\"fuzz_basket\" /></Parts>"
    "<Wheels><Wheel Prototype=\"fuzz_wheel\" steering=\"correct\" /><Wheel Prototype=\"fuzz_wheel\" />"
    "</Wheels></Prototype>\n"
    "<Prototype Class=\"Vehicle\" Name=\"fuzz_wagon\"><MainPartDescription id=\"CHASSIS\" />"
    "<Parts><Part id=\"CHASSIS\" Prototype=\"fuzz_chassis\" /></Parts>"
    "<Wheels><Wheel Prototype=\"fuzz_wheel\" /></Wheels></Prototype>\n"
    "</Prototypes>\n";

// The server's own table is asked first, and only a class it returns null for goes to the shared
// test factory.
PrototypeInfo* CreateVehicleStateInfo(const CStr& className)
{
    PrototypeInfo* info = Server::CreatePrototypeInfo(className);
    return info ? info : test::CreatePiecesInfo(className);
}

int g_vehicleStateAssertions = 0;

// Returning normally lets the run go on after a failed assertion, so bad input that trips one does
// not count as a crash.
void CountVehicleStateAssertion(const char*, const char*, int)
{
    ++g_vehicleStateAssertions;
}

// Holds the resource types, prototypes and models that all inputs share. While it lives, the
// global resource manager points into it and the prototype factory is its own; the destructor puts
// back what was there before, so fixtures may only be nested, not overlapped.
class VehicleStateFuzzLevel
{
public:
    VehicleStateFuzzLevel()
    {
        RegisterComplexObjectClasses();
        // Only classes the kernel does not know yet are registered, since the call above or
        // another fixture may have added some of them.
        for (rtClass* record : {Wheel::GetStaticClass(), Cabin::GetStaticClass(), Chassis::GetStaticClass(),
                                Basket::GetStaticClass(), Vehicle::GetStaticClass(), GeomRepository::GetStaticClass(),
                                IzvratRepository::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        VehiclePart::RegisterPropertyNames();
        SimplePhysicObj::RegisterPropertyNames();
        Cabin::RegisterPropertyNames();
        Chassis::RegisterPropertyNames();
        Vehicle::RegisterPropertyNames();
        const std::string folder = FuzzFile("vehicle-state") + ".d";
        mkdir(folder.c_str(), 0700);
        WriteFuzzFile(folder + "/types.xml", std::string(kVehicleStateTypes));
        types.LoadResourceTypes((folder + "/types.xml").c_str());
        std::remove((folder + "/types.xml").c_str());
        // The old manager is kept for the destructor. The types are loaded and made global before
        // the prototypes are read, so that the prototype loading below runs with them in place.
        m_previousTypes = g_ResourceManager;
        g_ResourceManager = &types;
        m_previousFactory = PrototypeManager::SetInfoFactory(CreateVehicleStateInfo);
        // The names are the bones of each model. The chassis and the basket both carry LP_TRAIL01,
        // so a trailer point exists on more than one part.
        test::BuildGroupModel(level.AddModel("fuzz_chassis"), {1},
                              {"root", "LP_WHL01L", "LP_WHL01R", "LP_SSP01L", "LP_SSP01R", "LP_TRAIL01"});
        test::BuildGroupModel(level.AddModel("fuzz_basket"), {1}, {"root", "LP_TRAIL01"});
        test::BuildGroupModel(level.AddModel("fuzz_part"), {2});
        test::BuildGroupModel(level.AddModel("fuzz_wheel"), {2});
        const std::string path = folder + "/prototypes.xml";
        WriteFuzzFile(path, std::string(kVehicleStatePrototypes));
        level.level.prototypes.LoadPrototypes(path.c_str());
        // The second pass reads the same file again, so the file may be deleted only after this
        // call.
        level.level.prototypes.RefreshPrototypes(path.c_str());
        std::remove(path.c_str());
        // rmdir removes only an empty directory, hence both files are deleted first.
        rmdir(folder.c_str());
        // Round creates every truck from this id, so it is looked up once, after both passes.
        truck = level.level.prototypes.GetPrototypeId(CStr("fuzz_truck"));
    }
    ~VehicleStateFuzzLevel()
    {
        // The objects go first, while the factory, the resource types and the prototypes they were
        // made with are still in place. Only then are the globals restored, before the members
        // they pointed to are destroyed.
        level.Container().RemoveAllObjects(true);
        PrototypeManager::SetInfoFactory(m_previousFactory);
        g_ResourceManager = m_previousTypes;
    }

    // Declared before the level on purpose: members are destroyed in reverse order, so the types
    // outlive the level and its prototypes.
    ResourceManager types;
    test::PiecesLevel level;
    int truck = -1;

private:
    PrototypeManager::InfoFactory m_previousFactory = nullptr;
    ResourceManager* m_previousTypes = nullptr;
};

// Accepts a null document, so Round need not check whether the text could be read: unreadable text
// and text without an "Object" element both come back as an empty reference.
ref_ptr<XmlNode> FirstObject(XmlDocument* doc)
{
    ref_ptr<XmlNode> element(doc ? doc->CreateNode(XML_NODE_NONE, nullptr) : nullptr);
    if (!element || !doc->FirstChild(element.get(), "Object") || !element->IsType(XML_NODE_ELEMENT))
        return ref_ptr<XmlNode>();
    return element;
}

// The truck read from the input and saved to out; "" when the input holds
// no object element.
std::string Round(VehicleStateFuzzLevel& fixture, const std::string& in, const std::string& out, int mode,
                  bool act)
{
    ref_ptr<XmlDocument> doc = ReadFuzzDocument(in);
    ref_ptr<XmlNode> element = FirstObject(doc.get());
    if (!element)
        return std::string();
    ObjContainer& container = fixture.level.Container();
    // Set before the truck is created, so that creating, loading, acting and saving all see the
    // same mode. The early return above happens before this line and so leaves the mode untouched.
    container.SetRuntimeMode(mode);
    std::string text;
    const int id = container.CreateNewObject(fixture.truck, CStr("fuzzed"), -1, -1);
    if (Obj* truck = container.GetEntityByObjId(id))
    {
        truck->LoadFromXML(doc.get(), element.get());
        // The steps must follow the load, as they work on what it has read, and come before the
        // truck is acted upon.
        truck->RunPostLoadStep1();
        truck->RunPostLoadStep2();
        if (act)
        {
            fuzz::ActAfterLoad(truck);
            container.ProcessQueues();
        }
        // The actions and the queues may have removed the truck, so its id is looked up again and
        // only the pointers are compared, without touching the old object. If it is gone, nothing
        // is saved and the text stays empty.
        if (container.GetEntityByObjId(id) == truck)
        {
            ref_ptr<XmlDocument> saved(g_Kernel->NewXmlDocument());
            ref_ptr<XmlNode> state(saved->CreateNode(XML_NODE_ELEMENT, "Object"));
            saved->AppendChild(state.get());
            truck->ResetSavedFlag();
            truck->SaveToXML(saved.get(), state.get());
            text = SaveFuzzDocument(saved.get(), out);
        }
    }
    // Also takes away trailers and nested vehicles that the input created, so the next round
    // starts with an empty container.
    container.RemoveAllObjects(true);
    container.SetRuntimeMode(0);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    // Built on the first input, before the counting hook is installed, so an assertion raised
    // while the fixture is set up still reaches the previous handler. Its destructor runs at exit.
    static VehicleStateFuzzLevel fixture;
    AssertHandler previous = SetAssertHandler(&CountVehicleStateAssertion);
    const std::string input = FuzzFile("vehicle-state");
    WriteFuzzFile(input, data, size);
    // The length picks the mode, so the input's bytes need no flag: 8 bytes give mode 0, 7 bytes
    // give mode 1, which adds the run-time half.
    const int mode = int(size % 2);
    // Every round gets the same mode. A save written in one mode and read back in the other could
    // differ without any error in the vehicle code.
    fuzz::CheckSaveReadsBack(input, [&](const std::string& in, const std::string& out, bool act) {
        return Round(fixture, in, out, mode, act);
    });
    SetAssertHandler(previous);
    std::remove(input.c_str());
    return 0;
}
