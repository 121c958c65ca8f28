#pragma once
// Number texts of the particle files, read and written in the C locale
// whatever the process locale says, and the checked float-to-int step that
// every value read from a file goes through.
//
// The readers follow the C library's scanf forms: each answers how many
// numbers it read and leaves the outputs it did not reach as they were.

#include "core/CVector.h"
#include "core/ref_ptr.h"
#include "core/Xml.h"
#include "core/stringqel.h"

#include <cstdint>

namespace pstext {

// "%f %f ..." up to count numbers; answers the numbers read (0 when the
// text is null, empty or does not start with one).
int ScanFloats(const char* text, float* out, int count);
// "%i": decimal, 0x hexadecimal, a leading 0 octal; a value beyond 64 bits
// saturates and then keeps its low 32 bits, as the C library stores it.
bool ScanPrefixedInt(const char* text, int32_t& out);
// A signed decimal integer, saturated to the int32 range.
bool ScanDecimalInt(const char* text, int32_t& out);

// Truncation toward zero, saturated to the int32 range; NaN gives 0.
int32_t TruncToInt(double value);

// "%.3f", "%.3f %.3f %.3f", "%d", "%u".
CStr Fixed3(float value);
CStr Vector3(const CVector& v);
CStr Int(int32_t value);
CStr UInt(uint32_t value);

// The attribute's text; null when the node is null or empty or lacks it.
const char* Attr(XmlNode* node, const char* name);
// Present and not empty.
bool HasText(const char* text);

// An attribute read into a field that keeps its value when the attribute
// is absent or not a number (a vector keeps the components not given).
bool ReadFloat(XmlNode* node, const char* name, float& field);
int ReadVector(XmlNode* node, const char* name, CVector& field);
bool ReadPrefixedInt(XmlNode* node, const char* name, int32_t& field);
bool ReadDecimalInt(XmlNode* node, const char* name, int32_t& field);

// The first child element of that name (text or comment nodes of the same
// value are passed over), or an empty cursor.
ref_ptr<XmlNode> ChildElement(XmlDocument* document, XmlNode* node, const char* name);
// The next sibling element of that name, moving the cursor; false at the end.
bool NextElement(XmlNode* cursor, const char* name);
ref_ptr<XmlNode> NewElement(XmlDocument* document, const char* name);

// Attribute writers in the written forms above.
void WriteFloat(XmlNode* node, const char* name, float value);
void WriteVector(XmlNode* node, const char* name, const CVector& v);
void WriteInt(XmlNode* node, const char* name, int32_t value);

}  // namespace pstext
