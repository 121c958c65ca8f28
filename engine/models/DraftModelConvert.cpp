// The draft conversion: from checked draft records to the model's bones,
// interleaved meshes and device buffers, bind matrices, sequences, action
// table and skin groups. Also the component layout rules the reader and
// writer share.
#include "models/DraftModel.h"

#include "core/Log.h"
#include "core/MatrixTransform.h"
#include "file/LittleEndian.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

using namespace draft;

namespace {

bool Has(const ModelVector<VertexComponent>& components, int type)
{
    for (const VertexComponent& c : components)
        if (c.code == type)
            return true;
    return false;
}

const DraftComponent* Find(const DraftMesh& mesh, int type)
{
    for (const DraftComponent& c : mesh.components)
        if (c.type == type)
            return &c;
    return nullptr;
}

}  // namespace

bool VertexFormatFromComponents(const ModelVector<VertexComponent>& components, int32_t& formatCode,
                                int32_t& vertexSize)
{
    if (!Has(components, COMPONENT_POSITION) || !Has(components, COMPONENT_NORMAL) ||
        !Has(components, COMPONENT_UV1))
        return false;
    int g = Has(components, COMPONENT_UV3) ? 3 : Has(components, COMPONENT_UV2) ? 2 : 1;
    bool value = Has(components, COMPONENT_VALUE);
    bool tangent = Has(components, COMPONENT_TANGENT);
    struct Format
    {
        int32_t code, size;
    };
    // [value][tangent][g - 1]; code -1: no format.
    static const Format kFormats[2][2][3] = {
        {{{7, 32}, {10, 40}, {11, 48}}, {{15, 48}, {-1, 0}, {-1, 0}}},
        {{{8, 36}, {9, 44}, {-1, 0}}, {{16, 52}, {-1, 0}, {-1, 0}}},
    };
    const Format& f = kFormats[value][tangent][g - 1];
    if (f.code < 0)
        return false;
    formatCode = f.code;
    vertexSize = f.size;
    return true;
}

bool ComponentsFromVertexFormat(int32_t formatCode, ModelVector<VertexComponent>& components)
{
    // [code - 7]: value, texture coordinate sets, tangent; 12 and 13 are not draft formats.
    struct Layout
    {
        bool value;
        int sets;
        bool tangent;
    };
    static const Layout kLayouts[10] = {
        {false, 1, false}, {true, 1, false}, {true, 2, false}, {false, 2, false}, {false, 3, false},
        {false, 0, false}, {false, 0, false}, {false, 0, false}, {false, 1, true},  {true, 1, true},
    };
    components.clear();
    if (formatCode < 7 || formatCode > 16 || kLayouts[formatCode - 7].sets == 0)
        return false;
    const Layout& layout = kLayouts[formatCode - 7];
    components.push_back(VertexComponent{COMPONENT_POSITION, 12});
    components.push_back(VertexComponent{COMPONENT_NORMAL, 12});
    if (layout.value)
        components.push_back(VertexComponent{COMPONENT_VALUE, 4});
    for (int set = 0; set < layout.sets; ++set)
        components.push_back(VertexComponent{COMPONENT_UV1 + set, 8});
    if (layout.tangent)
        components.push_back(VertexComponent{COMPONENT_TANGENT, 16});
    return true;
}

int ComponentOffset(const ModelVector<VertexComponent>& components, int type)
{
    int uv1 = Has(components, COMPONENT_VALUE) ? 28 : 24;
    switch (type)
    {
    case COMPONENT_POSITION:
        return 0;
    case COMPONENT_NORMAL:
        return 12;
    case COMPONENT_VALUE:
        return 24;
    case COMPONENT_UV1:
        return uv1;
    case COMPONENT_UV2:
        return uv1 + 8;
    case COMPONENT_UV3:
        return uv1 + 16;
    case COMPONENT_TANGENT:
        return Has(components, COMPONENT_UV3) ? uv1 + 24 : Has(components, COMPONENT_UV2) ? uv1 + 16 : uv1 + 8;
    default:
        return 0;
    }
}

void FoldBinormalIntoTangent(DraftMesh& mesh)
{
    auto binormal = std::find_if(mesh.components.begin(), mesh.components.end(),
                                 [](const DraftComponent& c) { return c.type == COMPONENT_BINORMAL; });
    if (binormal == mesh.components.end())
        return;
    DraftComponent* tangent = nullptr;
    const DraftComponent* normal = Find(mesh, COMPONENT_NORMAL);
    for (DraftComponent& c : mesh.components)
        if (c.type == COMPONENT_TANGENT)
            tangent = &c;
    if (!tangent)
    {
        // No place in the vertex for it: logged and dropped so it overwrites nothing.
        KLOG(LOG_LEVEL_INFO, "Unknown vertex format ");
        mesh.components.erase(binormal);
        return;
    }
    if (tangent->size == 12 && normal)
    {
        ModelVector<uint8_t> widened(size_t(mesh.vertexCount) * 16);
        const uint8_t* tangents = tangent->Data();
        const uint8_t* binormals = binormal->Data();
        const uint8_t* normals = normal->Data();
        for (int32_t v = 0; v < mesh.vertexCount; ++v)
        {
            float t[3], b[3], n[3];
            GetFloats(tangents + size_t(v) * 12, t, 3);
            GetFloats(binormals + size_t(v) * 12, b, 3);
            GetFloats(normals + size_t(v) * 12, n, 3);
            float cross[3] = {n[1] * t[2] - n[2] * t[1], n[2] * t[0] - n[0] * t[2], n[0] * t[1] - n[1] * t[0]};
            float dot = b[0] * cross[0] + b[1] * cross[1] + b[2] * cross[2];
            float w = dot > 0 ? 1.0f : -1.0f;
            uint8_t* at = &widened[size_t(v) * 16];
            PutFloats(at, t, 3);
            PutFloats(at + 12, &w, 1);
        }
        tangent->widened.swap(widened);
        tangent->file = nullptr;
        tangent->size = 16;
    }
    mesh.components.erase(binormal);
}

bool BoneTransformsEqual(const DraftTransform& a, const DraftTransform& b)
{
    const float* fa[3] = {a.position, a.rotation, a.scale};
    const float* fb[3] = {b.position, b.rotation, b.scale};
    const int n[3] = {3, 4, 3};
    for (int part = 0; part < 3; ++part)
        for (int i = 0; i < n[part]; ++i)
            if (!(std::fabs(fa[part][i] - fb[part][i]) < 0.0001f))
                return false;
    return true;
}

bool MeshNeverMoves(const DraftMesh& mesh, const DraftSequences& sequences, const DraftBones& bones)
{
    if (mesh.kind == KIND_SKINNED)
        return false;
    // Without a first frame there is no reference to hold still against.
    if (sequences.empty() || sequences[0].frameCount <= 0)
        return false;
    size_t boneCount = bones.size();
    ModelVector<int> chain;
    for (int b = mesh.bone; b >= 0 && size_t(b) < boneCount && chain.size() < boneCount; b = bones[b].parent)
        chain.push_back(b);
    for (const DraftSequence& sequence : sequences)
        for (int32_t f = 0; f < sequence.frameCount; ++f)
            for (int b : chain)
                if (!BoneTransformsEqual(sequence.Transform(size_t(f) * boneCount + b), sequences[0].Transform(b)))
                    return false;
    return true;
}

namespace {

CVector VectorAt(const uint8_t* p)
{
    float f[3];
    memcpy(f, p, 12);
    return CVector(f[0], f[1], f[2]);
}

void PutVector(uint8_t* p, const CVector& v)
{
    float f[3] = {v.x, v.y, v.z};
    memcpy(p, f, 12);
}

// N influences (at most four) strongest first, of equal weights the
// earlier one: each enters behind every one before it at least as strong.
template <int N>
void OrderInfluences(const uint8_t* record, uint16_t (&bones)[kMaxInfluences], float (&strengths)[kMaxInfluences])
{
    for (int i = 0; i < N; ++i, record += kInfluenceRecord)
    {
        uint16_t bone = GetU16(record);
        float weight = GetF32(record + 2);
        int at = i;
        for (; at > 0 && strengths[at - 1] < weight; --at)
        {
            bones[at] = bones[at - 1];
            strengths[at] = strengths[at - 1];
        }
        bones[at] = bone;
        strengths[at] = weight;
    }
}

// The four strongest of a vertex's first 32 influences, strongest first;
// of equal weights the earlier one. Only the kept places are sorted: an
// influence enters behind every kept one at least as strong, and drops out
// when that place is past the fourth. The places are locals so that the
// file's bytes, read through a byte pointer, are not read again after each
// store. weights is the vertex's influence count and its records; the
// answer is the next vertex's count.
const uint8_t* ChooseInfluences(const uint8_t* weights, uint16_t (&bones)[kMaxInfluences],
                                float (&strengths)[kMaxInfluences], int& used)
{
    uint32_t stored = GetU32(weights);
    const uint8_t* record = weights + 4;
    const uint8_t* next = record + size_t(kInfluenceRecord) * stored;
    used = 0;
    // Up to four, every one is kept: only the order is chosen, and no place
    // passes the fourth. A constant count lets the compiler write the
    // insertions out.
    switch (stored)
    {
    case 0:
        return next;
    case 1:
        OrderInfluences<1>(record, bones, strengths);
        used = 1;
        return next;
    case 2:
        OrderInfluences<2>(record, bones, strengths);
        used = 2;
        return next;
    case 3:
        OrderInfluences<3>(record, bones, strengths);
        used = 3;
        return next;
    case 4:
        OrderInfluences<4>(record, bones, strengths);
        used = 4;
        return next;
    default:
        break;
    }
    uint32_t count = std::min<uint32_t>(stored, 32);
    for (uint32_t i = 0; i < count; ++i, record += kInfluenceRecord)
    {
        uint16_t bone = GetU16(record);
        float weight = GetF32(record + 2);
        // Walking forward past the weaker ones, each moves one place back;
        // the one moved past the fourth place drops out.
        int at = used;
        for (; at > 0 && strengths[at - 1] < weight; --at)
            if (at < kMaxInfluences)
            {
                bones[at] = bones[at - 1];
                strengths[at] = strengths[at - 1];
            }
        if (at < kMaxInfluences)
        {
            bones[at] = bone;
            strengths[at] = weight;
        }
        used = std::min(used + 1, kMaxInfluences);
    }
    return next;
}

// A component's bytes of one vertex, from its planar array in the file
// into its place in the interleaved vertex, a little-endian float at a time.
template <size_t Size>
void PlaceFloats(uint8_t* to, const uint8_t* from)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The file's little-endian floats are already the host's: a straight
    // copy, which a constant size makes a move or two.
    memcpy(to, from, Size);
#else
    float f[Size / 4];
    GetFloats(from, f, int(Size / 4));
    memcpy(to, f, Size);
#endif
}

template <size_t Size>
void PlaceComponent(uint8_t* to, size_t stride, const uint8_t* from, size_t count)
{
    for (size_t v = 0; v < count; ++v, to += stride, from += Size)
        PlaceFloats<Size>(to, from);
}

// One component of count vertices, from its planar array into its place in
// each interleaved vertex; constant sizes make each copy a few moves rather
// than a library call.
void PlaceComponent(uint8_t* to, size_t stride, const uint8_t* from, size_t size, size_t count)
{
    switch (size)
    {
    case 4:
        return PlaceComponent<4>(to, stride, from, count);
    case 8:
        return PlaceComponent<8>(to, stride, from, count);
    case 12:
        return PlaceComponent<12>(to, stride, from, count);
    case 16:
        return PlaceComponent<16>(to, stride, from, count);
    default:
        // Not a size the reader lets through; copied all the same.
        for (size_t v = 0; v < count; ++v)
            memcpy(to + v * stride, from + v * size, size);
    }
}

// A large mesh's records are written far past the cache; asking for the
// lines a few records ahead lets the writes ahead of them overlap with the
// work on this one instead of each waiting for its line. A hint only.
const size_t kWriteAhead = 16;
// Vertices built together: a run's interleaved vertices (at most 64 bytes
// each) stay in the nearest cache while the run is built.
const size_t kRun = 64;

// The lines of a record of up to 192 bytes.
void WillWrite(const void* at, size_t bytes)
{
    const uint8_t* p = static_cast<const uint8_t*>(at);
    __builtin_prefetch(p, 1);
    if (bytes > 64)
        __builtin_prefetch(p + 64, 1);
    if (bytes > 128)
        __builtin_prefetch(p + 128, 1);
    __builtin_prefetch(p + bytes - 1, 1);
}

// Four floats in one register; the bind arithmetic works on a matrix row
// at a time. Each lane is worked out in the same order as the scalar sum,
// so the results are the same floats.
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Lanes4 __attribute__((vector_size(16)));

// Four lanes picked from a (0 to 3) and b (4 to 7). gcc and clang name the
// builtin differently; the fuzz targets are built with clang.
template <int I, int J, int K, int L>
Float4 Pick(Float4 a, Float4 b)
{
#if defined(__clang__)
    return __builtin_shufflevector(a, b, I, J, K, L);
#else
    return __builtin_shuffle(a, b, Lanes4{I, J, K, L});
#endif
}

Float4 Row(const CMatrix& m, int row)
{
    Float4 r;
    memcpy(&r, m.m[row], sizeof r);
    return r;
}

Float4 Splat(float f)
{
    return Float4{f, f, f, f};
}

// A bone's bind matrix laid out for the two 16-byte halves of an influence
// record. Its own rows give the bind-space position, whose x and y end the
// first half; the second half (the position's z, then the normal) comes
// from four rows of its own: lane 0 takes the position's column z, lanes 1
// to 3 the normal's columns, so each lane is the same sum in the same
// order as the position's or the normal's. The normal has no translation;
// its lanes add -0, which leaves every float as it is.
struct BindRows
{
    Float4 position[4];
    Float4 tail[4];
};

static_assert(sizeof(SkinInfluence) == 32 && offsetof(SkinInfluence, weight) == 4 &&
                  offsetof(SkinInfluence, position) == 8 && offsetof(SkinInfluence, normal) == 20,
              "the influence record's layout the wide stores fill");
static_assert(sizeof(SkinVertex) == 4 + 4 * 32 && offsetof(SkinVertex, influences) == 4,
              "the skinned record's layout the wide stores fill");

void MakeBindRows(const CMatrix& m, BindRows& out)
{
    for (int i = 0; i < 4; ++i)
        out.position[i] = Row(m, i);
    for (int i = 0; i < 3; ++i)
        out.tail[i] = Float4{m.m[i][2], m.m[i][0], m.m[i][1], m.m[i][2]};
    out.tail[3] = Float4{m.m[3][2], -0.0f, -0.0f, -0.0f};
}

// Three little-endian floats of a planar component; the fourth lane is
// whatever follows them when whole (16 bytes may be read), else zero.
Float4 ThreeFloats(const uint8_t* at, bool whole)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Two constant sizes, each a move or two; a size picked at run time
    // would be a byte copy through memory.
    Float4 r;
    if (whole)
    {
        memcpy(&r, at, 16);
        return r;
    }
    r = Float4{0, 0, 0, 0};
    memcpy(&r, at, 12);
    return r;
#else
    (void)whole;
    return Float4{GetF32(at), GetF32(at + 4), GetF32(at + 8), 0};
#endif
}

// Two little-endian floats of a planar component, in the first two lanes.
Float4 TwoFloats(const uint8_t* at)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // As one 64-bit lane, which loads straight into the register; half a
    // vector copied in would be written out and read back whole, a stall.
    typedef uint64_t Bits2 __attribute__((vector_size(16)));
    uint64_t bits;
    memcpy(&bits, at, 8);
    Bits2 lanes = {bits, 0};
    return (Float4)lanes;  // the same bits, seen as four floats
#else
    return Float4{GetF32(at), GetF32(at + 4), 0, 0};
#endif
}

// The skinned records of one run of vertices, built in the same pass that
// places each vertex's position and normal (from their planar arrays in the
// file, at 0 and 12 of the interleaved vertex) and widens the box by the
// position. texture, when not null, is the planar array of the 8-byte
// component at 24 (the texture coordinates of the plain format), placed in
// the same pass so that bytes 16 to 31 are one store. Each vertex's chosen
// influences are bound into their bones' space (the position times the
// matrix with its translation, the normal times its rotation part) and
// written whole in two wide stores, the bone's two padding bytes zero;
// places past the count are zero, holding nothing from an earlier model. weights is null for a mesh without a weights
// component, which records no influence; otherwise the answer is the next
// vertex's weights. following is how many vertices lie behind the run's
// last: with none, the last vertex's planar floats are read without the
// four bytes past them. Kept out of line: inside the mesh builder, with its
// many live values, the loop would spill its registers.
__attribute__((noinline)) const uint8_t* BuildSkinRun(uint8_t* vertex, size_t stride, size_t count,
                                                      const uint8_t* positions, const uint8_t* normals,
                                                      const uint8_t* texture, const uint8_t* weights,
                                                      const BindRows* rows, SkinVertex* out, size_t following,
                                                      Float4 (&box)[2])
{
    const Float4 zero = {0, 0, 0, 0};
    // Of a position and a bound, a NaN position keeps the bound.
    Float4 low = box[0], high = box[1];
    for (size_t v = 0; v < count; ++v, vertex += stride)
    {
        if (v + kWriteAhead < count + following)
            WillWrite(out + v + kWriteAhead, sizeof(SkinVertex));
        if (v + kRun < count + following)
            WillWrite(vertex + kRun * stride, stride);  // the next run's vertex
        bool whole = v + 1 < count + following;
        Float4 p = ThreeFloats(positions + 12 * v, whole);
        Float4 n = ThreeFloats(normals + 12 * v, whole);
        // The position and the normal's x: two shuffles (in one, the
        // compiler makes five moves of it).
        Float4 zx = Pick<2, 2, 4, 4>(p, n);
        Float4 front = Pick<0, 1, 4, 6>(p, zx);
        memcpy(vertex, &front, 16);
        if (texture)
        {
            Float4 back = Pick<1, 2, 4, 5>(n, TwoFloats(texture + 8 * v));
            memcpy(vertex + 16, &back, 16);
        }
        else
        {
            Float4 back = Pick<1, 2, 1, 2>(n, n);
            memcpy(vertex + 16, &back, 8);
        }
        low = p < low ? p : low;
        high = high < p ? p : high;

        uint16_t bones[kMaxInfluences];
        float strengths[kMaxInfluences];
        int used = 0;
        if (weights)
            weights = ChooseInfluences(weights, bones, strengths, used);
        Float4 px = Pick<0, 0, 0, 0>(p, p);
        Float4 py = Pick<1, 1, 1, 1>(p, p);
        Float4 pz = Pick<2, 2, 2, 2>(p, p);
        Float4 nx = Pick<0, 0, 0, 0>(n, n);
        Float4 ny = Pick<1, 1, 1, 1>(n, n);
        Float4 nz = Pick<2, 2, 2, 2>(n, n);
        // The second half's factors: the position's in lane 0, the normal's in the rest.
        Float4 ax = Pick<4, 1, 2, 3>(nx, px);
        Float4 ay = Pick<4, 1, 2, 3>(ny, py);
        Float4 az = Pick<4, 1, 2, 3>(nz, pz);
        SkinVertex& skin = out[v];
        skin.count = static_cast<uint16_t>(used);
        // The places past the count cleared in wide stores (written out:
        // as a loop or a block clear the compiler makes it a string
        // instruction, slow to start).
        uint8_t* places = reinterpret_cast<uint8_t*>(skin.influences);
        switch (used)
        {
        case 0:
            memcpy(places, &zero, 16);
            memcpy(places + 16, &zero, 16);
            [[fallthrough]];
        case 1:
            memcpy(places + 32, &zero, 16);
            memcpy(places + 48, &zero, 16);
            [[fallthrough]];
        case 2:
            memcpy(places + 64, &zero, 16);
            memcpy(places + 80, &zero, 16);
            [[fallthrough]];
        case 3:
            memcpy(places + 96, &zero, 16);
            memcpy(places + 112, &zero, 16);
            [[fallthrough]];
        default:
            break;
        }
        for (int k = 0; k < used; ++k, places += 32)
        {
            const BindRows& m = rows[bones[k]];
            Float4 position = px * m.position[0] + py * m.position[1] + pz * m.position[2] + m.position[3];
            Float4 tail = ax * m.tail[0] + ay * m.tail[1] + az * m.tail[2] + m.tail[3];
            // The bone's own bytes first, then its two zero padding bytes.
            uint32_t boneBytes = 0;
            memcpy(&boneBytes, &bones[k], sizeof bones[k]);
            float boneField;
            memcpy(&boneField, &boneBytes, 4);
            Float4 head = {boneField, strengths[k], 0, 0};
            Float4 front = Pick<0, 1, 4, 5>(head, position);
            memcpy(places, &front, 16);
            memcpy(places + 16, &tail, 16);
        }
    }
    box[0] = low;
    box[1] = high;
    return weights;
}

struct PlacedComponent
{
    size_t offset;          // in the interleaved vertex
    const uint8_t* planar;  // vertex count × size bytes
    size_t size;
};

class Converter
{
public:
    Converter(AnimatedModel& model, const DraftBones& bones, DraftMeshes& meshes, const DraftSequences& sequences)
        : m_model(model), m_bones(bones), m_meshes(meshes), m_sequences(sequences),
          m_device(model.m_noRenderResources ? nullptr : AnimatedModel::GetRenderDevice())
    {
    }
    bool Run(bool chainActions);

private:
    void BuildBones();
    void BuildInverseBindMatrices();
    void Retype(ModelMesh& mesh, const DraftMesh& draft);
    bool BuildMesh(ModelMesh& mesh, DraftMesh& draft);
    void BuildSequences();
    void BindMesh(ModelMesh& mesh);
    void FillVertexBuffer(ModelMesh& mesh, const uint8_t* vertices);

    AnimatedModel& m_model;
    // The bind matrices as skinned records use them; BindRows holds vectors,
    // so the block is aligned by hand rather than trusting the allocator.
    ModelVector<uint8_t> m_bindRowBytes;
    const BindRows* m_bindRows = nullptr;
    const DraftBones& m_bones;
    DraftMeshes& m_meshes;
    const DraftSequences& m_sequences;
    RenderDevice* m_device;
};

bool Converter::Run(bool chainActions)
{
    m_model.m_rigidMeshCount = m_model.m_skinnedMeshCount = m_model.m_staticMeshCount = 0;
    for (const DraftMesh& draft : m_meshes)
    {
        if (draft.kind == KIND_RIGID)
            ++m_model.m_rigidMeshCount;
        else if (draft.kind == KIND_SKINNED)
            ++m_model.m_skinnedMeshCount;
        else
            ++m_model.m_staticMeshCount;
    }
    m_model.m_boneCount = static_cast<int16_t>(m_bones.size());
    m_model.m_sequenceCount = static_cast<int16_t>(m_sequences.size());
    BuildBones();
    // The bind matrices depend on the bones alone; with them at hand a
    // skinned mesh's influences are bound while its vertices are built.
    BuildInverseBindMatrices();
    size_t boneCount = m_model.m_inverseBindMatrices.size();
    m_bindRowBytes.resize(boneCount * sizeof(BindRows) + alignof(BindRows));
    uintptr_t at = reinterpret_cast<uintptr_t>(m_bindRowBytes.data());
    at = (at + alignof(BindRows) - 1) & ~uintptr_t(alignof(BindRows) - 1);
    BindRows* rows = reinterpret_cast<BindRows*>(at);
    for (size_t b = 0; b < boneCount; ++b)
        MakeBindRows(m_model.m_inverseBindMatrices[b], rows[b]);
    m_bindRows = rows;
    uint32_t count = static_cast<uint32_t>(m_meshes.size());
    if (count)
        m_model.m_meshes = new ModelMesh[count];
    m_model.m_meshCount = count;
    m_model.m_boxMin = CVector(10000, 10000, 10000);
    m_model.m_boxMax = CVector(-10000, -10000, -10000);
    for (uint32_t i = 0; i < count; ++i)
    {
        ModelMesh& mesh = m_model.m_meshes[i];
        mesh.m_index = static_cast<int32_t>(i);
        if (!BuildMesh(mesh, m_meshes[i]))
            return false;
    }
    BuildSequences();
    for (uint32_t i = 0; i < count; ++i)
        if (m_model.m_meshes[i].m_bone >= 0)
            BindMesh(m_model.m_meshes[i]);
    m_model.BuildActionTable(chainActions);
    m_model.BuildSkinVariants();
    m_model.UpdateSkinCount();
    m_model.AssignMeshSkinGroups();
    return true;
}

void Converter::BuildBones()
{
    m_model.m_bones.resize(m_bones.size());
    m_model.BonesChanged();
    for (size_t b = 0; b < m_bones.size(); ++b)
    {
        const DraftBone& draft = m_bones[b];
        ModelBone& bone = m_model.m_bones[b];
        memcpy(bone.name, draft.name, sizeof bone.name);
        bone.id = static_cast<int32_t>(b);
        bone.parent = draft.parent;
        bone.position = CVector(draft.rest.position[0], draft.rest.position[1], draft.rest.position[2]);
        bone.rotation =
            Quaternion(draft.rest.rotation[0], draft.rest.rotation[1], draft.rest.rotation[2], draft.rest.rotation[3]);
    }
}

// a times b: the sums of CMatrix's product, each from zero and in the
// same order of terms, four columns of a row at a time; the same floats.
CMatrix RowTimes(const CMatrix& a, const CMatrix& b)
{
    Float4 rows[4] = {Row(b, 0), Row(b, 1), Row(b, 2), Row(b, 3)};
    CMatrix r;
    for (int i = 0; i < 4; ++i)
    {
        Float4 sum = {0, 0, 0, 0};
        for (int k = 0; k < 4; ++k)
            sum += Splat(a.m[i][k]) * rows[k];
        memcpy(r.m[i], &sum, sizeof sum);
    }
    return r;
}

// Each bone's rest pose chained up to its root, inverted: the product
// GetBoneMatrix forms, factor by factor in the same order, so the same
// floats; only each bone's rest matrix is made once rather than once for
// every bone below it.
void Converter::BuildInverseBindMatrices()
{
    const ModelVector<ModelBone>& bones = m_model.m_bones;
    size_t count = bones.size();
    ModelVector<CMatrix> rest(count);
    for (size_t b = 0; b < count; ++b)
        rest[b].SetFromQuaternionAndPosition(bones[b].rotation, bones[b].position);
    m_model.m_inverseBindMatrices.resize(count);
    for (size_t b = 0; b < count; ++b)
    {
        CMatrix result = rest[b];
        int parent = bones[b].parent;
        for (size_t steps = 0; parent >= 0 && size_t(parent) < count && steps < count; ++steps)
        {
            result = RowTimes(result, rest[parent]);
            parent = bones[parent].parent;
        }
        m_model.m_inverseBindMatrices[b] = result.Invert();
    }
}

void Converter::Retype(ModelMesh& mesh, const DraftMesh& draft)
{
    int16_t* counter[5] = {nullptr, &m_model.m_rigidMeshCount, &m_model.m_skinnedMeshCount, nullptr,
                           &m_model.m_staticMeshCount};
    int32_t to = mesh.m_type;
    if (m_model.m_keepAnimated)
    {
        if (mesh.m_type == MESH_STATIC)
            to = MESH_BONE_ATTACHED;
    }
    else if (m_sequences.empty())
    {
        if (mesh.m_type == MESH_BONE_ATTACHED || mesh.m_type == MESH_SKINNED)
            to = MESH_STATIC;
    }
    else if (mesh.m_type == MESH_BONE_ATTACHED && MeshNeverMoves(draft, m_sequences, m_bones))
        to = MESH_STATIC;
    if (to == mesh.m_type)
        return;
    --*counter[mesh.m_type];
    ++*counter[to];
    mesh.m_type = to;
}

bool Converter::BuildMesh(ModelMesh& mesh, DraftMesh& draft)
{
    mesh.m_material = draft.material;
    mesh.m_skinGroup = -1;
    mesh.m_vertexFormat = draft.format;
    mesh.m_stride = uint32_t(draft.vertexSize);
    mesh.m_type = draft.kind;
    mesh.m_triangleCount = uint32_t(draft.triangleCount);
    mesh.m_vertexCount = draft.vertexCount;
    mesh.m_bone = draft.kind == KIND_SKINNED ? 0 : draft.bone;
    mesh.m_materialSets = &m_model.m_skins;
    Retype(mesh, draft);
    // A skinned mesh made static has no use for its weights.
    bool dropWeights = draft.kind == KIND_SKINNED && mesh.m_type == MESH_STATIC;
    for (const DraftComponent& c : draft.components)
        if (!(dropWeights && c.type == COMPONENT_WEIGHTS))
            mesh.m_components.push_back(VertexComponent{c.type, c.size});
    snprintf(mesh.m_name, sizeof mesh.m_name, "mesh%d", mesh.m_index);
    if (draft.vertexCount == 0 || draft.triangleCount == 0)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("ERROR: SAM model contains empty mesh named ") + mesh.m_name);
        mesh.m_name[0] = 0;
        mesh.m_bone = -1;
        return true;
    }
    size_t stride = mesh.m_stride;
    size_t vertices = size_t(draft.vertexCount);
    mesh.m_vertices = static_cast<uint8_t*>(KAlloc(vertices * stride));
    // The components' types differ, so their sizes add up to the bytes they
    // fill; bytes of the vertex no component fills are zero.
    size_t filled = 0;
    for (const DraftComponent& c : draft.components)
        filled += c.size > 0 ? size_t(c.size) : 0;
    if (filled < stride)
        memset(mesh.m_vertices, 0, vertices * stride);
    // A skinned mesh's positions and normals are placed by the pass that
    // builds its records, which reads them anyway; every format has both,
    // 12 bytes each, at the vertex's start.
    bool skinned = mesh.m_type == MESH_SKINNED;
    const DraftComponent* positions = skinned ? Find(draft, COMPONENT_POSITION) : nullptr;
    const DraftComponent* normals = skinned ? Find(draft, COMPONENT_NORMAL) : nullptr;
    if (skinned && (!positions || !normals || positions->size != 12 || normals->size != 12))
    {
        KLOG(LOG_LEVEL_ERROR, "Unsupported type of vertex");
        return false;
    }
    ModelVector<PlacedComponent> placed;
    const uint8_t* texture = nullptr;
    bool weights = false;
    for (const DraftComponent& c : draft.components)
    {
        if (c.size > 0)
        {
            size_t offset = size_t(ComponentOffset(mesh.m_components, c.type));
            if (skinned && offset == 24 && c.size == 8)
                texture = c.Data();
            else if (&c != positions && &c != normals)
                placed.push_back(PlacedComponent{offset, c.Data(), size_t(c.size)});
        }
        else if (c.type == COMPONENT_WEIGHTS && skinned)
            weights = true;
        else if (!dropWeights)
        {
            KLOG(LOG_LEVEL_ERROR, "Unknown  component of vertex ");
            return false;
        }
    }
    // A skinned mesh has an influence record for every vertex, one without
    // a weights component records no influence.
    if (skinned)
        mesh.m_skinVertices = static_cast<SkinVertex*>(KAlloc(sizeof(SkinVertex) * vertices));
    // The box in registers, lane by lane; of a position and a bound, a NaN
    // position keeps the bound.
    Float4 box[2] = {{m_model.m_boxMin.x, m_model.m_boxMin.y, m_model.m_boxMin.z, 0},
                     {m_model.m_boxMax.x, m_model.m_boxMax.y, m_model.m_boxMax.z, 0}};
    // The vertices in runs short enough to stay in the nearest cache, each
    // run built whole while it is at hand: its components placed one
    // component at a time, then per vertex the box; for a skinned mesh the
    // pass over its records places the position and normal (and the plain
    // format's texture coordinates) and takes the box as it goes.
    const uint8_t* weightsAt = draft.weights;
    for (size_t first = 0; first < vertices; first += kRun)
    {
        size_t end = std::min(vertices, first + kRun);
        uint8_t* run = mesh.m_vertices + first * stride;
        for (const PlacedComponent& c : placed)
            PlaceComponent(run + c.offset, stride, c.planar + first * c.size, c.size, end - first);
        if (skinned)
        {
            weightsAt = BuildSkinRun(run, stride, end - first, positions->Data() + first * 12,
                                     normals->Data() + first * 12, texture ? texture + first * 8 : nullptr,
                                     weights ? weightsAt : nullptr, m_bindRows,
                                     mesh.m_skinVertices + first, vertices - end, box);
            continue;
        }
        Float4 low = box[0], high = box[1];
        const uint8_t* vertex = run;
        for (size_t v = first; v < end; ++v, vertex += stride)
        {
            // The position sits at the vertex's start; the fourth lane (the
            // normal's first float, every vertex being at least 32 bytes)
            // rides along unused.
            Float4 p;
            memcpy(&p, vertex, 16);
            low = p < low ? p : low;
            high = high < p ? p : high;
        }
        box[0] = low;
        box[1] = high;
    }
    Float4 low = box[0], high = box[1];
    m_model.m_boxMin = CVector(low[0], low[1], low[2]);
    m_model.m_boxMax = CVector(high[0], high[1], high[2]);
    size_t indices = size_t(draft.triangleCount) * 3;
    mesh.m_triangles = static_cast<uint16_t*>(KAlloc(indices * sizeof(uint16_t)));
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The file's little-endian indices are already the host's.
    memcpy(mesh.m_triangles, draft.triangles, indices * sizeof(uint16_t));
#else
    for (size_t i = 0; i < indices; ++i)
        mesh.m_triangles[i] = GetU16(draft.triangles + 2 * i);
#endif
    mesh.m_drawIndices = mesh.m_triangles;
    mesh.m_drawIndexCount = 3 * draft.triangleCount;
    mesh.m_drawVertices = mesh.m_vertices;
    mesh.m_drawVertexCount = draft.vertexCount;
    if (m_device)
    {
        mesh.m_indexBuffer = m_device->CreateMeshIndexBuffer(mesh.m_drawIndexCount);
        if (uint16_t* target = mesh.m_indexBuffer.IsValid() ? m_device->LockMeshIndexBuffer(mesh.m_indexBuffer)
                                                            : nullptr)
        {
            memcpy(target, mesh.m_drawIndices, size_t(mesh.m_drawIndexCount) * 2);
            m_device->UnlockMeshIndexBuffer(mesh.m_indexBuffer);
        }
    }
    return true;
}

void Converter::BuildSequences()
{
    m_model.m_sequences.assign(m_sequences.size(), ModelSequence());
    size_t boneCount = m_bones.size();
    for (size_t s = 0; s < m_sequences.size(); ++s)
    {
        const DraftSequence& draft = m_sequences[s];
        ModelSequence& sequence = m_model.m_sequences[s];
        sequence.channelCount = static_cast<int16_t>(boneCount);
        sequence.frameCount = static_cast<int16_t>(draft.frameCount);
        sequence.ticksPerFrame = static_cast<int16_t>(draft.steps);
        sequence.linkCount = static_cast<int16_t>(draft.eventCount);
        sequence.nextSequence = static_cast<int16_t>(draft.next);
        memcpy(sequence.name, draft.name, sizeof draft.name);
        for (const DraftEvent& event : draft.events)
            sequence.links.push_back(SequenceLink{event.first, event.value, event.second});
        // Frame by frame, each frame's keys in bone order; appended into
        // reserved room rather than cleared first and then overwritten.
        sequence.keys.clear();
        sequence.keys.reserve(size_t(draft.frameCount) * boneCount);
        const uint8_t* t = draft.Transforms();
        for (int32_t f = 0; f < draft.frameCount; ++f)
            for (size_t b = 0; b < boneCount; ++b, t += kTransformRecord)
            {
                // Filled in its place, straight from the file's bytes.
                sequence.keys.emplace_back();
                SequenceKey& key = sequence.keys.back();
                key.bone = static_cast<int16_t>(b);
                key.position = GetVector(t);
                key.rotation = Quaternion(GetF32(t + 12), GetF32(t + 16), GetF32(t + 20), GetF32(t + 24));
            }
    }
}

void Converter::BindMesh(ModelMesh& mesh)
{
    size_t stride = mesh.m_stride;
    size_t vertices = size_t(mesh.m_vertexCount);
    // A skinned mesh's influences were bound as they were chosen.
    if (mesh.m_type == MESH_SKINNED)
        return;
    if (mesh.m_type == MESH_STATIC)
    {
        FillVertexBuffer(mesh, mesh.m_vertices);
        return;
    }
    const CMatrix& m = m_model.m_inverseBindMatrices[mesh.m_bone];
    uint8_t* copy = static_cast<uint8_t*>(KAlloc(vertices * stride));
    memcpy(copy, mesh.m_vertices, vertices * stride);
    bool tangent = Has(mesh.m_components, COMPONENT_TANGENT);
    size_t tangentAt = size_t(ComponentOffset(mesh.m_components, COMPONENT_TANGENT));
    for (size_t v = 0; v < vertices; ++v)
    {
        uint8_t* at = copy + v * stride;
        PutVector(at, TransformPoint(VectorAt(at), m));
        PutVector(at + 12, TransformDirection(VectorAt(at + 12), m));
        if (tangent)
            PutVector(at + tangentAt, TransformDirection(VectorAt(at + tangentAt), m));
    }
    if (m_model.m_noRenderResources)
    {
        mesh.m_drawVertices = copy;
        return;
    }
    FillVertexBuffer(mesh, copy);
    KFree(copy);
}

void Converter::FillVertexBuffer(ModelMesh& mesh, const uint8_t* vertices)
{
    if (!m_device)
        return;
    mesh.m_vertexBuffer = m_device->CreateMeshVertexBuffer(mesh.m_vertexFormat, mesh.m_vertexCount);
    if (!mesh.m_vertexBuffer.IsValid())
        return;
    // The device lays out its own vertex size; never write past it.
    size_t deviceSize = size_t(std::max(0, m_device->GetVertexSize(mesh.m_vertexFormat)));
    size_t bytes = std::min<size_t>(deviceSize, mesh.m_stride);
    if (uint8_t* target = static_cast<uint8_t*>(m_device->LockMeshVertexBuffer(mesh.m_vertexBuffer)))
    {
        for (int32_t v = 0; v < mesh.m_vertexCount; ++v)
            memcpy(target + size_t(v) * deviceSize, vertices + size_t(v) * mesh.m_stride, bytes);
        m_device->UnlockMeshVertexBuffer(mesh.m_vertexBuffer);
    }
}

}  // namespace

bool ConvertDraftModel(AnimatedModel& model, const CStr&, bool chainActions, const DraftBones& bones,
                       DraftMeshes& meshes, const DraftSequences& sequences)
{
    Converter converter(model, bones, meshes, sequences);
    return converter.Run(chainActions);
}
