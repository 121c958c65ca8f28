// AnimatedModel: drawing a list of meshes with one material set.
#include "AnimatedModel.h"
#include "AnimatedModelInstance.h"

#include <cstring>

namespace {

// The shader parameter a texture of each kind binds to, and the colour
// operation of its stage without a shader.
const int kShaderTextureParameter[5] = {8, 10, 12, 9, 11};
// Both tables are indexed by texture kind, so they must stay five entries long, in step with the
// kind < 5 tests below.
const int kStageColourOp[5] = {4, 0, 17, 0, 0};

// Puts the material on the device; its shader, or null when it has none.
ShaderEffect* ApplyMaterial(RenderDevice& device, const ModelMaterial& material)
{
    // With a shader the textures become its parameters, a texture of kind 1 going to parameter 10,
    // and the 17 material floats are not sent.
    if (material.shader)
    {
        device.PrepareShaderMaterial(material.shader);
        for (const MaterialTexture& t : material.textures)
            if (t.textureId >= 0 && t.kind >= 0 && t.kind < 5)
                material.shader->SetParameterTexture(kShaderTextureParameter[t.kind], t.textureId);
        return material.shader;
    }
    RenderMaterial values;
    static_assert(sizeof values == sizeof material.values, "the device's material is the model's 17 floats");
    memcpy(&values, material.values, sizeof values);
    device.SetMaterial(values);
    int stage = 0;
    for (const MaterialTexture& t : material.textures)
    {
        if (t.textureId >= 0)
        {
            device.SetTexture(stage, t.textureId, -1.0);
            device.SetTexCoordIndex(stage, 0, t.channel);
            device.SetTextureStageOp(stage, 1, t.kind >= 0 && t.kind < 5 ? kStageColourOp[t.kind] : 0);
        }
        // The stage advances for a missing texture too, so each keeps the stage of its place in
        // the list: with ids 7, -1, 9 the third still goes to stage 2.
        ++stage;
    }
    return nullptr;
}

void DrawMesh(RenderDevice& device, const ModelMesh& mesh, const AnimatedModelInstance& instance, ShaderEffect* effect)
{
    int baseVertex = 0;
    if (mesh.m_type == MESH_SKINNED)
    {
        uint8_t* vertices = instance.GetMeshVertices(mesh.m_index);
        int buffer = device.GetDynamicBuffer(mesh.m_vertexFormat);
        // baseVertex receives where the locked range begins; the index buffer is bound with it so
        // that the mesh's indices land on the copied vertices.
        void* out = vertices ? device.LockDynamicBuffer(buffer, mesh.m_drawVertexCount, &baseVertex, 0) : nullptr;
        // No room or no deformed vertices: the mesh is left out this time.
        if (!out)
            return;
        memcpy(out, vertices, size_t(mesh.m_drawVertexCount) * mesh.m_stride);
        device.UnlockBuffer(buffer);
        device.SetVertexBuffer(buffer);
        device.SetMeshIndexBuffer(mesh.m_indexBuffer, baseVertex);
    }
    else
    {
        if (mesh.m_type == MESH_BONE_ATTACHED)
        {
            // The bone matrix applies to this mesh alone, so the pop after the draw must match
            // this push. The early return lies in the skinned branch, which pushes nothing, so the
            // stack stays balanced.
            device.PushWorldMatrix();
            device.MultiplyWorldMatrix(instance.GetBoneMatrix(mesh.m_bone));
        }
        device.SetMeshVertexBuffer(mesh.m_vertexBuffer);
        baseVertex = mesh.m_vertexBuffer.first;
        device.SetMeshIndexBuffer(mesh.m_indexBuffer, baseVertex);
    }
    // Three indices make a triangle, so 36 give 12; a remainder is dropped.
    int triangles = mesh.m_drawIndexCount / 3;
    if (effect)
        device.DrawIndexedRange(3, effect, 0, mesh.m_drawVertexCount, mesh.m_indexBuffer.first, triangles);
    else
        device.DrawIndexedDynamic(3, 0, mesh.m_drawVertexCount, mesh.m_indexBuffer.first, triangles);
    if (mesh.m_type == MESH_BONE_ATTACHED)
        device.PopWorldMatrix();
}

}  // namespace

int AnimatedModel::RenderMeshes(const CMatrix& world, AnimatedModelInstance& instance,
                                const ModelVector<ModelMesh*>& meshes, int set)
{
    RenderDevice* device = GetRenderDevice();
    // Without a device nothing is drawn, yet the answer is 1 as after a full draw, so a caller
    // cannot tell the two apart.
    if (!device)
        return 1;
    device->SetWorldMatrix(world);
    for (ModelMesh* mesh : meshes)
    {
        if (!mesh || mesh->m_bone < 0)
            continue;
        ShaderEffect* effect = nullptr;
        if (const ModelMaterial* material = mesh->GetMaterial(set))
            effect = ApplyMaterial(*device, *material);
        // Runs for each drawn mesh between the material and the draw, with null when the mesh has
        // no material or no shader.
        SetModelShaderDefaults(effect);
        DrawMesh(*device, *mesh, instance, effect);
    }
    device->ResetWorldMatrix(1);
    return 1;
}
