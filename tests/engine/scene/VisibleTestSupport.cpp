/*
 * Gives the visible-node tests a fixed frame number and camera, and turns the scene's flat draw
 * arrays into lists of names. The constructor saves the kernel timer's frame and the destructor
 * puts it back, because the kernel is shared with other tests. MarkAllVisible works from the
 * camera last set, so a test that moves the eye does so first.
 */
#include "VisibleTestSupport.h"

namespace test {

IMPLEMENT_RTCLASS(OtherBoxNode, BoxNode, nullptr)

VisibleTest::VisibleTest()
{
    // The kernel keeps its classes from one test to the next, so the class is registered just
    // once.
    if (!g_Kernel->FindClass(CStr("OtherBoxNode")))
        g_Kernel->RegisterClass(OtherBoxNode::GetStaticClass());
    m_savedFrame = g_Kernel->GetTimer()->m_frameCount;
    g_Kernel->GetTimer()->m_frameCount = kFrame;
    SetCamera(CVector(650, 0, 650));
}

VisibleTest::~VisibleTest()
{
    g_Kernel->GetTimer()->m_frameCount = m_savedFrame;
}

void VisibleTest::SetCamera(const CVector& eye)
{
    CMatrix view;
    view.LookAt(eye, eye + CVector(0, 0, 100), CVector(0, 1, 0));
    GetServerHost()->GetRenderDevice()->SetViewMatrix(view);
}

void VisibleTest::MarkAllVisible()
{
    // The reset clears the visible mask, so it has to come before the marking.
    scene->GatherVisibleNodes(true, everything, false);
    float all[6] = {0, 0, 0, 16 * 128.0f, 0, 16 * 128.0f};
    scene->MarkCellRect(all, 1, 0xFF);
}

std::vector<std::string> VisibleTest::ClassList(const rtClass* record) const
{
    std::vector<std::string> names;
    int id = record->m_classId;
    // All classes share one array, each owning kDrawListCapacity consecutive slots from its id
    // onwards.
    const size_t first = static_cast<size_t>(id * SceneGraph::kDrawListCapacity);
    for (int i = 0; i < scene->m_drawCounts[id]; ++i)
        names.push_back(scene->m_drawLists[first + static_cast<size_t>(i)]->GetName().c_str());
    return names;
}

std::vector<std::string> VisibleTest::NearList() const
{
    std::vector<std::string> names;
    for (int i = 0; i < scene->m_nearCount; ++i)
        names.push_back(scene->m_nearNodes[static_cast<size_t>(i)]->GetName().c_str());
    return names;
}

}  // namespace test
