#pragma once
// Checked readers of values that come from outside: a saved game, a level
// file, a prototype or any other data file. They stand beside the plain
// readers of core/XmlAttributes.h, which take a text as it is; these hold
// each value to the rule its field needs, so no caller meets a NaN, an
// index past its table or a wrapped id.
//
// Every reader answers false and leaves its output as it was when the node
// is null or the attribute is missing; that is the ordinary "key not
// given" case and logs nothing. A present attribute that breaks its rule is
// either clamped into its range (the Clamp readers, which answer true) or
// refused (the others, which answer false and keep the output). Both log
// one level-18 line, "Warning: <owner>: key '<name>' value '<text>' <what>",
// so a bad save or data file is found from the log. Numbers are read in
// the C locale.
#include "core/CVector.h"
#include "core/Quaternion.h"

#include <cstdint>

class XmlNode;

// A float that is finite: "nan", "inf", an empty text or one that holds
// no number is refused.
bool ReadFiniteFloat(float& out, XmlNode* node, const char* name, const char* owner);
// A finite float put into [lo, hi]: a finite value outside is clamped to the
// nearer bound, a non-finite one is refused.
bool ReadClampedFloat(float& out, XmlNode* node, const char* name, float lo, float hi,
                      const char* owner);
// Three finite floats "%f %f %f"; a vector with any part missing or not
// finite is refused whole.
bool ReadFiniteVector(CVector& out, XmlNode* node, const char* name, const char* owner);
// count finite floats separated by white space, as the vector reads its
// three; any part missing or not finite refuses the whole list.
bool ReadFiniteFloats(float* out, int count, XmlNode* node, const char* name, const char* owner);
// A rotation "%f %f %f %f" (x y z w) of finite parts; not all zero.
bool ReadFiniteQuaternion(Quaternion& out, XmlNode* node, const char* name, const char* owner);

// A whole decimal number (white space, an optional sign, digits, white
// space; nothing else) within [lo, hi]. For enumerated keys: gears, modes,
// states, slots. Out of range or not a number is refused.
bool ReadIntInRange(int& out, XmlNode* node, const char* name, int lo, int hi, const char* owner);
// The same text rule; a number outside [lo, hi] is clamped to the nearer
// bound (counters with a floor or a ceiling). Not a number is refused.
bool ReadClampedInt(int& out, XmlNode* node, const char* name, int lo, int hi, const char* owner);

// An object id: -1 (none) or a whole decimal number in [0, INT_MAX]. An
// empty text, a number past 32 bits or any other negative is refused, so
// "4294967296" never wraps to 0 and "" never reads as object 0.
bool ReadObjectId(int& out, XmlNode* node, const char* name, const char* owner);
// A 64-bit id or counter: a whole decimal number within the int64 range.
bool ReadInt64Checked(int64_t& out, XmlNode* node, const char* name, const char* owner);

// The line every refusal and clamp writes, for readers that check a value
// of their own (a point of a list, a pair of keys): "Warning: <owner>: key
// '<name>' value '<text>' <what>" at level 18.
void WarnValue(const char* owner, const char* name, const char* text, const char* what);

// The text rule of the integer readers, for callers that read ids out of a
// list or another text: true and the value when the whole text is one
// decimal number within the int64 range.
bool ParseWholeInt64(const char* text, int64_t& out);
