// Which backend draws the frames: a window, or a surface in memory (tests,
// tools, machines without a display).
#pragma once

namespace engine {

enum class Backend { Window, Headless };

}  // namespace engine
