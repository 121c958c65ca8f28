/*
 * Fills a body prototype in two passes: the XML pass stores the model name, trimesh flag and mass,
 * and the model pass turns the name into an item and collision shapes. The second pass reads what
 * the first stored, so it must come later. Bad data is reported through the critical error, while
 * a false result comes only from the base class.
 */
#include "Server/Objects/PhysicBodies/PhysicBodyPrototypeInfo.h"

#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "core/rtClass.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"

bool PhysicBodyPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!PrototypeInfo::LoadFromXML(doc, element))
        return false;
    XmlGetAttributeString(m_modelFile, element, "ModelFile");
    // A compound part is assembled from the models of its parts; the class
    // is above this library, so it is known by name.
    if (m_modelFile.empty() && !(m_class && m_class->IsDerivedFromName("CompoundVehiclePart")))
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: no model file is provided for prototype '") + m_name + "'");
        QEL_CRITICAL_ERROR();
    }
    XmlGetAttributeBool(m_trimeshAllowed, element, "CollisionTrimeshAllowed");
    ReadFloatAttribute(m_mass, element, "Mass");
    if (m_mass < 0.001f)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: mass is too low for '") + m_name + "'");
        QEL_CRITICAL_ERROR();
    }
    return true;
}

void PhysicBodyPrototypeInfo::LoadFromModel(XmlDocument*, XmlNode*)
{
    ServerHost* host = GetServerHost();
    ResourceServer* models = host ? host->GetServers().animatedModels : nullptr;
    // Without a host or a model server the item is -1, and the shape builder is still called with
    // it.
    m_modelItem = models ? models->GetItemByName(m_modelFile.c_str(), true) : -1;
    BuildPhysicGeomInfos(m_modelItem, m_geomInfos, m_trimeshAllowed);
}
