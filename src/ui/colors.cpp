#include "ui/colors.h"

#include "ui/video.h"

namespace molvek {

ColorScheme& Colors() {
  static ColorScheme scheme = kColourScheme;
  return scheme;
}

void ChooseColorScheme() { Colors() = IsColourDisplay() ? kColourScheme : kMonochromeScheme; }

}  // namespace molvek
