// RecordingRenderDevice: textures, vertex resources, index buffers, mesh
// buffers and drawing.
#include "plugins/RecordingRenderDevice.h"

#include <algorithm>

namespace {

const int kDynamicVertices = 16384;  // room of a dynamic buffer before it wraps

// A resource named by an id the device never handed out (or already freed)
// is logged as an error of the call and found as nothing.
template <class Map>
typename Map::mapped_type* FindById(Map& items, int id, CallLog& log, const char* op, const char* what)
{
    auto it = items.find(id);
    if (it == items.end())
    {
        log.Error(std::string(op) + " of unknown " + what + " " + std::to_string(id));
        return nullptr;
    }
    return &it->second;
}

// Released storage kept for reuse; past this many pieces the smallest goes.
const size_t kSpareStorageKept = 8;

// Storage for a new buffer of count elements: the smallest spare piece that
// holds it, else fresh storage. *stale receives how many leading elements
// may still hold the released buffer's data (the rest reads zero).
template <class T>
std::vector<T> TakeStorage(std::vector<std::vector<T>>& spares, size_t count, size_t* stale)
{
    size_t best = spares.size();
    for (size_t i = 0; i < spares.size(); ++i)
        if (spares[i].capacity() >= count && (best == spares.size() || spares[i].capacity() < spares[best].capacity()))
            best = i;
    std::vector<T> storage;
    if (best < spares.size())
    {
        storage = std::move(spares[best]);
        spares[best] = std::move(spares.back());
        spares.pop_back();
    }
    // Only what the old buffer held can be stale: the resize zeroes any
    // element past it.
    *stale = std::min(storage.size(), count);
    storage.resize(count);
    return storage;
}

template <class T>
void KeepStorage(std::vector<std::vector<T>>& spares, std::vector<T>&& storage)
{
    if (storage.capacity() == 0)
        return;
    if (spares.size() < kSpareStorageKept)
    {
        spares.push_back(std::move(storage));
        return;
    }
    auto smallest = std::min_element(spares.begin(), spares.end(), [](const std::vector<T>& a, const std::vector<T>& b) {
        return a.capacity() < b.capacity();
    });
    if (smallest->capacity() < storage.capacity())
        *smallest = std::move(storage);
}

}  // namespace

// ---- lookups

RecordingRenderDevice::Texture* RecordingRenderDevice::FindTexture(int id, const char* op)
{
    return FindById(m_textures, id, m_log, op, "texture");
}

RecordingRenderDevice::VertexBuffer* RecordingRenderDevice::FindVertexBuffer(int id, const char* op)
{
    return FindById(m_vertexBuffers, id, m_log, op, "vertex buffer");
}

RecordingRenderDevice::IndexBuffer* RecordingRenderDevice::FindIndexBuffer(int id, const char* op)
{
    return FindById(m_indexBuffers, id, m_log, op, "index buffer");
}

RecordingRenderDevice::MeshBuffer* RecordingRenderDevice::FindMeshBuffer(const MeshBufferHandle& handle, bool isIndex,
                                                                         const char* op)
{
    auto it = m_meshBuffers.find({handle.id, handle.first});
    if (it == m_meshBuffers.end() || it->second.isIndex != isIndex)
    {
        m_log.Error(std::string(op) + " of unknown mesh buffer " + std::to_string(handle.id) + ":" +
                    std::to_string(handle.first));
        return nullptr;
    }
    return &it->second;
}

// ---- textures

int RecordingRenderDevice::AddTexture(std::string name, int width, int height)
{
    Texture texture;
    texture.name = std::move(name);
    texture.width = width;
    texture.height = height;
    int id = m_nextId++;
    m_textures[id] = std::move(texture);
    return id;
}

int RecordingRenderDevice::LoadTexture(const char* fileName, int flags)
{
    int id = -1;
    if (!LoadFails(fileName))
    {
        // A file already loaded answers its texture with one more reference.
        for (auto& t : m_textures)
            if (t.second.name == fileName)
            {
                t.second.refs++;
                id = t.first;
                break;
            }
        if (id < 0)
        {
            auto size = m_textureFileSizes.find(fileName);
            bool known = size != m_textureFileSizes.end();
            id = AddTexture(fileName, known ? size->second.first : 64, known ? size->second.second : 64);
        }
    }
    Rec("LoadTexture").T(fileName).I(flags).Result(id);
    return id;
}

int RecordingRenderDevice::CreateTexture(const char* name, int width, int height, int format)
{
    int id = -1;
    if (width > 0 && height > 0 && m_failingLoads.count(name ? name : "") == 0)
        id = AddTexture(name ? name : "", width, height);
    Rec("CreateTexture").T(name).I(width).I(height).I(format).Result(id);
    return id;
}

int RecordingRenderDevice::CreateRenderTexture(const char* name, int width, int height, int flags)
{
    int id = -1;
    if (width > 0 && height > 0 && m_failingLoads.count(name ? name : "") == 0)
        id = AddTexture(name ? name : "", width, height);
    Rec("CreateRenderTexture").T(name).I(width).I(height).I(flags).Result(id);
    return id;
}

void RecordingRenderDevice::AddRefTexture(int texture)
{
    Rec("AddRefTexture").I(texture);
    if (texture < 0)
        return;
    if (Texture* t = FindTexture(texture, "AddRefTexture"))
        t->refs++;
}

void RecordingRenderDevice::ReleaseTexture(int* texture)
{
    Rec("ReleaseTexture").I(texture ? *texture : -1);
    if (!texture || *texture < 0)
        return;
    if (Texture* t = FindTexture(*texture, "ReleaseTexture"))
        if (--t->refs <= 0)
        {
            for (int& bound : m_boundTextures)
                if (bound == *texture)
                    bound = -1;
            if (m_screenCopyTexture == *texture)
                m_screenCopyTexture = -1;
            m_textures.erase(*texture);
        }
    *texture = -1;
}

const char* RecordingRenderDevice::GetTextureName(int texture)
{
    Rec("GetTextureName").I(texture);
    auto it = m_textures.find(texture);
    return it == m_textures.end() ? "" : it->second.name.c_str();
}

void RecordingRenderDevice::GetTextureSize(int texture, int* width, int* height)
{
    Rec("GetTextureSize").I(texture);
    Texture* t = texture >= 0 ? FindTexture(texture, "GetTextureSize") : nullptr;
    if (width)
        *width = t ? t->width : 0;
    if (height)
        *height = t ? t->height : 0;
}

void RecordingRenderDevice::SetTextureState(int texture, int state, float value)
{
    Rec("SetTextureState").I(texture).I(state).F(value);
    if (texture >= 0)
        FindTexture(texture, "SetTextureState");
}

int RecordingRenderDevice::GetMaxAnisotropy()
{
    Rec("GetMaxAnisotropy").Result(16);
    return 16;
}

void RecordingRenderDevice::CopyTexture(int target, int source)
{
    Rec("CopyTexture").I(target).I(source);
    Texture* to = FindTexture(target, "CopyTexture");
    Texture* from = FindTexture(source, "CopyTexture");
    if (to && from && to->width == from->width && to->height == from->height)
    {
        to->pixels = from->pixels;
        to->pitch = from->pitch;
    }
}

void RecordingRenderDevice::CopyToTexture(int target)
{
    Rec("CopyToTexture").I(target);
    FindTexture(target, "CopyToTexture");
}

int RecordingRenderDevice::GetScreenCopyTexture()
{
    if (m_screenCopyTexture < 0)
    {
        m_screenCopyTexture = AddTexture("$ScreenCopy", m_displayMode.width, m_displayMode.height);
    }
    Rec("GetScreenCopyTexture").Result(m_screenCopyTexture);
    return m_screenCopyTexture;
}

bool RecordingRenderDevice::BeginRenderToTexture(int texture, int flags)
{
    bool ok = m_renderToTextureWorks && FindTexture(texture, "BeginRenderToTexture") != nullptr;
    Rec("BeginRenderToTexture").I(texture).I(flags).Result(ok);
    if (ok)
    {
        Push("RenderTarget");
        m_stats.renderTargets++;
    }
    return ok;
}

bool RecordingRenderDevice::EndRenderToTexture()
{
    Rec("EndRenderToTexture").Result(1);
    // Ending without a target is answered as done; a caller may end after a
    // refused begin.
    if (m_stacks["RenderTarget"] > 0)
        Pop("RenderTarget", "EndRenderToTexture");
    return true;
}

bool RecordingRenderDevice::FillTexture(int texture, int width, int height, const void* pixels, int bytesPerPixel,
                                        int flags)
{
    size_t size = width > 0 && height > 0 && bytesPerPixel > 0 ? size_t(width) * height * bytesPerPixel : 0;
    Texture* t = FindTexture(texture, "FillTexture");
    bool ok = t && pixels && size && t->width == width && t->height == height;
    Rec("FillTexture").I(texture).I(width).I(height).B(ok ? pixels : nullptr, ok ? size : 0).I(bytesPerPixel).I(flags)
        .Result(ok);
    if (ok)
    {
        t->bytesPerPixel = bytesPerPixel;
        const uint8_t* p = static_cast<const uint8_t*>(pixels);
        t->pixels.assign(p, p + size);
        t->pitch = width * bytesPerPixel;
    }
    return ok;
}

bool RecordingRenderDevice::SaveTexture(int texture, const char* fileName)
{
    bool ok = FindTexture(texture, "SaveTexture") && fileName && *fileName && !m_failingSaves.count(fileName);
    Rec("SaveTexture").I(texture).T(fileName).Result(ok);
    return ok;
}

void* RecordingRenderDevice::LockTexture(int texture, int* rowPitch)
{
    Rec("LockTexture").I(texture);
    Texture* t = FindTexture(texture, "LockTexture");
    if (!t || t->locked)
    {
        if (t)
            m_log.Error("LockTexture of a locked texture");
        if (rowPitch)
            *rowPitch = 0;
        return nullptr;
    }
    int pitch = t->width * t->bytesPerPixel + m_textureRowPadding;
    if (pitch != t->pitch)
        t->pixels.clear();  // a new padding lays the rows out anew
    t->pitch = pitch;
    t->pixels.resize(size_t(pitch) * t->height);
    t->locked = true;
    if (rowPitch)
        *rowPitch = pitch;
    return t->pixels.data();
}

const std::vector<uint8_t>* RecordingRenderDevice::GetTexturePixels(int texture, int* pitch) const
{
    auto it = m_textures.find(texture);
    if (it == m_textures.end())
        return nullptr;
    if (pitch)
        *pitch = it->second.pitch;
    return &it->second.pixels;
}

void RecordingRenderDevice::UnlockTexture(int texture)
{
    Texture* t = FindTexture(texture, "UnlockTexture");
    Rec("UnlockTexture").I(texture).B(t ? t->pixels.data() : nullptr, t ? t->pixels.size() : 0);
    if (!t)
        return;
    if (!t->locked)
        m_log.Error("UnlockTexture without LockTexture");
    t->locked = false;
}

void RecordingRenderDevice::DrawFullScreenQuad(ShaderEffect* effect)
{
    Rec("DrawFullScreenQuad").I(IdOf(effect));
    CheckEffect(effect, "DrawFullScreenQuad");
    m_stats.draws++;
    m_stats.triangles += 2;
}

// ---- vertex resources

int RecordingRenderDevice::GetDynamicBuffer(int format)
{
    auto it = m_dynamicBuffers.find(format);
    int id;
    if (it != m_dynamicBuffers.end())
        id = it->second;
    else
    {
        id = m_nextId++;
        VertexBuffer vb;
        vb.name = "$Dynamic";
        vb.format = format;
        vb.stride = GetFormatStride(format);
        vb.count = kDynamicVertices;
        vb.dynamic = true;
        vb.bytes.resize(size_t(vb.count) * vb.stride);
        m_vertexBuffers[id] = std::move(vb);
        m_dynamicBuffers[format] = id;
    }
    Rec("GetDynamicBuffer").I(format).Result(id);
    return id;
}

void* RecordingRenderDevice::LockVertices(VertexBuffer& vb, int count, int* first)
{
    if (vb.locked)
    {
        m_log.Error("lock of a locked vertex buffer");
        return nullptr;
    }
    int start = 0;
    if (vb.dynamic)
    {
        if (count <= 0)
            count = vb.count;
        // A lock that does not fit behind the last one starts the ring over.
        if (count > vb.count)
        {
            vb.count = count;
            vb.bytes.resize(size_t(count) * vb.stride);
        }
        start = vb.next + count <= vb.count ? vb.next : 0;
        vb.next = start + count;
    }
    else if (count <= 0 || count > vb.count)
        count = vb.count;
    if (count <= 0)
        return nullptr;
    vb.locked = true;
    vb.lockFirst = start;
    vb.lockCount = count;
    if (first)
        *first = start;
    return Settle(vb.bytes, vb.stale).data() + size_t(start) * vb.stride;
}

void* RecordingRenderDevice::LockDynamicBuffer(int buffer, int count, int* first, int flags)
{
    auto entry = Rec("LockDynamicBuffer");
    entry.I(buffer).I(count).I(flags);
    VertexBuffer* vb = FindVertexBuffer(buffer, "LockDynamicBuffer");
    if (vb && !vb->dynamic)
        m_log.Error("LockDynamicBuffer of a static vertex buffer");
    int start = 0;
    void* p = vb && count > 0 ? LockVertices(*vb, count, &start) : nullptr;
    if (first)
        *first = start;
    entry.Result(p ? start : -1);
    return p;
}

void RecordingRenderDevice::UnlockBuffer(int buffer)
{
    VertexBuffer* vb = FindVertexBuffer(buffer, "UnlockBuffer");
    bool locked = vb && vb->locked;
    const uint8_t* from = locked ? vb->bytes.data() + size_t(vb->lockFirst) * vb->stride : nullptr;
    Rec("UnlockBuffer").I(buffer).B(from, locked ? size_t(vb->lockCount) * vb->stride : 0);
    if (vb && !vb->locked)
        m_log.Error("UnlockBuffer without a lock");
    if (vb)
        vb->locked = false;
}

int RecordingRenderDevice::CreateResource(int format, int vertexCount, const CStr& name, int flags)
{
    int id = -1;
    if (vertexCount > 0)
    {
        id = m_nextId++;
        VertexBuffer vb;
        vb.name = name.c_str();
        vb.format = format;
        vb.stride = GetFormatStride(format);
        vb.count = vertexCount;
        vb.bytes = TakeStorage(m_spareVertexStorage, size_t(vertexCount) * vb.stride, &vb.stale);
        m_vertexBuffers[id] = std::move(vb);
    }
    Rec("CreateResource").I(format).I(vertexCount).T(name.c_str()).I(flags).Result(id);
    return id;
}

void* RecordingRenderDevice::LockVertexBuffer(int buffer, int count, int* first, int flags)
{
    auto entry = Rec("LockVertexBuffer");
    entry.I(buffer).I(count).I(flags);
    VertexBuffer* vb = FindVertexBuffer(buffer, "LockVertexBuffer");
    int start = 0;
    void* p = vb ? LockVertices(*vb, count, &start) : nullptr;
    if (first)
        *first = start;
    entry.Result(p ? start : -1);
    return p;
}

void RecordingRenderDevice::ReleaseVertexBuffer(int* buffer)
{
    Rec("ReleaseVertexBuffer").I(buffer ? *buffer : -1);
    if (!buffer || *buffer < 0)
        return;
    if (VertexBuffer* vb = FindVertexBuffer(*buffer, "ReleaseVertexBuffer"))
    {
        if (vb->dynamic)
            m_log.Error("ReleaseVertexBuffer of the dynamic buffer");
        else
        {
            if (m_boundVertexBuffer == *buffer)
                m_boundVertexBuffer = -1;
            KeepStorage(m_spareVertexStorage, std::move(vb->bytes));
            m_vertexBuffers.erase(*buffer);
        }
    }
    *buffer = -1;
}

void RecordingRenderDevice::SetVertexBuffer(int buffer)
{
    Rec("SetVertexBuffer").I(buffer);
    if (buffer >= 0 && !FindVertexBuffer(buffer, "SetVertexBuffer"))
        return;
    m_boundVertexBuffer = buffer;
}

void RecordingRenderDevice::SetVertexStream(int stream, int buffer)
{
    Rec("SetVertexStream").I(stream).I(buffer);
    if (buffer >= 0)
        FindVertexBuffer(buffer, "SetVertexStream");
}

// ---- 16-bit index buffers

int RecordingRenderDevice::CreateIndexBuffer(int indexCount, int flags)
{
    int id = -1;
    if (indexCount > 0)
    {
        id = m_nextId++;
        IndexBuffer ib;
        ib.count = indexCount;
        ib.indices = TakeStorage(m_spareIndexStorage, size_t(indexCount), &ib.stale);
        m_indexBuffers[id] = std::move(ib);
    }
    Rec("CreateIndexBuffer").I(indexCount).I(flags).Result(id);
    return id;
}

uint16_t* RecordingRenderDevice::LockIndexBuffer(int buffer, int count, int* first, int flags)
{
    auto entry = Rec("LockIndexBuffer");
    entry.I(buffer).I(count).I(flags);
    IndexBuffer* ib = FindIndexBuffer(buffer, "LockIndexBuffer");
    if (first)
        *first = 0;
    if (!ib || ib->locked)
    {
        if (ib)
            m_log.Error("LockIndexBuffer of a locked index buffer");
        entry.Result(-1);
        return nullptr;
    }
    ib->locked = true;
    ib->lockFirst = 0;
    ib->lockCount = count <= 0 || count > ib->count ? ib->count : count;
    entry.Result(0);
    return Settle(ib->indices, ib->stale).data();
}

void RecordingRenderDevice::BeginIndexWrite() { Rec("BeginIndexWrite"); }

void RecordingRenderDevice::UnlockIndexBuffer(int buffer)
{
    IndexBuffer* ib = FindIndexBuffer(buffer, "UnlockIndexBuffer");
    bool locked = ib && ib->locked;
    Rec("UnlockIndexBuffer").I(buffer).B(locked ? ib->indices.data() + ib->lockFirst : nullptr,
                                         locked ? size_t(ib->lockCount) * 2 : 0);
    if (ib && !ib->locked)
        m_log.Error("UnlockIndexBuffer without a lock");
    if (ib)
        ib->locked = false;
}

void RecordingRenderDevice::SetIndexBuffer(int buffer, int baseVertex)
{
    Rec("SetIndexBuffer").I(buffer).I(baseVertex);
    if (buffer >= 0 && !FindIndexBuffer(buffer, "SetIndexBuffer"))
        return;
    m_boundIndexBuffer = buffer;
}

void RecordingRenderDevice::ReleaseIndexBuffer(int* buffer)
{
    Rec("ReleaseIndexBuffer").I(buffer ? *buffer : -1);
    if (!buffer || *buffer < 0)
        return;
    if (IndexBuffer* ib = FindIndexBuffer(*buffer, "ReleaseIndexBuffer"))
    {
        if (m_boundIndexBuffer == *buffer)
            m_boundIndexBuffer = -1;
        KeepStorage(m_spareIndexStorage, std::move(ib->indices));
        m_indexBuffers.erase(*buffer);
    }
    *buffer = -1;
}

// ---- mesh buffers
//
// Each handle gets its own storage, but handles of one pool get running
// first positions, so that code which forgets a handle's base vertex or
// start index draws visibly wrong values.

int RecordingRenderDevice::GetVertexSize(int format)
{
    int bytes = GetFormatStride(format);
    Rec("GetVertexSize").I(format).Result(bytes);
    return bytes;
}

MeshBufferHandle RecordingRenderDevice::CreateMeshVertexBuffer(int format, int vertexCount)
{
    MeshBufferHandle h;
    if (vertexCount > 0)
    {
        auto pool = m_meshVertexPools.find(format);
        int id = pool != m_meshVertexPools.end() ? pool->second : (m_meshVertexPools[format] = m_nextId++);
        h.id = id;
        h.first = m_meshPoolNext[id];
        h.count = vertexCount;
        m_meshPoolNext[id] += vertexCount;
        MeshBuffer mb;
        mb.stride = GetFormatStride(format);
        mb.count = vertexCount;
        mb.bytes.resize(size_t(vertexCount) * mb.stride);
        m_meshBuffers[{h.id, h.first}] = std::move(mb);
    }
    Rec("CreateMeshVertexBuffer").I(format).I(vertexCount).Result(h.id);
    return h;
}

void* RecordingRenderDevice::LockMeshVertexBuffer(const MeshBufferHandle& buffer)
{
    return LockMeshBuffer(buffer, false, "LockMeshVertexBuffer");
}

void RecordingRenderDevice::UnlockMeshVertexBuffer(const MeshBufferHandle& buffer)
{
    UnlockMeshBuffer(buffer, false, "UnlockMeshVertexBuffer");
}

void RecordingRenderDevice::ReleaseMeshVertexBuffer(MeshBufferHandle* buffer)
{
    ReleaseMeshBuffer(buffer, false, "ReleaseMeshVertexBuffer");
}

void RecordingRenderDevice::SetMeshVertexBuffer(const MeshBufferHandle& buffer)
{
    Rec("SetMeshVertexBuffer").I(buffer.id).I(buffer.first);
    if (buffer.IsValid())
        FindMeshBuffer(buffer, false, "SetMeshVertexBuffer");
}

MeshBufferHandle RecordingRenderDevice::CreateMeshIndexBuffer(int indexCount)
{
    MeshBufferHandle h;
    if (indexCount > 0)
    {
        if (m_meshIndexPool < 0)
            m_meshIndexPool = m_nextId++;
        h.id = m_meshIndexPool;
        h.first = m_meshPoolNext[h.id];
        h.count = indexCount;
        m_meshPoolNext[h.id] += indexCount;
        MeshBuffer mb;
        mb.isIndex = true;
        mb.stride = 2;
        mb.count = indexCount;
        mb.bytes.resize(size_t(indexCount) * 2);
        m_meshBuffers[{h.id, h.first}] = std::move(mb);
    }
    Rec("CreateMeshIndexBuffer").I(indexCount).Result(h.id);
    return h;
}

uint16_t* RecordingRenderDevice::LockMeshIndexBuffer(const MeshBufferHandle& buffer)
{
    return reinterpret_cast<uint16_t*>(LockMeshBuffer(buffer, true, "LockMeshIndexBuffer"));
}

void RecordingRenderDevice::UnlockMeshIndexBuffer(const MeshBufferHandle& buffer)
{
    UnlockMeshBuffer(buffer, true, "UnlockMeshIndexBuffer");
}

void RecordingRenderDevice::ReleaseMeshIndexBuffer(MeshBufferHandle* buffer)
{
    ReleaseMeshBuffer(buffer, true, "ReleaseMeshIndexBuffer");
}

void RecordingRenderDevice::SetMeshIndexBuffer(const MeshBufferHandle& buffer, int baseVertex)
{
    Rec("SetMeshIndexBuffer").I(buffer.id).I(buffer.first).I(baseVertex);
    if (buffer.IsValid())
        FindMeshBuffer(buffer, true, "SetMeshIndexBuffer");
}

uint8_t* RecordingRenderDevice::LockMeshBuffer(const MeshBufferHandle& buffer, bool isIndex, const char* op)
{
    Rec(op).I(buffer.id).I(buffer.first);
    MeshBuffer* mb = FindMeshBuffer(buffer, isIndex, op);
    if (!mb || mb->locked)
    {
        if (mb)
            m_log.Error(std::string(op) + " of a locked buffer");
        return nullptr;
    }
    mb->locked = true;
    return mb->bytes.data();
}

void RecordingRenderDevice::UnlockMeshBuffer(const MeshBufferHandle& buffer, bool isIndex, const char* op)
{
    MeshBuffer* mb = FindMeshBuffer(buffer, isIndex, op);
    Rec(op).I(buffer.id).I(buffer.first).B(mb ? mb->bytes.data() : nullptr, mb ? mb->bytes.size() : 0);
    if (mb && !mb->locked)
        m_log.Error(std::string(op) + " without a lock");
    if (mb)
        mb->locked = false;
}

void RecordingRenderDevice::ReleaseMeshBuffer(MeshBufferHandle* buffer, bool isIndex, const char* op)
{
    Rec(op).I(buffer ? buffer->id : -1).I(buffer ? buffer->first : 0);
    if (!buffer || !buffer->IsValid())
        return;
    if (FindMeshBuffer(*buffer, isIndex, op))
        m_meshBuffers.erase({buffer->id, buffer->first});
    *buffer = MeshBufferHandle();
}

// ---- drawing

void RecordingRenderDevice::DrawPrimitive(int kind, int firstVertex, int primitiveCount)
{
    Rec("DrawPrimitive").I(kind).I(firstVertex).I(primitiveCount);
    m_stats.draws++;
    m_stats.triangles += kind == RENDER_LINE_LIST || kind == RENDER_LINE_STRIP ? 0 : primitiveCount;
}

void RecordingRenderDevice::DrawIndexed(int kind, int baseVertex, int vertexCount, int firstIndex, int primitiveCount)
{
    Rec("DrawIndexed").I(kind).I(baseVertex).I(vertexCount).I(firstIndex).I(primitiveCount);
    m_stats.indexedDraws++;
    m_stats.triangles += primitiveCount;
}

void RecordingRenderDevice::DrawIndexedDynamic(int kind, int baseVertex, int vertexCount, int firstIndex,
                                               int primitiveCount)
{
    Rec("DrawIndexedDynamic").I(kind).I(baseVertex).I(vertexCount).I(firstIndex).I(primitiveCount);
    m_stats.indexedDraws++;
    m_stats.triangles += primitiveCount;
}

void RecordingRenderDevice::DrawIndexedRange(int kind, ShaderEffect* effect, int baseVertex, int vertexCount,
                                             int firstIndex, int primitiveCount)
{
    Rec("DrawIndexedRange").I(kind).I(IdOf(effect)).I(baseVertex).I(vertexCount).I(firstIndex).I(primitiveCount);
    CheckEffect(effect, "DrawIndexedRange");
    m_stats.indexedDraws++;
    m_stats.triangles += primitiveCount;
}
