#pragma once
// Attribute readers shared by the schema and theme loaders: numbers read as
// atoi and atof do (text that holds no number is 0) but in the C locale,
// and texture attributes loaded with their wrapping set.

#include "core/stringqel.h"

class RenderDevice;
class XmlNode;

namespace uixml {

// Texture wrapping values of the device's option 3 (horizontal) and 4
// (vertical).
enum Wrap
{
    WRAP_REPEAT = 1,
    WRAP_CLAMP = 3,
};

// The attribute's text; "" when missing.
CStr Text(XmlNode* node, const char* name);
bool Has(XmlNode* node, const char* name);
// The default when the attribute is missing.
int Int(XmlNode* node, const char* name, int fallback);
float Float(XmlNode* node, const char* name, float fallback);
// A non-empty attribute is loaded with flags 4 and, when it loads, gets
// its wrapping; -1 otherwise.
int Texture(RenderDevice* device, XmlNode* node, const char* name, int wrapU, int wrapV);
// Sets both wrapping options of a loaded texture.
void SetWrap(RenderDevice* device, int texture, int wrapU, int wrapV);

}  // namespace uixml
