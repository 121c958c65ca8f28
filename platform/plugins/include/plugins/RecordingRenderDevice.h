#pragma once
// RecordingRenderDevice: a render device that draws nothing and records
// every call (plugins/CallLog.h), for the tests of the drawing code.
//
// It answers as a device would: textures, vertex resources, index buffers
// and mesh buffers get ids (from 1, so an id of 0 that a caller never got
// is noticed), locks hand out real memory of the buffer's size, and what a
// caller wrote is recorded with the unlock and kept as the buffer's content.
// Stacked states and matrices are counted, so unbalanced pairs show up in
// OpenStacks() and a pop without its push in the log's errors. The camera
// answers follow the view and projection matrices set on it.
//
// The owner creates and destroys it; AddRef and Release only count. The
// null renderer plug-in is this device with recording off.

#include "plugins/CallLog.h"
#include "plugins/RenderDevice.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class RecordingShaderEffect;
class RecordingShaderProgram;
class RecordingRenderQuery;

// What a loaded effect answers about itself.
struct RecordingEffectSetup
{
    std::string technique = "Default";
    int passCount = 1;
    int vertexFormat = 0;
    bool alphaTest = false;
    // Empty: the effect has every parameter.
    std::vector<int> parameters;
};

class RecordingRenderDevice : public RenderDevice
{
public:
    RecordingRenderDevice();
    RecordingRenderDevice(const RecordingRenderDevice&) = delete;
    RecordingRenderDevice& operator=(const RecordingRenderDevice&) = delete;
    virtual ~RecordingRenderDevice();

    // ---- the record
    CallLog& Log() { return m_log; }
    const CallLog& Log() const { return m_log; }
    void SetRecording(bool on) { m_log.SetEnabled(on); }

    // ---- what the device answers (not recorded)
    // Loads of this file (texture, effect, program) fail, and so do created
    // and render textures of that name (FailLoad("") for the unnamed ones).
    void FailLoad(const char* fileName);
    // Saves into this file fail (SaveTexture answers false; still recorded)
    // until switched off again.
    void FailSave(const char* fileName, bool fail = true)
    {
        if (fail)
            m_failingSaves.insert(fileName ? fileName : "");
        else
            m_failingSaves.erase(fileName ? fileName : "");
    }
    // Bytes after each row of a locked texture, so its pitch is wider than
    // the row (0 when not set).
    void SetTextureRowPadding(int bytes) { m_textureRowPadding = bytes; }
    // The size a loaded texture file reports; 64 x 64 when not set.
    void SetTextureFileSize(const char* fileName, int width, int height);
    void SetEffectSetup(const char* fileName, const RecordingEffectSetup& setup);
    // Bytes per vertex of a format; formats the device does not know get
    // 64, room for any vertex the engine writes.
    void SetFormatStride(int format, int bytes);
    int GetFormatStride(int format) const;
    // The display and the viewport.
    void SetScreenSize(int width, int height);
    void SetCanDraw(int answer) { m_canDraw = answer; }
    // The answers of the lifetime operations (true when not set); a failed
    // reset keeps the screen size.
    void SetCreateDeviceAnswer(bool ok) { m_createDeviceAnswer = ok; }
    void SetInit3DAnswer(bool ok) { m_init3DAnswer = ok; }
    void SetResetDisplayAnswer(int width, int height, bool fullScreen, bool ok)
    {
        m_resetAnswers[{width, height, fullScreen ? 1 : 0}] = ok;
    }
    // A BeginScene outside a scene answers this (true when not set).
    void SetBeginSceneAnswer(bool ok) { m_beginSceneAnswer = ok; }
    void SetRenderToTextureWorks(bool works) { m_renderToTextureWorks = works; }
    void SetCursorPoint(const CVector* point);
    void SetQueryResult(const RenderQueryResult& result) { m_queryResult = result; }
    void SetCapability(int capability, bool present);
    // SupportsShaderLevel answers true up to this level (6 when not set).
    void SetMaxShaderLevel(int level) { m_maxShaderLevel = level; }
    // What GetVertexConstantCount answers (256 when not set).
    void SetVertexConstantCount(int count) { m_vertexConstantCount = count; }

    // ---- inspection (not recorded)
    int GetRefCount() const { return m_refs; }
    size_t GetListenerCount() const { return m_listeners.size(); }
    // Calls every listener's operation 0, 1 or 2 (event, lost, restored).
    void NotifyListeners(int operation);
    // Stacks pushed more often than popped, as "name xN".
    std::vector<std::string> OpenStacks() const;
    // A vertex resource's or an index buffer's content; null for an
    // unknown id.
    const std::vector<uint8_t>* GetVertexBytes(int buffer) const;
    const std::vector<uint16_t>* GetIndices(int buffer) const;
    // What was written into a texture through its locks, rows *pitch bytes
    // apart; null for an unknown id.
    const std::vector<uint8_t>* GetTexturePixels(int texture, int* pitch) const;
    // References a texture holds, 0 once it is gone.
    int GetTextureRefs(int texture) const;
    size_t GetLiveTextureCount() const { return m_textures.size(); }
    size_t GetLiveVertexBufferCount() const;
    size_t GetLiveIndexBufferCount() const { return m_indexBuffers.size(); }
    size_t GetLiveMeshBufferCount() const { return m_meshBuffers.size(); }
    // Queries created and not yet released.
    size_t GetLiveQueryCount() const;
    int GetBoundTexture(int stage) const;
    int GetBoundVertexBuffer() const { return m_boundVertexBuffer; }
    int GetBoundIndexBuffer() const { return m_boundIndexBuffer; }

    // ---- RenderDevice
    int AddRef() override;
    int Release() override;
    bool CreateDevice(PluginLogFn log, Kernel* kernel) override;
    bool Init3D(HWND window) override;
    bool ResetDisplay(HWND window, int width, int height, bool fullScreen) override;
    void SetActive(bool active) override;
    void AddListener(RenderDeviceListener* listener) override;
    void RemoveListener(RenderDeviceListener* listener) override;
    bool ReloadShaders() override;
    int ReloadTextures() override;
    void RepaintTextures() override;
    bool WriteTexturesInfo(const char* fileName) override;
    bool WriteVertexBuffersInfo(const char* fileName) override;
    bool WriteIndexBuffersInfo(const char* fileName) override;
    void PrepareBenchmark() override;

    void BeginFrameStats() override;
    int CanDraw() override;
    bool IsInScene() override;
    bool BeginScene() override;
    void EndScene() override;
    bool Present() override;
    void Clear(int flags, uint32_t colour) override;
    bool SaveScreenshot() override;
    const char* GetDisplayFormatName() override;
    void GetDrawStats(RenderFrameStats* out) override;
    void GetMemoryStats(RenderMemoryStats* out) override;
    void BeginAntiAliasing(int mode) override;
    void EndAntiAliasing() override;
    void ShowEffectStats() override;
    void EndFrameStates() override;

    void GetDisplayMode(RenderDisplayMode* out) override;
    void GetBitDepth(int* out) override;
    void GetViewport(RenderViewport* out) override;
    void SetViewport(int x, int y, int width, int height, float minZ, float maxZ) override;
    void VirtualToScreen(float* x, float* y) override;
    void ScreenToVirtual(float* x, float* y) override;
    void ToScreenUnits(float* x, float* y) override;
    void SetHardwareCursor(int texture, int hotX, int hotY, int flags) override;
    void ShowHardwareCursor(bool show) override;
    void RefreshHardwareCursor() override;
    void MoveHardwareCursor(int x, int y) override;

    void SetWorldMatrix(const CMatrix& world) override;
    void ResetWorldMatrix(int mode) override;
    CMatrix GetWorldMatrix() override;
    void PushWorldMatrix() override;
    void PopWorldMatrix() override;
    void MultiplyWorldMatrix(const CMatrix& m) override;
    void SetPrimitiveMatrix(const CMatrix& m) override;
    void BeginObjectMatrix() override;
    void SetObjectMatrix(const CMatrix& m) override;
    void EndObjectMatrix() override;
    void SetSkyTransform(const CMatrix& m) override;
    void SetViewMatrix(const CMatrix& view) override;
    CMatrix GetViewMatrix() override;
    void SetProjectionMatrix(const CMatrix& projection) override;
    CMatrix GetProjectionMatrix() override;
    void PushProjection() override;
    void PopProjection() override;
    void SetCameraMatrix(const CMatrix& camera) override;
    CMatrix GetCameraMatrix() override;
    CVector GetCameraPosition() override;
    CVector GetViewPosition() override;
    void GetCameraAxes(CVector* right, CVector* up, CVector* forward) override;
    CVector ProjectToScreen(const CVector& point) override;
    CVector ScreenToWorldDirection(float x, float y) override;
    CVector GetPickDirection() override;
    bool GetCursorPoint(CVector* point) override;
    bool SupportsClipPlanes() override;
    void SetClipPlane(int index, const float plane[4]) override;
    void EnableClipPlane(int index, bool enable) override;

    void SetDeviceStateA(int set) override;
    void SetDeviceStateB(int set) override;
    void SetDeviceStateC(int set) override;
    void SetDeviceStateD(int set) override;
    void SetDeviceStateE(int set) override;
    void SetDeviceStateF(int set) override;
    void SetDeviceStateG(int set) override;
    void SetDeviceStateH(float value) override;
    void RestoreDeviceStateA() override;
    void RestoreDeviceStateB() override;
    void RestoreDeviceStateC() override;
    void RestoreDeviceStateD() override;
    void RestoreDeviceStateE() override;
    void RestoreDeviceStateF() override;
    void RestoreDeviceStateG() override;
    void RestoreDeviceStateH() override;
    void BeginStateBlockACurrent() override;
    void SaveStateB() override;
    void PushDepthMode(int mode) override;
    void SaveDepthMode() override;
    void PopDepthMode() override;
    void PushFillMode(int mode) override;
    void PopFillMode() override;
    void PushTextureAddressing(int mode) override;
    void PopTextureAddressing() override;
    void BeginDeviceModeK(int mode) override;
    void EndDeviceModeK() override;
    void BeginCasterState() override;
    void EndCasterState() override;
    void BeginProjectorGround() override;
    void EndProjectorGround() override;

    void SetBlendMode(int mode, int flags) override;
    void SetCullMode(int mode, int flags) override;
    void SetDepthTest(int mode, int flags) override;
    void SetDepthCompare(int function, int flags) override;
    void SetFillMode(int mode, int flags) override;
    void SetColourWriteMask(int mask, int flags) override;
    void SetAlphaTestRef(int reference) override;
    void SetTextureFactor(uint32_t colour, int flags) override;
    void SetNPatchLevel(float level, int flags) override;
    float GetMaxNPatchLevel() override;
    void SetDeviceModeL(int mode) override;
    void SetDrawMode(int mode) override;
    bool HasCapability(int capability) override;
    void SetFogEnabled(bool enable) override;
    void SetFogMode(int mode, int flags) override;
    void SetFogColor(uint32_t colour, int flags) override;
    void SetFogFormula(int formula, int flags) override;
    void SetFogStart(float start, int flags) override;
    void SetFogEnd(float end, int flags) override;
    void SetStencilEnable(bool enable, int flags) override;
    void SetStencilValue(int value, int flags) override;
    void SetStencilFunc(int function, int flags) override;
    void SetStencilPassOp(int op, int flags) override;
    void SetTwoSidedStencil(bool enable, int flags) override;
    void SetBackStencilFunc(int function, int flags) override;
    void SetBackStencilPassOp(int op, int flags) override;

    void EnableLighting(bool enable, int flags) override;
    int GetLightCount() override;
    void EnableLight(int index, bool enable) override;
    void SetLight(int index, const RenderLight& light) override;
    void SetMaterial(const RenderMaterial& material) override;

    void SetTexture(int stage, int texture, double level) override;
    void SetStageTexture(int stage, int texture, int value) override;
    void SetDeviceModeI(int stage) override;
    void ResetTextureStage(int stage) override;
    void ResetTextureStages(int stage) override;
    void SetStageCount(int count) override;
    void SetTextureStageOp(int stage, int op, int value) override;
    void SetTexCoordIndex(int stage, int flags, int channel) override;
    void SetTexCoordGen(int stage, const int parameters[8], float factorU, float factorV) override;
    void SelectStageMode(int stage, int mode) override;
    void SetStageCombine(int stage, int a, int b) override;
    void SetSamplerState(int stage, int state, int value) override;
    void SetSamplerState(const char* name, const char* value) override;
    void ApplySamplerStates() override;
    void SetTextureTransform(int stage, const CMatrix& m, int flags) override;
    void SetProjectedTexture(int stage, float scaleX, float scaleZ, float centreX, float centreZ, float angle, float a,
                             float b, float c, float d, float e) override;
    void SetBumpMatrix(int stage, float m00, float m01, float m10, float m11) override;

    int LoadTexture(const char* fileName, int flags) override;
    int CreateTexture(const char* name, int width, int height, int format) override;
    int CreateRenderTexture(const char* name, int width, int height, int flags) override;
    void AddRefTexture(int texture) override;
    void ReleaseTexture(int* texture) override;
    const char* GetTextureName(int texture) override;
    void GetTextureSize(int texture, int* width, int* height) override;
    void SetTextureState(int texture, int state, float value) override;
    int GetMaxAnisotropy() override;
    void CopyTexture(int target, int source) override;
    void CopyToTexture(int target) override;
    int GetScreenCopyTexture() override;
    bool BeginRenderToTexture(int texture, int flags) override;
    bool EndRenderToTexture() override;
    bool FillTexture(int texture, int width, int height, const void* pixels, int bytesPerPixel, int flags) override;
    bool SaveTexture(int texture, const char* fileName) override;
    void* LockTexture(int texture, int* rowPitch) override;
    void UnlockTexture(int texture) override;
    void DrawFullScreenQuad(ShaderEffect* effect) override;

    int GetDynamicBuffer(int format) override;
    void* LockDynamicBuffer(int buffer, int count, int* first, int flags) override;
    void UnlockBuffer(int buffer) override;
    int CreateResource(int format, int vertexCount, const CStr& name, int flags) override;
    void* LockVertexBuffer(int buffer, int count, int* first, int flags) override;
    void ReleaseVertexBuffer(int* buffer) override;
    void SetVertexBuffer(int buffer) override;
    void SetVertexStream(int stream, int buffer) override;

    int CreateIndexBuffer(int indexCount, int flags) override;
    uint16_t* LockIndexBuffer(int buffer, int count, int* first, int flags) override;
    void BeginIndexWrite() override;
    void UnlockIndexBuffer(int buffer) override;
    void SetIndexBuffer(int buffer, int baseVertex) override;
    void ReleaseIndexBuffer(int* buffer) override;

    int GetVertexSize(int format) override;
    MeshBufferHandle CreateMeshVertexBuffer(int format, int vertexCount) override;
    void* LockMeshVertexBuffer(const MeshBufferHandle& buffer) override;
    void UnlockMeshVertexBuffer(const MeshBufferHandle& buffer) override;
    void ReleaseMeshVertexBuffer(MeshBufferHandle* buffer) override;
    void SetMeshVertexBuffer(const MeshBufferHandle& buffer) override;
    MeshBufferHandle CreateMeshIndexBuffer(int indexCount) override;
    uint16_t* LockMeshIndexBuffer(const MeshBufferHandle& buffer) override;
    void UnlockMeshIndexBuffer(const MeshBufferHandle& buffer) override;
    void ReleaseMeshIndexBuffer(MeshBufferHandle* buffer) override;
    void SetMeshIndexBuffer(const MeshBufferHandle& buffer, int baseVertex) override;

    void DrawPrimitive(int kind, int firstVertex, int primitiveCount) override;
    void DrawIndexed(int kind, int baseVertex, int vertexCount, int firstIndex, int primitiveCount) override;
    void DrawIndexedDynamic(int kind, int baseVertex, int vertexCount, int firstIndex, int primitiveCount) override;
    void DrawIndexedRange(int kind, ShaderEffect* effect, int baseVertex, int vertexCount, int firstIndex,
                          int primitiveCount) override;

    ShaderEffect* LoadShader(const char* fileName, int flags) override;
    ShaderProgram* LoadShaderProgram(const char* fileName, const char* entry, int profile) override;
    ShaderProgram* LoadShaderAsm(const char* fileName, int flags) override;
    void PrepareShaderMaterial(ShaderEffect* effect) override;
    void SetShaderConstant(int reg, const float* values, int count) override;
    void SetPixelShaderConstant(int reg, const float* values, int count) override;
    int GetVertexConstantCount() override;
    bool SupportsShaderLevel(int level) override;
    RenderQuery* CreateQuery(int kind) override;

    // The id an effect, program or query is recorded by (0 for null).
    static int IdOf(ShaderEffect* effect);
    static int IdOf(ShaderProgram* program);

protected:
    // The log callback CreateDevice was given; null before.
    PluginLogFn GetPluginLog() const { return m_pluginLog; }

private:
    friend class RecordingShaderEffect;
    friend class RecordingShaderProgram;
    friend class RecordingRenderQuery;

    struct Texture
    {
        std::string name;
        int width = 0;
        int height = 0;
        int bytesPerPixel = 4;
        int refs = 1;
        bool locked = false;
        int pitch = 0;
        std::vector<uint8_t> pixels;
    };
    struct VertexBuffer
    {
        std::string name;
        int format = 0;
        int stride = 0;
        int count = 0;
        bool dynamic = false;
        int next = 0;  // dynamic: where the next lock starts
        bool locked = false;
        int lockFirst = 0;
        int lockCount = 0;
        // Mutable for the clear of stale storage, which waits for a read.
        mutable std::vector<uint8_t> bytes;
        mutable size_t stale = 0;  // see Settle
    };
    struct IndexBuffer
    {
        int count = 0;
        bool locked = false;
        int lockFirst = 0;
        int lockCount = 0;
        mutable std::vector<uint16_t> indices;
        mutable size_t stale = 0;  // see Settle
    };
    struct MeshBuffer
    {
        bool isIndex = false;
        int stride = 2;
        int count = 0;
        bool locked = false;
        std::vector<uint8_t> bytes;
    };

    // A buffer made on released storage may still hold the old buffer's
    // data in its first `stale` elements. They are cleared when the buffer
    // is first locked or read, not when it is made: a caller that fills its
    // new buffers one after the other then writes over memory the clear has
    // just brought into the cache, instead of clearing every buffer first
    // and fetching each again for its fill. Either way a buffer reads only
    // its own data.
    template <class T>
    static std::vector<T>& Settle(std::vector<T>& elements, size_t& stale)
    {
        std::fill_n(elements.begin(), std::min(stale, elements.size()), T());
        stale = 0;
        return elements;
    }

    CallLog::Entry Rec(const char* name) { return m_log.Add(name); }
    void Push(const char* stack);
    void Pop(const char* stack, const char* op);
    void SetStackedState(const char* op, const char* stack, int value);
    void RestoreStackedState(const char* op, const char* stack);
    Texture* FindTexture(int id, const char* op);
    VertexBuffer* FindVertexBuffer(int id, const char* op);
    IndexBuffer* FindIndexBuffer(int id, const char* op);
    MeshBuffer* FindMeshBuffer(const MeshBufferHandle& handle, bool isIndex, const char* op);
    // Lock, unlock and release of a mesh buffer, the same for vertex and
    // index buffers; op names the call in the log and its errors.
    uint8_t* LockMeshBuffer(const MeshBufferHandle& buffer, bool isIndex, const char* op);
    void UnlockMeshBuffer(const MeshBufferHandle& buffer, bool isIndex, const char* op);
    void ReleaseMeshBuffer(MeshBufferHandle* buffer, bool isIndex, const char* op);
    int AddTexture(std::string name, int width, int height);
    void* LockVertices(VertexBuffer& vb, int count, int* first);
    bool LoadFails(const char* fileName) const;
    void CheckEffect(ShaderEffect* effect, const char* op);

    CallLog m_log;
    int m_refs = 0;
    PluginLogFn m_pluginLog = nullptr;
    std::vector<RenderDeviceListener*> m_listeners;

    // Compared with the caller's text directly, without a copy per load.
    std::set<std::string, std::less<>> m_failingLoads;
    std::set<std::string, std::less<>> m_failingSaves;
    std::map<std::string, std::pair<int, int>> m_textureFileSizes;
    // Setups are shared by the effects loaded under them and never change:
    // a later SetEffectSetup makes a new one for the loads after it.
    std::map<std::string, std::shared_ptr<const RecordingEffectSetup>, std::less<>> m_effectSetups;
    std::shared_ptr<const RecordingEffectSetup> m_defaultEffectSetup;
    std::map<int, int> m_strides;
    std::set<int> m_missingCapabilities;
    int m_maxShaderLevel = 6;
    int m_vertexConstantCount = 256;
    int m_canDraw = RENDER_CAN_DRAW;
    bool m_createDeviceAnswer = true;
    bool m_init3DAnswer = true;
    bool m_beginSceneAnswer = true;
    std::map<std::vector<int>, bool> m_resetAnswers;
    bool m_renderToTextureWorks = true;
    int m_textureRowPadding = 0;
    bool m_hasCursorPoint = false;
    CVector m_cursorPoint{0, 0, 0};
    RenderQueryResult m_queryResult = {{0, 0, 1, 0}};

    bool m_inScene = false;
    RenderDisplayMode m_displayMode;
    RenderViewport m_viewport;
    RenderFrameStats m_stats;
    std::map<std::string, int> m_stacks;
    int m_renderTargets = 0;

    CMatrix m_world;
    std::vector<CMatrix> m_worldSets;    // saved by SetWorldMatrix
    std::vector<CMatrix> m_worldPushes;  // saved by PushWorldMatrix
    CMatrix m_view;
    CMatrix m_projection;
    std::vector<CMatrix> m_projectionPushes;
    CMatrix m_camera;

    int m_nextId = 1;
    std::map<int, Texture> m_textures;
    int m_screenCopyTexture = -1;
    std::map<int, VertexBuffer> m_vertexBuffers;
    std::map<int, int> m_dynamicBuffers;  // format -> buffer
    std::map<int, IndexBuffer> m_indexBuffers;
    // Storage of released vertex and index buffers, handed to the next
    // buffer it holds: a scene that rebuilds its buffers reuses warm memory
    // instead of having fresh pages cleared and faulted in every time.
    std::vector<std::vector<uint8_t>> m_spareVertexStorage;
    std::vector<std::vector<uint16_t>> m_spareIndexStorage;
    std::map<std::pair<int, int>, MeshBuffer> m_meshBuffers;  // (pool, first)
    std::map<int, int> m_meshVertexPools;                     // format -> pool
    std::map<int, int> m_meshPoolNext;                        // pool -> next first
    int m_meshIndexPool = -1;
    int m_boundVertexBuffer = -1;
    int m_boundIndexBuffer = -1;
    int m_boundTextures[8];

    std::vector<std::unique_ptr<RecordingShaderEffect>> m_effects;
    std::vector<std::unique_ptr<RecordingShaderProgram>> m_programs;
    std::vector<std::unique_ptr<RecordingRenderQuery>> m_queries;
};
