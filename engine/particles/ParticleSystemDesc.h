#pragma once
// The two byte records of the particle cache: ParticleEffectDesc (620 bytes,
// one particle system) and AttractorDesc (216 bytes, one attractor).
//
// Records are byte arrays read and written field by field through the
// little-endian accessors below, never copied as a padded struct. A new
// record is zero-filled. Texts are zero-terminated inside their field; the
// readers stop at the field's end even when the terminator is missing, and
// the writer cuts a text to the field's size less one and pads the rest of
// the field with zeros. Bytes no field covers keep whatever they held.
//
// Offsets outside a record are caller misuse: an assertion, and the access
// reads 0 or writes nothing.

#include "core/Assert.h"
#include "core/CVector.h"
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

struct AxisFunc;

// The access shared by both records over a fixed byte array. The accessors
// are defined here, so a field read with a constant offset compiles to a
// plain load (the cache reader reads thousands of records in one go).
template <size_t Size>
struct ByteRecord
{
    static constexpr size_t kSize = Size;
    uint8_t bytes[Size];

    ByteRecord() { Zero(); }
    void Zero() { memset(bytes, 0, Size); }

    uint8_t GetByte(size_t offset) const { return Fits(offset, 1) ? bytes[offset] : 0; }
    void SetByte(size_t offset, uint8_t value)
    {
        if (Fits(offset, 1))
            bytes[offset] = value;
    }
    bool GetFlag(size_t offset) const { return GetByte(offset) != 0; }
    void SetFlag(size_t offset, bool value) { SetByte(offset, value ? 1 : 0); }
    uint32_t GetUInt(size_t offset) const
    {
        if (!Fits(offset, 4))
            return 0;
        const uint8_t* p = bytes + offset;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    void SetUInt(size_t offset, uint32_t value)
    {
        if (!Fits(offset, 4))
            return;
        uint8_t* p = bytes + offset;
        p[0] = uint8_t(value);
        p[1] = uint8_t(value >> 8);
        p[2] = uint8_t(value >> 16);
        p[3] = uint8_t(value >> 24);
    }
    int32_t GetInt(size_t offset) const { return static_cast<int32_t>(GetUInt(offset)); }
    void SetInt(size_t offset, int32_t value) { SetUInt(offset, static_cast<uint32_t>(value)); }
    float GetFloat(size_t offset) const
    {
        uint32_t bits = GetUInt(offset);
        float value;
        memcpy(&value, &bits, 4);
        return value;
    }
    void SetFloat(size_t offset, float value)
    {
        uint32_t bits;
        memcpy(&bits, &value, 4);
        SetUInt(offset, bits);
    }
    CVector GetVector(size_t offset) const
    {
        return CVector(GetFloat(offset), GetFloat(offset + 4), GetFloat(offset + 8));
    }
    void SetVector(size_t offset, const CVector& v)
    {
        SetFloat(offset, v.x);
        SetFloat(offset + 4, v.y);
        SetFloat(offset + 8, v.z);
    }
    // Min, Max, Omega (floats) and Mode (int32): 16 bytes.
    AxisFunc GetAxisFunc(size_t offset) const;
    void SetAxisFunc(size_t offset, const AxisFunc& f);
    // At most fieldSize - 1 characters, up to the first zero.
    CStr GetText(size_t offset, size_t fieldSize) const;
    void SetText(size_t offset, size_t fieldSize, const char* text);
    // The text GetText answers, cut to outSize - 1 characters, terminated
    // in out without making a string; its length. outSize 0 writes nothing.
    size_t CopyText(size_t offset, size_t fieldSize, char* out, size_t outSize) const;
    void Fill(size_t offset, size_t count, uint8_t value);

private:
    bool Fits(size_t offset, size_t count) const
    {
        bool fits = offset <= Size && count <= Size - offset;
        QEL_ASSERT(fits);
        return fits;
    }
};

struct ParticleEffectDesc : public ByteRecord<620>
{
    KERNEL_ALLOCATED

    // Field offsets; texts name their field size beside them.
    enum Offset : size_t
    {
        NAME = 0,  // 50-byte text
        CLASS_NAME = 50,  // 50-byte text
        SPECIFIC = 100,
        KEEP_TRAILS = 101,
        TRAIL_LEN = 104,
        SINGLE_STRIP = 108,
        ENABLE = 109,
        RADIUS = 112,
        POINTS = 116,
        POINT1 = 120,
        POINT2 = 132,
        POINT2_MAX = 144,
        COLOR_KEYS = 156,  // 20 x uint32
        SIZE_KEYS = 236,   // 20 x float
        BLEND_MODE = 316,
        FORV = 320,
        BACK = 321,
        ORIENT = 322,
        SCALE_PARTS = 324,
        UPDATE_XFORM = 328,
        SPRITE_ANGLE = 332,
        TEX_TILING = 336,
        TEXTURE_NAME = 340,  // 52-byte text
        SHADER_TYPE = 392,
        EMIT_AT_PERIOD = 396,
        PHASE = 400,
        EMIT_LENGTH = 404,
        REPEAT_PERIOD = 408,
        MAX_PARTICLES = 412,
        PARTICLE_AGE_MIN = 416,
        PARTICLE_AGE_MAX = 420,
        RESET_TIME = 424,
        LOCAL_STOP = 428,
        STOP_TIME = 432,
        PHASE_MAX = 436,
        BIRTH_FUNCS = 440,  // 3 x 16 bytes
        FORCE_TYPE = 488,
        START_FUNCS = 492,  // 3 x 16 bytes
        PARENT_DEPENDENCY = 540,
        BBOX_MIN = 544,
        BBOX_MAX = 556,
        MODEL_NAME = 568,  // 52-byte text, model kinds only
    };
    static constexpr size_t kNameField = 50;
    static constexpr size_t kTextureField = 52;
    static constexpr size_t kModelField = 52;

    // Zeroes Phase, EmitLength, RepeatPeriod and both function blocks: what
    // a record is cleared to before a description is written into it.
    void Clear();
};

struct AttractorDesc : public ByteRecord<216>
{
    KERNEL_ALLOCATED

    enum Offset : size_t
    {
        NAME = 0,  // 50-byte text
        CLASS_NAME = 50,  // 50-byte text
        ENABLED = 100,
        PHASE = 104,
        EMIT_LENGTH = 108,
        REPEAT_PERIOD = 112,
        LOCAL_TIME = 116,
        WORK_MODE = 120,
        STATE = 124,
        EMITTER_ON = 128,
        FUNCS = 132,  // 3 x 16 bytes
        POS = 180,
        POLAR = 192,
        INTERACTION = 196,
        MAGNITUDE = 200,  // 16 bytes, Point kind only
    };
    static constexpr size_t kNameField = 50;
};

static_assert(sizeof(ParticleEffectDesc) == 620, "the description record is 620 bytes");
static_assert(sizeof(AttractorDesc) == 216, "the attractor record is 216 bytes");

// The growable array of attractor records that travels with a description.
typedef std::vector<AttractorDesc, KernelAllocator<AttractorDesc>> AttractorDescArray;
