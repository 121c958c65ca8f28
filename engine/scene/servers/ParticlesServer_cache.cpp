// ParticlesServer: the effect cache "data\models\effects.bps" and the load
// of the references.
//
// The cache is little-endian without padding: version (2), effect count N,
// then N records of a 50-byte name, the 620-byte description, an attractor
// count A and A 216-byte attractor records. The reader takes the whole file
// into memory and walks every record against the bytes there before it
// makes a single item, so a damaged cache adds nothing.
#include "scene/servers/ParticlesServer.h"

#include "particles/ParticleSystem.h"
#include "core/DataSources.h"
#include "core/KernelAlloc.h"
#include "core/Log.h"
#include "file/FileObject.h"
#include "file/LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace {

void LogRefused(const char* why)
{
    KLOG(LOG_LEVEL_INFO, CStr("ParticlesServer: ") + ParticlesServer::kCacheFile + " refused: " + why);
}

// The whole file through the data sources; false when it does not open
// (size is then 0) or cannot be read in full (logged).
bool ReadWholeFile(const char* name, uint8_t*& bytes, uint32_t& size, bool& opened)
{
    bytes = nullptr;
    size = 0;
    opened = false;
    DataSources* sources = g_Kernel->GetDataSources();
    FileProxy* file = sources ? sources->CreateFile() : nullptr;
    if (!file || !file->Open(name, FILE_MODE_READ))
    {
        delete file;
        return false;
    }
    opened = true;
    size = file->GetSize();
    bytes = static_cast<uint8_t*>(KAlloc(size ? size : 1));
    bool ok = bytes && (size == 0 || file->Read(bytes, size) == size);
    file->Close();
    delete file;
    if (!ok)
    {
        LogRefused(bytes ? "cannot read the file" : "no memory for its bytes");
        KFree(bytes);
        bytes = nullptr;
    }
    return ok;
}

// Whether count records starting at offset 8 lie inside size bytes; 64-bit
// sums, so no count can wrap the walk around.
bool CheckRecords(const uint8_t* bytes, uint32_t size, int32_t count)
{
    if (count < 0)
    {
        LogRefused("negative effect count");
        return false;
    }
    const uint64_t head = uint64_t(ParticlesServer::kRecordHead);
    uint64_t at = 8;
    for (int32_t i = 0; i < count; ++i)
    {
        if (at + head > size)
        {
            LogRefused("an effect record reaches past the end");
            return false;
        }
        int32_t attractors = GetI32(bytes + at + head - 4);
        uint64_t length = head + uint64_t(attractors < 0 ? 0 : attractors) * AttractorDesc::kSize;
        if (attractors < 0 || at + length > size)
        {
            LogRefused("an attractor count reaches past the end");
            return false;
        }
        at += length;
    }
    return true;
}

}  // namespace

ParticlesServer::CacheResult ParticlesServer::ReadEffectCache()
{
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    bool opened = false;
    if (!ReadWholeFile(kCacheFile, bytes, size, opened))
        return opened ? CACHE_REFUSED : CACHE_ABSENT;
    CacheResult result = CACHE_REFUSED;
    if (size < 4)
        LogRefused("shorter than its version");
    else if (GetI32(bytes) != kCacheVersion)
        result = CACHE_ABSENT;
    else if (size < 8)
        LogRefused("shorter than its effect count");
    else if (CheckRecords(bytes, size, GetI32(bytes + 4)) && MakeCacheItems(bytes, size, GetI32(bytes + 4)))
        result = CACHE_READ;
    KFree(bytes);
    return result;
}

// The records were checked against size: every read below is inside.
bool ParticlesServer::MakeCacheItems(const uint8_t* bytes, uint32_t size, int32_t count)
{
    ParticleEffectDesc* desc = new ParticleEffectDesc;
    if (!desc)
    {
        LogRefused("no memory");
        return false;
    }
    AttractorDescArray attractors;
    m_items.reserve(m_items.size() + size_t(count));
    uint64_t at = 8;
    for (int32_t i = 0; i < count && at + kRecordHead <= size; ++i)
    {
        const uint8_t* record = bytes + at;
        // The name ends at its zero or at the field's end (50 characters).
        const char* name = reinterpret_cast<const char*>(record);
        int nameLength = int(strnlen(name, kNameField));
        std::memcpy(desc->bytes, record + kNameField, ParticleEffectDesc::kSize);
        int32_t attractorCount = GetI32(record + kRecordHead - 4);
        attractors.resize(size_t(attractorCount));
        const uint8_t* in = record + kRecordHead;
        for (int32_t a = 0; a < attractorCount; ++a, in += AttractorDesc::kSize)
            std::memcpy(attractors[size_t(a)].bytes, in, AttractorDesc::kSize);
        at += uint64_t(kRecordHead) + uint64_t(attractorCount) * AttractorDesc::kSize;
        ParticleSystem* system = m_makers.fromDesc(*desc, attractors);
        if (!system)
        {
            KLOG(LOG_LEVEL_INFO, CStr("ParticlesServer: no memory for the effect ") + CStr(name, nameLength));
            continue;
        }
        AppendSystem(system, name, nameLength);
    }
    delete desc;
    return true;
}

void ParticlesServer::LoadItemRefs(ItemRefs& refs)
{
    ParticlesServerState& state = GetParticlesServerState();
    if (state.cacheLoaded)
        return;
    if (ReadEffectCache() == CACHE_READ)
    {
        state.cacheLoaded = true;
        return;
    }
    AddItemsFromRefs(*this, refs, "DataServer: cannot read ");
}

// ---- writing

bool ParticlesServer::SaveEffectCache()
{
    DataSources* sources = g_Kernel->GetDataSources();
    FileProxy* file = sources ? sources->CreateFile() : nullptr;
    ParticleEffectDesc* desc = new ParticleEffectDesc;
    if (!file || !desc || !file->Open(kCacheFile, FILE_MODE_WRITE))
    {
        KLOG(LOG_LEVEL_INFO, CStr("ParticlesServer: cannot open ") + kCacheFile + " for writing");
        delete file;
        delete desc;
        return false;
    }
    AttractorDescArray attractors;
    uint8_t head[kRecordHead];
    PutU32(head, uint32_t(kCacheVersion));
    PutU32(head + 4, uint32_t(GetItemCount()));
    bool ok = file->Write(head, 8) == 8;
    for (int id = 0; ok && id < GetItemCount(); ++id)
    {
        ParticleSystem* system = GetSystem(id);
        // One record serves every effect: clear what the last one left.
        desc->Zero();
        desc->Clear();
        attractors.clear();
        if (system)
            system->WriteDesc(*desc, attractors);
        // A name of 50 characters fills the field without terminator.
        std::memset(head, 0, kNameField);
        const CStr& name = GetItemName(id);
        std::memcpy(head, name.c_str(), std::min<size_t>(size_t(name.length()), kNameField));
        std::memcpy(head + kNameField, desc->bytes, ParticleEffectDesc::kSize);
        PutU32(head + kRecordHead - 4, uint32_t(attractors.size()));
        ok = file->Write(head, kRecordHead) == uint32_t(kRecordHead);
        for (size_t a = 0; ok && a < attractors.size(); ++a)
            ok = file->Write(attractors[a].bytes, AttractorDesc::kSize) == AttractorDesc::kSize;
    }
    if (!ok)
        file->Discard();
    // Close replaces the old cache only when every write succeeded.
    bool closed = file->Close() == 0;
    delete file;
    delete desc;
    if (!ok || !closed)
    {
        KLOG(LOG_LEVEL_INFO, CStr("ParticlesServer: cannot write ") + kCacheFile + ", the old cache stays");
        return false;
    }
    return true;
}
