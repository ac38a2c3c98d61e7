#include "platform/renderers/VirtRenderer.h"

namespace zel {

VirtRenderer::~VirtRenderer() = default;

} // namespace zel
