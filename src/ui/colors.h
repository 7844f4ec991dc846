// The attribute roles of every screen, chosen once at start-up for a colour
// or a monochrome display. Roles marked "index" are background colour
// numbers 0-7; the others are full text attributes.
#pragma once

#include <cstdint>

namespace molvek {

struct ColorScheme {
  uint8_t DesktopBackground;  // index
  uint8_t RowText;
  uint8_t DialogTitle;
  uint8_t PromptText;
  uint8_t MessageText;
  uint8_t BlinkText;
  uint8_t ShadowAttr;
  uint8_t HighlightBar;
  uint8_t InputField;
  uint8_t TagMark;
  uint8_t DialogBackground;  // index
  uint8_t PanelBackground;   // index
  uint8_t KeyName;
};

inline constexpr ColorScheme kColourScheme{
    1, 0x3F, 0x74, 0x70, 0x74, 0xF0, 0x07, 0x0F, 0x0F, 0x3E, 7, 3, 0x74};
inline constexpr ColorScheme kMonochromeScheme{
    7, 0x07, 0x70, 0x70, 0x70, 0xF0, 0x07, 0x70, 0x07, 0x0F, 7, 1, 0x0F};

// The attribute that paints background colour `index` (a role marked
// "index") behind black text.
inline constexpr uint8_t BackgroundAttr(uint8_t index) { return static_cast<uint8_t>((index & 7) << 4); }

// The scheme in use; the colour set until ChooseColorScheme runs.
ColorScheme& Colors();
// Monochrome set for video mode 7, colour set otherwise.
void ChooseColorScheme();

}  // namespace molvek
