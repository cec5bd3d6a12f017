#include "platform/testing/window_frame.h"

#include "internal.h"

namespace fixture {

std::vector<uint32_t> WindowPixels(int x, int y, int width, int height) {
    return platform_internal::GraphicsReadPixels(x, y, width, height);
}

void UseEquivalentStates(bool on) { platform_internal::GraphicsUseEquivalentStates(on); }

void ShutDownGraphics() { platform_internal::GraphicsShutdown(); }

}  // namespace fixture
