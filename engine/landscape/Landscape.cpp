// Landscape: the class record, construction and teardown, the small
// accessors, the lightmap and the view distances.
#include "landscape/Landscape.h"
#include "landscape/Grass.h"

#include "console/IConsole.h"
#include "core/Assert.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "plugins/RenderDevice.h"
#include "scene/NameIndexRegistry.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"

#include <cmath>

IMPLEMENT_RTCLASS(Landscape, SgNode, nullptr)

int g_landscapeEditing = 0;

// Any nonzero value is stored as 1, so readers can compare with 1.
void SetLandscapeEditing(int on)
{
    g_landscapeEditing = on ? 1 : 0;
}

void TileDrawList::Add(uint32_t entry)
{
    // Both limits matter: a new list has its full capacity but no slots, and takes nothing until
    // entries has been sized.
    if (count < capacity && count < entries.size())
        entries[count++] = entry;
}

namespace {

const size_t kScratchBytes = 70400;
// The position is the index GetStatGroup takes; the grass drawing asks for number 2.
const char* const kStatGroupNames[4] = {"ls update vis", "ls render", "ls grass", "ls water"};

IConsole* Console()
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    return client ? client->GetConsole() : nullptr;
}

// Reports a shader that did not load under the member's name.
template <class T>
T* CheckedShader(T* shader, const char* member)
{
    // The failure is only reported and null is still returned, so code using the shader members
    // has to allow for null.
    if (!shader)
        AssertFailed(member, __FILE__, __LINE__);
    return shader;
}

}  // namespace

// The delegated constructor sets the plain defaults, and this body adds what a clone lacks. The
// variable is initialised before CreateRenderResources registers it, and the ownership flag is set
// last, once there is something to release.
Landscape::Landscape() : Landscape(CloneTag())
{
    m_lockVis.Init("lockVis", "0", CVAR_BOOL, CVAR_NORMAL);
    CreateNamedBuffers();
    m_scratch.assign(kScratchBytes, 0);
    CreateWaterQueries();
    CreateRenderResources();
    m_ownsResources = true;
}

// Reserves 8 x 5 x 4 x 25 x 2 = 8000 floats, all zero.
Landscape::Landscape(CloneTag) : m_tileLayerUVs(8 * 5 * 4 * 25 * 2, 0.0f) {}

// The order of the teardown: what a level built, the construction's device
// objects and scratch memory, the alpha-set masks, the construction's
// buffers, then the console variable and the shaders.
Landscape::~Landscape()
{
    // Virtual calls made from a destructor run this class's own versions, so an Unload overridden
    // in a subclass is not reached from here.
    Unload();
    ReleaseWaterShaders();
    ReleaseWaterQueries();
    // Swapping with an empty vector gives the memory back at this point; clear() would keep the
    // capacity.
    KVector<uint8_t>().swap(m_scratch);
    ReleaseAlphaSetMasks();
    ReleaseConstructionBuffers();
    // A clone never registered the console variable or loaded these shaders, so it must not undo
    // either.
    if (m_ownsResources)
        ReleaseRenderResources();
    delete m_grass;
}

Object* Landscape::Clone()
{
    return new Landscape(CloneTag());
}

bool Landscape::Render(int, const CMatrix&, float, float)
{
    AssertFailed("0", __FILE__, __LINE__);
    return false;
}

// Looked up afresh on each call and null without a server host, so every caller tests the result.
RenderDevice* Landscape::Device() const
{
    ServerHost* host = GetServerHost();
    return host ? host->GetRenderDevice() : nullptr;
}

// The order is the construction's: the console variable, the patch and
// water buffers, the statistics groups and the counter, then the shaders,
// each checked as it loads.
void Landscape::CreateRenderResources()
{
    // The console receives the address of a member, so ReleaseRenderResources must unregister it
    // before the landscape goes.
    if (IConsole* console = Console())
        console->RegisterVariable(&m_lockVis, nullptr);
    CreatePatchAndWaterBuffers();
    ServerHost* host = GetServerHost();
    if (StatGroupRegistry* groups = host ? host->GetStatGroups() : nullptr)
    {
        const int order[4] = {0, 1, 2, 3};
        for (int which : order)
            m_statGroups[which] = groups->GetGroup(groups->AddGroup(kStatGroupNames[which], 30));
    }
    if (NameIndexRegistry* statistics = host ? host->GetStatistics() : nullptr)
        m_cellsCounter = statistics->GetCounter(statistics->FindOrAdd(CStr("PhysicObjs in cells")));
    RenderDevice* device = Device();
    // Without a device the shader members stay null, while the console variable and any statistics
    // groups are already set up.
    if (!device)
        return;
    m_shoresShader = CheckedShader(device->LoadShader("data/shaders/surf.fx", 1), "m_shoresShader");
    if (m_shoresShader)
        m_shoresShader->PrepareEffect(1);
    struct ProgramLoad
    {
        ShaderProgram** member;
        const char* file;
        const char* entry;
        int profile;
        const char* name;
    };
    // Each row ties a member to its file and entry point, with profile 0 for the vertex programs
    // and 3 for the pixel programs. A program added here also belongs in the list in
    // ReleaseRenderResources, or it is never released.
    const ProgramLoad programs[] = {
        {&m_solidVs, "data/shaders/landscapeSolid_ps11.vs", "LandscapeVS", 0, "m_solidVs"},
        {&m_solidPs, "data/shaders/landscapeSolid_ps11.ps", "LandscapePS", 3, "m_solidPs"},
        {&m_solidBindVs, "data/shaders/landscapeSolidBind_ps11.vs", "LandscapeVS", 0, "m_solidBindVs"},
        {&m_solidBindPs, "data/shaders/landscapeSolidBind_ps11.ps", "LandscapePS", 3, "m_solidBindPs"},
        {&m_landscapeVs, "data/shaders/landscape_ps11.vs", "LandscapeVS", 0, "m_landscapeVs"},
        {&m_landscapePsFP, "data/shaders/landscapeFP_ps11.ps", "LandscapePS", 3, "m_landscapePsFP"},
        {&m_landscapePsSP, "data/shaders/landscapeSP_ps11.ps", "LandscapePS", 3, "m_landscapePsSP"},
    };
    for (const ProgramLoad& load : programs)
        *load.member = CheckedShader(device->LoadShaderProgram(load.file, load.entry, load.profile), load.name);
}

void Landscape::ReleaseRenderResources()
{
    if (IConsole* console = Console())
        console->UnregisterVariable(&m_lockVis);
    if (m_shoresShader)
        m_shoresShader->Release();
    m_shoresShader = nullptr;
    ShaderProgram** programs[] = {&m_solidVs,     &m_solidPs,     &m_solidBindVs,  &m_solidBindPs,
                                  &m_landscapeVs, &m_landscapePsFP, &m_landscapePsSP};
    for (ShaderProgram** program : programs)
    {
        // Clearing each pointer after its release makes a second call harmless.
        if (*program)
            (*program)->Release();
        *program = nullptr;
    }
    if (RenderDevice* device = Device())
        device->ReleaseTexture(&m_lightmapTexture);
    // Reset even when there is no device left to release the texture through.
    m_lightmapTexture = -1;
}

// Levels are stored as whole units of 0.12, so a stored 50 answers 6.0. Outside the grid, or with
// no map, the answer is 0, which a caller cannot tell from water at height 0.
float Landscape::GetWaterLevel(int col, int row) const
{
    if (col < 0 || row < 0 || col >= m_cellGridSize || row >= m_cellGridSize || m_waterMap.empty())
        return 0.0f;
    return m_waterMap[col + row * m_cellGridSize] * kHeightScale;
}

uint8_t Landscape::GetSoilAt(float, float)
{
    return 255;
}

// The pointer leads into the landscape's own table, so it should not be kept across a change of
// that table.
const std::set<int, std::less<int>, KernelAllocator<int>>* Landscape::GetCellTextures(int cell) const
{
    if (cell < 0 || size_t(cell) >= m_cellTextures.size())
        return nullptr;
    return &m_cellTextures[cell];
}

// The old texture is released before the new one loads. Without a device nothing changes, and a
// name that fails to load falls back to the grid texture.
void Landscape::SetLightmapTexture(const char* name)
{
    RenderDevice* device = Device();
    if (!device)
        return;
    if (m_lightmapTexture >= 0)
        device->ReleaseTexture(&m_lightmapTexture);
    m_lightmapTexture = device->LoadTexture(name, 2);
    if (m_lightmapTexture < 0)
        m_lightmapTexture = device->LoadTexture("data\\grid.dds", 2);
    device->SetTextureState(m_lightmapTexture, 3, 1);
    device->SetTextureState(m_lightmapTexture, 4, 1);
    device->SetTextureState(m_lightmapTexture, 7, g_Kernel->GetClient()->dbg_floatVar2.GetFloat());
}

void Landscape::ToggleWireframe()
{
    ConsoleVar& wireframe = g_Kernel->GetClient()->lsWireframe;
    // The variable is set through its text form, so the new value is the opposite of the one just
    // read.
    wireframe.SetFromString(wireframe.GetBool() ? "0" : "1", false);
}

void Landscape::GetViewDistances(float& start, float& end) const
{
    float n = static_cast<float>(ViewDistanceSquares());
    start = n / 6.0f * 128.0f;
    end = (n - 0.8f) * 128.0f;
}

// Derives the three sides together: 8 squares give 32 cells and 128 height squares a side. It
// resizes no array, yet GetWaterLevel bounds its index by these sizes, so the grids have to be
// sized to match.
void Landscape::SetGridSizes(int levelSize)
{
    m_levelSize = levelSize;
    m_cellGridSize = 4 * levelSize;
    m_gridSize = 16 * levelSize;
}
