#pragma once
// Typed attribute readers and the number texts that layouts and level files
// write, beside the string and boolean readers of core/XmlFile.h.
//
// Every reader answers false, and leaves its output as it was, when the
// node is null or empty or the attribute is missing; what each does with a
// present attribute is said with it. Numbers are read and written in the C
// locale, whatever the process locale says.
#include "core/CVector.h"
#include "core/Quaternion.h"
#include "core/NumberText.h"
#include "core/stringqel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class XmlNode;

// atoi of the text (a text without a number is 0; beyond the int range
// saturates).
bool ReadIntAttribute(int& out, XmlNode* node, const char* name);
// atoi of the text; also false, output unchanged, when that is negative.
bool ReadUIntAttribute(unsigned& out, XmlNode* node, const char* name);
// "%x" of the text; also false when the text is empty. A text that holds no
// hexadecimal number answers true and leaves the output unchanged.
bool ReadHexAttribute(uint32_t& out, XmlNode* node, const char* name);
bool ReadHexAttribute(int& out, XmlNode* node, const char* name);
// atof of the text.
bool ReadFloatAttribute(float& out, XmlNode* node, const char* name);
// "%f %f": numbers the text does not give are 0.
bool XmlGetAttributeFloat2(float (&out)[2], XmlNode* node, const char* name);
// "%f %f %f": numbers the text does not give are 0.
bool XmlGetAttributeVector(XmlNode* node, const char* name, CVector& out);
// "%f %f %f %f" as x y z w (StrToQuaternion): an empty text is the identity.
bool XmlGetAttributeQuaternion(XmlNode* node, const char* name, Quaternion& out);

// "%.3f" and "%u".
CStr CStrFromFloat(float value);
// The shortest text, in the C locale, that the float readers read back to
// the very same float: for a value whose third decimal is not enough, such
// as a time that decides in which frame something ends.
CStr CStrFromFloatExact(float value);
CStr CStrFromUInt(unsigned value);

// The typed attribute writers of object XML and run-time state, in the C
// locale: "1" or "0", "%d", "%.3f", "%.3f %.3f %.3f" and the text as it
// stands. A null node writes nothing; each answers what SetAttribute does.
bool WriteBoolAttribute(XmlNode* node, const char* name, bool value);
bool WriteIntAttribute(XmlNode* node, const char* name, int value);
bool WriteFloatAttribute(XmlNode* node, const char* name, float value);
bool WriteVectorAttribute(XmlNode* node, const char* name, const CVector& value);
bool WriteStringAttribute(XmlNode* node, const char* name, const CStr& value);
// count numbers (at most 8) each as "%.*f" with decimals (0 to 9), joined by
// single spaces, as StrFormat("%.3f %.3f %.3f", ...) writes them in the C
// locale; more numbers or decimals write nothing and answer false.
bool WriteFixedAttribute(XmlNode* node, const char* name, const double* values, int count, int decimals);

// Each number as "%.3f", joined by single spaces; "" for an empty list.
template <class A>
CStr JoinFloats(const std::vector<float, A>& values)
{
    CStr out;
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (i)
            out += " ";
        out += CStrFromFloat(values[i]);
    }
    return out;
}

// Empties the list and appends the numbers of the text in order: every run
// of digits, '.' and '-' starts a number, read as "%f" reads (0 when it
// cannot); every other character separates numbers. Separators at the end
// of a text still count: the place after them reads as one more 0, so
// "1 2 " gives 1, 2, 0.
template <class A>
void ParseFloatList(const CStr& text, std::vector<float, A>& out)
{
    out.clear();
    const char* p = text.c_str();
    if (!p)
        return;
    auto isNumberChar = [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; };
    while (*p)
    {
        while (*p && !isNumberChar(*p))
            ++p;
        float value = 0.0f;
        if (*p)
            ScanFloat(p, value);
        out.push_back(value);
        while (isNumberChar(*p))
            ++p;
    }
}

// Each number as "%d", joined by single spaces; "" for an empty list.
template <class A>
CStr JoinInts(const std::vector<int, A>& values)
{
    CStr out;
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (i)
            out += " ";
        out += CStr(values[i]);
    }
    return out;
}

// Empties the list and appends every run of decimal digits as one number
// (a sign, a point or any other character separates, so "-5" gives 5); a
// run beyond the 32-bit range saturates. As with floats, separators at the
// end of the text read as one more 0.
template <class A>
void ParseIntList(const CStr& text, std::vector<int, A>& out)
{
    out.clear();
    const char* p = text.c_str();
    if (!p)
        return;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    while (*p)
    {
        while (*p && !isDigit(*p))
            ++p;
        out.push_back(*p ? StringToInt(p) : 0);
        while (isDigit(*p))
            ++p;
    }
}
