/*
 * Reduces the requested window effects to one material, one state and an optional corner mask.
 */
#include "shell/platform/appkit/effects.hpp"

#include <cmath>

namespace morvel::platform::appkit {

std::optional<EffectPlan> plan_effects(const std::optional<Effects>& effects) {
  if (!effects || effects->materials.empty()) return std::nullopt;
  EffectPlan plan;
  plan.material = effects->materials.front();
  plan.state = effects->state.value_or(EffectState::FollowsWindowActiveState);
  const double radius = effects->radius.value_or(0);
  // Radius 10 gives side 21 and inset 10, leaving one point in the middle to stretch.
  if (std::isfinite(radius) && radius > 0) plan.corners = CornerMask{2 * radius + 1, radius};
  return plan;
}

}  // namespace morvel::platform::appkit
