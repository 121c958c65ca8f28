// Particle systems in their two stored forms: the "PSEditor" XML file
// (reading, writing, LoadParticleSystemFile) and the particle-cache record
// (ReadDesc, WriteDesc, CreateParticleSystemFromDesc).
#include "particles/ParticleSystem.h"

#include "particles/ParticleSystemKinds.h"
#include "particles/ParticleSystemText.h"

#include "core/DataSources.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "file/FileObject.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace pstext;

namespace {

// Moves particle systems between memory and two stored forms, an XML element and a fixed-field
// record with a list of attractor records. Either loader takes the class name first, creates the
// matching object and then lets that object's own reader fill it. Both readers drop the attractors
// already held before adding the stored ones, and load the shader once its type is known. On the
// XML side an absent attribute leaves either a default set just before the read or the value the
// object already had, so the order of assignments matters. Systems with a model name wrap the base
// methods and add that one text.
const float kHalfPi = 1.5707964f;

CStr KeyName(int i)
{
    // The XML reader and writer both take their key names from here, so the two cannot drift
    // apart: i = 3 gives "k:3". The buffer has room for five characters after the prefix, and
    // snprintf cuts anything longer instead of overrunning it.
    char name[8];
    snprintf(name, sizeof name, "k:%d", i);
    return CStr(name);
}

// The object keeps one function per axis while the XML keeps one vector per bound, so this and
// Maxes turn the three axes into the written form and SetRanges turns them back.
CVector Mins(const AxisFunc f[3])
{
    return CVector(f[0].min, f[1].min, f[2].min);
}

CVector Maxes(const AxisFunc f[3])
{
    return CVector(f[0].max, f[1].max, f[2].max);
}

// Touches only min and max; omega and mode of each axis stay as they were, and a caller that needs
// them reset must do it itself, as ReadForceXml does for the birth functions.
void SetRanges(AxisFunc f[3], const CVector& lo, const CVector& hi)
{
    f[0].min = lo.x, f[1].min = lo.y, f[2].min = lo.z;
    f[0].max = hi.x, f[1].max = hi.y, f[2].max = hi.z;
}

// "%f" read as a flag: non-zero is true; absent or not a number gives the
// default.
bool ReadFloatFlag(XmlNode* node, const char* name, bool absent)
{
    float value = 0.0f;
    return ReadFloat(node, name, value) ? value != 0.0f : absent;
}

// Differs from ReadFloatFlag on fractions: the integer scan of "0.5" stops at the point and reads
// 0, so the flag is false, where the float form would give true.
bool ReadIntFlag(XmlNode* node, const char* name, bool absent)
{
    int32_t value = 0;
    return ReadPrefixedInt(node, name, value) ? value != 0 : absent;
}

}  // namespace

// ---- XML reading

void ParticleSystem::ReadForceXml(XmlNode* force)
{
    // Starting from the current ranges means that a missing Min or Max, or a missing component of
    // one, keeps the value the object already holds.
    CVector lo = Mins(m_birthFuncs), hi = Maxes(m_birthFuncs);
    ReadVector(force, "Min", lo);
    ReadVector(force, "Max", hi);
    SetRanges(m_birthFuncs, lo, hi);
    for (AxisFunc& f : m_birthFuncs)
    {
        // The element carries only the bounds of the birth functions, so omega and mode are set to
        // these constants on every XML load, whatever the object held before.
        f.omega = kHalfPi;
        f.mode = 0;
    }
    const char* type = Attr(force, "Type");
    // Only the exact text "box" selects 0. A missing Type or any other word gives 1, which
    // SaveToXml writes as "sphere". The null test must come before strcmp.
    m_forceType = type && !strcmp(type, "box") ? 0 : 1;
    // The start offsets default to the birth ranges just read.
    ReadVector(force, "PosMin", lo);
    // lo and hi still hold the birth ranges here, and a short vector replaces only its leading
    // components: with Min "1 2 3" and PosMin "5", the start minimum becomes 5 2 3.
    ReadVector(force, "PosMax", hi);
    SetRanges(m_startFuncs, lo, hi);
}

void ParticleSystem::ReadRenderXml(XmlNode* render)
{
    const char* texture = Attr(render, "Texture");
    SetTexture(CStr(texture ? texture : ""));
    // The default goes in first because ReadDecimalInt leaves the field alone when the attribute
    // is absent; without it a reload would keep the old type. LoadShader follows once the type is
    // final, the same order as in ReadDesc.
    m_shaderType = 0;
    ReadDecimalInt(render, "ShaderType", m_shaderType);
    LoadShader();
    // No default is set here or for ParentDependency below, so an absent attribute keeps the value
    // the object had before the read.
    ReadFloat(render, "ScaleParts", m_scaleParts);
    m_spriteAngle = 0.0f;
    ReadFloat(render, "SpriteAngle", m_spriteAngle);
    m_texTiling = 1;
    ReadDecimalInt(render, "TexTiling", m_texTiling);
    // The mode is an integer but is scanned as a float and truncated toward zero, so "1.9" gives 1
    // and a missing attribute gives 2.
    float blend = 2.0f;
    ReadFloat(render, "BlendMode", blend);
    m_blendMode = TruncToInt(blend);
    m_updateXForm = ReadFloatFlag(render, "UpdateXForm", false);
    m_orient = ReadFloatFlag(render, "Orient", true);
    int32_t trail = 10;
    ReadPrefixedInt(render, "TrailLen", trail);
    m_trailLen = trail > kMaxTrailLen ? kMaxTrailLen : trail;
    XmlGetAttributeBool(m_specific, render, "Specific");
    ReadFloat(render, "ParentDependency", m_parentDependency);
    // The box falls back to 40 units a side around the origin, and a vector with fewer than three
    // numbers keeps 20 or -20 for the rest.
    CVector lo(-20, -20, -20), hi(20, 20, 20);
    ReadVector(render, "BBoxMin", lo);
    ReadVector(render, "BBoxMax", hi);
    m_bboxMin = lo;
    m_bboxMax = hi;
}

void ParticleSystem::ReadMeshXml(XmlNode* mesh)
{
    m_enable = ReadIntFlag(mesh, "Enable", false);
    m_forv = ReadIntFlag(mesh, "Forv", true);
    m_back = ReadIntFlag(mesh, "Back", false);
    ReadPrefixedInt(mesh, "Points", m_points);
    ReadFloat(mesh, "Radius", m_radius);
    CVector p1(0, 0, 0), p2(0, 0, 0);
    ReadVector(mesh, "Point1", p1);
    ReadVector(mesh, "Point2", p2);
    // Point2Max starts from the Point2 just read, so a file without it gets a range of zero width.
    // Reading it before Point2 would lose that default.
    CVector p2max = p2;
    ReadVector(mesh, "Point2Max", p2max);
    m_point1 = p1;
    m_point2 = p2;
    m_point2Max = p2max;
}

// Works with elements missing: the lookups then give empty cursors, the attribute reads find
// nothing, and each section falls back to its defaults or to current values. The file name is not
// used at this level, and neither the name nor the class is read here; LoadParticleSystemFile sets
// both beforehand.
void ParticleSystem::ReadFromXml(const CStr&, XmlDocument* document, XmlNode* ps)
{
    ref_ptr<XmlNode> force = ChildElement(document, ps, "Force");
    ref_ptr<XmlNode> emitter = ChildElement(document, ps, "Emitter");
    ref_ptr<XmlNode> keys = ChildElement(document, ps, "Keys");
    ref_ptr<XmlNode> render = ChildElement(document, ps, "Render");
    ref_ptr<XmlNode> mesh = ChildElement(document, ps, "Mesh");
    ref_ptr<XmlNode> color = ChildElement(document, keys.get(), "Color");
    ref_ptr<XmlNode> size = ChildElement(document, keys.get(), "Size");
    ReadForceXml(force.get());
    m_emitter.LoadFromXml(emitter.get());
    ReadRenderXml(render.get());
    ReadMeshXml(mesh.get());
    for (int i = 0; i < kKeyCount; ++i)
    {
        CStr name = KeyName(i);
        int32_t key;
        // key has no starting value, so it may be stored only when the read succeeds. The cast
        // keeps the bits: the writer prints 0xFFFF0000 as -65536, and reading that back gives
        // 0xFFFF0000 again.
        if (ReadPrefixedInt(color.get(), name.c_str(), key))
            m_colorKeys[i] = static_cast<uint32_t>(key);
        ReadFloat(size.get(), name.c_str(), m_sizeKeys[i]);
    }
    // Must follow the loop, since it works on the keys just loaded; ReadDesc keeps the same order.
    if (GetFillColorKeys())
        FillColorKeys();
    // Without this a second read into the same object would add the file's attractors to the ones
    // already there.
    DeleteAttractors();
    ref_ptr<XmlNode> attr = ChildElement(document, ps, "Attr");
    // The one cursor is moved from sibling to sibling, so attractors are added in file order. The
    // test on attr covers an element that has none.
    for (bool more = attr && !attr->IsNull(); more; more = NextElement(attr.get(), "Attr"))
        AddAttractor(LoadAttractorFromXml(document, attr.get()));
}

// A file that cannot be opened or parsed is logged and gives a plain default system, not null.
// Null comes back only when the cursor node cannot be made or CreateParticleSystem gives nothing
// for the class. A caller has to handle both outcomes, and receives a raw pointer.
ParticleSystem* LoadParticleSystemFile(const CStr& fileName)
{
    DataSources* sources = g_Kernel->GetDataSources();
    FileProxy* file = sources ? sources->CreateFile() : nullptr;
    if (!file || !file->Open(fileName.c_str(), FILE_MODE_READ))
    {
        delete file;
        KLOG(LOG_LEVEL_INFO, CStr("Error: PS: Can't open file: ") + fileName);
        return new ParticleSystem;
    }
    ref_ptr<XmlDocument> document(g_Kernel->NewXmlDocument());
    bool parsed = document && document->LoadFromFile(file);
    // The file is closed and deleted before the result is tested, so the failed and the good path
    // both release it.
    file->Close();
    delete file;
    if (!parsed)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Error: PS: Error while reading file: ") + fileName);
        return new ParticleSystem;
    }
    ref_ptr<XmlNode> root(document->CreateNode(XML_NODE_NONE, nullptr));
    if (!root)
        return nullptr;
    bool found = document->FirstChild(root.get(), "PSEditor");
    // A comment or text node can carry the same value as the element's name, so the cursor moves
    // on until it stands on a real element or the siblings run out.
    while (found && !root->IsType(XML_NODE_ELEMENT))
        found = root->NextSibling(root.get(), "PSEditor");
    ref_ptr<XmlNode> ps = ChildElement(document.get(), root.get(), "PS");
    // Both texts are borrowed from the attributes of ps, which therefore has to stay alive until
    // they have been used below.
    const char* className = Attr(ps.get(), "Class");
    const char* name = Attr(ps.get(), "Name");
    ParticleSystem* system = CreateParticleSystem(className);
    if (!system)
        return nullptr;
    system->SetName(CStr(name ? name : ""));
    system->SetClassName(CStr(className ? className : ""));
    system->ReadFromXml(fileName, document.get(), ps.get());
    return system;
}

// ---- XML writing

XmlNode* ParticleSystem::SaveToXml(XmlDocument* document, XmlNode* parent, const CStr& name) const
{
    // The answer keeps the count of a new node (0): the caller holds it.
    XmlNode* ps = document ? document->CreateNode(XML_NODE_ELEMENT, "PS") : nullptr;
    ref_ptr<XmlNode> emitter = NewElement(document, "Emitter");
    ref_ptr<XmlNode> force = NewElement(document, "Force");
    ref_ptr<XmlNode> mesh = NewElement(document, "Mesh");
    ref_ptr<XmlNode> keys = NewElement(document, "Keys");
    ref_ptr<XmlNode> color = NewElement(document, "Color");
    ref_ptr<XmlNode> size = NewElement(document, "Size");
    ref_ptr<XmlNode> render = NewElement(document, "Render");
    // All nodes are made and checked before anything is linked, so a failure leaves the parent
    // untouched. The ref_ptr nodes free themselves; ps is a raw pointer and needs its own Release.
    if (!ps || !emitter || !force || !mesh || !keys || !color || !size || !render || !parent)
    {
        if (ps)
            ps->Release();
        return nullptr;
    }
    ps->SetAttribute("Name", name.c_str());
    ps->SetAttribute("Class", m_className.c_str());
    WriteVector(force.get(), "Min", Mins(m_birthFuncs));
    WriteVector(force.get(), "Max", Maxes(m_birthFuncs));
    force->SetAttribute("Type", m_forceType == 0 ? "box" : "sphere");
    WriteVector(force.get(), "PosMin", Mins(m_startFuncs));
    WriteVector(force.get(), "PosMax", Maxes(m_startFuncs));
    m_emitter.SaveToXml(emitter.get());
    for (int i = 0; i < kKeyCount; ++i)
    {
        CStr key = KeyName(i);
        // Written with three decimals, so a save and reload rounds: 1.23456 comes back as 1.235,
        // and 0.0004 as 0.
        WriteFloat(size.get(), key.c_str(), m_sizeKeys[i]);
        WriteInt(color.get(), key.c_str(), static_cast<int32_t>(m_colorKeys[i]));
    }
    WriteInt(render.get(), "TrailLen", m_trailLen);
    WriteFloat(render.get(), "ScaleParts", m_scaleParts);
    WriteInt(render.get(), "BlendMode", m_blendMode);
    WriteInt(render.get(), "UpdateXForm", m_updateXForm);
    WriteFloat(render.get(), "SpriteAngle", m_spriteAngle);
    WriteInt(render.get(), "Orient", m_orient);
    render->SetAttribute("Texture", m_textureName.c_str());
    WriteInt(render.get(), "Specific", m_specific);
    WriteInt(render.get(), "TexTiling", m_texTiling);
    WriteFloat(render.get(), "ParentDependency", m_parentDependency);
    WriteInt(render.get(), "ShaderType", m_shaderType);
    WriteVector(render.get(), "BBoxMin", m_bboxMin);
    WriteVector(render.get(), "BBoxMax", m_bboxMax);
    mesh->SetAttribute("Enable", m_enable ? "1" : "0");
    WriteInt(mesh.get(), "Points", m_points);
    WriteFloat(mesh.get(), "Radius", m_radius);
    WriteVector(mesh.get(), "Point1", m_point1);
    WriteVector(mesh.get(), "Point2", m_point2);
    WriteVector(mesh.get(), "Point2Max", m_point2Max);
    WriteInt(mesh.get(), "Forv", m_forv);
    WriteInt(mesh.get(), "Back", m_back);
    ps->AppendChild(emitter.get());
    ps->AppendChild(force.get());
    ps->AppendChild(mesh.get());
    keys->AppendChild(color.get());
    keys->AppendChild(size.get());
    ps->AppendChild(keys.get());
    ps->AppendChild(render.get());
    for (const Attractor* a : m_attractors)
        a->SaveToXml(document, ps);
    // The parent is linked last, when ps already holds its sections and attractors, so it never
    // shows a half-filled element.
    parent->AppendChild(ps);
    return ps;
}

XmlNode* ModelNameParticleSystem::SaveToXml(XmlDocument* document, XmlNode* parent, const CStr& name) const
{
    XmlNode* ps = ParticleSystem::SaveToXml(document, parent, name);
    ref_ptr<XmlNode> model = NewElement(document, "Model");
    // A null ps means the base writer failed and linked nothing. If only the Model node is
    // missing, the element already stands under the parent and is answered without a model name.
    if (!ps || !model)
        return ps;
    model->SetAttribute("Name", m_modelName.c_str());
    ps->AppendChild(model.get());
    return ps;
}

void ModelNameParticleSystem::ReadFromXml(const CStr& fileName, XmlDocument* document, XmlNode* ps)
{
    ref_ptr<XmlNode> model = ChildElement(document, ps, "Model");
    const char* name = Attr(model.get(), "Name");
    // An absent Model element or Name gives an empty name, so a name left from an earlier read
    // does not survive.
    TakeXmlModelName(CStr(name ? name : ""));
    ParticleSystem::ReadFromXml(fileName, document, ps);
}

// ---- the cache record

void ParticleSystem::WriteDesc(ParticleEffectDesc& d, AttractorDescArray& attractors) const
{
    typedef ParticleEffectDesc D;
    d.SetText(D::NAME, D::kNameField, m_name.c_str());
    d.SetText(D::CLASS_NAME, D::kNameField, m_className.c_str());
    d.SetFlag(D::SPECIFIC, m_specific);
    // This flag and SINGLE_STRIP below are carried by the record alone; the base XML reader and
    // writer do not handle them.
    d.SetFlag(D::KEEP_TRAILS, m_keepTrails);
    d.SetInt(D::TRAIL_LEN, m_trailLen);
    d.SetFlag(D::SINGLE_STRIP, m_singleStrip);
    d.SetFlag(D::ENABLE, m_enable);
    d.SetFloat(D::RADIUS, m_radius);
    d.SetInt(D::POINTS, m_points);
    d.SetVector(D::POINT1, m_point1);
    d.SetVector(D::POINT2, m_point2);
    d.SetVector(D::POINT2_MAX, m_point2Max);
    for (int i = 0; i < kKeyCount; ++i)
    {
        // The key fields lie four bytes apart, one 32-bit value each: key 2 sits 8 bytes after the
        // start of its table. ReadDesc must use the same step.
        d.SetUInt(D::COLOR_KEYS + 4 * i, m_colorKeys[i]);
        d.SetFloat(D::SIZE_KEYS + 4 * i, m_sizeKeys[i]);
    }
    d.SetInt(D::BLEND_MODE, m_blendMode);
    d.SetFlag(D::FORV, m_forv);
    d.SetFlag(D::BACK, m_back);
    d.SetFlag(D::ORIENT, m_orient);
    d.SetFloat(D::SCALE_PARTS, m_scaleParts);
    d.SetFlag(D::UPDATE_XFORM, m_updateXForm);
    d.SetFloat(D::SPRITE_ANGLE, m_spriteAngle);
    d.SetInt(D::TEX_TILING, m_texTiling);
    d.SetText(D::TEXTURE_NAME, D::kTextureField, m_textureName.c_str());
    d.SetInt(D::SHADER_TYPE, m_shaderType);
    const ParticleEmitter& e = m_emitter;
    d.SetFloat(D::EMIT_AT_PERIOD, e.emitAtPeriod);
    d.SetFloat(D::PHASE, e.phase);
    d.SetFloat(D::EMIT_LENGTH, e.emitLength);
    d.SetFloat(D::REPEAT_PERIOD, e.repeatPeriod);
    d.SetUInt(D::MAX_PARTICLES, e.maxParticles);
    d.SetFloat(D::PARTICLE_AGE_MIN, e.particleAgeMin);
    d.SetFloat(D::PARTICLE_AGE_MAX, e.particleAgeMax);
    d.SetFloat(D::RESET_TIME, e.resetTime);
    d.SetFlag(D::LOCAL_STOP, e.localStop);
    d.SetFloat(D::STOP_TIME, e.stopTime);
    d.SetFloat(D::PHASE_MAX, e.phaseMax);
    for (int i = 0; i < 3; ++i)
    {
        // Each axis function takes 16 bytes of the record, so axes 0, 1 and 2 start at 0, 16 and
        // 32 from the field's offset.
        d.SetAxisFunc(D::BIRTH_FUNCS + 16 * i, m_birthFuncs[i]);
        d.SetAxisFunc(D::START_FUNCS + 16 * i, m_startFuncs[i]);
    }
    d.SetInt(D::FORCE_TYPE, m_forceType);
    d.SetFloat(D::PARENT_DEPENDENCY, m_parentDependency);
    d.SetVector(D::BBOX_MIN, m_bboxMin);
    d.SetVector(D::BBOX_MAX, m_bboxMax);
    // Resizing first gives every attractor its own slot by index and drops leftover records when
    // the array is reused.
    attractors.resize(m_attractors.size());
    for (size_t i = 0; i < m_attractors.size(); ++i)
        m_attractors[i]->WriteDesc(attractors[i]);
}

void ParticleSystem::ReadDesc(const ParticleEffectDesc& d, const AttractorDescArray& attractors)
{
    typedef ParticleEffectDesc D;
    m_name = d.GetText(D::NAME, D::kNameField);
    m_className = d.GetText(D::CLASS_NAME, D::kNameField);
    m_specific = d.GetFlag(D::SPECIFIC);
    m_keepTrails = d.GetFlag(D::KEEP_TRAILS);
    // A trail holds 15 samples: a longer TrailLen from a damaged cache
    // would make the run time write past its end.
    int32_t trail = d.GetInt(D::TRAIL_LEN);
    m_trailLen = trail > kMaxTrailLen ? kMaxTrailLen : trail;
    m_singleStrip = d.GetFlag(D::SINGLE_STRIP);
    m_enable = d.GetFlag(D::ENABLE);
    m_radius = d.GetFloat(D::RADIUS);
    m_points = d.GetInt(D::POINTS);
    m_point1 = d.GetVector(D::POINT1);
    m_point2 = d.GetVector(D::POINT2);
    m_point2Max = d.GetVector(D::POINT2_MAX);
    for (int i = 0; i < kKeyCount; ++i)
    {
        m_colorKeys[i] = d.GetUInt(D::COLOR_KEYS + 4 * i);
        m_sizeKeys[i] = d.GetFloat(D::SIZE_KEYS + 4 * i);
    }
    if (GetFillColorKeys())
        FillColorKeys();
    m_blendMode = d.GetInt(D::BLEND_MODE);
    m_forv = d.GetFlag(D::FORV);
    m_back = d.GetFlag(D::BACK);
    m_orient = d.GetFlag(D::ORIENT);
    m_scaleParts = d.GetFloat(D::SCALE_PARTS);
    m_updateXForm = d.GetFlag(D::UPDATE_XFORM);
    m_spriteAngle = d.GetFloat(D::SPRITE_ANGLE);
    m_texTiling = d.GetInt(D::TEX_TILING);
    SetTexture(d.GetText(D::TEXTURE_NAME, D::kTextureField));
    m_shaderType = d.GetInt(D::SHADER_TYPE);
    // Comes after both the texture and the shader type have been taken from the record, as in
    // ReadRenderXml.
    LoadShader();
    ParticleEmitter& e = m_emitter;
    e.emitAtPeriod = d.GetFloat(D::EMIT_AT_PERIOD);
    e.phase = d.GetFloat(D::PHASE);
    e.emitLength = d.GetFloat(D::EMIT_LENGTH);
    e.repeatPeriod = d.GetFloat(D::REPEAT_PERIOD);
    // As the XML reader takes it: an emitter holds at most 200 particles.
    e.maxParticles = std::min(d.GetUInt(D::MAX_PARTICLES), 200u);
    e.particleAgeMin = d.GetFloat(D::PARTICLE_AGE_MIN);
    e.particleAgeMax = d.GetFloat(D::PARTICLE_AGE_MAX);
    e.resetTime = d.GetFloat(D::RESET_TIME);
    e.localStop = d.GetFlag(D::LOCAL_STOP);
    e.stopTime = d.GetFloat(D::STOP_TIME);
    e.phaseMax = d.GetFloat(D::PHASE_MAX);
    for (int i = 0; i < 3; ++i)
    {
        m_birthFuncs[i] = d.GetAxisFunc(D::BIRTH_FUNCS + 16 * i);
        m_startFuncs[i] = d.GetAxisFunc(D::START_FUNCS + 16 * i);
    }
    m_forceType = d.GetInt(D::FORCE_TYPE);
    m_parentDependency = d.GetFloat(D::PARENT_DEPENDENCY);
    m_bboxMin = d.GetVector(D::BBOX_MIN);
    m_bboxMax = d.GetVector(D::BBOX_MAX);
    DeleteAttractors();
    for (const AttractorDesc& record : attractors)
    {
        char className[AttractorDesc::kNameField];
        record.CopyText(AttractorDesc::CLASS_NAME, AttractorDesc::kNameField, className, sizeof className);
        Attractor* a = CreateAttractor(className);
        // A record whose class cannot be created is skipped and the rest still load, so the system
        // may end up with fewer attractors than there are records.
        if (!a)
            continue;
        a->ReadDesc(record);
        AddAttractor(a);
    }
}

void ModelNameParticleSystem::WriteDesc(ParticleEffectDesc& desc, AttractorDescArray& attractors) const
{
    ParticleSystem::WriteDesc(desc, attractors);
    desc.SetText(ParticleEffectDesc::MODEL_NAME, ParticleEffectDesc::kModelField, m_modelName.c_str());
}

// The base reader runs first and the model name is set straight into the member afterwards; the
// XML path goes through TakeXmlModelName instead, before its base reader.
void ModelNameParticleSystem::ReadDesc(const ParticleEffectDesc& desc, const AttractorDescArray& attractors)
{
    ParticleSystem::ReadDesc(desc, attractors);
    m_modelName = desc.GetText(ParticleEffectDesc::MODEL_NAME, ParticleEffectDesc::kModelField);
}

// The class name has to be copied out before anything else, because it decides which object, and
// so which ReadDesc, handles the rest of the record. Gives null when no system can be created for
// that name.
ParticleSystem* CreateParticleSystemFromDesc(const ParticleEffectDesc& desc, const AttractorDescArray& attractors)
{
    char className[ParticleEffectDesc::kNameField];
    desc.CopyText(ParticleEffectDesc::CLASS_NAME, ParticleEffectDesc::kNameField, className, sizeof className);
    ParticleSystem* system = CreateParticleSystem(className);
    if (system)
        system->ReadDesc(desc, attractors);
    return system;
}
