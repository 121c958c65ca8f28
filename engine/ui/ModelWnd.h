#pragma once
// ModelWnd: a model-view window that shows one animated model and keeps its
// instance's animation running: every draw advances the instance by the
// real (unscaled) time since the previous draw and poses it for the current
// engine frame. The window starts no sequence itself.
//
// Lifetime: the model is not owned and must outlive its use; the instance
// is the window's and is replaced by SetModel. The window cannot be cloned
// (Clone asserts and answers null).

#include "ui/ImageWnd.h"
#include "ui/ModelView.h"

#include <memory>

class AnimatedModel;
class AnimatedModelInstance;
struct SkinSelection;

class ModelWnd : public ImageWnd
{
public:
    DECLARE_RTCLASS(ModelWnd)

    ModelWnd();
    ModelWnd(const ModelWnd&) = delete;
    ModelWnd& operator=(const ModelWnd&) = delete;
    ~ModelWnd() override;

    Object* Clone() override;
    // The image window's attributes, then the view's; a new render target.
    bool ReadFromXmlNode(XmlDocument* doc, XmlNode* node) override;
    bool SaveToXmlNode(XmlDocument* doc, XmlNode* node) override;
    int Draw(const WndDrawContext& ctx) override;

    using ImageWnd::Create;
    // As SgNodeArrayWnd's: style 0 stands for kModelViewStyle; 0 when the
    // window or the render target could not be made.
    virtual int Create(int texture, uint32_t style, const WndRect& rect, int id, int renderTarget);
    virtual int Create(const CStr& imageName, uint32_t style, const WndRect& rect, int id, int renderTarget);

    int SetRenderTarget(int texture) { return m_view.SetRenderTarget(texture); }
    int GetRenderTarget() const { return m_view.GetRenderTarget(); }
    const ModelView& GetView() const { return m_view; }

    // Replaces the instance by a new one bound to the model, on skin 0;
    // null keeps no instance. Answers 1.
    int SetModel(AnimatedModel* model);
    // The skin number, filled in by the model; nothing without a model.
    void SetSkin(uint32_t skin);

    AnimatedModel* GetModel() const { return m_model; }
    AnimatedModelInstance* GetInstance() const { return m_instance; }
    const SkinSelection& GetSkin() const { return *m_skin; }
    uint32_t GetLastAnimTime() const { return m_lastAnimTime; }

private:
    void ReleaseInstance();

    ModelView m_view;
    AnimatedModel* m_model = nullptr;
    AnimatedModelInstance* m_instance = nullptr;
    std::unique_ptr<SkinSelection> m_skin;
    int m_materialSet = 0;
    // The kernel timer's real time in milliseconds at the last animation
    // step (its construction before the first).
    uint32_t m_lastAnimTime = 0;
};
