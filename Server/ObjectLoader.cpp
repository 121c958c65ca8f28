/*
 * Turns a scene element into a game object in stages: find the prototype, test its class against
 * the filter, create the object, then let the object read the element itself. Prototype and class
 * are checked before creation, so a refusal there leaves no object behind.
 */
#include "Server/ObjectLoader.h"

#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Xml.h"

#include <cstdlib>

namespace {

bool PassesFilter(const PrototypeInfo* info, const ObjectClassFilter& filter)
{
    if (filter.empty())
        return true;
    // One matching record is enough; a null info matches none, so it passes only an empty filter.
    for (const rtClass* record : filter)
        if (info && info->IsPrototypeOf(record))
            return true;
    return false;
}

const char* Text(XmlNode* element, const char* name)
{
    const char* text = element->GetAttribute(name);
    return text ? text : "";
}

}  // namespace

int LoadObjectFromXml(XmlDocument* doc, XmlNode* element, const ObjectClassFilter& filter)
{
    if (!doc || !element || !theObjects || !G_PROTOTYPE_MANAGER)
        return -1;
    CStr prototype(Text(element, "Prototype"));
    int prototypeId = G_PROTOTYPE_MANAGER->GetPrototypeId(prototype);
    if (prototypeId == -1)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: unknown prototype in DynamicScene.xml: '" + prototype + "'");
        return -1;
    }
    if (!PassesFilter(G_PROTOTYPE_MANAGER->GetPrototypeInfo(prototypeId), filter))
        return -1;
    // The element's own id is used only in runtime mode 1, where a missing "ObjectId" becomes 0
    // through atoi; in other modes -1 is passed.
    int id = theObjects->GetRuntimeMode() == 1 ? atoi(Text(element, "ObjectId")) : -1;
    CStr name(Text(element, "Name"));
    // A name already in use is only logged; creation still goes ahead with it.
    if (!name.empty() && theObjects->GetEntityByObjName(name))
        KLOG(LOG_LEVEL_ERROR, "Attempting to load object " + name + " of prototype " + prototype +
                                  ", but an object with this name already exists!");
    id = theObjects->CreateObject(prototypeId, name, -1, id);
    if (id == -1)
        return -1;
    Obj* object = theObjects->GetEntityByObjId(id);
    if (!object)
    {
        KLOG(LOG_LEVEL_ERROR, StrFormat("Error: object with id %d was created but it is not in the ObjContainer", id));
        return -1;
    }
    object->LoadFromXML(doc, element);
    return id;
}
