#pragma once
// Visible-node, pass and trace tests' fixture: the scene fixture with the
// recording device's camera placed, the timer's frame number pinned, and
// helpers that place box nodes and read the draw lists by class.
#include "SceneTestSupport.h"

#include "core/Timer.h"
#include "scene/ConvexVolume.h"

#include <cmath>
#include <string>
#include <vector>

namespace test {

// A box node of a class of its own, for children of another class than
// their parent.
class OtherBoxNode : public BoxNode
{
    DECLARE_RTCLASS(OtherBoxNode)
};

class VisibleTest : public SceneTest
{
protected:
    static constexpr int kFrame = 7;
    static constexpr float kDeg = 3.14159265f / 180.0f;

    VisibleTest();
    ~VisibleTest() override;

    // Camera at eye, looking along +z.
    void SetCamera(const CVector& eye);
    // A box node of half size h at p (world position), linked into the cells.
    template <class T>
    T* Box(const char* name, const CVector& p, float h, SgNode* parent = nullptr)
    {
        T* node = Add<T>(name, parent);
        node->halfSize = h;
        node->SetPosition(p);
        scene->Update();
        if (!parent)
            scene->LinkNodeToCells(node);
        return node;
    }
    // Rebuilds the rings around the camera and marks every cell visible.
    void MarkAllVisible();
    // The names in the draw list of a class, in order.
    std::vector<std::string> ClassList(const rtClass* record) const;
    std::vector<std::string> NearList() const;

    ConvexVolume everything;  // no planes: contains every sphere
    uint32_t m_savedFrame = 0;
};

}  // namespace test
