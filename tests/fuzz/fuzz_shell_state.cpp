// The shells' run-time state on arbitrary text: the input's first "Object"
// element is read as the run-time state of a bullet, a rocket, a mortar
// shell, a plasma bunch, a mine and a thunderbolt of the fixture
// prototypes; each then runs one update, is saved and removed. Critical
// stops go to an assertion hook that only counts; nothing may crash, trip a
// sanitizer or leak.
#include "../Server/Objects/Base/PhysicTestSupport.h"
#include "FuzzActions.h"
#include "FuzzSupport.h"
#include "Server/AIFrameTime.h"
#include "Server/Objects/Guns/Bullet.h"
#include "Server/Objects/Guns/Mine.h"
#include "Server/Objects/Guns/MortarShell.h"
#include "Server/Objects/Guns/PlasmaBunch.h"
#include "Server/Objects/Guns/Rocket.h"
#include "Server/Objects/Guns/Thunderbolt.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/ref_ptr.h"

#include <cstdio>
#include <string>

namespace {

// One state element is fed to six shells in turn, on a physics level built once for the process.
// ShellFuzzLevel registers classes and property names, then installs the prototype factory and
// loads the prototypes below through a temporary file. RunShell takes one shell through its whole
// life, from creation to removal. The assertion handler and the frame time are global, so the
// entry point sets them just around the runs.
const char kShellPrototypes[] =
    "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
    "<Prototype Class=\"Bullet\" Name=\"bullet\" />\n"
    "<Prototype Class=\"Rocket\" Name=\"rocket\" Size=\"0.2 0.2 1\" Velocity=\"100\" Acceleration=\"50\" />\n"
    "<Prototype Class=\"MortarShell\" Name=\"mortar\" Size=\"0.3 0.3 0.3\" FlyTime=\"5\" />\n"
    "<Prototype Class=\"PlasmaBunch\" Name=\"plasma\" Size=\"0.5 0.5 0.5\" Velocity=\"50\" />\n"
    "<Prototype Class=\"Mine\" Name=\"mine\" Size=\"0.5 0.2 0.5\" TimeForActivation=\"0.05\" TTL=\"0.05\" />\n"
    "<Prototype Class=\"Thunderbolt\" Name=\"bolt\" FlyTime=\"0.1\" Damage=\"10\" />\n"
    "</Prototypes>\n";

// Each entry must match a Name in kShellPrototypes; RunShell quietly skips a shell that could not
// be created.
const char* const kShellNames[] = {"bullet", "rocket", "mortar", "plasma", "mine", "bolt"};

// Class names other than these six go on to the test level's factory, so the kinds it knows stay
// available after this one is installed.
PrototypeInfo* CreateShellFuzzInfo(const CStr& className)
{
    if (className == "Bullet")
        return new BulletPrototypeInfo;
    if (className == "Rocket")
        return new RocketPrototypeInfo;
    if (className == "MortarShell")
        return new MortarShellPrototypeInfo;
    if (className == "PlasmaBunch")
        return new PlasmaBunchPrototypeInfo;
    if (className == "Mine")
        return new MinePrototypeInfo;
    if (className == "Thunderbolt")
        return new ThunderboltPrototypeInfo;
    return test::CreatePhysicInfo(className);
}

// Runs on over the whole process; it is not reset between inputs.
int g_assertions = 0;

void CountAssertion(const char*, const char*, int)
{
    ++g_assertions;
}

struct ShellFuzzLevel
{
    // The level member is built before this body runs, so the factory set here comes after
    // anything its constructor installed.
    ShellFuzzLevel()
    {
        for (rtClass* record : {Shell::GetStaticClass(), Bullet::GetStaticClass(), Rocket::GetStaticClass(),
                                MortarShell::GetStaticClass(), PlasmaBunch::GetStaticClass(), Mine::GetStaticClass(),
                                Thunderbolt::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        PhysicBody::RegisterClasses();
        for (void (*registerNames)() :
             {&Obj::RegisterPropertyNames, &PhysicObj::RegisterPropertyNames, &SimplePhysicObj::RegisterPropertyNames})
            registerNames();
        // The factory has to be in place before the load, which needs it to make the infos for the
        // Bullet, Rocket and other shell classes.
        PrototypeManager::SetInfoFactory(CreateShellFuzzInfo);
        const std::string path = FuzzFile("shell-prototypes");
        WriteFuzzFile(path, kShellPrototypes);
        level.prototypes.LoadPrototypes(path.c_str());
        // Both calls are given the path, so the file is removed only after the second.
        level.prototypes.RefreshPrototypes(path.c_str());
        std::remove(path.c_str());
    }

    test::PhysicsLevel level;
};

// Makes a blank node for FirstChild to point at the match. A null document, no "Object" child, or
// a match that is not an element all give an empty pointer.
ref_ptr<XmlNode> FirstObject(XmlDocument* doc)
{
    ref_ptr<XmlNode> element(doc ? doc->CreateNode(XML_NODE_NONE, nullptr) : nullptr);
    if (!element || !doc->FirstChild(element.get(), "Object") || !element->IsType(XML_NODE_ELEMENT))
        return ref_ptr<XmlNode>();
    return element;
}

void RunShell(ShellFuzzLevel& fixture, const char* prototype, XmlDocument* doc, XmlNode* state)
{
    ObjContainer* objects = fixture.level.world.container;
    const int id = objects->CreateNewObject(fixture.level.prototypes.GetPrototypeId(CStr(prototype)), CStr(), -1, -1);
    Obj* shell = objects->GetEntityByObjId(id);
    if (!shell)
        return;
    // Placed before the state is read, so this is only a starting position and the load has the
    // last word.
    if (PhysicObj* physic = dynamic_cast<PhysicObj*>(shell))
        physic->SetPosition(CVector(64, 5, 64));
    shell->LoadRuntimeFromXML(doc, state);
    fuzz::ActAfterLoad(shell);
    ref_ptr<XmlDocument> saved(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(saved->CreateNode(XML_NODE_ELEMENT, "Object"));
    saved->AppendChild(element.get());
    shell->SaveRuntimeToXML(saved.get(), element.get());
    // The update or the loaded state may already have removed the shell, so Remove is called only
    // if that has not happened. The shell is still used up to here, which is why the queues are
    // processed last.
    if (!shell->IsRemoved())
        shell->Remove();
    objects->ProcessQueues();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static ShellFuzzLevel* fixture = new ShellFuzzLevel;
    AssertHandler previous = SetAssertHandler(&CountAssertion);
    const std::string input = FuzzFile("shell-state");
    WriteFuzzFile(input, data, size);
    ref_ptr<XmlDocument> doc = ReadFuzzDocument(input);
    ref_ptr<XmlNode> state = FirstObject(doc.get());
    // A frame of 0.1 is twice the mine's TimeForActivation and TTL of 0.05 and equals the bolt's
    // FlyTime, so the prototypes' short times are within reach of a single update.
    AIFrameTime::Set(0.1f, 0);
    // The shells share one parsed element but run one after another, each removed before the next
    // is made.
    if (state)
        for (const char* name : kShellNames)
            RunShell(*fixture, name, doc.get(), state.get());
    AIFrameTime::Set(0, 0);
    SetAssertHandler(previous);
    std::remove(input.c_str());
    return 0;
}
