#pragma once

namespace vellicor::layout {

class Resize {
};

} // namespace vellicor::layout
