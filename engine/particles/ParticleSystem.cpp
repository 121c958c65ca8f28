// ParticleSystem: construction and destruction, the texture and the
// effect, the colour-key fill, the tool setters and the factory.
#include "particles/ParticleSystem.h"

#include "models/AnimatedModel.h"
#include "models/AnimatedModelInstance.h"
#include "particles/ParticleSystemKinds.h"
#include "particles/ParticleSystemText.h"

#include "core/Assert.h"
#include "core/Log.h"
#include "plugins/RenderDevice.h"

#include <cmath>
#include <cstdlib>

namespace {

bool g_fillColorKeys = true;
// Borrowed: nothing here deletes the device, and every description loads and releases through this
// one pointer.
RenderDevice* g_renderDevice = nullptr;

// Indexed directly by m_shaderType, so the order of the entries is part of the data format.
const char* const kShaderFiles[4] = {
    "data/shaders/ps_dust.fx",
    "data/shaders/ps_light.fx",
    "data/shaders/ps_nofog_dust.fx",
    "data/shaders/ps_nofog_light.fx",
};

// A life fraction's key: fraction clamped to 0..1 (NaN as 0), times 20
// truncated, at most 19.
int KeyOf(float fraction)
{
    // Written as a negated test because every comparison with NaN is false; NaN must not reach the
    // cast to int below.
    if (!(fraction > 0.0f))
        return 0;
    if (fraction > 1.0f)
        fraction = 1.0f;
    // A fraction of 0.5 gives key 10; exactly 1.0 gives 20, one past the arrays, which the next
    // line lowers to 19.
    int key = static_cast<int>(fraction * ParticleSystem::kKeyCount);
    return key > ParticleSystem::kKeyCount - 1 ? ParticleSystem::kKeyCount - 1 : key;
}

uint32_t Channel(uint32_t color, int shift)
{
    return (color >> shift) & 0xFFu;
}

// Each byte channel of a + (b - a) * i / n, the sum truncated toward zero.
uint32_t Interpolate(uint32_t a, uint32_t b, int i, int n)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        // Doubles let the difference go negative, which unsigned channels could not: from 200 to
        // 100 with i = 1 and n = 4 the result is 175.
        double ca = Channel(a, shift);
        double cb = Channel(b, shift);
        out |= static_cast<uint32_t>(ca + (cb - ca) * i / n) << shift;
    }
    return out;
}

}  // namespace

ParticleSystem::ParticleSystem()
{
    for (int i = 0; i < kKeyCount; ++i)
    {
        m_colorKeys[i] = kUnsetColor;
        m_sizeKeys[i] = 0.3f;
    }
    m_attractors.reserve(3);
}

ParticleSystem::~ParticleSystem()
{
    // The texture goes back through the device set at this moment, so descriptions have to be
    // destroyed before that pointer is cleared.
    if (g_renderDevice)
        g_renderDevice->ReleaseTexture(&m_texture);
    DeleteAttractors();
    if (m_shader)
        m_shader->Release();
}

void ParticleSystem::SetFillColorKeys(bool on)
{
    g_fillColorKeys = on;
}

bool ParticleSystem::GetFillColorKeys()
{
    return g_fillColorKeys;
}

void ParticleSystem::SetRenderDevice(RenderDevice* device)
{
    g_renderDevice = device;
}

RenderDevice* ParticleSystem::GetRenderDevice()
{
    return g_renderDevice;
}

void ParticleSystem::AddAttractor(Attractor* attractor)
{
    if (attractor)
        m_attractors.push_back(attractor);
}

void ParticleSystem::DeleteAttractors()
{
    for (Attractor* a : m_attractors)
        delete a;
    // Emptying the list drops the deleted pointers, so the destructor can run this again after an
    // earlier call.
    m_attractors.clear();
}

void ParticleSystem::SetTexture(const CStr& fileName)
{
    if (g_renderDevice)
        g_renderDevice->ReleaseTexture(&m_texture);
    // Set by hand because nothing below assigns an id when the name is empty or there is no
    // device.
    m_texture = -1;
    if (!fileName.empty() && g_renderDevice)
    {
        m_texture = g_renderDevice->LoadTexture(fileName.c_str(), 0);
        // A file that did not load has no id to set options on.
        if (m_texture >= 0)
        {
            g_renderDevice->SetTextureState(m_texture, 3, 3);
            g_renderDevice->SetTextureState(m_texture, 4, 3);
            g_renderDevice->SetTextureState(m_texture, 0, 2);
        }
    }
    // The name is kept even when nothing was loaded, so GetTextureName can name a file while
    // GetTexture gives a negative id.
    m_textureName = fileName;
}

// A bad ShaderType or a missing effect file is a data error of this one
// description: it is logged and the description draws without an effect.
void ParticleSystem::LoadShader()
{
    if (m_shader)
        m_shader->Release();
    // Cleared before the checks, so each early return below leaves no pointer to the effect just
    // released.
    m_shader = nullptr;
    // This check also guards the index into the four entries of kShaderFiles.
    if (m_shaderType < 0 || m_shaderType > 3)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Error: PS: ") + m_name + ": wrong ShaderType " + pstext::Int(m_shaderType));
        return;
    }
    if (!g_renderDevice)
        return;
    const char* file = kShaderFiles[m_shaderType];
    m_shader = g_renderDevice->LoadShader(file, 1);
    if (!m_shader)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Error: PS: ") + m_name + ": cannot load effect " + file + " of ShaderType " +
                                 pstext::Int(m_shaderType));
        return;
    }
    m_shader->PrepareEffect(1);
}

// Keys are walked upward, so a key filled on the way counts as set for the
// keys after it. Keys before the first set key take its colour, keys after
// the last set key the last one's; with no key set all stay unset (white).
void ParticleSystem::FillColorKeys()
{
    int first = -1;
    for (int i = 0; i < kKeyCount && first < 0; ++i)
        if (m_colorKeys[i] != kUnsetColor)
            first = i;
    if (first < 0)
        return;
    for (int i = 0; i < first; ++i)
        m_colorKeys[i] = m_colorKeys[first];
    for (int i = first + 1; i < kKeyCount; ++i)
    {
        if (m_colorKeys[i] != kUnsetColor)
            continue;
        // Every key from first up to i - 1 is set by now, so the left neighbour is simply the
        // previous key and i - j is 1.
        int j = i - 1;
        int k = i + 1;
        while (k < kKeyCount && m_colorKeys[k] == kUnsetColor)
            ++k;
        // The steps come out even although each starts from the key just filled. With a channel at
        // 0 in key 0 and 100 in key 4, key 1 goes a quarter of the way to 25, key 2 a third of the
        // rest to 50, and key 3 half of the rest to 75.
        m_colorKeys[i] = k < kKeyCount ? Interpolate(m_colorKeys[j], m_colorKeys[k], i - j, k - j) : m_colorKeys[j];
    }
}

void ParticleSystem::SetColorKey(float fraction, uint32_t color)
{
    m_colorKeys[KeyOf(fraction)] = color;
}

void ParticleSystem::SetSizeKey(float fraction, float size)
{
    // The negated test sends NaN to 0 along with negative sizes.
    if (!(size > 0.0f))
        size = 0.0f;
    else if (size > 10.0f)
        size = 10.0f;
    m_sizeKeys[KeyOf(fraction)] = size;
}

void ParticleSystem::SetAxisFunc(int index, float min, float max, int mode, float period)
{
    QEL_ASSERT(index >= 0 && index < 6);
    if (index < 0 || index >= 6)
        return;
    // Both function sets share one index range: index 4 selects m_startFuncs[1].
    AxisFunc& f = index < 3 ? m_birthFuncs[index] : m_startFuncs[index - 3];
    f.min = min;
    f.max = max;
    f.mode = mode;
    // A period of 2 gives an omega of about 1.57.
    f.omega = 3.1415927f / period;
}

// Copies by writing a record and reading it into a new object. WriteDesc and ReadDesc are virtual,
// so a kind's overrides take part. The type of the copy comes from m_className, not from this
// object's real type, so the two must agree; a name the factory does not know gives a base
// ParticleSystem.
ParticleSystem* ParticleSystem::Clone() const
{
    ParticleEffectDesc desc;
    AttractorDescArray attractors;
    desc.Clear();
    WriteDesc(desc, attractors);
    ParticleSystem* copy = CreateParticleSystem(m_className);
    if (copy)
        copy->ReadDesc(desc, attractors);
    return copy;
}

float QuadParticleSystem::GetDurationHint() const
{
    // The longer of the two ages counts, whichever field holds it: ages 2 and 3 give a hint of 30
    // seconds.
    float age = m_emitter.particleAgeMin > m_emitter.particleAgeMax ? m_emitter.particleAgeMin
                                                                    : m_emitter.particleAgeMax;
    return 10.0f * age;
}

SkinParticleSystem::~SkinParticleSystem()
{
    // The index block is owned here and freed with KFree, so whatever fills m_meshIndices has to
    // allocate it to match.
    KFree(m_meshIndices);
}

ModelParticleSystem::~ModelParticleSystem()
{
    // The instance was initialised with the model, so it goes first.
    delete m_instance;
    delete m_model;
}

// Rebuilds the model and its instance from m_modelName. Both old objects are dropped before the
// name is looked at, so an empty name leaves the description without a model.
void ModelParticleSystem::ReloadModel()
{
    delete m_instance;
    m_instance = nullptr;
    delete m_model;
    m_model = nullptr;
    if (m_modelName.empty())
        return;
    m_model = new AnimatedModel;
    if (!m_model)
        return;
    m_model->Load(m_modelName, true);
    m_instance = new AnimatedModelInstance;
    if (m_instance)
        m_instance->Init(m_model);
}

// An empty name keeps the current model, whereas ReloadModel with an empty m_modelName removes it.
void ModelParticleSystem::TakeXmlModelName(const CStr& name)
{
    if (name.empty())
        return;
    m_modelName = name;
    ReloadModel();
}

void ModelParticleSystem::ReadDesc(const ParticleEffectDesc& desc, const AttractorDescArray& attractors)
{
    ModelNameParticleSystem::ReadDesc(desc, attractors);
    // Works from m_modelName, so it has to follow the base class's reading of the record.
    ReloadModel();
}

namespace {

// Gives every kind a creation function of the same signature, which lets one table hold them all.
template <class Kind>
ParticleSystem* Make()
{
    return new Kind;
}

// Pairs a class name with its creation function; a new kind can be created by name once it has a
// row in kKinds.
struct KindEntry
{
    const char* className;
    ParticleSystem* (*make)();
};

// Compared in this order, exactly.
const KindEntry kKinds[] = {
    {"Quad", Make<QuadParticleSystem>},
    {"GlowQuad", Make<GlowQuadParticleSystem>},
    {"Sprite", Make<SpriteParticleSystem>},
    {"Poly", Make<PolyParticleSystem>},
    {"StripAll", Make<StripAllParticleSystem>},
    {"Poly1", Make<Poly1ParticleSystem>},
    {"StripOne", Make<StripOneParticleSystem>},
    {"Skin", Make<SkinParticleSystem>},
    {"LandSprite", Make<LandSpriteParticleSystem>},
    {"Rain", Make<RainParticleSystem>},
    {"Model", Make<ModelParticleSystem>},
    {"PhysicModel", Make<PhysicModelParticleSystem>},
};

}  // namespace

ParticleSystem* CreateParticleSystem(const char* className)
{
    for (const KindEntry& kind : kKinds)
        if (CompareText(className, kind.className) == 0)
            return kind.make();
    KLOG(LOG_LEVEL_INFO, "New: wrong class name");
    // Callers get a usable object even for an unknown name, so a non-null result does not prove
    // that the name was valid.
    return new ParticleSystem;
}

ParticleSystem* CreateParticleSystem(const CStr& className)
{
    return CreateParticleSystem(className.c_str());
}
