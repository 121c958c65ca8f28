/*
 * Moves compound values, axis functions and texts, in and out of the fixed-size byte records.
 * Everything goes through offsets checked by Fits, either directly or by way of the scalar
 * accessors. Texts are bounded by their field on both sides, so a reader copes with a field that
 * has no terminator.
 */
#include "particles/ParticleSystemDesc.h"

#include "particles/ParticleForces.h"
#include "core/Assert.h"

#include <cstring>

template <size_t Size>
AxisFunc ByteRecord<Size>::GetAxisFunc(size_t offset) const
{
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
    // What CopyText gives in a 64-byte buffer, made from the field itself.
    const size_t outSize = 64;
    if (fieldSize == 0 || !Fits(offset, fieldSize))
        return CStr();
    // The smaller bound wins: a 50-byte field gives at most 49 characters, and a field larger than
    // 64 bytes still gives at most 63.
    size_t limit = fieldSize - 1 < outSize - 1 ? fieldSize - 1 : outSize - 1;
    const char* text = reinterpret_cast<const char*>(bytes + offset);
    return CStr(text, int(strnlen(text, limit)));
}

template <size_t Size>
size_t ByteRecord<Size>::CopyText(size_t offset, size_t fieldSize, char* out, size_t outSize) const
{
    if (outSize == 0)
        return 0;
    if (fieldSize == 0 || !Fits(offset, fieldSize))
    {
        out[0] = 0;
        return 0;
    }
    size_t limit = fieldSize - 1 < outSize - 1 ? fieldSize - 1 : outSize - 1;
    size_t n = strnlen(reinterpret_cast<const char*>(bytes + offset), limit);
    memcpy(out, bytes + offset, n);
    out[n] = 0;
    return n;
}

template <size_t Size>
void ByteRecord<Size>::SetText(size_t offset, size_t fieldSize, const char* text)
{
    if (fieldSize == 0 || !Fits(offset, fieldSize))
        return;
    size_t n = text ? strlen(text) : 0;
    if (n > fieldSize - 1)
        n = fieldSize - 1;
    // Skipped for a null text, which has n = 0 and must not reach memcpy.
    if (n)
        memcpy(bytes + offset, text, n);
    // n is at most fieldSize - 1, so at least one zero is written and the text is terminated.
    memset(bytes + offset + n, 0, fieldSize - n);
}

template <size_t Size>
void ByteRecord<Size>::Fill(size_t offset, size_t count, uint8_t value)
{
    if (Fits(offset, count))
        memset(bytes + offset, value, count);
}

// The templates above are defined in this source file, so other files can link to them only for
// the sizes listed here; a record of a new size needs its own line.
template struct ByteRecord<620>;
template struct ByteRecord<216>;

void ParticleEffectDesc::Clear()
{
    SetFloat(PHASE, 0.0f);
    SetFloat(EMIT_LENGTH, 0.0f);
    SetFloat(REPEAT_PERIOD, 0.0f);
    // Three functions of 16 bytes each; fields outside the ranges named here keep their values.
    Fill(BIRTH_FUNCS, 48, 0);
    Fill(START_FUNCS, 48, 0);
}
