#include "core/XmlAttributes.h"

#include "core/Serialization.h"
#include "core/Xml.h"

#include <climits>
#include <cstdlib>

namespace {

const char* Attribute(XmlNode* node, const char* name)
{
    return node && !node->IsNull() ? node->GetAttribute(name) : nullptr;
}

// atoi as the C library of the platform gives it, without its undefined
// overflow: white space, a sign, digits read as a 64-bit number (saturated)
// whose low 32 bits are the answer, so "%u" texts of unsigned words read
// back as the same bits.
int TextToInt(const char* p)
{
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    unsigned long long value = 0;
    const unsigned long long limit = static_cast<unsigned long long>(LLONG_MAX);
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        unsigned long long digit = static_cast<unsigned long long>(*p - '0');
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    if (negative)
        value = 0ull - value;
    return static_cast<int>(static_cast<uint32_t>(value));
}

// sscanf "%x": white space, an optional sign and "0x", hexadecimal digits.
bool TextToHex(const char* p, uint32_t& out)
{
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    auto digit = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit(p[2]) >= 0)
        p += 2;
    if (digit(*p) < 0)
        return false;
    uint32_t value = 0;
    for (; digit(*p) >= 0; ++p)
        value = value * 16 + static_cast<uint32_t>(digit(*p));
    out = negative ? 0u - value : value;
    return true;
}

}  // namespace

bool ReadIntAttribute(int& out, XmlNode* node, const char* name)
{
    const char* text = Attribute(node, name);
    if (!text)
        return false;
    out = TextToInt(text);
    return true;
}

bool ReadUIntAttribute(unsigned& out, XmlNode* node, const char* name)
{
    const char* text = Attribute(node, name);
    if (!text)
        return false;
    int value = TextToInt(text);
    if (value < 0)
        return false;
    out = static_cast<unsigned>(value);
    return true;
}

bool ReadHexAttribute(uint32_t& out, XmlNode* node, const char* name)
{
    const char* text = Attribute(node, name);
    if (!text || !*text)
        return false;
    TextToHex(text, out);
    return true;
}

bool ReadHexAttribute(int& out, XmlNode* node, const char* name)
{
    uint32_t value = static_cast<uint32_t>(out);
    if (!ReadHexAttribute(value, node, name))
        return false;
    out = static_cast<int>(value);
    return true;
}

bool ReadFloatAttribute(float& out, XmlNode* node, const char* name)
{
    const char* text = Attribute(node, name);
    if (!text)
        return false;
    out = static_cast<float>(TextToDouble(text));
    return true;
}

bool XmlGetAttributeFloat2(float (&out)[2], XmlNode* node, const char* name)
{
    const char* text = Attribute(node, name);
    if (!text)
        return false;
    float v[2] = {0.0f, 0.0f};
    const char* end = nullptr;
    if (ScanFloat(text, v[0], &end) == 1)
        ScanFloat(end, v[1]);
    out[0] = v[0];
    out[1] = v[1];
    return true;
}

bool XmlGetAttributeVector(XmlNode* node, const char* name, CVector& out)
{
    const char* text = Attribute(node, name);
    if (!text)
        return false;
    out = StrToVector(text);
    return true;
}

bool XmlGetAttributeQuaternion(XmlNode* node, const char* name, Quaternion& out)
{
    const char* text = Attribute(node, name);
    if (!text)
        return false;
    out = StrToQuaternion(text);
    return true;
}

CStr CStrFromFloat(float value)
{
    char text[64];
    FormatFixed(text, sizeof text, value, 3);
    return CStr(text);
}

CStr CStrFromUInt(unsigned value)
{
    return StrFormat("%u", value);
}

bool WriteBoolAttribute(XmlNode* node, const char* name, bool value)
{
    return node && node->SetAttribute(name, value ? "1" : "0");
}

bool WriteIntAttribute(XmlNode* node, const char* name, int value)
{
    return node && node->SetAttribute(name, CStr(value).c_str());
}

bool WriteFloatAttribute(XmlNode* node, const char* name, float value)
{
    return node && node->SetAttribute(name, CStrFromFloat(value).c_str());
}

bool WriteVectorAttribute(XmlNode* node, const char* name, const CVector& value)
{
    if (!node)
        return false;
    // Each number through CStrFromFloat: a plain "%.3f" would follow the
    // process locale's decimal comma.
    CStr text = CStrFromFloat(value.x) + " " + CStrFromFloat(value.y) + " " + CStrFromFloat(value.z);
    return node->SetAttribute(name, text.c_str());
}

bool WriteStringAttribute(XmlNode* node, const char* name, const CStr& value)
{
    return node && node->SetAttribute(name, value.c_str());
}
