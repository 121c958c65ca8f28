// Diagnostic overlays of a model or one of its instances: link points,
// skeleton, vertex normals, collision primitives and bone parts; and the
// texture filter setting. Lines, triangles, boxes and labels go through the
// server host's helpers, everything else through the render device.
// Compiled into the scene library, which owns the host.
#include "models/AnimatedModel.h"
#include "models/AnimatedModelInstance.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/MatrixTransform.h"
#include "models/ModelDrawHost.h"

#include <cmath>
#include <cstring>

namespace {

// Null without a host or without its render device, so each caller tests the result and draws or
// sets nothing.
RenderDevice* HostDevice()
{
    ModelDrawHost* host = GetModelDrawHost();
    return host ? host->GetRenderDevice() : nullptr;
}

const uint32_t kRed = 0xFFFF0000;
const uint32_t kGreen = 0xFF00FF00;
const uint32_t kBlue = 0xFF0000FF;
const uint32_t kWhite = 0xFFFFFFFF;
const float kPi = 3.14159265358979f;
// Steps around a full circle for both spheres and cylinders, and also from pole to pole.
// DrawCylinder's own step of kPi / 10 closes the circle only while this is 20, so change the two
// together.
const int kSegments = 20;
const int kNormalFormat = 7;

// Rows 0 to 2 of a matrix are its axes and row 3 its position, because matrices here act on row
// vectors.
CVector Row(const CMatrix& m, int row)
{
    return CVector(m.m[row][0], m.m[row][1], m.m[row][2]);
}

// Builds the primitive's placement in its parent space: rotation first, then the position written
// into row 3. DrawShape draws around the origin and relies on this matrix to put the shape in
// place.
CMatrix Frame(const CollisionPrimitive& primitive)
{
    CMatrix frame;
    frame.SetFromQuaternionAndPosition(primitive.rotation, CVector(0, 0, 0));
    if (primitive.kind == 2)
    {
        // The capsule's axis: a quarter turn about x after its rotation.
        CMatrix quarter = CMatrix::Identity();
        quarter.m[1][1] = 0;
        quarter.m[1][2] = 1;
        quarter.m[2][1] = -1;
        quarter.m[2][2] = 0;
        // With row vectors the left factor acts first: the quarter turn takes the cylinder's z
        // axis, (0, 0, 1), to (0, -1, 0), and the primitive's own rotation then turns that.
        // Swapping the factors would turn about the parent's x axis instead.
        frame = quarter * frame;
    }
    frame.m[3][0] = primitive.position.x;
    frame.m[3][1] = primitive.position.y;
    frame.m[3][2] = primitive.position.z;
    return frame;
}

void DrawSphere(ModelDrawHost* host, float radius, uint32_t colour)
{
    // Latitude runs from -90 to 90 degrees in steps of 9, longitude in steps of 18, so lon 20
    // comes round to lon 0. The poles lie on the y axis: lat 0 gives (0, -radius, 0) and lat 10
    // the equator.
    auto point = [radius](int lat, int lon) {
        float a = -kPi / 2 + lat * kPi / kSegments;
        float b = lon * kPi / (kSegments / 2);
        return CVector(radius * std::cos(a) * std::cos(b), radius * std::sin(a), radius * std::cos(a) * std::sin(b));
    };
    for (int i = 0; i < kSegments; ++i)
        for (int j = 0; j < kSegments; ++j)
        {
            CVector p00 = point(i, j), p01 = point(i, j + 1), p10 = point(i + 1, j), p11 = point(i + 1, j + 1);
            // Two triangles per cell, 800 for the sphere. In the rows touching a pole two corners
            // meet, so one of the two shrinks to a line there.
            host->DrawTriangle(p00, p10, p11, colour);
            host->DrawTriangle(p00, p11, p01, colour);
        }
}

// Draws a closed cylinder centred on the origin along z. The length is the whole height, so a
// length of 4 spans z from -2 to 2, and the ends are flat.
void DrawCylinder(ModelDrawHost* host, float radius, float length, uint32_t colour)
{
    float half = length / 2;
    const float step = kPi / 10;
    for (int k = 0; k < kSegments; ++k)
    {
        float a0 = k * step, a1 = (k + 1) * step;
        CVector r0(radius * std::cos(a0), radius * std::sin(a0), 0);
        CVector r1(radius * std::cos(a1), radius * std::sin(a1), 0);
        CVector top(0, 0, half), bottom(0, 0, -half);
        host->DrawTriangle(top, r0 + top, r1 + top, colour);
        // The rim points come in the opposite order to the top cap's, so that both caps wind
        // outwards.
        host->DrawTriangle(bottom, r1 + bottom, r0 + bottom, colour);
        host->DrawTriangle(r0 + bottom, r0 + top, r1 + top, colour);
        host->DrawTriangle(r0 + bottom, r1 + top, r1 + bottom, colour);
    }
}

// What size means depends on the kind: full edge lengths for a box, the radius in x for a sphere,
// the radius in x and the length in y for a capsule. A box of size (2, 4, 6) runs from (-1, -2,
// -3) to (1, 2, 3). Another kind draws nothing.
void DrawShape(ModelDrawHost* host, const CollisionPrimitive& primitive, uint32_t colour)
{
    const CVector& s = primitive.size;
    switch (primitive.kind)
    {
    case 0:
        host->DrawBox(CVector(-s.x / 2, -s.y / 2, -s.z / 2), CVector(s.x / 2, s.y / 2, s.z / 2), colour);
        break;
    case 1:
        DrawSphere(host, s.x, colour);
        break;
    case 2:
        DrawCylinder(host, s.x, s.y, colour);
        break;
    default:
        break;
    }
}

// Draws the bone's x, y and z axes in red, green and blue from its position. Each line is half its
// matrix row long, so a scaled bone shows longer or shorter axes.
void DrawAxes(ModelDrawHost* host, RenderDevice* device, const CMatrix& bone)
{
    CVector at = Row(bone, 3);
    device->SetDeviceStateA(0);
    device->SetAlphaTestRef(0);
    device->SetTexture(0, -1, -1.0);
    host->DrawLine(at, at + Row(bone, 0) * 0.5f, kRed);
    host->DrawLine(at, at + Row(bone, 1) * 0.5f, kGreen);
    host->DrawLine(at, at + Row(bone, 2) * 0.5f, kBlue);
    device->RestoreDeviceStateA();
}

// The point is made relative to the camera before it is projected; the text then goes out in
// screen coordinates.
void DrawLabel(ModelDrawHost* host, RenderDevice* device, const CVector& at, const char* name)
{
    CVector screen = device->ProjectToScreen(at - device->GetCameraPosition());
    host->SelectUIFont(CStr("Tahoma"), 14.0f, 0, host->GetCodePage());
    host->DrawText(screen.x, screen.y, kWhite, CStr(name), 0, -1);
}

// The states the wire shapes of collision and bone parts are drawn in:
// wireframe, no culling, no depth test, no textures, under the model's
// world matrix; EndShapeOverlay gives them back.
void BeginShapeOverlay(RenderDevice& device, const CMatrix& world)
{
    device.SetWorldMatrix(world);
    device.PushFillMode(1);
    device.SetCullMode(0, 0);
    device.PushDepthMode(0);
    device.SetTexture(0, -1, -1.0);
    device.SetTexture(1, -1, -1.0);
}

// Fill and depth modes are stacked, so each BeginShapeOverlay needs exactly one call of this; a
// return between the two would leave the stacks unbalanced.
void EndShapeOverlay(RenderDevice& device)
{
    device.ResetWorldMatrix(1);
    device.PopFillMode();
    device.PopDepthMode();
}

}  // namespace

void AnimatedModel::DrawLinkPoints(const CMatrix& world, const AnimatedModelInstance* instance,
                                   const ModelVector<ModelMesh*>& visibleMeshes) const
{
    ModelDrawHost* host = GetModelDrawHost();
    RenderDevice* device = host ? host->GetRenderDevice() : nullptr;
    if (!device)
        return;
    device->SetWorldMatrix(world);
    device->PushDepthMode(0);
    device->SetDeviceStateC(0);
    device->SetDeviceStateA(0);
    device->SetTexture(0, -1, -1.0);
    // The instance is asked only when it holds bone states. One without them answers the root
    // matrix for each bone, which would pile the link points onto one spot; the model's bind pose
    // is used instead.
    bool posed = instance && instance->GetBoneStates();
    for (size_t b = 0; b < m_bones.size(); ++b)
    {
        const ModelBone& bone = m_bones[b];
        if (std::strncmp(bone.name, "LP_", 3) != 0)
            continue;
        // A link point on a hidden part stays hidden: every mesh carried
        // by its parent must be visible.
        bool shown = true;
        // The loop ends at the first hidden mesh. If the parent carries meshes 2 and 5 and only 2
        // is listed, the link point is hidden; if it carries no mesh, the point stays shown.
        for (uint32_t m = 0; m < m_meshCount && shown; ++m)
        {
            if (m_meshes[m].m_bone != bone.parent)
                continue;
            bool listed = false;
            // Meshes are matched by address, so the list must point into this model's own
            // m_meshes; an equal copy would count as hidden.
            for (ModelMesh* visible : visibleMeshes)
                listed = listed || visible == &m_meshes[m];
            shown = listed;
        }
        if (!shown)
            continue;
        CMatrix matrix = posed ? instance->GetBoneMatrix(static_cast<int>(b)) : GetBoneMatrix(static_cast<int>(b));
        DrawLabel(host, device, Row(matrix, 3), bone.name);
        DrawAxes(host, device, matrix);
    }
    device->ResetWorldMatrix(1);
    device->PopDepthMode();
    device->RestoreDeviceStateC();
    device->RestoreDeviceStateA();
}

// Draws the bones that have children, each with axes, name and a line to its parent. Unlike the
// other overlays it sets no world matrix itself.
void AnimatedModel::DrawSkeleton(const AnimatedModelInstance* instance) const
{
    ModelDrawHost* host = GetModelDrawHost();
    RenderDevice* device = host ? host->GetRenderDevice() : nullptr;
    if (!device)
        return;
    device->SetDeviceStateC(0);
    device->PushDepthMode(0);
    bool posed = instance && instance->GetBoneStates();
    auto matrixOf = [&](int b) { return posed ? instance->GetBoneMatrix(b) : GetBoneMatrix(b); };
    for (size_t b = 0; b < m_bones.size(); ++b)
    {
        // Bones without children are left out. In a chain 0, 1, 2 the bones 0 and 1 are drawn with
        // a line between them, and 2 gets nothing. The links are the model's own, so a sequence's
        // re-parenting moves the bones but does not change which are joined.
        bool parentOfSome = false;
        for (const ModelBone& other : m_bones)
            parentOfSome = parentOfSome || other.parent == static_cast<int32_t>(b);
        if (!parentOfSome)
            continue;
        CMatrix matrix = matrixOf(static_cast<int>(b));
        DrawAxes(host, device, matrix);
        int parent = m_bones[b].parent;
        // A root has no parent to join and gets just its axes and label.
        if (parent >= 0 && size_t(parent) < m_bones.size())
        {
            // DrawAxes has restored this state at its end, so it is set again for the line.
            device->SetDeviceStateA(0);
            host->DrawLine(Row(matrix, 3), Row(matrixOf(parent), 3), kWhite);
            device->RestoreDeviceStateA();
        }
        DrawLabel(host, device, Row(matrix, 3), m_bones[b].name);
    }
    device->PopDepthMode();
    device->RestoreDeviceStateC();
}

// Draws a line from each vertex along its normal, mesh by mesh, through a dynamic vertex buffer.
// Skinned meshes are passed over: only static and bone-attached ones qualify.
void AnimatedModel::DrawNormals(const CMatrix& world, const AnimatedModelInstance* instance) const
{
    RenderDevice* device = HostDevice();
    if (!device)
        return;
    device->SetWorldMatrix(world);
    for (uint32_t m = 0; m < m_meshCount; ++m)
    {
        const ModelMesh& mesh = m_meshes[m];
        bool attached = mesh.m_type == MESH_BONE_ATTACHED;
        // Six floats, position and then normal, are read from the start of each vertex, so a
        // stride below 24 would read into the next vertex or past the last one.
        if ((!attached && mesh.m_type != MESH_STATIC) || !mesh.m_drawVertices || mesh.m_stride < 24 ||
            mesh.m_drawVertexCount <= 0)
            continue;
        // Static meshes keep the identity. For an attached mesh the vertices are first taken
        // through the bone's inverse bind matrix here, and the bone's matrix on the world stack
        // then carries them to the pose. Without an instance the model's root matrix stands in for
        // the bone's.
        CMatrix space = CMatrix::Identity();
        if (attached)
        {
            device->PushWorldMatrix();
            device->MultiplyWorldMatrix(instance ? instance->GetBoneMatrix(mesh.m_bone) : m_rootMatrix);
            if (mesh.m_bone >= 0 && size_t(mesh.m_bone) < m_inverseBindMatrices.size())
                space = m_inverseBindMatrices[size_t(mesh.m_bone)];
        }
        int buffer = device->GetDynamicBuffer(kNormalFormat);
        int first = 0;
        int stride = device->GetVertexSize(kNormalFormat);
        // Each normal needs two vertices, its foot and its tip: a mesh of 10 vertices asks for
        // room for 20 and draws 10 lines.
        uint8_t* room = static_cast<uint8_t*>(device->LockVertexBuffer(buffer, 2 * mesh.m_drawVertexCount, &first, 0));
        if (room && stride >= 12)
        {
            device->SetTexture(0, -1, -1.0);
            for (int v = 0; v < mesh.m_drawVertexCount; ++v)
            {
                float f[6];
                // Copied out rather than read through a float pointer, since a vertex's bytes need
                // not be aligned for floats.
                std::memcpy(f, mesh.m_drawVertices + size_t(v) * mesh.m_stride, sizeof f);
                CVector p = TransformPoint(CVector(f[0], f[1], f[2]), space);
                CVector n = TransformDirection(CVector(f[3], f[4], f[5]), space);
                CVector q = p + n * 0.5f;
                // Vertex v fills slots 2v and 2v + 1. With a stride of 16, vertex 3 writes its
                // foot at byte 96 and its tip at byte 112.
                std::memcpy(room + size_t(2 * v) * stride, &p, 12);
                std::memcpy(room + size_t(2 * v + 1) * stride, &q, 12);
            }
            device->UnlockBuffer(buffer);
            device->SetVertexBuffer(buffer);
            device->DrawPrimitive(RENDER_LINE_LIST, 0, mesh.m_drawVertexCount);
        }
        // Outside the test of the lock, so the push made for an attached mesh is undone even when
        // no room was given.
        if (attached)
            device->PopWorldMatrix();
    }
    device->ResetWorldMatrix(1);
}

// Draws the primitives, each under its own frame on top of the world matrix, then the collision
// triangles. The triangles' vertices are already in model space, so they need the world matrix
// alone, which the last pop has brought back.
void AnimatedModel::DrawCollision(const CMatrix& world, uint32_t colour) const
{
    ModelDrawHost* host = GetModelDrawHost();
    RenderDevice* device = host ? host->GetRenderDevice() : nullptr;
    if (!device)
        return;
    BeginShapeOverlay(*device, world);
    for (const CollisionPrimitive& primitive : m_collisionPrimitives)
    {
        device->PushWorldMatrix();
        device->MultiplyWorldMatrix(Frame(primitive));
        DrawShape(host, primitive, colour);
        device->PopWorldMatrix();
    }
    for (const CollisionTriangle& t : m_collisionTriangles)
    {
        // A triangle naming a vertex outside the array is skipped, the others are still drawn.
        if (t.v[0] >= m_collisionVertices.size() || t.v[1] >= m_collisionVertices.size() ||
            t.v[2] >= m_collisionVertices.size())
            continue;
        host->DrawTriangle(m_collisionVertices[t.v[0]], m_collisionVertices[t.v[1]], m_collisionVertices[t.v[2]],
                           colour);
    }
    EndShapeOverlay(*device);
}

void AnimatedModel::DrawBoneParts(const CMatrix& world, const AnimatedModelInstance* instance, uint32_t colour) const
{
    ModelDrawHost* host = GetModelDrawHost();
    RenderDevice* device = host ? host->GetRenderDevice() : nullptr;
    if (!device)
        return;
    BeginShapeOverlay(*device, world);
    for (const BonePart& part : m_partRecords)
    {
        // Without an instance the bones stand in the bind pose, where an index outside the model
        // gives the identity and leaves the part in model space.
        CMatrix bone = instance ? instance->GetBoneMatrix(part.bone) : GetBoneMatrix(part.bone);
        device->PushWorldMatrix();
        // Read from left to right: the shape goes into the bone's space, then into the model's,
        // and the world matrix below it on the stack comes last.
        device->MultiplyWorldMatrix(Frame(part.primitive) * bone);
        DrawShape(host, part.primitive, colour);
        device->PopWorldMatrix();
    }
    EndShapeOverlay(*device);
}

// Turns the texture filter setting into sampler states: 3 is anisotropic, 5 linear with blending
// between mip levels, and any other value linear within the nearest mip level.
void ApplyTextureFilterSetting()
{
    RenderDevice* device = HostDevice();
    if (!device)
        return;
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    // Without a client the value is 4, which takes the last branch below.
    int value = client ? client->g_texturesFilter.GetInt() : 4;
    if (value == 3)
    {
        device->SetSamplerState("MIN_MAG_FILTER", "Anisotropic");
        device->SetSamplerState("MIP_FILTER", "Linear");
    }
    else if (value == 5)
    {
        device->SetSamplerState("MIN_MAG_FILTER", "Linear");
        device->SetSamplerState("MIP_FILTER", "Linear");
    }
    else
    {
        device->SetSamplerState("MIN_MAG_FILTER", "Linear");
        device->SetSamplerState("MIP_FILTER", "Point");
    }
    device->ApplySamplerStates();
}
