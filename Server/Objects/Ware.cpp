#include "Server/Objects/Ware.h"

#include "core/Assert.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

bool WarePrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!PrototypeInfo::LoadFromXML(doc, element))
        return false;
    int value = 0;
    if (ReadIntAttribute(value, element, "MaxItems") && value >= 0)
        m_maxItems = value;
    if (ReadIntAttribute(value, element, "BasePrice") && value >= 0)
        m_basePrice = value;
    ReadFloatAttribute(m_durability, element, "Durability");
    if (ReadFloatAttribute(m_priceDispersion, element, "PriceDispersion"))
        QEL_ASSERT(m_priceDispersion >= 0.0f && m_priceDispersion <= 100.0f);
    XmlGetAttributeString(m_modelFile, element, "ModelFile");
    return true;
}
