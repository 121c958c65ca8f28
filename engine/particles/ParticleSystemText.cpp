/*
 * Converts particle settings between XML attribute text and numbers. Reads pass through Attr into
 * a scanner, which takes null text as nothing read, so a field keeps its value unless a number is
 * found. Writes format the value first and then set the attribute. ChildElement creates a cursor
 * node that NextElement moves in place, and both skip nodes that are not elements.
 */
#include "particles/ParticleSystemText.h"

#include "core/NumberText.h"
#include "core/Xml.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace pstext {

namespace {

bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One "%f" at p (white space first); the end of the number, or null.
const char* ScanOneFloat(const char* p, float& out)
{
    while (IsSpace(*p))
        ++p;
    bool negative = false;
    // The sign is taken by hand because from_chars does not accept a leading plus.
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    const char* last = p + strlen(p);
    double value = 0.0;
    std::from_chars_result r{p, std::errc::invalid_argument};
    // from_chars expects hex digits without their prefix. A 0x with no digit after it goes to the
    // decimal branch, which reads 0 and stops at the x.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && (IsHexDigit(p[2]) || (p[2] == '.' && IsHexDigit(p[3]))))
        r = std::from_chars(p + 2, last, value, std::chars_format::hex);
    else
        r = std::from_chars(p, last, value, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument)
        return nullptr;
    // from_chars leaves value unchanged in this case, so it still holds 0 and cannot tell overflow
    // from underflow.
    if (r.ec == std::errc::result_out_of_range)
    {
        // Only the magnitude decides: ScanFloat knows which side it lies.
        float edge = 0.0f;
        ScanFloat(p, edge);
        value = edge;
    }
    // Converting a finite double beyond the float range is undefined, so such values become
    // infinity first.
    if (std::isfinite(value) && std::fabs(value) > 3.4028234663852886e38)
        value = HUGE_VAL;
    out = static_cast<float>(negative ? -value : value);
    return r.ptr;
}

}  // namespace

// Reads up to count numbers and returns how many it got, leaving the other slots untouched: "1 2
// x" with count 3 fills two.
int ScanFloats(const char* text, float* out, int count)
{
    if (!text)
        return 0;
    const char* p = text;
    int read = 0;
    while (read < count)
    {
        float value;
        const char* end = ScanOneFloat(p, value);
        if (!end)
            break;
        out[read++] = value;
        p = end;
    }
    return read;
}

bool ScanPrefixedInt(const char* text, int32_t& out)
{
    if (!text)
        return false;
    const char* p = text;
    while (IsSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int base = 10;
    // The prefix picks the base as in C: "0x1F" is 31, "010" is 8, and "09" stops at the 9 and
    // gives 0.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && IsHexDigit(p[2]))
    {
        base = 16;
        p += 2;
    }
    else if (p[0] == '0')
        base = 8;
    else if (*p < '0' || *p > '9')
        return false;
    uint64_t value = 0;
    bool saturated = false;
    for (;; ++p)
    {
        // 99 exceeds every base, so a character that is no digit ends the number just as a digit
        // too large for the base does.
        int digit = *p >= '0' && *p <= '9' ? *p - '0'
                    : *p >= 'a' && *p <= 'f' ? *p - 'a' + 10
                    : *p >= 'A' && *p <= 'F' ? *p - 'A' + 10
                                             : 99;
        if (digit >= base)
            break;
        // Tested before multiplying, since the unsigned product would wrap unnoticed. The loop
        // still runs on through the remaining digits.
        if (value > (UINT64_MAX - digit) / base)
            saturated = true;
        else
            value = value * base + digit;
    }
    // The C library's long saturates at its bounds before the store keeps
    // the low 32 bits.
    int64_t wide;
    // The negation is done unsigned so that a magnitude of 2^63 reaches INT64_MIN without signed
    // overflow.
    if (negative)
        wide = saturated || value > uint64_t(INT64_MAX) + 1 ? INT64_MIN : int64_t(0 - value);
    else
        wide = saturated || value > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(value);
    // Keeping the low 32 bits turns "4294967295" into -1; a saturated positive value also gives
    // -1, a saturated negative one 0.
    out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
    return true;
}

// Differs from ScanPrefixedInt in two ways: a leading zero means nothing ("010" is 10), and large
// values clamp to the int32 bounds instead of wrapping.
bool ScanDecimalInt(const char* text, int32_t& out)
{
    if (!text)
        return false;
    const char* p = text;
    while (IsSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return false;
    int64_t value = 0;
    // Past 2^32 further digits are consumed but not added. The value is already outside int32, so
    // the clamp result is settled and the int64 cannot overflow.
    for (; *p >= '0' && *p <= '9'; ++p)
        if (value <= INT64_C(0x100000000))
            value = value * 10 + (*p - '0');
    value = negative ? -value : value;
    out = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
    return true;
}

// A plain cast is undefined for NaN and out-of-range values; here NaN gives 0 and the rest
// saturate.
int32_t TruncToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

CStr Fixed3(float value)
{
    char text[400];
    FormatFixed(text, sizeof text, value, 3);
    return CStr(text);
}

CStr Vector3(const CVector& v)
{
    return Fixed3(v.x) + " " + Fixed3(v.y) + " " + Fixed3(v.z);
}

CStr Int(int32_t value)
{
    char text[16];
    snprintf(text, sizeof text, "%d", static_cast<int>(value));
    return CStr(text);
}

CStr UInt(uint32_t value)
{
    char text[16];
    snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    return CStr(text);
}

const char* Attr(XmlNode* node, const char* name)
{
    return node && !node->IsNull() ? node->GetAttribute(name) : nullptr;
}

bool HasText(const char* text)
{
    return text && *text;
}

bool ReadFloat(XmlNode* node, const char* name, float& field)
{
    return ScanFloats(Attr(node, name), &field, 1) == 1;
}

int ReadVector(XmlNode* node, const char* name, CVector& field)
{
    // Primed with the current field so that a partial read keeps the rest: "4 5" replaces x and y
    // and leaves z.
    float v[3] = {field.x, field.y, field.z};
    int read = ScanFloats(Attr(node, name), v, 3);
    field = CVector(v[0], v[1], v[2]);
    return read;
}

bool ReadPrefixedInt(XmlNode* node, const char* name, int32_t& field)
{
    return ScanPrefixedInt(Attr(node, name), field);
}

bool ReadDecimalInt(XmlNode* node, const char* name, int32_t& field)
{
    return ScanDecimalInt(Attr(node, name), field);
}

ref_ptr<XmlNode> ChildElement(XmlDocument* document, XmlNode* node, const char* name)
{
    // The new node serves as a cursor that FirstChild and NextSibling move. With no usable parent
    // it comes back unmoved, and without a document the result is null.
    ref_ptr<XmlNode> child(document ? document->CreateNode(XML_NODE_NONE, nullptr) : nullptr);
    if (!child || !node || node->IsNull())
        return child;
    bool found = node->FirstChild(child.get(), name);
    while (found && !child->IsType(XML_NODE_ELEMENT))
        found = child->NextSibling(child.get(), name);
    return child;
}

bool NextElement(XmlNode* cursor, const char* name)
{
    // The cursor is both start and destination, so the previous position is lost. It must not be
    // null; a false result ends a caller's loop.
    bool found = cursor->NextSibling(cursor, name);
    while (found && !cursor->IsType(XML_NODE_ELEMENT))
        found = cursor->NextSibling(cursor, name);
    return found;
}

ref_ptr<XmlNode> NewElement(XmlDocument* document, const char* name)
{
    return ref_ptr<XmlNode>(document ? document->CreateNode(XML_NODE_ELEMENT, name) : nullptr);
}

// The writers use node unchecked, unlike the readers, so it must not be null.
void WriteFloat(XmlNode* node, const char* name, float value)
{
    node->SetAttribute(name, Fixed3(value).c_str());
}

void WriteVector(XmlNode* node, const char* name, const CVector& v)
{
    node->SetAttribute(name, Vector3(v).c_str());
}

void WriteInt(XmlNode* node, const char* name, int32_t value)
{
    node->SetAttribute(name, Int(value).c_str());
}

}  // namespace pstext
