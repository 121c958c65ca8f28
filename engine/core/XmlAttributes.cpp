/*
 * Converts between attribute texts and numbers, vectors and rotations. The plain readers take
 * whatever the text parsers make of a value, while the checked readers further down refuse or
 * clamp bad values and log one line through WarnValue. The writers format into stack buffers and
 * pass on the answer of SetAttribute. A reader that finds no attribute answers false, logs nothing
 * and leaves out unchanged, so a caller can set its default first and ignore the answer.
 */
#include "core/XmlAttributes.h"

#include "core/CheckedAttributes.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/NumberText.h"
#include "core/Serialization.h"
#include "core/Xml.h"

#include <charconv>
#include <climits>
#include <cstddef>
#include <cmath>
#include <cstdlib>

namespace {

// Folds a null node, an empty wrapper and a missing attribute into one null answer. The text
// belongs to the document, so the readers use it at once and keep no pointer to it.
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
        // The test comes before the multiplication, so the value cannot pass LLONG_MAX, and once
        // there it stays there whatever digits follow. After narrowing, an overlong positive text
        // gives -1 and an overlong negative one gives 1.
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
    // The prefix is skipped only when a hexadecimal digit follows it. In "0xg" the leading 0 is
    // itself the number, and the answer is 0.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit(p[2]) >= 0)
        p += 2;
    if (digit(*p) < 0)
        return false;
    uint32_t value = 0;
    // There is no saturation here: higher digits are shifted out, so "123456789" gives 0x23456789.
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
    // The sign is tested after narrowing to 32 bits, so "3000000000" is refused just as "-5" is.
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
    // The result is not consulted: for a text without hexadecimal digits out keeps its value and
    // the answer is still true.
    TextToHex(text, out);
    return true;
}

bool ReadHexAttribute(int& out, XmlNode* node, const char* name)
{
    // Starts from the caller's value, so a text that gives no number hands the same value back.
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
    // The second scan starts where the first stopped and runs only if the first found a number;
    // otherwise the second component stays 0.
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
    // Three decimals are kept, so 0.12345 becomes "0.123" and does not read back as the same
    // float. CStrFromFloatExact is the one for values that must.
    FormatFixed(text, sizeof text, value, 3);
    return CStr(text);
}

CStr CStrFromFloatExact(float value)
{
    // The library's shortest form is the C locale's and reads back exactly
    // through a float parse; the readers here parse a double and narrow it,
    // so the text is checked, and nine digits always read back.
    char text[64];
    // to_chars writes no terminator, so one byte is held back for it.
    std::to_chars_result result = std::to_chars(text, text + sizeof text - 1, value);
    *result.ptr = '\0';
    // Parsing to a double and then narrowing rounds twice, which can land on a neighbouring float.
    // NaN compares unequal to everything and so takes the second format as well.
    if (static_cast<float>(TextToDouble(text)) != value)
    {
        result = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::general, 9);
        *result.ptr = '\0';
    }
    return CStr(text);
}

CStr CStrFromUInt(unsigned value)
{
    char text[24];
    // The length FormatUInt answers is passed along, so the string is built without searching for
    // its end.
    return CStr(text, FormatUInt(text, sizeof text, value));
}

// The writers format into the stack: a save writes thousands of numbers,
// and the document copies the text anyway.

bool WriteBoolAttribute(XmlNode* node, const char* name, bool value)
{
    return node && node->SetAttribute(name, value ? "1" : "0");
}

bool WriteIntAttribute(XmlNode* node, const char* name, int value)
{
    if (!node)
        return false;
    char text[24];
    FormatInt(text, sizeof text, value);
    return node->SetAttribute(name, text);
}

bool WriteFloatAttribute(XmlNode* node, const char* name, float value)
{
    if (!node)
        return false;
    char text[64];
    FormatFixed(text, sizeof text, value, 3);
    return node->SetAttribute(name, text);
}

bool WriteVectorAttribute(XmlNode* node, const char* name, const CVector& value)
{
    if (!node)
        return false;
    // Each number as CStrFromFloat writes it: a plain "%.3f" would follow
    // the process locale's decimal comma.
    char text[3 * 64];
    // Each length answered is where the next piece begins, and the space overwrites the
    // terminator. The widest float takes 44 characters here (sign, 39 digits, point, three
    // decimals), so the third number still has its 64 bytes.
    int n = FormatFixed(text, 64, value.x, 3);
    text[n++] = ' ';
    n += FormatFixed(text + n, 64, value.y, 3);
    text[n++] = ' ';
    FormatFixed(text + n, 64, value.z, 3);
    return node->SetAttribute(name, text);
}

bool WriteStringAttribute(XmlNode* node, const char* name, const CStr& value)
{
    return node && node->SetAttribute(name, value.c_str());
}

bool WriteFixedAttribute(XmlNode* node, const char* name, const double* values, int count, int decimals)
{
    // A double in fixed notation takes up to 309 digits before the point.
    const int kMost = 8, kWidest = 309 + 1 + 9 + 2;
    // These limits are what keep the text inside the buffer. One number takes at most 320
    // characters with its sign, so eight of them, seven spaces and the terminator fill exactly 8 *
    // 321 = 2568 bytes. A count of 0 is allowed and writes an empty value.
    if (!node || !values || count < 0 || count > kMost || decimals < 0 || decimals > 9)
        return false;
    char text[kMost * kWidest];
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        if (i)
            text[n++] = ' ';
        n += FormatFixed(text + n, kWidest, values[i], decimals);
    }
    text[n] = 0;
    return node->SetAttribute(name, text);
}

// ---- the checked readers (core/CheckedAttributes.h)

namespace {

bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// count floats separated by white space, all finite; out is written only
// when every part is.
bool ParseFiniteFloats(const char* text, float* out, int count)
{
    // Parts are collected here first, so a failure at the third number does not leave the caller
    // with two new values and an old one.
    float parts[4];
    if (count < 1 || count > 4)
        return false;
    const char* p = text;
    for (int i = 0; i < count; ++i)
    {
        const char* end = nullptr;
        // Each scan resumes at the end of the previous one. What follows the last part is not
        // examined, unlike in ParseFiniteFloat.
        if (ScanFloat(p, parts[i], &end) != 1 || !std::isfinite(parts[i]))
            return false;
        p = end;
    }
    for (int i = 0; i < count; ++i)
        out[i] = parts[i];
    return true;
}

// A text that holds one float and nothing but white space around it.
bool ParseFiniteFloat(const char* text, float& out)
{
    float value = 0.0f;
    const char* end = nullptr;
    if (ScanFloat(text, value, &end) != 1 || !std::isfinite(value))
        return false;
    while (IsBlank(*end))
        ++end;
    // Anything but white space after the number refuses the text, so "1.5 2" does not pass as 1.5.
    if (*end)
        return false;
    out = value;
    return true;
}

}  // namespace

// The one line every refusal and clamp writes, so a bad file is found by
// the owner and key it names.
void WarnValue(const char* owner, const char* name, const char* text, const char* what)
{
    // owner and text may be null and are then shown as "?" and as nothing; name has no such
    // substitute.
    KLOG(LOG_LEVEL_INFO, CStr("Warning: ") + (owner ? owner : "?") + ": key '" + name + "' value '" +
                             (text ? text : "") + "' " + what);
}

namespace {

// A value put into [lo, hi] by the clamping readers, with their one line
// when it had to move.
template <class T>
T ClampWithLine(T value, T lo, T hi, const char* owner, const char* name, const char* text, const CStr& loText,
                const CStr& hiText)
{
    // NaN would fail both comparisons here and come out as hi, so the float caller rejects values
    // that are not finite beforehand. The range must have lo no greater than hi.
    if (value >= lo && value <= hi)
        return value;
    WarnValue(owner, name, text, (CStr("is outside [") + loText + ", " + hiText + "], clamped").c_str());
    return value < lo ? lo : hi;
}

}  // namespace

bool ParseWholeInt64(const char* text, int64_t& out)
{
    if (!text)
        return false;
    const char* p = text;
    while (IsBlank(*p))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // At least one digit is required, which refuses an empty text, a blank one and a lone sign.
    if (*p < '0' || *p > '9')
        return false;
    // Accumulated as a negative number, whose range holds INT64_MIN.
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        const int digit = *p - '0';
        // Division truncates toward zero, which makes this bound exact. With -922337203685477580
        // gathered so far, a digit 8 passes and gives INT64_MIN, while for a digit 9 the bound is
        // -922337203685477579 and the text is refused.
        if (value < (INT64_MIN + digit) / 10)
            return false;
        value = value * 10 - digit;
    }
    while (IsBlank(*p))
        ++p;
    if (*p)
        return false;
    if (!negative)
    {
        // 9223372036854775808 without a minus sign has no positive int64_t, and negating INT64_MIN
        // would overflow.
        if (value == INT64_MIN)
            return false;
        value = -value;
    }
    out = value;
    return true;
}

bool ReadFiniteFloat(float& out, XmlNode* node, const char* name, const char* owner)
{
    const char* text = Attribute(node, name);
    if (!text)
        return false;
    if (!ParseFiniteFloat(text, out))
    {
        WarnValue(owner, name, text, "is not a finite number, refused");
        return false;
    }
    return true;
}

bool ReadClampedFloat(float& out, XmlNode* node, const char* name, float lo, float hi, const char* owner)
{
    // The number goes to a local first, so out never holds a value that has not been clamped.
    float value = 0.0f;
    if (!ReadFiniteFloat(value, node, name, owner))
        return false;
    // The text is fetched again only for the log line; it cannot be null, since the read above
    // succeeded. The bounds appear in that line with three decimals.
    out = ClampWithLine(value, lo, hi, owner, name, Attribute(node, name), CStrFromFloat(lo), CStrFromFloat(hi));
    return true;
}

bool ReadFiniteVector(CVector& out, XmlNode* node, const char* name, const char* owner)
{
    float parts[3];
    // The shared reader does the logging, so a refused vector gives one line and not a second one
    // from here.
    if (!ReadFiniteFloats(parts, 3, node, name, owner))
        return false;
    out = CVector(parts[0], parts[1], parts[2]);
    return true;
}

bool ReadFiniteFloats(float* out, int count, XmlNode* node, const char* name, const char* owner)
{
    const char* text = Attribute(node, name);
    if (!text)
        return false;
    // A count outside 1 to 4 is refused by the parser too and ends in this same line.
    if (!ParseFiniteFloats(text, out, count))
    {
        WarnValue(owner, name, text, (CStr("is not ") + CStr(count) + " finite numbers, refused").c_str());
        return false;
    }
    return true;
}

bool ReadFiniteQuaternion(Quaternion& out, XmlNode* node, const char* name, const char* owner)
{
    const char* text = Attribute(node, name);
    if (!text)
        return false;
    float parts[4];
    // Four zeros describe no rotation and could not be normalised, so they are refused although
    // each is finite. Other lengths pass unchanged: nothing here scales the result to unit length.
    if (!ParseFiniteFloats(text, parts, 4) ||
        (parts[0] == 0.0f && parts[1] == 0.0f && parts[2] == 0.0f && parts[3] == 0.0f))
    {
        WarnValue(owner, name, text, "is not a rotation of four finite numbers, refused");
        return false;
    }
    out = Quaternion(parts[0], parts[1], parts[2], parts[3]);
    return true;
}

bool ReadIntInRange(int& out, XmlNode* node, const char* name, int lo, int hi, const char* owner)
{
    const char* text = Attribute(node, name);
    if (!text)
        return false;
    int64_t value = 0;
    // The range is compared in 64 bits, before narrowing. "4294967297" is therefore refused for
    // [0, 10], where a 32-bit conversion would have turned it into 1.
    if (!ParseWholeInt64(text, value) || value < lo || value > hi)
    {
        WarnValue(owner, name, text,
                  (CStr("is not a whole number in [") + CStr(lo) + ", " + CStr(hi) + "], refused").c_str());
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

bool ReadClampedInt(int& out, XmlNode* node, const char* name, int lo, int hi, const char* owner)
{
    const char* text = Attribute(node, name);
    if (!text)
        return false;
    int64_t value = 0;
    if (!ParseWholeInt64(text, value))
    {
        WarnValue(owner, name, text, "is not a whole number, refused");
        return false;
    }
    // The explicit int64_t widens both bounds, so the clamp happens before the cast and the cast
    // loses nothing: "5000000000" with hi 100 gives 100. A number beyond 64 bits has already been
    // refused above, not clamped.
    out = static_cast<int>(ClampWithLine<int64_t>(value, lo, hi, owner, name, text, CStr(lo), CStr(hi)));
    return true;
}

bool ReadObjectId(int& out, XmlNode* node, const char* name, const char* owner)
{
    const char* text = Attribute(node, name);
    if (!text)
        return false;
    int64_t value = 0;
    // -1 is the one negative value let through, and the upper bound makes the cast below exact.
    if (!ParseWholeInt64(text, value) || value < -1 || value > INT_MAX)
    {
        WarnValue(owner, name, text, "is not an object id, refused");
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

bool ReadInt64Checked(int64_t& out, XmlNode* node, const char* name, const char* owner)
{
    const char* text = Attribute(node, name);
    if (!text)
        return false;
    int64_t value = 0;
    // The parser's own overflow checks are the whole range test here, so INT64_MIN and INT64_MAX
    // are both accepted.
    if (!ParseWholeInt64(text, value))
    {
        WarnValue(owner, name, text, "is not a 64-bit whole number, refused");
        return false;
    }
    out = value;
    return true;
}
