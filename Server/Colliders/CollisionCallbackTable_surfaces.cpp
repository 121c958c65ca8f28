// The contact-surface presets the near callback and the handlers write.
// The values are the single-precision ones the game was tuned with; ODE
// here computes in double, so they are converted once, at the assignment.
#include "Server/Colliders/CollisionCallbackTable.h"

#include "Server/Objects/Base/GlobalProperties.h"

namespace {

const int kDefaultSurfaceMode = dContactApprox1 | dContactSoftERP | dContactSoftCFM;

}  // namespace

void ApplyDefaultContactSurface(dContact& contact)
{
    dSurfaceParameters& surface = contact.surface;
    surface.mode = kDefaultSurfaceMode;
    surface.mu = dReal(0.8f);
    surface.soft_erp = dReal(0.8f);
    surface.soft_cfm = dReal(0.000005f);
    surface.bounce = dReal(0.001f);
    surface.bounce_vel = dReal(0.01f);
    surface.slip1 = dReal(0.00001f);
    surface.slip2 = dReal(0.00001f);
}

void ApplyStaticContactSurface(dContact& contact)
{
    dSurfaceParameters& surface = contact.surface;
    surface.mode = kDefaultSurfaceMode;
    surface.mu = dReal(1.0f);
    surface.soft_erp = dReal(0.1f);
    surface.soft_cfm = dReal(0.001f);
}

void ApplyBreakableOnStaticContactSurface(dContact& contact)
{
    dSurfaceParameters& surface = contact.surface;
    surface.mode = kDefaultSurfaceMode | dContactBounce;
    surface.mu = dReal(0.8f);
    surface.soft_erp = dReal(0.9f);
    surface.soft_cfm = dReal(0.0f);
    surface.bounce = dReal(0.001f);
    surface.bounce_vel = dReal(0.01f);
}

void ApplyPassCellContactSurface(dContact& contact)
{
    dSurfaceParameters& surface = contact.surface;
    surface.mode = kDefaultSurfaceMode;
    surface.mu = dReal(g_GlobalProperties.m_playerPassMapUnpassableMu);
    surface.soft_erp = dReal(g_GlobalProperties.m_playerPassMapUnpassableErp);
    surface.soft_cfm = dReal(g_GlobalProperties.m_playerPassMapUnpassableCfm);
}
