#pragma once
// Window effects as AppKit draws them: one NSVisualEffectView behind the web
// views, of one material and state, its corners rounded by a mask image.
// AppKit's effect view takes no tint, so `Effects::color` has no part here.
#include <optional>

#include "shell/platform/platform.hpp"

namespace morvel::platform::appkit {

// A mask image `side` points square, stretched over the view with `inset`
// points of each edge kept as they are (NSImage capInsets): a rounded
// rectangle of that corner radius, drawn once.
struct CornerMask {
  double side = 0;
  double inset = 0;
  friend bool operator==(const CornerMask&, const CornerMask&) = default;
};

struct EffectPlan {
  EffectMaterial material = EffectMaterial::WindowBackground;
  EffectState state = EffectState::FollowsWindowActiveState;
  std::optional<CornerMask> corners;  // square corners without one
  friend bool operator==(const EffectPlan&, const EffectPlan&) = default;
};

// The effect view to show; none (the view goes) without effects or without a
// material. The first material is used.
[[nodiscard]] std::optional<EffectPlan> plan_effects(const std::optional<Effects>& effects);

}  // namespace morvel::platform::appkit
