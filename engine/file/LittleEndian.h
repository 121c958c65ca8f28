#pragma once
// Field readers and writers for the engine's binary formats: little-endian
// numbers and fixed-size name fields, taken byte by byte so no struct layout
// or host byte order is assumed. Readers' callers check that the bytes are
// there first.
#include "core/CVector.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

inline uint32_t GetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline int32_t GetI32(const uint8_t* p)
{
    return static_cast<int32_t>(GetU32(p));
}

inline uint16_t GetU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline int16_t GetI16(const uint8_t* p)
{
    return static_cast<int16_t>(GetU16(p));
}

inline float GetF32(const uint8_t* p)
{
    uint32_t bits = GetU32(p);
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

// n floats one after another.
inline void GetFloats(const uint8_t* p, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = GetF32(p + 4 * i);
}

inline CVector GetVector(const uint8_t* p)
{
    return CVector(GetF32(p), GetF32(p + 4), GetF32(p + 8));
}

// Copies a zero-terminated name field of fieldSize bytes into out (outSize
// bytes, zero-filled behind the name), stopping at the field's end or at
// outSize - 1 characters, so a field without a terminator cannot overrun.
inline void GetName(const uint8_t* p, size_t fieldSize, char* out, size_t outSize)
{
    size_t limit = fieldSize < outSize - 1 ? fieldSize : outSize - 1;
    const void* zero = memchr(p, 0, limit);
    size_t length = zero ? size_t(static_cast<const uint8_t*>(zero) - p) : limit;
    memcpy(out, p, length);
    memset(out + length, 0, outSize - length);
}

// Writers into bytes the caller has room for; each answers the byte behind
// what it wrote.
inline uint8_t* PutU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
    return p + 4;
}

inline uint8_t* PutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    return p + 2;
}

inline uint8_t* PutF32(uint8_t* p, float f)
{
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    return PutU32(p, bits);
}

// n floats one after another.
inline uint8_t* PutFloats(uint8_t* p, const float* in, int n)
{
    for (int i = 0; i < n; ++i)
        p = PutF32(p, in[i]);
    return p;
}

// Appends v to a byte container (anything with push_back of uint8_t).
template <class Bytes>
void AppendU32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

template <class Bytes>
void AppendU16(Bytes& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

template <class Bytes>
void AppendF32(Bytes& out, float f)
{
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    AppendU32(out, bits);
}
