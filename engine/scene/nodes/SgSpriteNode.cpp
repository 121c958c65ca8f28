// SgSpriteNode: a turned, tinted and animated ground sprite.
#include "scene/SgSpriteNode.h"

#include "NodeSupport.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "scene/NodeRecords.h"

#include <cmath>
#include <cstdio>

// Draws a flat sprite on the ground through the sprites server, with its turn and animation worked
// out anew from the scene time on every Render. The six words behind the properties are also the
// ones saved to and read from the world file. Angle and Phase only read those words and the node's
// rotation, so drawing leaves no state behind in the node.
IMPLEMENT_RTCLASS(SgSpriteNode, SgNode, nullptr)

namespace {

// Attribute order of the world file, with each one's word.
struct SpriteAttribute
{
    const char* name;
    // Pointer to a member, so one loop can serve all the words in both reading and saving; an
    // entry added to the table is handled by both.
    int32_t SgSpriteNode::Words::*word;
};

const SpriteAttribute kAttributes[] = {
    {"sprColor", &SgSpriteNode::Words::colour},       {"sprAngularSpeed", &SgSpriteNode::Words::spinPeriod},
    {"sprIfps", &SgSpriteNode::Words::period},        {"sprTimeStarted", &SgSpriteNode::Words::timeStarted},
    {"sprMode", &SgSpriteNode::Words::mode},          {"sprLooped", &SgSpriteNode::Words::looped},
};

const float kTwoPi = 6.28318530718f;

}  // namespace

Object* SgSpriteNode::Clone()
{
    return new SgSpriteNode(*this);
}

ResourceServer* SgSpriteNode::GetServer()
{
    return nodes::ServerOf(&SceneServers::sprites);
}

bool SgSpriteNode::ReadFromXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!SgNode::ReadFromXmlNode(doc, node))
        return false;
    // Written as unsigned words: a value of 2^31 and above reads back as
    // the same 32 bits.
    for (const SpriteAttribute& a : kAttributes)
    {
        int64_t value = 0;
        // An attribute that cannot be read leaves its word as it was.
        if (XmlGetAttributeInt64(value, node, a.name))
            m_words.*a.word = static_cast<int32_t>(static_cast<uint32_t>(value));
    }
    return true;
}

bool SgSpriteNode::SaveToXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!SgNode::SaveToXmlNode(doc, node))
        return false;
    for (const SpriteAttribute& a : kAttributes)
    {
        // The largest unsigned 32-bit value, 4294967295, has ten digits, so it fits with its
        // terminator.
        char text[16];
        snprintf(text, sizeof text, "%u", static_cast<uint32_t>(m_words.*a.word));
        node->SetAttribute(a.name, text);
    }
    return true;
}

bool SgSpriteNode::SetPropertyRaw(int id, const void* value)
{
    if (SgNode::SetPropertyRaw(id, value))
        return true;
    if (id == SGNODE_PROP_ITEM_ID && value)
    {
        nodes::SetItemId(m_itemId, value);
        return true;
    }
    return nodes::SetRangeWord(&m_words, 6, 9216, id, value);
}

bool SgSpriteNode::GetPropertyRaw(int id, void* value)
{
    if (id == SGNODE_PROP_ITEM_ID && value)
    {
        nodes::Write(value, m_itemId);
        return true;
    }
    return nodes::GetRangeWord(&m_words, 6, 9216, id, value) || SgNode::GetPropertyRaw(id, value);
}

// 9220 is handled like the others, so it is listed with them.
bool SgSpriteNode::GetPropertyIds(std::set<int>& ids)
{
    SgNode::GetPropertyIds(ids);
    ids.insert({int(SGNODE_PROP_ITEM_ID), 9216, 9217, 9218, 9219, 9220, 9221});
    return true;
}

float SgSpriteNode::Phase(uint32_t now) const
{
    // The period comes from the world file and may be 0 or negative.
    if (m_words.period <= 0)
        return 0.0f;
    // The unsigned subtraction stays right when the clock wraps: started at 4294967291 and now 5
    // gives 10 elapsed.
    float phase = static_cast<float>(now - static_cast<uint32_t>(m_words.timeStarted)) /
                  static_cast<float>(static_cast<uint32_t>(m_words.period));
    // With period 1000 and 2500 elapsed the phase is 2.5; a sprite that is not looped stops at 1,
    // while a looped one passes the whole value on.
    if (m_words.looped == 0 && phase > 1.0f)
        phase = 1.0f;
    return phase;
}

float SgSpriteNode::Angle(uint32_t now) const
{
    if (m_words.spinPeriod != 0)
    {
        // 64-bit arithmetic keeps the sign of a negative period, which turns the sprite the other
        // way: 2500 % -1000 is 500, and 500 / -1000 gives minus half a turn. Taking the remainder
        // first also keeps the number small enough for float to hold its fraction well after a
        // long run.
        int64_t rest = int64_t(now) % int64_t(m_words.spinPeriod);
        return kTwoPi * (static_cast<float>(rest) / static_cast<float>(m_words.spinPeriod));
    }
    // Without a spin period the angle is fixed: the third Euler angle of the node's own rotation.
    CMatrix r = CMatrix::Identity();
    r.SetFromQuaternionAndPosition(m_rotation, CVector(0, 0, 0));
    float a, b, c;
    r.GetEulerAngles(a, b, c);
    return c;
}

bool SgSpriteNode::Render(int, const CMatrix&, float, float)
{
    if (m_itemId == -1)
        return false;
    // The length of a matrix column is the node's world scale along that axis. Columns 0 and 2 are
    // the ground axes; scale 1 gives 1 / 8 = 0.125 in the record and scale 2 gives 0.0625.
    auto column = [this](int i) {
        const CMatrix& w = m_worldMatrix;
        return std::sqrt(w.m[0][i] * w.m[0][i] + w.m[1][i] * w.m[1][i] + w.m[2][i] * w.m[2][i]);
    };
    // Read once, so angle and phase belong to the same moment.
    uint32_t now = nodes::SceneTime();
    SpriteRenderRecord record{&m_worldPosition, 1.0f / (8.0f * column(0)), 1.0f / (8.0f * column(2)),
                              Angle(now),       m_words.colour,            m_words.mode,
                              Phase(now)};
    if (ResourceServer* server = GetServer())
        server->RenderItem(m_itemId, &record);
    return true;
}

void SgSpriteNode::UpdateBoundingBox()
{
    // A fixed box, the same for each item and with no query to the server.
    m_box = NodeBox{{-5, -1, -5, 5, 1, 5}};
}
