#pragma once
// Game objects to and from the text of their elements, as the tests read
// and write them: an object saved into a document of its own, an object
// loaded from the text of an "Object" element, and a whole scene saved,
// read back and saved again.
#include "Server/DynamicScene.h"
#include "Server/ObjectLoader.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/ProcessManager.h"
#include "core/XmlTestSupport.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"

#include <string>

namespace test {

// The object's save as the text of a document of its own.
inline std::string SavedObjectText(Obj* object)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
    doc->AppendChild(element.get());
    object->ResetSavedFlag();
    object->SaveToXML(doc.get(), element.get());
    return Save(doc.get());
}

// A new object of theObjects loaded from the text of an "Object" element
// (no post-load step); null when the text holds none or makes no object.
inline Obj* LoadObjectFromText(const std::string& text)
{
    ref_ptr<XmlDocument> doc = Parse(text);
    ref_ptr<XmlNode> element = Cursor(doc.get());
    if (!doc->FirstChild(element.get(), "Object"))
        return nullptr;
    const int id = DynamicScene::LoadObjectFromXml(doc.get(), element.get(), ObjectClassFilter());
    return theObjects->GetEntityByObjId(id);
}

// A scene saved to a file, the container emptied (with the events, as an
// unload drops them), the file loaded back and saved again; then a save
// whose writes fail, which must leave the first file as it was.
struct SceneRoundTrip
{
    bool saved = false, loaded = false, savedAgain = false, faultReported = false;
    int faultHits = 0;
    std::string first;       // the first save
    std::string second;      // the save of what was read back
    std::string afterFault;  // the first file after the failed save
};

inline SceneRoundTrip RoundTripScene(DynamicScene& scene, ProcessManager& events)
{
    SceneRoundTrip trip;
    TempDir dir;
    const std::string first = dir.file("first.xml"), second = dir.file("second.xml");
    trip.saved = scene.SaveToFile(first.c_str());
    trip.first = ReadFile(first);
    theObjects->RemoveAllObjects(true);
    events.Init();
    trip.loaded = scene.LoadFromFile(first.c_str(), ObjectClassFilter());
    trip.savedAgain = scene.SaveToFile(second.c_str());
    trip.second = ReadFile(second);
    {
        FileFault fault(FILECALL_WRITE, "~pv", ERROR_DISK_FULL);
        trip.faultReported = !scene.SaveToFile(first.c_str());
        trip.faultHits = fault.Hits();
    }
    trip.afterFault = ReadFile(first);
    return trip;
}

}  // namespace test
