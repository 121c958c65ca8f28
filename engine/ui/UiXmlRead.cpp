/*
 * Reads typed values and textures from the attributes of an XML node. Int and Float go through
 * Has, so a null node or a missing attribute gives the caller's fallback, while Texture reads a
 * file name through Text, loads it and then sets its wrap modes.
 */
#include "ui/UiXmlRead.h"

#include "core/NumberText.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "plugins/RenderDevice.h"

#include <climits>
#include <cstdlib>

namespace uixml {

namespace {

const int kTextureLoadFlags = 4;
const int kOptionWrapU = 3;
const int kOptionWrapV = 4;

}  // namespace

CStr Text(XmlNode* node, const char* name)
{
    CStr out;
    XmlGetAttributeString(out, node, name);
    return out;
}

bool Has(XmlNode* node, const char* name)
{
    return node && !node->IsNull() && node->GetAttribute(name) != nullptr;
}

// The fallback stands for a missing attribute only: "12px" reads as 12 and "abc" as 0.
int Int(XmlNode* node, const char* name, int fallback)
{
    if (!Has(node, name))
        return fallback;
    // atoi's reading, with out-of-range text saturated rather than undefined.
    long value = strtol(node->GetAttribute(name), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

float Float(XmlNode* node, const char* name, float fallback)
{
    if (!Has(node, name))
        return fallback;
    return static_cast<float>(TextToDouble(node->GetAttribute(name)));
}

// Uses device unchecked, so the caller must have one.
void SetWrap(RenderDevice* device, int texture, int wrapU, int wrapV)
{
    device->SetTextureState(texture, kOptionWrapU, static_cast<float>(wrapU));
    device->SetTextureState(texture, kOptionWrapV, static_cast<float>(wrapV));
}

int Texture(RenderDevice* device, XmlNode* node, const char* name, int wrapU, int wrapV)
{
    CStr file = Text(node, name);
    if (file.empty() || !device)
        return -1;
    int id = device->LoadTexture(file.c_str(), kTextureLoadFlags);
    // A negative id from the loader is returned as it is, with no wrap state set on it.
    if (id >= 0)
        SetWrap(device, id, wrapU, wrapV);
    return id;
}

}  // namespace uixml
