#pragma once

namespace pagelark {

// The platform's standard named colours, kept free of QtGui; the app maps them to real colours
// with light and dark variants.
enum class NamedColor { Red, Orange, Yellow, Green, Blue, Purple, Pink, Gray };

} // namespace pagelark
