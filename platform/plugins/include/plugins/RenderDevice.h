#pragma once
// RenderDevice: the renderer plug-in's interface ("dxrender9.dll", factory
// "createIRenderer"), through which every drawing subsystem draws.
//
// Ownership and lifetime
// - The application holds the one device for the whole run; the factory's
//   answer carries no reference (plugins/PluginTypes.h). CreateDevice and
//   Init3D must both succeed before anything is drawn.
// - Textures, vertex resources and 16-bit index buffers are int ids, -1 (any
//   negative value) for none. Textures are reference counted: LoadTexture,
//   CreateTexture and CreateRenderTexture answer an id with one reference,
//   AddRefTexture adds one, ReleaseTexture drops one. Every Release* op takes
//   the id by pointer, ignores a negative id and sets the id to -1.
// - Mesh buffers are MeshBufferHandle records: a buffer inside one of the
//   device's pools, with its first vertex (or index) in that pool.
// - Effects, programs and queries are objects of the device, released with
//   their own Release.
// - A lock answers memory that stays valid until the matching unlock; what
//   the caller wrote there is the buffer's content after the unlock.
//
// Errors
// - Loads and creations answer -1 (or null, or an invalid handle) when they
//   fail; the device logs the reason through the log callback given to
//   CreateDevice. Callers check the answers the interface marks as failing.
//
// Conventions
// - Matrices are CMatrix: rows, translation in the fourth row, row vectors.
// - Vertex formats are the device's codes; the engine fills these itself:
//   2 ColouredVertex (16 bytes), 3 ScreenColouredVertex (20, the
//   statistics graphs' resource), 4 ScreenVertex (28), 6 TexturedVertex
//   (24).
// - Primitive kinds: 1 line list, 2 line strip, 3 triangle list, 4 triangle
//   strip, 5 triangle fan. Clear flags: 1 colour, 2 depth, 4 stencil.
// - HasCapability(RENDER_CAPABILITY_STENCIL_BUFFER): the back buffer has a
//   stencil part (the frame then clears it too).
// - DrawIndexed and its kin read their indices as they stand in the index
//   buffer, counted from the first vertex the index source was set with
//   (SetIndexBuffer); baseVertex and vertexCount only say which range of
//   vertices those indices reach (lowest index, number of vertices), they
//   are not added to the indices. A caller whose indices were already moved
//   onto its place in a shared buffer (a static model's, by its base vertex)
//   passes that base as the lowest index they reach.
// - Stacked states come in pairs (SetDeviceStateX / RestoreDeviceStateX,
//   Push* / Pop*, Begin* / End*): each set is undone by its restore before
//   the caller returns. The meaning of state-set numbers, blend modes,
//   sampler states, stage operations and load flags is the device's.
//
// One operation, several names: drawing code written in different parts of
// the engine names some operations differently. Those names map to the ones
// below as follows.
// - render-state sets: PushStateA..C, BeginStateBlockA..E and "push a
//   render-state set" are SetDeviceStateA..E; their pops and ends are
//   RestoreDeviceStateA..E.
// - SetRenderMode is SetCullMode; SetDeviceModeG is SetBlendMode;
//   SetDeviceModeJ is SetDepthTest; SetLightingMode is EnableLighting;
//   SetColorWriteMask is SetColourWriteMask; SetColourFactor is
//   SetTextureFactor; SetAlphaRef and the user interface's
//   SetTextureStageMode (the alpha-test reference) are SetAlphaTestRef.
// - The text switch of the UI's text states (on with 1) is SetAlphaTestRef.
// - The three render-state calls around a video frame (each with 0) are
//   SetDeviceStateC, SetDeviceStateE and SetDeviceStateA, as around the
//   window station's pass; the three closing ones are RestoreDeviceStateA,
//   RestoreDeviceStateC and RestoreDeviceStateE.
// - ClearTextureStage is ResetTextureStage; UnbindTexture is SetDeviceModeI;
//   SetStageMode is SelectStageMode; SetStageFlags is SetTexCoordIndex.
// - SetStageTextures (which passes the id by pointer) is SetTexture (the
//   value); the debug-line set-up (0, an all-ones word, -1.0) is SetTexture
//   (0, -1, -1.0). SetTextureOption and SetTextureParameter are
//   SetTextureState. AddTextureRef is AddRefTexture. CreateRenderTarget (side)
//   is CreateRenderTexture ("", side, side, 0).
// - EndWorldMatrix, RestoreWorldMatrix and the state call with 1 after a
//   model's indexed draw are ResetWorldMatrix;
//   PushTransform and PopTransform are PushWorldMatrix and PopWorldMatrix;
//   GetCameraFrame is GetCameraAxes; GetEyePosition is GetViewPosition;
//   ScreenToRay and the pick ray are ScreenToWorldDirection; MapLayoutPoint
//   is VirtualToScreen. A texture transform set without a stage is stage 0
//   with flags 0.
// - Vertex resources: CreateNamedResource is CreateResource;
//   LockNamedResource and LockNamedBuffer are LockVertexBuffer; LockBuffer and
//   LockDynamicVertices are LockDynamicBuffer; UnlockNamedResource and
//   UnlockVertexBuffer of a resource are UnlockBuffer; ReleaseNamedResource is
//   ReleaseVertexBuffer; GetDynamicVertexBuffer is GetDynamicBuffer;
//   SetVertexSource and SetStreamSource are SetVertexBuffer.
// - 16-bit index buffers: CreateIndexBuffer16, LockIndexBuffer16,
//   UnlockIndexBuffer16 and ReleaseIndexBuffer16 are CreateIndexBuffer,
//   LockIndexBuffer, UnlockIndexBuffer and ReleaseIndexBuffer; SetIndexSource
//   is SetIndexBuffer.
// - Mesh buffers (the ones the scene code keeps in handle records): its
//   CreateVertexBuffer, LockVertexBuffer, UnlockVertexBuffer,
//   ReleaseVertexBuffer and SetVertexBuffer, its CreateIndexBuffer,
//   LockIndexBuffer, UnlockIndexBuffer, ReleaseIndexBuffer and SetIndexBuffer,
//   and the particles' shared index buffers (CreateSharedIndexBuffer,
//   LockSharedIndexBuffer, UnlockSharedIndexBuffer, SetSharedIndexBuffer,
//   ReleaseSharedIndexBuffer) are the Mesh* operations.
// - DrawPrimitives is DrawPrimitive; DrawIndexedPrimitives is DrawIndexed;
//   DrawIndexedWithProgram and DrawIndexedWithEffect are DrawIndexedRange.
// - Effects (IRendererEffect): LoadEffect is LoadShader; SetEnabled and
//   SetTechnique are PrepareEffect; SetFloat, SetVector, SetMatrix and
//   SetTexture of an effect are its SetParameter* operations. Programs: SetConstantFloat,
//   SetConstantVector, SetConstantMatrix and BindProgram are SetScalar,
//   SetVector, SetMatrix and Begin; a four-valued vector goes through
//   SetVector4.
// - The benchmark opens with PrepareBenchmark and the three pushes without
//   an argument (BeginStateBlockACurrent, SaveStateB, SaveDepthMode); the
//   boolean setting it closes with is SetFogEnabled.
// - Results handed out through a pointer by some callers (a created buffer's
//   id, the dynamic buffer's id) are answered as the operation's result.

#include "core/CMatrix.h"
#include "core/CVector.h"
#include "core/stringqel.h"
#include "plugins/PluginTypes.h"
#include "win32/Types.h"

#include <cstdint>

// The vertex layouts the engine writes itself.
struct ColouredVertex  // format 2
{
    float x, y, z;
    uint32_t colour;  // ARGB
};

struct ScreenVertex  // format 4
{
    float x, y;  // screen pixels
    float z, rhw;
    uint32_t colour;  // ARGB
    float u, v;
};

struct ScreenColouredVertex  // format 3
{
    float x, y;  // screen pixels
    float z, rhw;
    uint32_t colour;  // ARGB
};

struct TexturedVertex  // format 6
{
    float x, y, z;
    uint32_t colour;  // ARGB
    float u, v;
};

static_assert(sizeof(ColouredVertex) == 16, "format 2 is 16 bytes");
static_assert(sizeof(ScreenColouredVertex) == 20, "format 3 is 20 bytes");
static_assert(sizeof(ScreenVertex) == 28, "format 4 is 28 bytes");
static_assert(sizeof(TexturedVertex) == 24, "format 6 is 24 bytes");

enum RenderVertexFormat
{
    RENDER_FORMAT_COLOURED = 2,
    RENDER_FORMAT_SCREEN_COLOURED = 3,
    RENDER_FORMAT_SCREEN = 4,
    RENDER_FORMAT_TEXTURED = 6,
};

enum RenderPrimitiveKind
{
    RENDER_LINE_LIST = 1,
    RENDER_LINE_STRIP = 2,
    RENDER_TRIANGLE_LIST = 3,
    RENDER_TRIANGLE_STRIP = 4,
    RENDER_TRIANGLE_FAN = 5,
};

enum RenderClearFlags
{
    RENDER_CLEAR_COLOUR = 1,
    RENDER_CLEAR_DEPTH = 2,
    RENDER_CLEAR_STENCIL = 4,
};

// Capabilities the engine asks about by these numbers.
enum RenderCapability
{
    RENDER_CAPABILITY_STENCIL_BUFFER = 10,
};

// CanDraw's answers.
enum RenderDrawState
{
    RENDER_CANNOT_DRAW = 0,
    RENDER_CAN_DRAW = 1,
    RENDER_WAS_RESET = 2,  // can draw; the device was reset since the last frame
};

struct RenderViewport
{
    int x, y, width, height;  // pixels
    float minZ, maxZ;
};

struct RenderDisplayMode
{
    int adapter;
    int format;
    int width;   // pixels
    int height;  // pixels
    int refreshRate;
    int bitDepth;
};

// A light as the device takes it; the fields after range are the device's
// own, left zero by the engine.
struct RenderLight
{
    int type;  // 2: directional, the sun's kind
    float diffuse[4];   // red, green, blue, alpha
    float specular[4];
    float ambient[4];
    CVector position;
    CVector direction;
    float range;
    float falloff;
    float attenuation[3];
    float theta, phi;
};

// Seventeen floats in the device's order.
struct RenderMaterial
{
    float diffuse[4];
    float ambient[4];
    float specular[4];
    float emissive[4];
    float power;
};

// Counts of the current frame since BeginFrameStats.
struct RenderFrameStats
{
    int triangles;
    int indexedDraws;
    int draws;
    int textureChanges;
    int renderStates;
    int vertexShaderChanges;
    int pixelShaderChanges;
    int stageStates;
    int samplerStates;
    int transforms;
    int renderTargets;
    int pixels;  // drawn
};

// Device memory, bytes.
struct RenderMemoryStats
{
    int dynamicTextures;
    uint32_t dynamicTextureBytes;
    int staticTextures;
    uint32_t staticTextureBytes;
    int dynamicVertexBuffers;
    uint32_t dynamicVertexBytes;
    int staticVertexBuffers;
    uint32_t staticVertexBytes;
    uint32_t vertexPoolBytes;
    int dynamicIndexBuffers;
    uint32_t dynamicIndexBytes;
    int staticIndexBuffers;
    uint32_t staticIndexBytes;
    uint32_t indexPoolBytes;
    uint32_t otherBytes;
};

// A mesh buffer inside one of the device's pools. first is the buffer's
// first vertex (or index) in its pool: the base vertex or start index that
// draws of the mesh pass.
struct MeshBufferHandle
{
    int first = 0;
    int count = 0;
    int id = -1;  // the pool; -1: no buffer

    bool IsValid() const { return id >= 0; }
};

struct ShaderPassInfo
{
    char name[40];     // the pass's technique
    int vertexFormat;  // the vertex format the pass expects
    bool alphaTest;    // the pass tests alpha
};

struct RenderQueryResult
{
    uint32_t words[4];  // words[2]: pixels that passed
};

class ShaderEffect
{
public:
    virtual void Release() = 0;
    // Called once after loading, with 1.
    virtual void PrepareEffect(int technique) = 0;
    // "" when the effect has no such technique.
    virtual const char* GetTechniqueName(int index) = 0;
    virtual int GetPassCount() = 0;
    // False when there is no such pass.
    virtual bool GetPassInfo(int pass, ShaderPassInfo* out) = 0;
    // Parameters are numbered by the engine's shader files.
    virtual bool HasParameter(int parameter) = 0;
    virtual void SetParameterFloat(int parameter, float value) = 0;
    virtual void SetParameterVector(int parameter, const CVector& value) = 0;
    virtual void SetParameterColour(int parameter, const float rgba[4]) = 0;
    virtual void SetParameterMatrix(int parameter, const CMatrix& value) = 0;
    virtual void SetParameterTexture(int parameter, int texture) = 0;

protected:
    ~ShaderEffect() {}
};

class ShaderProgram
{
public:
    virtual void Release() = 0;
    // The handle of a named constant, -1 when the program has none.
    virtual int GetConstant(const char* name) = 0;
    virtual void SetScalar(int constant, float value) = 0;
    virtual void SetVector(int constant, const CVector& value) = 0;
    virtual void SetVector4(int constant, const float value[4]) = 0;
    virtual void SetMatrix(int constant, const CMatrix& value) = 0;
    // count registers of four floats from register.
    virtual void SetPixelConstant(int reg, const float* values, int count) = 0;
    // Makes the program current.
    virtual void Begin() = 0;

protected:
    ~ShaderProgram() {}
};

class RenderQuery
{
public:
    virtual void Release() = 0;
    virtual void Begin() = 0;
    // Answers the query's result as far as it is known.
    virtual int End() = 0;
    virtual const RenderQueryResult& GetResult() = 0;

protected:
    ~RenderQuery() {}
};

// Told about device events; when and why is the device's business.
class RenderDeviceListener
{
public:
    virtual int OnDeviceEvent() = 0;
    virtual void OnDeviceLost() = 0;
    virtual void OnDeviceRestored() = 0;

protected:
    ~RenderDeviceListener() {}
};

class RenderDevice
{
public:
    // ---- lifetime
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    virtual bool CreateDevice(PluginLogFn log, Kernel* kernel) = 0;
    virtual bool Init3D(HWND window) = 0;
    virtual bool ResetDisplay(HWND window, int width, int height, bool fullScreen) = 0;
    virtual void SetActive(bool active) = 0;
    virtual void AddListener(RenderDeviceListener* listener) = 0;
    virtual void RemoveListener(RenderDeviceListener* listener) = 0;
    // False when some shader failed (the device logs which).
    virtual bool ReloadShaders() = 0;
    // The number of textures reloaded.
    virtual int ReloadTextures() = 0;
    virtual void RepaintTextures() = 0;
    // Reports of the device's resources into a text file; false on failure.
    virtual bool WriteTexturesInfo(const char* fileName) = 0;
    virtual bool WriteVertexBuffersInfo(const char* fileName) = 0;
    virtual bool WriteIndexBuffersInfo(const char* fileName) = 0;
    // Saves the states a benchmark run changes.
    virtual void PrepareBenchmark() = 0;

    // ---- frame
    virtual void BeginFrameStats() = 0;
    virtual int CanDraw() = 0;
    virtual bool IsInScene() = 0;
    virtual bool BeginScene() = 0;
    virtual void EndScene() = 0;
    virtual bool Present() = 0;
    virtual void Clear(int flags, uint32_t colour) = 0;
    virtual bool SaveScreenshot() = 0;
    virtual const char* GetDisplayFormatName() = 0;
    virtual void GetDrawStats(RenderFrameStats* out) = 0;
    virtual void GetMemoryStats(RenderMemoryStats* out) = 0;
    virtual void BeginAntiAliasing(int mode) = 0;
    virtual void EndAntiAliasing() = 0;
    virtual void ShowEffectStats() = 0;
    // Closes the frame's state changes.
    virtual void EndFrameStates() = 0;

    // ---- screen
    virtual void GetDisplayMode(RenderDisplayMode* out) = 0;
    virtual void GetBitDepth(int* out) = 0;
    virtual void GetViewport(RenderViewport* out) = 0;
    virtual void SetViewport(int x, int y, int width, int height, float minZ, float maxZ) = 0;
    // In place, between virtual units (a 1024 x 768 screen) and pixels.
    virtual void VirtualToScreen(float* x, float* y) = 0;
    virtual void ScreenToVirtual(float* x, float* y) = 0;
    virtual void ToScreenUnits(float* x, float* y) = 0;
    virtual void SetHardwareCursor(int texture, int hotX, int hotY, int flags) = 0;
    virtual void ShowHardwareCursor(bool show) = 0;
    virtual void RefreshHardwareCursor() = 0;
    virtual void MoveHardwareCursor(int x, int y) = 0;

    // ---- transforms and camera
    virtual void SetWorldMatrix(const CMatrix& world) = 0;
    // Ends the world matrix set last; mode as the drawing code passes it.
    virtual void ResetWorldMatrix(int mode) = 0;
    virtual CMatrix GetWorldMatrix() = 0;
    virtual void PushWorldMatrix() = 0;
    virtual void PopWorldMatrix() = 0;
    // The world matrix becomes m times the current one.
    virtual void MultiplyWorldMatrix(const CMatrix& m) = 0;
    virtual void SetPrimitiveMatrix(const CMatrix& m) = 0;
    virtual void BeginObjectMatrix() = 0;
    virtual void SetObjectMatrix(const CMatrix& m) = 0;
    virtual void EndObjectMatrix() = 0;
    virtual void SetSkyTransform(const CMatrix& m) = 0;
    virtual void SetViewMatrix(const CMatrix& view) = 0;
    virtual CMatrix GetViewMatrix() = 0;
    virtual void SetProjectionMatrix(const CMatrix& projection) = 0;
    virtual CMatrix GetProjectionMatrix() = 0;
    virtual void PushProjection() = 0;
    virtual void PopProjection() = 0;
    virtual void SetCameraMatrix(const CMatrix& camera) = 0;
    virtual CMatrix GetCameraMatrix() = 0;
    virtual CVector GetCameraPosition() = 0;
    virtual CVector GetViewPosition() = 0;
    // The camera's right, up and viewing (forward) directions.
    virtual void GetCameraAxes(CVector* right, CVector* up, CVector* forward) = 0;
    // Screen x, y in pixels and the depth of a world point.
    virtual CVector ProjectToScreen(const CVector& point) = 0;
    // The world direction through a screen point in pixels.
    virtual CVector ScreenToWorldDirection(float x, float y) = 0;
    virtual CVector GetPickDirection() = 0;
    // The world point under the cursor; false when there is none.
    virtual bool GetCursorPoint(CVector* point) = 0;
    virtual bool SupportsClipPlanes() = 0;
    virtual void SetClipPlane(int index, const float plane[4]) = 0;
    virtual void EnableClipPlane(int index, bool enable) = 0;

    // ---- stacked render-state sets
    virtual void SetDeviceStateA(int set) = 0;
    virtual void SetDeviceStateB(int set) = 0;
    virtual void SetDeviceStateC(int set) = 0;
    virtual void SetDeviceStateD(int set) = 0;
    virtual void SetDeviceStateE(int set) = 0;
    virtual void SetDeviceStateF(int set) = 0;
    virtual void SetDeviceStateG(int set) = 0;
    virtual void SetDeviceStateH(float value) = 0;
    virtual void RestoreDeviceStateA() = 0;
    virtual void RestoreDeviceStateB() = 0;
    virtual void RestoreDeviceStateC() = 0;
    virtual void RestoreDeviceStateD() = 0;
    virtual void RestoreDeviceStateE() = 0;
    virtual void RestoreDeviceStateF() = 0;
    virtual void RestoreDeviceStateG() = 0;
    virtual void RestoreDeviceStateH() = 0;
    // Pushes the current A or B set unchanged (restored as above).
    virtual void BeginStateBlockACurrent() = 0;
    virtual void SaveStateB() = 0;
    virtual void PushDepthMode(int mode) = 0;
    virtual void SaveDepthMode() = 0;
    virtual void PopDepthMode() = 0;
    virtual void PushFillMode(int mode) = 0;
    virtual void PopFillMode() = 0;
    virtual void PushTextureAddressing(int mode) = 0;
    virtual void PopTextureAddressing() = 0;
    virtual void BeginDeviceModeK(int mode) = 0;
    virtual void EndDeviceModeK() = 0;
    virtual void BeginCasterState() = 0;
    virtual void EndCasterState() = 0;
    virtual void BeginProjectorGround() = 0;
    virtual void EndProjectorGround() = 0;

    // ---- single states
    virtual void SetBlendMode(int mode, int flags) = 0;
    virtual void SetCullMode(int mode, int flags) = 0;
    virtual void SetDepthTest(int mode, int flags) = 0;
    virtual void SetDepthCompare(int function, int flags) = 0;
    virtual void SetFillMode(int mode, int flags) = 0;
    virtual void SetColourWriteMask(int mask, int flags) = 0;
    virtual void SetAlphaTestRef(int reference) = 0;
    virtual void SetTextureFactor(uint32_t colour, int flags) = 0;
    virtual void SetNPatchLevel(float level, int flags) = 0;
    virtual float GetMaxNPatchLevel() = 0;
    virtual void SetDeviceModeL(int mode) = 0;
    virtual void SetDrawMode(int mode) = 0;
    virtual bool HasCapability(int capability) = 0;
    virtual void SetFogEnabled(bool enable) = 0;
    virtual void SetFogMode(int mode, int flags) = 0;
    virtual void SetFogColor(uint32_t colour, int flags) = 0;
    virtual void SetFogFormula(int formula, int flags) = 0;
    virtual void SetFogStart(float start, int flags) = 0;
    virtual void SetFogEnd(float end, int flags) = 0;
    virtual void SetStencilEnable(bool enable, int flags) = 0;
    virtual void SetStencilValue(int value, int flags) = 0;
    virtual void SetStencilFunc(int function, int flags) = 0;
    virtual void SetStencilPassOp(int op, int flags) = 0;
    virtual void SetTwoSidedStencil(bool enable, int flags) = 0;
    virtual void SetBackStencilFunc(int function, int flags) = 0;
    virtual void SetBackStencilPassOp(int op, int flags) = 0;

    // ---- lights and material
    virtual void EnableLighting(bool enable, int flags) = 0;
    virtual int GetLightCount() = 0;
    virtual void EnableLight(int index, bool enable) = 0;
    virtual void SetLight(int index, const RenderLight& light) = 0;
    virtual void SetMaterial(const RenderMaterial& material) = 0;

    // ---- texture stages
    // level is the mip level bias; the engine passes -1.0.
    virtual void SetTexture(int stage, int texture, double level) = 0;
    virtual void SetStageTexture(int stage, int texture, int value) = 0;
    // Leaves the stage without a texture.
    virtual void SetDeviceModeI(int stage) = 0;
    virtual void ResetTextureStage(int stage) = 0;
    virtual void ResetTextureStages(int stage) = 0;
    virtual void SetStageCount(int count) = 0;
    virtual void SetTextureStageOp(int stage, int op, int value) = 0;
    virtual void SetTexCoordIndex(int stage, int flags, int channel) = 0;
    virtual void SetTexCoordGen(int stage, const int parameters[8], float factorU, float factorV) = 0;
    virtual void SelectStageMode(int stage, int mode) = 0;
    virtual void SetStageCombine(int stage, int a, int b) = 0;
    virtual void SetSamplerState(int stage, int state, int value) = 0;
    // A named filter setting ("MIN_MAG_FILTER", "Linear"), applied to every
    // texture by ApplySamplerStates.
    virtual void SetSamplerState(const char* name, const char* value) = 0;
    virtual void ApplySamplerStates() = 0;
    virtual void SetTextureTransform(int stage, const CMatrix& m, int flags) = 0;
    virtual void SetProjectedTexture(int stage, float scaleX, float scaleZ, float centreX, float centreZ, float angle,
                                     float a, float b, float c, float d, float e) = 0;
    virtual void SetBumpMatrix(int stage, float m00, float m01, float m10, float m11) = 0;

    // ---- textures
    // -1 when the file cannot be loaded.
    virtual int LoadTexture(const char* fileName, int flags) = 0;
    virtual int CreateTexture(const char* name, int width, int height, int format) = 0;
    virtual int CreateRenderTexture(const char* name, int width, int height, int flags) = 0;
    virtual void AddRefTexture(int texture) = 0;
    virtual void ReleaseTexture(int* texture) = 0;
    // The file or creation name; "" for an unknown id.
    virtual const char* GetTextureName(int texture) = 0;
    virtual void GetTextureSize(int texture, int* width, int* height) = 0;
    virtual void SetTextureState(int texture, int state, float value) = 0;
    virtual int GetMaxAnisotropy() = 0;
    virtual void CopyTexture(int target, int source) = 0;
    // Copies the frame drawn so far into the texture.
    virtual void CopyToTexture(int target) = 0;
    virtual int GetScreenCopyTexture() = 0;
    // False when drawing cannot go into the texture; then nothing changed.
    virtual bool BeginRenderToTexture(int texture, int flags) = 0;
    // Restores the previous target.
    virtual bool EndRenderToTexture() = 0;
    // Rows of width x bytesPerPixel bytes.
    virtual bool FillTexture(int texture, int width, int height, const void* pixels, int bytesPerPixel,
                             int flags) = 0;
    virtual bool SaveTexture(int texture, const char* fileName) = 0;
    // The first row's address and the bytes from row to row; null on failure.
    virtual void* LockTexture(int texture, int* rowPitch) = 0;
    virtual void UnlockTexture(int texture) = 0;
    virtual void DrawFullScreenQuad(ShaderEffect* effect) = 0;

    // ---- vertex resources
    // The device's shared dynamic buffer of a format.
    virtual int GetDynamicBuffer(int format) = 0;
    // Room for count vertices; *first receives the first one's index in the
    // buffer. Null when there is no room.
    virtual void* LockDynamicBuffer(int buffer, int count, int* first, int flags) = 0;
    virtual void UnlockBuffer(int buffer) = 0;
    // -1 on failure.
    virtual int CreateResource(int format, int vertexCount, const CStr& name, int flags) = 0;
    // count 0 locks the whole buffer; first may be null. A dynamic buffer
    // locks as LockDynamicBuffer does.
    virtual void* LockVertexBuffer(int buffer, int count, int* first, int flags) = 0;
    virtual void ReleaseVertexBuffer(int* buffer) = 0;
    virtual void SetVertexBuffer(int buffer) = 0;
    virtual void SetVertexStream(int stream, int buffer) = 0;

    // ---- 16-bit index buffers
    virtual int CreateIndexBuffer(int indexCount, int flags) = 0;
    // count 0 locks the whole buffer; first may be null.
    virtual uint16_t* LockIndexBuffer(int buffer, int count, int* first, int flags) = 0;
    virtual void BeginIndexWrite() = 0;
    virtual void UnlockIndexBuffer(int buffer) = 0;
    // The buffer's indices count from baseVertex.
    virtual void SetIndexBuffer(int buffer, int baseVertex) = 0;
    virtual void ReleaseIndexBuffer(int* buffer) = 0;

    // ---- mesh buffers
    // Bytes per vertex of a format as the device lays it out: a mesh vertex
    // buffer of that format holds vertexCount times this many bytes.
    virtual int GetVertexSize(int format) = 0;
    virtual MeshBufferHandle CreateMeshVertexBuffer(int format, int vertexCount) = 0;
    virtual void* LockMeshVertexBuffer(const MeshBufferHandle& buffer) = 0;
    virtual void UnlockMeshVertexBuffer(const MeshBufferHandle& buffer) = 0;
    virtual void ReleaseMeshVertexBuffer(MeshBufferHandle* buffer) = 0;
    virtual void SetMeshVertexBuffer(const MeshBufferHandle& buffer) = 0;
    virtual MeshBufferHandle CreateMeshIndexBuffer(int indexCount) = 0;
    virtual uint16_t* LockMeshIndexBuffer(const MeshBufferHandle& buffer) = 0;
    virtual void UnlockMeshIndexBuffer(const MeshBufferHandle& buffer) = 0;
    virtual void ReleaseMeshIndexBuffer(MeshBufferHandle* buffer) = 0;
    virtual void SetMeshIndexBuffer(const MeshBufferHandle& buffer, int baseVertex) = 0;

    // ---- drawing
    virtual void DrawPrimitive(int kind, int firstVertex, int primitiveCount) = 0;
    virtual void DrawIndexed(int kind, int baseVertex, int vertexCount, int firstIndex, int primitiveCount) = 0;
    virtual void DrawIndexedDynamic(int kind, int baseVertex, int vertexCount, int firstIndex,
                                    int primitiveCount) = 0;
    // Through every pass of the effect.
    virtual void DrawIndexedRange(int kind, ShaderEffect* effect, int baseVertex, int vertexCount, int firstIndex,
                                  int primitiveCount) = 0;

    // ---- shaders
    // Null when the file cannot be loaded.
    virtual ShaderEffect* LoadShader(const char* fileName, int flags) = 0;
    // profile 0: vertex program, 3: pixel program (the device's codes).
    virtual ShaderProgram* LoadShaderProgram(const char* fileName, const char* entry, int profile) = 0;
    virtual ShaderProgram* LoadShaderAsm(const char* fileName, int flags) = 0;
    virtual void PrepareShaderMaterial(ShaderEffect* effect) = 0;
    // count registers of four floats from register.
    virtual void SetShaderConstant(int reg, const float* values, int count) = 0;
    virtual void SetPixelShaderConstant(int reg, const float* values, int count) = 0;
    virtual int GetVertexConstantCount() = 0;
    virtual bool SupportsShaderLevel(int level) = 0;
    // Null when the device has no queries of that kind.
    virtual RenderQuery* CreateQuery(int kind) = 0;

protected:
    ~RenderDevice() {}
};
