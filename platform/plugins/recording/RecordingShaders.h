#pragma once
// The effect, program and query objects of the recording render device.
// Each records its calls in the device's log as "ShaderEffect::Name",
// "ShaderProgram::Name" or "RenderQuery::Name" with its id first. Objects
// live until the device goes; a call after Release is noted as an error.
// While the device's recording is off their calls build nothing.

#include "plugins/RecordingRenderDevice.h"

#include <map>
#include <memory>
#include <string>

class RecordingShaderEffect : public ShaderEffect
{
public:
    RecordingShaderEffect(RecordingRenderDevice* device, int id, std::shared_ptr<const RecordingEffectSetup> setup)
        : m_device(device), m_setup(std::move(setup)), m_id(id)
    {
    }
    virtual ~RecordingShaderEffect() = default;

    int GetId() const { return m_id; }
    bool IsReleased() const { return m_released; }

    void Release() override;
    void PrepareEffect(int technique) override;
    const char* GetTechniqueName(int index) override;
    int GetPassCount() override;
    bool GetPassInfo(int pass, ShaderPassInfo* out) override;
    bool HasParameter(int parameter) override;
    void SetParameterFloat(int parameter, float value) override;
    void SetParameterVector(int parameter, const CVector& value) override;
    void SetParameterColour(int parameter, const float rgba[4]) override;
    void SetParameterMatrix(int parameter, const CMatrix& value) override;
    void SetParameterTexture(int parameter, int texture) override;

private:
    CallLog::Entry Rec(const char* name);

    // The device keeps every effect it made: the id and the flag share a
    // word, so each costs one allocation step less.
    RecordingRenderDevice* m_device;
    std::shared_ptr<const RecordingEffectSetup> m_setup;  // never null
    int m_id;
    bool m_released = false;
};

class RecordingShaderProgram : public ShaderProgram
{
public:
    RecordingShaderProgram(RecordingRenderDevice* device, int id) : m_device(device), m_id(id) {}
    virtual ~RecordingShaderProgram() = default;

    int GetId() const { return m_id; }
    bool IsReleased() const { return m_released; }

    void Release() override;
    int GetConstant(const char* name) override;
    void SetScalar(int constant, float value) override;
    void SetVector(int constant, const CVector& value) override;
    void SetVector4(int constant, const float value[4]) override;
    void SetMatrix(int constant, const CMatrix& value) override;
    void SetPixelConstant(int reg, const float* values, int count) override;
    void Begin() override;

private:
    CallLog::Entry Rec(const char* name);

    RecordingRenderDevice* m_device;
    int m_id;
    std::map<std::string, int> m_constants;
    bool m_released = false;
};

class RecordingRenderQuery : public RenderQuery
{
public:
    RecordingRenderQuery(RecordingRenderDevice* device, int id) : m_device(device), m_id(id) {}
    virtual ~RecordingRenderQuery() = default;

    void Release() override;
    void Begin() override;
    int End() override;
    const RenderQueryResult& GetResult() override;
    bool IsReleased() const { return m_released; }

private:
    CallLog::Entry Rec(const char* name);

    RecordingRenderDevice* m_device;
    int m_id;
    bool m_open = false;
    bool m_released = false;
};
