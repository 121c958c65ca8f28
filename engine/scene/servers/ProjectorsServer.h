#pragma once
// ProjectorsServer: the resource server of projected lights. An item is a
// kind of projector (its texture and its reach) read from a "Projector"
// file. Drawing one projector lights, inside its 60-degree cone, this
// frame's visible landscape cells, their roads and the animated models in
// them, each with the scene graph's projector shader of its kind.
//
// Lifetimes: the server owns its descriptors and one reference on every
// item's texture and on the attenuation texture; Release frees the items,
// the destructor the attenuation texture too.
// Errors: a refused file answers -1 with a log line at level 18; a bad id
// draws nothing. Without a world (or its scene graph) a projector sets its
// textures and states and lights nothing.
//
// Also here: the frame counts both projected-light servers keep and the
// overlay that shows them.
#include "core/CMatrix.h"
#include "core/KernelAlloc.h"
#include "scene/servers/DescriptorFile.h"

#include <cstdint>

class StatGroup;

// An item's payload.
struct ProjectorDescriptor
{
    KERNEL_ALLOCATED

    int32_t radius = 0;       // reach, world units; "Radius" read as "%d"
    int32_t textureId = -1;   // the projected texture; "Texture"
};

enum ProjectorQueryCode
{
    PROJECTOR_QUERY_RADIUS = 0x2801,  // float: the item's radius
};

// Counts of the drawn lights, their cells and their models since they were
// last shown; process-wide, kept between frames.
struct ProjectedPassStats
{
    int32_t counts[3] = {0, 0, 0};  // lights drawn, cells lit, models lit
    int32_t shownFrame = 0;         // the frame they were last shown in
};

// When "g_showProjectorsStats" is on and the frame differs from the last
// shown one: the three counts as "%-12s %8d" lines at x 724 from firstY on,
// 12 units apart, in the UI font "Lucida Console"; then they restart at 0.
void ShowProjectedPassStats(ProjectedPassStats& stats, const char* const names[3], float firstY);

class ProjectorsServer : public DescriptorServer<ProjectorDescriptor>
{
public:
    ProjectorsServer();
    ~ProjectorsServer() override;

    bool Init() override;
    bool Release() override;
    int AddItem(const char* fileRef, const char* name) override;
    bool QueryItem(int id, int code, void* out) override;
    bool Notify(int) override { return true; }
    // -2 and -3 bracket the pass; an item id draws one projector of a
    // LightRenderRecord (it sits at the matrix's fourth row and looks along
    // its second).
    void RenderItem(int id, void* params) override;
    bool SaveServerFile(const char*) override { return true; }
    void LoadItemRefs(ItemRefs& refs) override;

    const CMatrix& GetProjectorMatrix() const { return m_projectorMatrix; }
    int GetAttenuationTexture() const { return m_attenuationTexture; }

    static ProjectedPassStats& FrameStats();

private:
    void DrawProjector(const ProjectorDescriptor& descriptor, const CMatrix& node);

    int32_t m_attenuationTexture = -1;
    CMatrix m_texBias;          // projected coordinates to texture coordinates
    CMatrix m_projection;       // 60 degrees, near 0.1, far 100
    CMatrix m_projectorMatrix;  // m_projection · m_texBias
    StatGroup* m_stats = nullptr;
};

ResourceServer* CreateProjectorsServer();
