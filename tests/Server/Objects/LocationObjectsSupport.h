#pragma once
// The level of the scene-node, light, location, chest and barricade tests:
// the physic bodies' level (container, cells, models server, scene graph and
// node creation) with the classes registered, their property names, and
// prototypes of each loaded from the test's text.
//
// Models: "lamp" and "pole" make model nodes; every other name makes none.
// Chests need the repository classes registered (RegisterRepositoryClasses).
#include "Base/ObjXmlTextSupport.h"
#include "Base/PhysicTestSupport.h"
#include "PhysicBodies/BodyTestSupport.h"

#include "Server/Objects/Chest.h"
#include "Server/Objects/LightObj.h"
#include "Server/Objects/SgNodeObj.h"
#include "core/XmlTestSupport.h"
#include "support/TestSupport.h"

#include <string>

namespace test {

inline PrototypeInfo* CreateLocationObjectsInfo(const CStr& className)
{
    if (className == "SgNodeObj")
        return new SgNodeObjPrototypeInfo;
    if (className == "LightObj")
        return new LightObjPrototypeInfo;
    if (className == "Chest")
        return new ChestPrototypeInfo;
    return CreatePhysicInfo(className);
}

inline void RegisterClassOnce(rtClass* record)
{
    if (!g_Kernel->FindClass(CStr(record->m_name)))
        g_Kernel->RegisterClass(record);
}

class LocationObjectsTest : public BodyLevelTest
{
protected:
    LocationObjectsTest()
    {
        RegisterClassOnce(SgNodeObj::GetStaticClass());
        RegisterClassOnce(LightObj::GetStaticClass());
        Obj::RegisterPropertyNames();
        SgNodeObj::RegisterPropertyNames();
        LightObj::RegisterPropertyNames();
        AddModel("lamp");
        AddModel("pole");
        PrototypeManager::SetInfoFactory(CreateLocationObjectsInfo);
    }
    ~LocationObjectsTest() override { PrototypeManager::SetInfoFactory(CreatePhysicInfo); }

    // Both passes of the prototype files over the "Prototype" lines.
    void LoadPrototypes(const std::string& lines)
    {
        const std::string path = folder.file("prototypes.xml");
        WriteFile(path, "<Prototypes>\n" + lines + "</Prototypes>\n");
        level->prototypes.LoadPrototypes(path.c_str());
        level->prototypes.RefreshPrototypes(path.c_str());
    }
    // The object's save as the text of a document of its own.
    static std::string SavedText(Obj* object) { return SavedObjectText(object); }
    // A new object loaded from the text of an "Object" element.
    Obj* LoadedFrom(const std::string& text) { return LoadObjectFromText(text); }

    TempDir folder;
};

}  // namespace test
