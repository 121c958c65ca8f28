/*
 * Reads and writes typed fields at byte offsets inside fixed-size records. Field access is checked
 * by Fits; a range outside the record fails an assertion and then reads as zero or empty, or
 * writes nothing. Integers are stored low byte first whatever the machine, and floats travel as
 * their bits through the same integer methods.
 */
#include "ParticleSystemDesc.h"

#include "PS_Attractors.h"
#include "core/Assert.h"

#include <cstring>

template <size_t Size>
bool ByteRecord<Size>::Fits(size_t offset, size_t count) const
{
    // Comparing with the space left avoids a sum that could wrap: in 620 bytes, offset 618 leaves
    // 2, so a count of 4 fails.
    bool fits = offset <= Size && count <= Size - offset;
    QEL_ASSERT(fits);
    return fits;
}

template <size_t Size>
void ByteRecord<Size>::Zero()
{
    memset(bytes, 0, Size);
}

template <size_t Size>
uint8_t ByteRecord<Size>::GetByte(size_t offset) const
{
    return Fits(offset, 1) ? bytes[offset] : 0;
}

template <size_t Size>
void ByteRecord<Size>::SetByte(size_t offset, uint8_t value)
{
    if (Fits(offset, 1))
        bytes[offset] = value;
}

template <size_t Size>
uint32_t ByteRecord<Size>::GetUInt(size_t offset) const
{
    if (!Fits(offset, 4))
        return 0;
    const uint8_t* p = bytes + offset;
    // Bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513; going byte by byte also allows unaligned offsets.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

template <size_t Size>
void ByteRecord<Size>::SetUInt(size_t offset, uint32_t value)
{
    if (!Fits(offset, 4))
        return;
    uint8_t* p = bytes + offset;
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}

template <size_t Size>
float ByteRecord<Size>::GetFloat(size_t offset) const
{
    uint32_t bits = GetUInt(offset);
    float value;
    memcpy(&value, &bits, 4);
    return value;
}

template <size_t Size>
void ByteRecord<Size>::SetFloat(size_t offset, float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    SetUInt(offset, bits);
}

template <size_t Size>
CVector ByteRecord<Size>::GetVector(size_t offset) const
{
    return CVector(GetFloat(offset), GetFloat(offset + 4), GetFloat(offset + 8));
}

template <size_t Size>
void ByteRecord<Size>::SetVector(size_t offset, const CVector& v)
{
    SetFloat(offset, v.x);
    SetFloat(offset + 4, v.y);
    SetFloat(offset + 8, v.z);
}

template <size_t Size>
AxisFunc ByteRecord<Size>::GetAxisFunc(size_t offset) const
{
    // The layout is 16 bytes: three floats, then the mode at 12. SetAxisFunc must keep the same
    // offsets.
    AxisFunc f;
    f.min = GetFloat(offset);
    f.max = GetFloat(offset + 4);
    f.omega = GetFloat(offset + 8);
    f.mode = GetInt(offset + 12);
    return f;
}

template <size_t Size>
void ByteRecord<Size>::SetAxisFunc(size_t offset, const AxisFunc& f)
{
    SetFloat(offset, f.min);
    SetFloat(offset + 4, f.max);
    SetFloat(offset + 8, f.omega);
    SetInt(offset + 12, f.mode);
}

template <size_t Size>
CStr ByteRecord<Size>::GetText(size_t offset, size_t fieldSize) const
{
    if (fieldSize == 0 || !Fits(offset, fieldSize))
        return CStr();
    char text[64];
    // The copy is cut by the field and by the local buffer: a field of 32 yields up to 31
    // characters, one of 100 up to 63. A field without a zero byte therefore still ends.
    size_t limit = fieldSize - 1 < sizeof text - 1 ? fieldSize - 1 : sizeof text - 1;
    size_t n = 0;
    while (n < limit && bytes[offset + n])
    {
        text[n] = static_cast<char>(bytes[offset + n]);
        ++n;
    }
    text[n] = 0;
    return CStr(text);
}

template <size_t Size>
void ByteRecord<Size>::SetText(size_t offset, size_t fieldSize, const char* text)
{
    if (fieldSize == 0 || !Fits(offset, fieldSize))
        return;
    size_t n = text ? strlen(text) : 0;
    if (n > fieldSize - 1)
        n = fieldSize - 1;
    if (n)
        memcpy(bytes + offset, text, n);
    // Clearing the rest removes older text and leaves at least one zero: "abcdefghij" in a field
    // of 8 becomes "abcdefg" and a zero. Null text clears the whole field.
    memset(bytes + offset + n, 0, fieldSize - n);
}

template <size_t Size>
void ByteRecord<Size>::Fill(size_t offset, size_t count, uint8_t value)
{
    if (Fits(offset, count))
        memset(bytes + offset, value, count);
}

// The template bodies are in this source file, so a record of another size needs its own line here
// to link.
template struct ByteRecord<620>;
template struct ByteRecord<216>;

// Resets just these fields and leaves the rest of the record alone; each 48-byte block has room
// for three 16-byte AxisFunc values.
void ParticleEffectDesc::Clear()
{
    SetFloat(PHASE, 0.0f);
    SetFloat(EMIT_LENGTH, 0.0f);
    SetFloat(REPEAT_PERIOD, 0.0f);
    Fill(BIRTH_FUNCS, 48, 0);
    Fill(START_FUNCS, 48, 0);
}
