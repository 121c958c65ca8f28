#pragma once
// ModelWnd: a model-view window that shows one animated model and keeps its
// instance's animation running: every draw advances the instance by the
// real (unscaled) time since the previous draw and poses it for the current
// engine frame. The window starts no sequence itself.
//
// Lifetime: the model is not owned and must outlive its use; the instance
// is the window's and is replaced by SetModel. The window cannot be cloned
// (Clone asserts and answers null).

#include "ui/ModelView.h"

#include <memory>

class AnimatedModel;
class AnimatedModelInstance;
struct SkinSelection;

class ModelWnd : public ModelViewWnd
{
public:
    DECLARE_RTCLASS(ModelWnd)

    ModelWnd();
    ModelWnd(const ModelWnd&) = delete;
    ModelWnd& operator=(const ModelWnd&) = delete;
    ~ModelWnd() override;

    int Draw(const WndDrawContext& ctx) override;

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

    AnimatedModel* m_model = nullptr;
    AnimatedModelInstance* m_instance = nullptr;
    std::unique_ptr<SkinSelection> m_skin;
    int m_materialSet = 0;
    // The kernel timer's real time in milliseconds at the last animation
    // step (its construction before the first).
    uint32_t m_lastAnimTime = 0;
};
