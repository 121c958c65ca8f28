// Animated playback at scale: 100 instances of a 30-bone model with one
// skinned mesh of 1k, 5k or 20k vertices of 4 influences, each frame
// advanced, posed, its bones evaluated and its mesh skinned, against the
// floor of a plain loop doing the same weighted transforms on the same
// arrays.
#include "models/AnimatedModel.h"
#include "models/AnimatedModelInstance.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Milliseconds on a clock that never goes backwards; only differences between two calls mean
// anything.
double Now()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Takes the shortest run, the one least disturbed by other work on the machine. State captured by
// f carries over from run to run.
template <class F>
double Best(int runs, F f)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i)
    {
        double t = Now();
        f();
        best = std::min(best, Now() - t);
    }
    return best;
}

const int kBones = 30;
const int kInstances = 100;
const int kFrames = 30;
// Three floats of position, three of normal and two of texture coordinates, 4 bytes each.
const uint32_t kStride = 32;  // VERTEX_XYZNT1

// Fills the model's fields by hand instead of loading a file, so every count set here must agree
// with the array it describes.
void BuildModel(AnimatedModel& model, int vertices)
{
    for (int b = 0; b < kBones; ++b)
    {
        ModelBone bone;
        memset(bone.name, 0, sizeof bone.name);
        snprintf(bone.name, sizeof bone.name, "bone%d", b);
        bone.id = b;
        // The parent's index is lower than the bone's own, so walking the list in order meets
        // parents first: bone 29 goes up through 14, 6 and 2 to 0.
        bone.parent = b == 0 ? -1 : (b - 1) / 2;  // a tree five levels deep
        bone.position = CVector(0, 1, 0);
        bone.rotation = Quaternion();
        model.m_bones.push_back(bone);
        model.m_inverseBindMatrices.push_back(CMatrix::Identity());
    }
    model.m_boneCount = kBones;
    model.m_sequences.resize(1);
    ModelSequence& s = model.m_sequences[0];
    strcpy(s.name, "STAND1");
    s.channelCount = kBones;
    s.frameCount = kFrames;
    s.ticksPerFrame = 33;
    s.nextSequence = 0;
    // Keys are stored frame by frame, one per bone: frame 2 of bone 5 is key 2 * 30 + 5 = 65.
    for (int f = 0; f < kFrames; ++f)
        for (int b = 0; b < kBones; ++b)
        {
            SequenceKey key;
            key.bone = int16_t(b);
            key.position = CVector(0.01f * f, 1, 0);
            // Angles step from 0 to 0.5 radians: frame 3 of bone 4 gives 25 % 11 = 3, so 0.15.
            // Neighbouring frames always differ, as 7 is no multiple of 11.
            key.rotation.FromAxisAngle(CVector(0, 0, 1), 0.05f * float((f * 7 + b) % 11));
            s.keys.push_back(key);
        }
    model.m_sequenceCount = 1;
    model.m_meshes = new ModelMesh[1];
    model.m_meshCount = 1;
    model.m_skinnedMeshCount = 1;
    ModelMesh& mesh = model.m_meshes[0];
    mesh.m_type = MESH_SKINNED;
    mesh.m_stride = kStride;
    mesh.m_vertexFormat = VERTEX_XYZNT1;
    mesh.m_vertexCount = vertices;
    mesh.m_vertices = static_cast<uint8_t*>(KAlloc(size_t(vertices) * kStride));
    // Skinning in PlainSkin writes only 24 of the 32 bytes, so the rest of each vertex keeps these
    // zeros.
    memset(mesh.m_vertices, 0, size_t(vertices) * kStride);
    // Drawing uses the same buffer and count, with no separate copy.
    mesh.m_drawVertices = mesh.m_vertices;
    mesh.m_drawVertexCount = vertices;
    mesh.m_skinVertices = static_cast<SkinVertex*>(KAlloc(sizeof(SkinVertex) * size_t(vertices)));
    for (int v = 0; v < vertices; ++v)
    {
        // The memory comes straight from KAlloc with no constructor run, so the count and every
        // influence are set here.
        SkinVertex& sv = mesh.m_skinVertices[v];
        sv.count = kMaxInfluences;
        // Four weights of 0.25 add up to 1. The steps of 7 give each vertex four different bones:
        // vertex 25 uses 25, 2, 9 and 16.
        for (int k = 0; k < kMaxInfluences; ++k)
            sv.influences[k] =
                SkinInfluence{uint16_t((v + 7 * k) % kBones), 0.25f, CVector(float(v % 13), float(k), 1), CVector(0, 1, 0)};
    }
}

// The floor: each vertex's four influences transformed by the instance's
// bone matrices and summed, written where the skinning writes.
void PlainSkin(const AnimatedModelInstance& instance, const ModelMesh& mesh, uint8_t* out)
{
    // Reads the matrices as they stand, so the bones must have been evaluated before; main runs
    // the playback first.
    const BoneState* bones = instance.GetBoneStates();
    for (int v = 0; v < mesh.m_vertexCount; ++v)
    {
        const SkinVertex& sv = mesh.m_skinVertices[v];
        // Position in the first three places, normal in the last three.
        float sum[6] = {0, 0, 0, 0, 0, 0};
        for (int k = 0; k < sv.count; ++k)
        {
            const SkinInfluence& in = sv.influences[k];
            const CMatrix& m = bones[in.bone].matrix;
            for (int c = 0; c < 3; ++c)
            {
                // Vectors are rows multiplied from the left, so the translation sits in row 3. It
                // is added to the position but not to the normal, which is a direction.
                sum[c] += in.weight * (in.position.x * m.m[0][c] + in.position.y * m.m[1][c] +
                                       in.position.z * m.m[2][c] + m.m[3][c]);
                sum[3 + c] += in.weight * (in.normal.x * m.m[0][c] + in.normal.y * m.m[1][c] + in.normal.z * m.m[2][c]);
            }
        }
        // Copies 24 bytes and steps by the full stride, leaving the texture coordinates alone.
        memcpy(out + size_t(v) * mesh.m_stride, sum, sizeof sum);
    }
}

}  // namespace

int main()
{
    printf("Playback of %d instances of a %d-bone model: Advance + ComputePose + bones + SkinMesh vs a plain "
           "weighted-transform loop (best of 15 frames)\n",
           kInstances, kBones);
    bool met = true;
    // Zero marks that no size has been measured yet; the first one becomes the baseline for the
    // growth figure.
    double firstPerVertex = 0;
    for (int vertices : {1000, 5000, 20000})
    {
        AnimatedModel model;
        BuildModel(model, vertices);
        ModelVector<AnimatedModelInstance> instances(kInstances);
        for (int i = 0; i < kInstances; ++i)
        {
            instances[i].Init(&model);
            instances[i].SetSequence(0);
            instances[i].Advance(7 * i);  // the instances are out of step
        }
        const ModelMesh& mesh = model.m_meshes[0];
        int stamp = 1;
        double play = Best(15, [&] {
            // Every timed frame gets a new stamp, and the pose and the bones of that frame share
            // it.
            ++stamp;
            for (AnimatedModelInstance& instance : instances)
            {
                instance.Advance(16);
                instance.ComputePose(stamp);
                // All the bones are evaluated before the mesh is skinned, since each vertex mixes
                // four of them.
                for (int b = 0; b < kBones; ++b)
                    model.UpdateBoneState(instance, stamp, b);
                model.SkinMesh(instance, mesh, instance.GetMeshVertices(0), true);
            }
        });
        // Works from the bone matrices left by the last playback run and overwrites the same
        // vertices, so it pays for the weighted transforms alone.
        double floor = Best(15, [&] {
            for (AnimatedModelInstance& instance : instances)
                PlainSkin(instance, mesh, instance.GetMeshVertices(0));
        });
        double ratio = play / floor;
        // Milliseconds for one vertex across all 100 instances; a steady value over the sizes
        // means linear growth.
        double perVertex = play / vertices;
        if (firstPerVertex == 0)
            firstPerVertex = perVertex;
        // One size above 1.5 is enough to miss the target, whatever the later sizes do.
        met = met && ratio <= 1.5;
        printf("%6d vertices: playback %8.3f ms, floor %8.3f ms, ratio %.2f, per 1k vertices %.3f ms (%.2f of "
               "the smallest)\n",
               vertices, play, floor, ratio, perVertex * 1000, perVertex / firstPerVertex);
    }
    printf("target (within 1.5x at every size): %s\n", met ? "met" : "missed");
    // A missed target is only printed; the exit code stays 0.
    return 0;
}
