#include "core/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether an out-of-range number is too small rather than too large: a
// negative exponent, or no non-zero digit before the point.
bool IsUnderflow(const char* first, const char* last)
{
    for (const char* p = first; p < last; ++p)
        if ((*p == 'e' || *p == 'E' || *p == 'p' || *p == 'P') && p + 1 < last && p[1] == '-')
            return true;
    for (const char* p = first; p < last && *p != '.'; ++p)
        if (*p >= '1' && *p <= '9')
            return false;
    return true;
}

}  // namespace

int ScanDouble(const char* text, double& out, const char** end)
{
    if (!text)
        return -1;
    const char* p = text;
    while (IsSpace(*p))
        ++p;
    if (!*p)
        return -1;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    const char* last = p + strlen(p);
    double value = 0.0;
    std::from_chars_result r{p, std::errc::invalid_argument};
    const char* digits = p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && (IsHexDigit(p[2]) || (p[2] == '.' && IsHexDigit(p[3]))))
    {
        digits = p + 2;
        r = std::from_chars(digits, last, value, std::chars_format::hex);
    }
    else
        r = std::from_chars(p, last, value, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument)
        return 0;
    if (r.ec == std::errc::result_out_of_range)
        value = IsUnderflow(digits, r.ptr) ? 0.0 : HUGE_VAL;
    out = negative ? -value : value;
    if (end)
        *end = r.ptr;
    return 1;
}

int ScanFloat(const char* text, float& out, const char** end)
{
    double value;
    int result = ScanDouble(text, value, end);
    if (result != 1)
        return result;
    if (std::isfinite(value) && std::fabs(value) > 3.4028234663852886e38)
        out = value < 0 ? -HUGE_VALF : HUGE_VALF;
    else
        out = static_cast<float>(value);
    return 1;
}

double TextToDouble(const char* text)
{
    double value = 0.0;
    return ScanDouble(text, value) == 1 ? value : 0.0;
}

namespace {

// Fixed notation of a value that a float holds, written from integers: the
// float's 24 significant bits times 10^decimals (at most 24 + 30 bits, with
// the factor's powers of two) is exact in a double, so the rounding to the
// last decimal sees the exact value, as the general conversion does: the
// nearest, and a tie to the even digit. Answers 0 when the value is not such
// a float, or the scaled value would not stay exact.
int FormatFloatFixed(char* text, double value, int decimals)
{
    static const double kPowers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    const double magnitude = std::fabs(value);
    if (decimals > 9 || !(magnitude < 1e6) || double(float(value)) != value)
        return 0;
    const double scaled = magnitude * kPowers[decimals];
    // Below 2^53, so the truncation is the floor and the rest is exact.
    unsigned long long digits = static_cast<unsigned long long>(scaled);
    const double rest = scaled - static_cast<double>(digits);
    if (rest > 0.5 || (rest == 0.5 && (digits & 1)))
        ++digits;
    char reversed[32];
    int count = 0;
    for (int i = 0; i < decimals || digits || count <= decimals; ++i)
    {
        if (i == decimals && decimals > 0)
            reversed[count++] = '.';
        reversed[count++] = char('0' + digits % 10);
        digits /= 10;
    }
    int n = 0;
    if (std::signbit(value))
        text[n++] = '-';
    while (count)
        text[n++] = reversed[--count];
    text[n] = 0;
    return n;
}

}  // namespace

int FormatFixed(char* buffer, int size, double value, int decimals)
{
    if (!buffer || size <= 0)
        return 0;
    // Wide enough for any double in fixed notation (308 digits and the
    // decimals).
    char text[400];
    int n = 0;
    if (std::isnan(value))
        n = snprintf(text, sizeof text, "%s", std::signbit(value) ? "-nan" : "nan");
    else if (std::isinf(value))
        n = snprintf(text, sizeof text, "%s", value < 0 ? "-inf" : "inf");
    else
    {
        if (decimals < 0)
            decimals = 6;
        if (decimals > 60)
            decimals = 60;
        // Saves write mostly floats with few decimals; the general
        // conversion serves the rest.
        n = FormatFloatFixed(text, value, decimals);
        if (n == 0)
        {
            auto r = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, decimals);
            n = r.ec == std::errc() ? static_cast<int>(r.ptr - text) : 0;
            text[n] = 0;
        }
    }
    if (n >= size)
        n = size - 1;
    memcpy(buffer, text, n);
    buffer[n] = 0;
    return n;
}

namespace {

template <class T>
int FormatInteger(char* buffer, int size, T value)
{
    if (!buffer || size <= 0)
        return 0;
    char text[24];  // 20 digits and a sign
    auto r = std::to_chars(text, text + sizeof text, value);
    int n = static_cast<int>(r.ptr - text);
    if (n >= size)
        n = size - 1;
    memcpy(buffer, text, n);
    buffer[n] = 0;
    return n;
}

}  // namespace

int FormatInt(char* buffer, int size, long long value)
{
    return FormatInteger(buffer, size, value);
}

int FormatUInt(char* buffer, int size, unsigned long long value)
{
    return FormatInteger(buffer, size, value);
}

int StringToInt(const char* text)
{
    if (!text)
        return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        if (value <= 2147483648LL)
            value = value * 10 + (*text - '0');
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        return 2147483647;
    if (value < -2147483648LL)
        return -2147483647 - 1;
    return static_cast<int>(value);
}
