// The descriptor files of the decals, projectors and point lights servers.
#include "scene/servers/DescriptorFile.h"

#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

#include <climits>

bool OpenDescriptorFile(ResourceServer& server, const char* fileRef, const DescriptorTexts& texts,
                        DescriptorFile& out)
{
    // The path is filled in first because both log lines below use it. After a failure, out may be
    // partly filled, so callers should use it only on true.
    if (!FileRefPath(server, fileRef, out.path))
        return false;
    CStr error;
    out.document = ref_ptr<XmlDocument>(ReadXmlFile(out.path.c_str(), &error));
    if (!out.document)
    {
        KLOG(LOG_LEVEL_INFO, CStr(texts.cannotLoad) + out.path + " err: " + error);
        return false;
    }
    out.element = ref_ptr<XmlNode>(out.document->CreateNode(XML_NODE_NONE, nullptr));
    if (!out.element || !out.document->FirstChild(out.element.get(), texts.root))
    {
        KLOG(LOG_LEVEL_INFO, CStr(texts.missing) + out.path);
        return false;
    }
    return true;
}

void ReadRadiusAttribute(XmlNode* element, int32_t& radius)
{
    // Read as 64 bits so that large values can be clamped instead of wrapping: 3000000000 becomes
    // 2147483647, and -3000000000 becomes -2147483648.
    int64_t value = 0;
    if (XmlGetAttributeInt64(value, element, "Radius"))
        radius = static_cast<int32_t>(value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : value);
}
