// RecordingRenderDevice: stacked render-state sets, single states, lights
// and texture stages.
#include "plugins/RecordingRenderDevice.h"

// Shared body of the stacked setters that take an int. The op name labels the log record, while
// the stack name is what Push here and Pop in RestoreStackedState have in common. A setter and its
// restorer must therefore pass the same stack string, or their levels no longer pair up.
void RecordingRenderDevice::SetStackedState(const char* op, const char* stack, int value)
{
    // The value goes into the record alone. Push gets just the stack name, so a later restore does
    // not say which value comes back.
    Rec(op).I(value);
    Push(stack);
    // Counts the sets that come through this helper. SetDeviceStateH, the Save and Begin calls
    // that push by themselves, and single states such as SetBlendMode leave this counter as it is.
    m_stats.renderStates++;
}

// Closes one level opened under the same stack name, whichever method opened it. It takes no
// value, so setters of int, float or nothing at all can share it.
void RecordingRenderDevice::RestoreStackedState(const char* op, const char* stack)
{
    Rec(op);
    Pop(stack, op);
}

// ---- stacked sets

void RecordingRenderDevice::SetDeviceStateA(int set) { SetStackedState("SetDeviceStateA", "DeviceStateA", set); }
void RecordingRenderDevice::SetDeviceStateB(int set) { SetStackedState("SetDeviceStateB", "DeviceStateB", set); }
void RecordingRenderDevice::SetDeviceStateC(int set) { SetStackedState("SetDeviceStateC", "DeviceStateC", set); }
void RecordingRenderDevice::SetDeviceStateD(int set) { SetStackedState("SetDeviceStateD", "DeviceStateD", set); }
void RecordingRenderDevice::SetDeviceStateE(int set) { SetStackedState("SetDeviceStateE", "DeviceStateE", set); }
void RecordingRenderDevice::SetDeviceStateF(int set) { SetStackedState("SetDeviceStateF", "DeviceStateF", set); }
void RecordingRenderDevice::SetDeviceStateG(int set) { SetStackedState("SetDeviceStateG", "DeviceStateG", set); }

// Written out because SetStackedState takes an int and would cut the fraction off: 0.5 would be
// recorded as 0.
void RecordingRenderDevice::SetDeviceStateH(float value)
{
    Rec("SetDeviceStateH").F(value);
    Push("DeviceStateH");
}

void RecordingRenderDevice::RestoreDeviceStateA() { RestoreStackedState("RestoreDeviceStateA", "DeviceStateA"); }
void RecordingRenderDevice::RestoreDeviceStateB() { RestoreStackedState("RestoreDeviceStateB", "DeviceStateB"); }
void RecordingRenderDevice::RestoreDeviceStateC() { RestoreStackedState("RestoreDeviceStateC", "DeviceStateC"); }
void RecordingRenderDevice::RestoreDeviceStateD() { RestoreStackedState("RestoreDeviceStateD", "DeviceStateD"); }
void RecordingRenderDevice::RestoreDeviceStateE() { RestoreStackedState("RestoreDeviceStateE", "DeviceStateE"); }
void RecordingRenderDevice::RestoreDeviceStateF() { RestoreStackedState("RestoreDeviceStateF", "DeviceStateF"); }
void RecordingRenderDevice::RestoreDeviceStateG() { RestoreStackedState("RestoreDeviceStateG", "DeviceStateG"); }
// The float set can use the common restorer, as a restore carries no value.
void RecordingRenderDevice::RestoreDeviceStateH() { RestoreStackedState("RestoreDeviceStateH", "DeviceStateH"); }

// Opens a level on SetDeviceStateA's stack without naming a set, so RestoreDeviceStateA closes it.
// After SetDeviceStateA(3) and this call two levels are open, and two restores are needed to
// balance them.
void RecordingRenderDevice::BeginStateBlockACurrent()
{
    Rec("BeginStateBlockACurrent");
    Push("DeviceStateA");
}

// Shares its stack with SetDeviceStateB; the level it opens is closed by RestoreDeviceStateB.
void RecordingRenderDevice::SaveStateB()
{
    Rec("SaveStateB");
    Push("DeviceStateB");
}

void RecordingRenderDevice::PushDepthMode(int mode) { SetStackedState("PushDepthMode", "DepthMode", mode); }

// Opens a level on the stack of PushDepthMode, but records no mode because none is being set.
void RecordingRenderDevice::SaveDepthMode()
{
    Rec("SaveDepthMode");
    Push("DepthMode");
}

// Closes a level from either PushDepthMode or SaveDepthMode, since both push "DepthMode".
void RecordingRenderDevice::PopDepthMode() { RestoreStackedState("PopDepthMode", "DepthMode"); }
void RecordingRenderDevice::PushFillMode(int mode) { SetStackedState("PushFillMode", "FillMode", mode); }
void RecordingRenderDevice::PopFillMode() { RestoreStackedState("PopFillMode", "FillMode"); }

void RecordingRenderDevice::PushTextureAddressing(int mode)
{
    SetStackedState("PushTextureAddressing", "TextureAddressing", mode);
}

void RecordingRenderDevice::PopTextureAddressing() { RestoreStackedState("PopTextureAddressing", "TextureAddressing"); }
void RecordingRenderDevice::BeginDeviceModeK(int mode) { SetStackedState("BeginDeviceModeK", "DeviceModeK", mode); }
void RecordingRenderDevice::EndDeviceModeK() { RestoreStackedState("EndDeviceModeK", "DeviceModeK"); }

// Has no value to log, so it records and pushes directly; SetStackedState would add an int to the
// record. EndCasterState must follow to close the level.
void RecordingRenderDevice::BeginCasterState()
{
    Rec("BeginCasterState");
    Push("CasterState");
}

void RecordingRenderDevice::EndCasterState() { RestoreStackedState("EndCasterState", "CasterState"); }

// Same pattern as BeginCasterState on a stack of its own, so the two pairs may be nested in each
// other without mixing their levels.
void RecordingRenderDevice::BeginProjectorGround()
{
    Rec("BeginProjectorGround");
    Push("ProjectorGround");
}

void RecordingRenderDevice::EndProjectorGround() { RestoreStackedState("EndProjectorGround", "ProjectorGround"); }

// ---- single states

void RecordingRenderDevice::SetBlendMode(int mode, int flags) { Rec("SetBlendMode").I(mode).I(flags); }
void RecordingRenderDevice::SetCullMode(int mode, int flags) { Rec("SetCullMode").I(mode).I(flags); }
void RecordingRenderDevice::SetDepthTest(int mode, int flags) { Rec("SetDepthTest").I(mode).I(flags); }
void RecordingRenderDevice::SetDepthCompare(int function, int flags) { Rec("SetDepthCompare").I(function).I(flags); }
// A plain set that opens no level, unlike PushFillMode. Following it with PopFillMode would take a
// level that belongs to an earlier push.
void RecordingRenderDevice::SetFillMode(int mode, int flags) { Rec("SetFillMode").I(mode).I(flags); }
void RecordingRenderDevice::SetColourWriteMask(int mask, int flags) { Rec("SetColourWriteMask").I(mask).I(flags); }
void RecordingRenderDevice::SetAlphaTestRef(int reference) { Rec("SetAlphaTestRef").I(reference); }
void RecordingRenderDevice::SetTextureFactor(uint32_t colour, int flags) { Rec("SetTextureFactor").I(colour).I(flags); }
void RecordingRenderDevice::SetNPatchLevel(float level, int flags) { Rec("SetNPatchLevel").F(level).I(flags); }

// The answer is a fixed 1, whatever levels SetNPatchLevel has recorded.
float RecordingRenderDevice::GetMaxNPatchLevel()
{
    Rec("GetMaxNPatchLevel");
    return 1.0f;
}

void RecordingRenderDevice::SetDeviceModeL(int mode) { Rec("SetDeviceModeL").I(mode); }
void RecordingRenderDevice::SetDrawMode(int mode) { Rec("SetDrawMode").I(mode); }

// A capability is present unless its number is listed in m_missingCapabilities, so an empty list
// means yes to every question. With 5 listed, asking for 5 answers false and asking for 6 answers
// true.
bool RecordingRenderDevice::HasCapability(int capability)
{
    // Worked out before the record is made, so that the record can carry the answer the caller
    // gets.
    bool yes = m_missingCapabilities.count(capability) == 0;
    Rec("HasCapability").I(capability).Result(yes);
    return yes;
}

void RecordingRenderDevice::SetFogEnabled(bool enable) { Rec("SetFogEnabled").I(enable); }
void RecordingRenderDevice::SetFogMode(int mode, int flags) { Rec("SetFogMode").I(mode).I(flags); }
void RecordingRenderDevice::SetFogColor(uint32_t colour, int flags) { Rec("SetFogColor").I(colour).I(flags); }
void RecordingRenderDevice::SetFogFormula(int formula, int flags) { Rec("SetFogFormula").I(formula).I(flags); }
void RecordingRenderDevice::SetFogStart(float start, int flags) { Rec("SetFogStart").F(start).I(flags); }
void RecordingRenderDevice::SetFogEnd(float end, int flags) { Rec("SetFogEnd").F(end).I(flags); }
void RecordingRenderDevice::SetStencilEnable(bool enable, int flags) { Rec("SetStencilEnable").I(enable).I(flags); }
void RecordingRenderDevice::SetStencilValue(int value, int flags) { Rec("SetStencilValue").I(value).I(flags); }
void RecordingRenderDevice::SetStencilFunc(int function, int flags) { Rec("SetStencilFunc").I(function).I(flags); }
void RecordingRenderDevice::SetStencilPassOp(int op, int flags) { Rec("SetStencilPassOp").I(op).I(flags); }

void RecordingRenderDevice::SetTwoSidedStencil(bool enable, int flags)
{
    Rec("SetTwoSidedStencil").I(enable).I(flags);
}

void RecordingRenderDevice::SetBackStencilFunc(int function, int flags)
{
    Rec("SetBackStencilFunc").I(function).I(flags);
}

void RecordingRenderDevice::SetBackStencilPassOp(int op, int flags) { Rec("SetBackStencilPassOp").I(op).I(flags); }

// ---- lights and material

void RecordingRenderDevice::EnableLighting(bool enable, int flags) { Rec("EnableLighting").I(enable).I(flags); }

// The 8 here is the same limit that EnableLight and SetLight check, giving valid indexes 0 to 7.
// Change all three together, or callers that trust this count will log errors.
int RecordingRenderDevice::GetLightCount()
{
    Rec("GetLightCount").Result(8);
    return 8;
}

void RecordingRenderDevice::EnableLight(int index, bool enable)
{
    // Recorded before the range check, so a call with a bad index still shows up in the log ahead
    // of its error.
    Rec("EnableLight").I(index).I(enable);
    // Index 7 passes; 8 and -1 are noted as errors. The call returns normally either way, and no
    // light state is kept.
    if (index < 0 || index >= 8)
        m_log.Error("EnableLight of light " + std::to_string(index));
}

void RecordingRenderDevice::SetLight(int index, const RenderLight& light)
{
    // The light is logged as the raw bytes of the struct, so a change to the layout of RenderLight
    // changes what is recorded.
    Rec("SetLight").I(index).B(&light, sizeof light);
    if (index < 0 || index >= 8)
        m_log.Error("SetLight of light " + std::to_string(index));
}

// Logged as raw bytes like SetLight, which ties the record to the size and layout of
// RenderMaterial.
void RecordingRenderDevice::SetMaterial(const RenderMaterial& material) { Rec("SetMaterial").B(&material, sizeof material); }

// ---- texture stages

void RecordingRenderDevice::SetTexture(int stage, int texture, double level)
{
    Rec("SetTexture").I(stage).I(texture).F(level);
    // Counted before the texture is looked up, so calls with an unknown texture and calls that
    // unbind count as well.
    m_stats.textureChanges++;
    // A negative texture means "none" and skips the lookup. An id that FindTexture does not know
    // ends the call here, leaving the stage's earlier binding in place.
    if (texture >= 0 && !FindTexture(texture, "SetTexture"))
        return;
    // Bindings are tracked for stages 0 to 7, and the check keeps other stages from indexing
    // outside that range. Any negative texture is stored as -1: SetTexture(2, -5, 0) leaves stage
    // 2 at -1, while stage 9 is recorded but changes no binding.
    if (stage >= 0 && stage < 8)
        m_boundTextures[stage] = texture < 0 ? -1 : texture;
}

// Binds by the same rules as SetTexture and writes the same m_boundTextures, so the later call of
// the two wins for a stage. It does not add to textureChanges.
void RecordingRenderDevice::SetStageTexture(int stage, int texture, int value)
{
    Rec("SetStageTexture").I(stage).I(texture).I(value);
    if (texture >= 0 && !FindTexture(texture, "SetStageTexture"))
        return;
    if (stage >= 0 && stage < 8)
        m_boundTextures[stage] = texture < 0 ? -1 : texture;
}

// Besides being recorded, the call empties the stage: -1 is the mark SetTexture stores for no
// texture.
void RecordingRenderDevice::SetDeviceModeI(int stage)
{
    Rec("SetDeviceModeI").I(stage);
    if (stage >= 0 && stage < 8)
        m_boundTextures[stage] = -1;
}

// Forgets the stage's texture with the same -1 mark. A stage outside 0 to 7 is recorded and
// otherwise ignored.
void RecordingRenderDevice::ResetTextureStage(int stage)
{
    Rec("ResetTextureStage").I(stage);
    if (stage >= 0 && stage < 8)
        m_boundTextures[stage] = -1;
}

void RecordingRenderDevice::ResetTextureStages(int stage)
{
    Rec("ResetTextureStages").I(stage);
    if (stage >= 0 && stage < 8)
        m_boundTextures[stage] = -1;
}

void RecordingRenderDevice::SetStageCount(int count) { Rec("SetStageCount").I(count); }

// Neither the stage nor the op is checked or kept; the call is recorded and counted in
// stageStates.
void RecordingRenderDevice::SetTextureStageOp(int stage, int op, int value)
{
    Rec("SetTextureStageOp").I(stage).I(op).I(value);
    m_stats.stageStates++;
}

void RecordingRenderDevice::SetTexCoordIndex(int stage, int flags, int channel)
{
    Rec("SetTexCoordIndex").I(stage).I(flags).I(channel);
}

void RecordingRenderDevice::SetTexCoordGen(int stage, const int parameters[8], float factorU, float factorV)
{
    // An array parameter is really a pointer, so sizeof parameters would give the pointer's size;
    // the eight ints are spelled out instead, 32 bytes where an int has 4. Null is logged with
    // length 0, so no bytes are claimed behind it.
    Rec("SetTexCoordGen").I(stage).B(parameters, parameters ? 8 * sizeof(int) : 0).F(factorU).F(factorV);
}

void RecordingRenderDevice::SelectStageMode(int stage, int mode) { Rec("SelectStageMode").I(stage).I(mode); }
void RecordingRenderDevice::SetStageCombine(int stage, int a, int b) { Rec("SetStageCombine").I(stage).I(a).I(b); }

// Adds to samplerStates; the overload that takes two strings records its call without counting it.
void RecordingRenderDevice::SetSamplerState(int stage, int state, int value)
{
    Rec("SetSamplerState").I(stage).I(state).I(value);
    m_stats.samplerStates++;
}

void RecordingRenderDevice::SetSamplerState(const char* name, const char* value)
{
    Rec("SetSamplerState").T(name).T(value);
}

void RecordingRenderDevice::ApplySamplerStates() { Rec("ApplySamplerStates"); }

void RecordingRenderDevice::SetTextureTransform(int stage, const CMatrix& m, int flags)
{
    Rec("SetTextureTransform").I(stage).M(m).I(flags);
}

void RecordingRenderDevice::SetProjectedTexture(int stage, float scaleX, float scaleZ, float centreX, float centreZ,
                                                float angle, float a, float b, float c, float d, float e)
{
    // The values are logged in parameter order. Log readers depend on position, so keep the chain
    // in step with the signature.
    Rec("SetProjectedTexture").I(stage).F(scaleX).F(scaleZ).F(centreX).F(centreZ).F(angle).F(a).F(b).F(c).F(d).F(e);
}

void RecordingRenderDevice::SetBumpMatrix(int stage, float m00, float m01, float m10, float m11)
{
    Rec("SetBumpMatrix").I(stage).F(m00).F(m01).F(m10).F(m11);
}
