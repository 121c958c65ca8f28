// The particle-system readers on arbitrary bytes: as a PSEditor file for
// the XML loader, and as a description record followed by attractor
// records for the cache reader. Whatever a description read, writing its
// record, reading that and writing again must give the same bytes.
#include "FuzzSupport.h"
#include "particles/ParticleSystem.h"
#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Takes the system through write, create and write again, then compares the two records and their
// attractors byte for byte. The system passed in stays the caller's; the one made here is deleted
// before the comparison, which needs only the records.
void CheckStableRecord(const ParticleSystem& system)
{
    ParticleEffectDesc first, second;
    AttractorDescArray a1, a2;
    system.WriteDesc(first, a1);
    ParticleSystem* again = CreateParticleSystemFromDesc(first, a1);
    if (!again)
        return;
    again->WriteDesc(second, a2);
    delete again;
    bool same = memcmp(first.bytes, second.bytes, ParticleEffectDesc::kSize) == 0 && a1.size() == a2.size();
    // Equal sizes were established above, so a2[i] exists whenever the loop runs; the first
    // difference ends it.
    for (size_t i = 0; same && i < a1.size(); ++i)
        same = memcmp(a1[i].bytes, a2[i].bytes, AttractorDesc::kSize) == 0;
    if (!same)
    {
        fprintf(stderr, "a record read back did not write the same bytes\n");
        abort();
    }
}

// Runs the XML writer for its own sake: the document is dropped on return and its content is not
// compared.
void SaveToDocument(const ParticleSystem& system)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> root(doc ? doc->CreateNode(XML_NODE_ELEMENT, "PSEditor") : nullptr);
    if (!root)
        return;
    doc->AppendChild(root.get());
    ref_ptr<XmlNode> ps(system.SaveToXml(doc.get(), root.get(), system.GetName()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const std::string& path = FuzzFile("particle");
    WriteFuzzFile(path, data, size);
    if (ParticleSystem* fromXml = LoadParticleSystemFile(path.c_str()))
    {
        SaveToDocument(*fromXml);
        // The system from XML goes through one record first, so the stability check starts from
        // values that a record has already held.
        ParticleEffectDesc record;
        AttractorDescArray attractors;
        fromXml->WriteDesc(record, attractors);
        delete fromXml;
        if (ParticleSystem* read = CreateParticleSystemFromDesc(record, attractors))
        {
            CheckStableRecord(*read);
            delete read;
        }
    }

    ParticleEffectDesc desc;
    // A short input fills only the front of the record; the rest stays as the constructor left it.
    memcpy(desc.bytes, data, size < ParticleEffectDesc::kSize ? size : ParticleEffectDesc::kSize);
    AttractorDescArray attractors;
    // Cuts the bytes after the description into at most 16 attractors. With one full attractor and
    // 3 bytes more, the second pass has n = 3 and fills just the start of its record.
    for (size_t at = ParticleEffectDesc::kSize; at < size && attractors.size() < 16; at += AttractorDesc::kSize)
    {
        attractors.emplace_back();
        size_t n = size - at < AttractorDesc::kSize ? size - at : AttractorDesc::kSize;
        memcpy(attractors.back().bytes, data + at, n);
    }
    if (ParticleSystem* fromRecord = CreateParticleSystemFromDesc(desc, attractors))
    {
        CheckStableRecord(*fromRecord);
        SaveToDocument(*fromRecord);
        delete fromRecord;
    }
    return 0;
}
