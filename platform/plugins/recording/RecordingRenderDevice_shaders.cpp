// RecordingRenderDevice: effects, programs, queries and shader constants.
#include "RecordingShaders.h"

#include <algorithm>
#include <cstring>

// ---- effects

CallLog::Entry RecordingShaderEffect::Rec(const char* name)
{
    if (!m_device->m_log.IsEnabled())
        return CallLog::Entry(nullptr, 0);
    std::string full = std::string("ShaderEffect::") + name;
    if (m_released)
        m_device->m_log.Error(full + " after Release");
    CallLog::Entry e = m_device->m_log.Add(full.c_str());
    e.I(m_id);
    return e;
}

void RecordingShaderEffect::Release()
{
    Rec("Release");
    m_released = true;
}

void RecordingShaderEffect::PrepareEffect(int technique) { Rec("PrepareEffect").I(technique); }

const char* RecordingShaderEffect::GetTechniqueName(int index)
{
    Rec("GetTechniqueName").I(index);
    return index == 0 ? m_setup->technique.c_str() : "";
}

int RecordingShaderEffect::GetPassCount()
{
    Rec("GetPassCount").Result(m_setup->passCount);
    return m_setup->passCount;
}

bool RecordingShaderEffect::GetPassInfo(int pass, ShaderPassInfo* out)
{
    bool ok = pass >= 0 && pass < m_setup->passCount;
    Rec("GetPassInfo").I(pass).Result(ok);
    if (ok && out)
    {
        memset(out, 0, sizeof *out);
        strncpy(out->name, m_setup->technique.c_str(), sizeof out->name - 1);
        out->vertexFormat = m_setup->vertexFormat;
        out->alphaTest = m_setup->alphaTest;
    }
    return ok;
}

bool RecordingShaderEffect::HasParameter(int parameter)
{
    const std::vector<int>& p = m_setup->parameters;
    bool yes = p.empty() || std::find(p.begin(), p.end(), parameter) != p.end();
    Rec("HasParameter").I(parameter).Result(yes);
    return yes;
}

void RecordingShaderEffect::SetParameterFloat(int parameter, float value)
{
    Rec("SetParameterFloat").I(parameter).F(value);
}

void RecordingShaderEffect::SetParameterVector(int parameter, const CVector& value)
{
    Rec("SetParameterVector").I(parameter).V(value.x, value.y, value.z);
}

void RecordingShaderEffect::SetParameterColour(int parameter, const float rgba[4])
{
    Rec("SetParameterColour").I(parameter).F(rgba[0]).F(rgba[1]).F(rgba[2]).F(rgba[3]);
}

void RecordingShaderEffect::SetParameterMatrix(int parameter, const CMatrix& value)
{
    Rec("SetParameterMatrix").I(parameter).M(value);
}

void RecordingShaderEffect::SetParameterTexture(int parameter, int texture)
{
    Rec("SetParameterTexture").I(parameter).I(texture);
    if (texture >= 0)
        m_device->FindTexture(texture, "ShaderEffect::SetParameterTexture");
}

// ---- programs

CallLog::Entry RecordingShaderProgram::Rec(const char* name)
{
    if (!m_device->m_log.IsEnabled())
        return CallLog::Entry(nullptr, 0);
    std::string full = std::string("ShaderProgram::") + name;
    if (m_released)
        m_device->m_log.Error(full + " after Release");
    CallLog::Entry e = m_device->m_log.Add(full.c_str());
    e.I(m_id);
    return e;
}

void RecordingShaderProgram::Release()
{
    Rec("Release");
    m_released = true;
}

// Every name is a constant; handles count from 0 in the order asked.
int RecordingShaderProgram::GetConstant(const char* name)
{
    std::string key = name ? name : "";
    auto it = m_constants.find(key);
    int handle = it != m_constants.end() ? it->second : (m_constants[key] = static_cast<int>(m_constants.size()));
    Rec("GetConstant").T(key.c_str()).Result(handle);
    return handle;
}

void RecordingShaderProgram::SetScalar(int constant, float value) { Rec("SetScalar").I(constant).F(value); }

void RecordingShaderProgram::SetVector(int constant, const CVector& value)
{
    Rec("SetVector").I(constant).V(value.x, value.y, value.z);
}

void RecordingShaderProgram::SetVector4(int constant, const float value[4])
{
    Rec("SetVector4").I(constant).F(value[0]).F(value[1]).F(value[2]).F(value[3]);
}

void RecordingShaderProgram::SetMatrix(int constant, const CMatrix& value) { Rec("SetMatrix").I(constant).M(value); }

void RecordingShaderProgram::SetPixelConstant(int reg, const float* values, int count)
{
    Rec("SetPixelConstant").I(reg).B(values, values && count > 0 ? size_t(count) * 4 * sizeof(float) : 0).I(count);
}

void RecordingShaderProgram::Begin() { Rec("Begin"); }

// ---- queries

CallLog::Entry RecordingRenderQuery::Rec(const char* name)
{
    if (!m_device->m_log.IsEnabled())
        return CallLog::Entry(nullptr, 0);
    std::string full = std::string("RenderQuery::") + name;
    if (m_released)
        m_device->m_log.Error(full + " after Release");
    CallLog::Entry e = m_device->m_log.Add(full.c_str());
    e.I(m_id);
    return e;
}

void RecordingRenderQuery::Release()
{
    Rec("Release");
    m_released = true;
}

void RecordingRenderQuery::Begin()
{
    Rec("Begin");
    if (m_open)
        m_device->m_log.Error("RenderQuery::Begin of an open query");
    m_open = true;
}

int RecordingRenderQuery::End()
{
    int result = static_cast<int>(m_device->m_queryResult.words[2]);
    Rec("End").Result(result);
    if (!m_open)
        m_device->m_log.Error("RenderQuery::End without Begin");
    m_open = false;
    return result;
}

const RenderQueryResult& RecordingRenderQuery::GetResult()
{
    Rec("GetResult");
    return m_device->m_queryResult;
}

// ---- the device's shader operations

int RecordingRenderDevice::IdOf(ShaderEffect* effect)
{
    auto* e = dynamic_cast<RecordingShaderEffect*>(effect);
    return e ? e->GetId() : 0;
}

int RecordingRenderDevice::IdOf(ShaderProgram* program)
{
    auto* p = dynamic_cast<RecordingShaderProgram*>(program);
    return p ? p->GetId() : 0;
}

void RecordingRenderDevice::CheckEffect(ShaderEffect* effect, const char* op)
{
    auto* e = dynamic_cast<RecordingShaderEffect*>(effect);
    if (!effect)
        m_log.Error(std::string(op) + " without an effect");
    else if (!e)
        m_log.Error(std::string(op) + " with an effect of another device");
    else if (e->IsReleased())
        m_log.Error(std::string(op) + " with a released effect");
}

ShaderEffect* RecordingRenderDevice::LoadShader(const char* fileName, int flags)
{
    RecordingShaderEffect* effect = nullptr;
    if (!LoadFails(fileName))
    {
        auto setup = m_effectSetups.find(fileName);
        if (setup == m_effectSetups.end() && !m_defaultEffectSetup)
            m_defaultEffectSetup = std::make_shared<const RecordingEffectSetup>();
        effect = new RecordingShaderEffect(this, m_nextId++,
                                           setup == m_effectSetups.end() ? m_defaultEffectSetup : setup->second);
        m_effects.emplace_back(effect);
    }
    Rec("LoadShader").T(fileName).I(flags).Result(effect ? effect->GetId() : 0);
    return effect;
}

ShaderProgram* RecordingRenderDevice::LoadShaderProgram(const char* fileName, const char* entry, int profile)
{
    RecordingShaderProgram* program = nullptr;
    if (!LoadFails(fileName))
    {
        program = new RecordingShaderProgram(this, m_nextId++);
        m_programs.emplace_back(program);
    }
    Rec("LoadShaderProgram").T(fileName).T(entry).I(profile).Result(program ? program->GetId() : 0);
    return program;
}

ShaderProgram* RecordingRenderDevice::LoadShaderAsm(const char* fileName, int flags)
{
    RecordingShaderProgram* program = nullptr;
    if (!LoadFails(fileName))
    {
        program = new RecordingShaderProgram(this, m_nextId++);
        m_programs.emplace_back(program);
    }
    Rec("LoadShaderAsm").T(fileName).I(flags).Result(program ? program->GetId() : 0);
    return program;
}

void RecordingRenderDevice::PrepareShaderMaterial(ShaderEffect* effect)
{
    Rec("PrepareShaderMaterial").I(IdOf(effect));
    CheckEffect(effect, "PrepareShaderMaterial");
}

void RecordingRenderDevice::SetShaderConstant(int reg, const float* values, int count)
{
    Rec("SetShaderConstant").I(reg).B(values, values && count > 0 ? size_t(count) * 4 * sizeof(float) : 0).I(count);
}

void RecordingRenderDevice::SetPixelShaderConstant(int reg, const float* values, int count)
{
    Rec("SetPixelShaderConstant").I(reg).B(values, values && count > 0 ? size_t(count) * 4 * sizeof(float) : 0).I(count);
}

int RecordingRenderDevice::GetVertexConstantCount()
{
    Rec("GetVertexConstantCount").Result(m_vertexConstantCount);
    return m_vertexConstantCount;
}

bool RecordingRenderDevice::SupportsShaderLevel(int level)
{
    bool yes = level <= m_maxShaderLevel;
    Rec("SupportsShaderLevel").I(level).Result(yes);
    return yes;
}

RenderQuery* RecordingRenderDevice::CreateQuery(int kind)
{
    RecordingRenderQuery* query = new RecordingRenderQuery(this, m_nextId++);
    m_queries.emplace_back(query);
    Rec("CreateQuery").I(kind);
    return query;
}

size_t RecordingRenderDevice::GetLiveQueryCount() const
{
    size_t live = 0;
    for (const auto& query : m_queries)
        live += query->IsReleased() ? 0 : 1;
    return live;
}
