/*
 * Reads XML attributes as numbers and lets a value reach the caller's output only once it has
 * passed its checks. Each reader fetches its text through Attribute, which makes a null node look
 * like a missing key, then parses it; a text that fails is logged and the output stays untouched.
 * The integer readers parse to 64 bits and check their bounds before narrowing, so a large number
 * cannot wrap into range. The clamping readers log too, but store the nearer bound and answer
 * true.
 */
#include "core/CheckedAttributes.h"

#include "core/Kernel.h"
#include "core/Log.h"
#include "core/NumberText.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/stringqel.h"

#include <climits>
#include <cmath>

namespace {

const char* Attribute(XmlNode* node, const char* name)
{
    return node && !node->IsNull() ? node->GetAttribute(name) : nullptr;
}

bool IsSpace(char c)
{
    // The range from tab to carriage return also takes in line feed, vertical tab and form feed,
    // whatever the locale.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The one line every refusal and clamp writes, so a bad file is found by
// the owner and key it names.
void WarnValue(const char* owner, const char* name, const char* text, const char* what)
{
    KLOG(LOG_LEVEL_INFO, CStr("Warning: ") + (owner ? owner : "?") + ": key '" + name + "' value '" +
                             (text ? text : "") + "' " + what);
}

// A text that holds one float and nothing but white space around it.
bool ParseFiniteFloat(const char* text, float& out)
{
    float value = 0.0f;
    const char* end = nullptr;
    if (ScanFloat(text, value, &end) != 1 || !std::isfinite(value))
        return false;
    while (IsSpace(*end))
        ++end;
    // The whole text has to be used up: "1.5 " passes, while "1.5m" stops at the m and is refused
    // before out is written.
    if (*end)
        return false;
    out = value;
    return true;
}

}  // namespace

// Parses digit by digit so that a number past the int64 range is refused rather than wrapped or
// cut to the limit. The output is written only after the whole text has been accepted.
bool ParseWholeInt64(const char* text, int64_t& out)
{
    if (!text)
        return false;
    const char* p = text;
    while (IsSpace(*p))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // At least one digit is required, so an empty text, a lone sign or "+-5" ends here.
    if (*p < '0' || *p > '9')
        return false;
    // Accumulated as a negative number, whose range holds INT64_MIN.
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        const int digit = *p - '0';
        // Tests before multiplying, because signed overflow is undefined. Division truncates
        // toward zero, which gives the lowest value that still has room for this digit: at
        // -922337203685477580 a next digit of 8 lands exactly on INT64_MIN, while a 9 is refused.
        if (value < (INT64_MIN + digit) / 10)
            return false;
        value = value * 10 - digit;
    }
    while (IsSpace(*p))
        ++p;
    if (*p)
        return false;
    if (!negative)
    {
        // INT64_MIN has no positive counterpart, so "9223372036854775808" without a minus is
        // refused here instead of overflowing in the negation.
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
    const char* text = Attribute(node, name);
    if (!text)
        return false;
    float value = 0.0f;
    if (!ParseFiniteFloat(text, value))
    {
        WarnValue(owner, name, text, "is not a finite number, refused");
        return false;
    }
    if (value < lo || value > hi)
    {
        WarnValue(owner, name, text, (CStr("is outside [") + CStrFromFloat(lo) + ", " + CStrFromFloat(hi) +
                                      "], clamped")
                                         .c_str());
        // With bounds 0 and 1, "1.5" is stored as 1 and "-2" as 0.
        value = value < lo ? lo : hi;
    }
    out = value;
    return true;
}

bool ReadFiniteVector(CVector& out, XmlNode* node, const char* name, const char* owner)
{
    const char* text = Attribute(node, name);
    if (!text)
        return false;
    // The parts are gathered locally, so a bad third number leaves the caller's vector whole
    // instead of half replaced.
    float parts[3];
    const char* p = text;
    for (float& part : parts)
    {
        const char* end = nullptr;
        if (ScanFloat(p, part, &end) != 1 || !std::isfinite(part))
        {
            WarnValue(owner, name, text, "is not three finite numbers, refused");
            return false;
        }
        // The next scan starts where this number ended.
        p = end;
    }
    out = CVector(parts[0], parts[1], parts[2]);
    return true;
}

bool ReadIntInRange(int& out, XmlNode* node, const char* name, int lo, int hi, const char* owner)
{
    const char* text = Attribute(node, name);
    if (!text)
        return false;
    int64_t value = 0;
    // The comparison is made in 64 bits: "4294967297" would become 1 if narrowed first and could
    // pass as a valid slot.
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
    // A number too long for int64 fails the parse and is therefore refused, not clamped: with
    // bounds 0 and 10, "99" gives 10, but a text of twenty nines leaves out alone.
    if (!ParseWholeInt64(text, value))
    {
        WarnValue(owner, name, text, "is not a whole number, refused");
        return false;
    }
    if (value < lo || value > hi)
    {
        WarnValue(owner, name, text, (CStr("is outside [") + CStr(lo) + ", " + CStr(hi) + "], clamped").c_str());
        value = value < lo ? lo : hi;
    }
    out = static_cast<int>(value);
    return true;
}

bool ReadObjectId(int& out, XmlNode* node, const char* name, const char* owner)
{
    const char* text = Attribute(node, name);
    if (!text)
        return false;
    int64_t value = 0;
    // The lower bound lets -1 through as the one negative id, and the upper one makes the cast
    // below lossless.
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
    // No range test follows, since the parse itself already enforces the limits of int64.
    if (!ParseWholeInt64(text, value))
    {
        WarnValue(owner, name, text, "is not a 64-bit whole number, refused");
        return false;
    }
    out = value;
    return true;
}
