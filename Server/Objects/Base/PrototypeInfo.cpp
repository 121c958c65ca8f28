/*
 * Reads, copies and checks the data shared by all prototype descriptions. An inheriting info first
 * takes over its parent's values through InheritFrom and the virtual CopyFrom, and LoadFromXML
 * then overwrites just the keys its element holds, so the copy must come before the load.
 */
#include "Server/Objects/Base/PrototypeInfo.h"

#include "Server/ResourceManager.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/XmlFile.h"
#include "core/rtClass.h"

bool PrototypeInfo::LoadFromXML(XmlDocument*, XmlNode* element)
{
    XmlGetAttributeString(m_name, element, "Name");
    // The class is looked up only when the attribute is present; otherwise an inherited m_class
    // stays.
    if (XmlGetAttributeString(m_className, element, "Class"))
        m_class = g_Kernel ? g_Kernel->FindClass(m_className) : nullptr;
    CStr resourceType(XmlAttributeText(element, "ResourceType"));
    if (!resourceType.empty())
        m_resourceType = g_ResourceManager ? g_ResourceManager->GetResourceId(resourceType) : -1;
    XmlGetAttributeBool(m_isUpdating, element, "IsUpdating");
    // Tests the element's own text too, so a prototype that names no resource type may keep -1
    // without an error.
    if (!resourceType.empty() && m_resourceType == -1)
        KLOG(LOG_LEVEL_ERROR,
             CStr("Error: invalid ResourceType: '") + resourceType + "' for prototype '" + m_name + "'");
    XmlGetAttributeBool(m_visibleInEncyclopedia, element, "VisibleInEncyclopedia");
    XmlGetAttributeBool(m_applyAffixes, element, "ApplyAffixes");
    // Reset first because CopyBase brings in the parent's flag: a child of an abstract prototype
    // is concrete unless its own element says otherwise.
    m_abstract = false;
    XmlGetAttributeBool(m_abstract, element, "Abstract");
    XmlGetAttributeString(m_parentPrototype, element, "ParentPrototype");
    return true;
}

// The parent's name and id are copied as well; LoadPrototype sets the new id afterwards, and the
// element's "Name" replaces the name.
void PrototypeInfo::CopyBase(const PrototypeInfo& other)
{
    m_className = other.m_className;
    m_name = other.m_name;
    m_prototypeId = other.m_prototypeId;
    m_resourceType = other.m_resourceType;
    m_isUpdating = other.m_isUpdating;
    m_visibleInEncyclopedia = other.m_visibleInEncyclopedia;
    m_applyAffixes = other.m_applyAffixes;
    m_abstract = other.m_abstract;
    m_parentPrototype = other.m_parentPrototype;
    m_class = other.m_class;
}

bool PrototypeInfo::CopyFrom(const PrototypeInfo&)
{
    KLOG(LOG_LEVEL_ERROR, CStr("Error: copying for ") + m_className + "PrototypeInfo is not implemented.");
    QEL_CRITICAL_ERROR();
    return false;
}

bool PrototypeInfo::InheritFrom(const PrototypeInfo& parent)
{
    if (!(m_className == parent.m_className))
    {
        AssertFailed("m_className == rhs.m_className", __FILE__, __LINE__);
        return false;
    }
    return CopyFrom(parent);
}

bool PrototypeInfo::IsPrototypeOf(const rtClass* record) const
{
    return m_class && m_class->IsDerivedFrom(record);
}

CStr PrototypeInfo::Describe() const
{
    return m_className + "PrototypeInfo name = '" + m_name + "'";
}
