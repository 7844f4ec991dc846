#include "ui/lineinput.h"

#include "platform/console/console.h"
#include "ui/pstring.h"
#include "ui/strings.h"
#include "ui/video.h"
#include "ui/windows.h"

namespace molvek {

namespace {

bool IsNumeric(KeyCode k) { return k == '.' || (k >= '0' && k <= '9'); }

}  // namespace

void EndOfFieldSignal() {
  con::Delay(0);
  // Where tones cannot sound the console rings the terminal bell instead.
  con::Beep();
  con::Sound(326);
  con::Delay(75);
  con::NoSound();
  con::Sound(260);
  con::Delay(75);
  con::NoSound();
}

std::string LineInput(int row, int column, int width, uint8_t prompt_attr, uint8_t input_attr, int mode,
                      int blank_start, int upper_case, std::string_view prompt, std::string_view initial,
                      bool typing_replaces) {
  if (width < 1) width = 1;
  if (width > kMaxString) width = kMaxString;
  const std::string prompt_text = Cut255(std::string(prompt));
  const int field = column + static_cast<int>(prompt_text.size());

  WriteAtAttr(row, column, prompt_attr, 1, prompt_text);
  con::SetTextAttr(input_attr);
  // The field keeps its width from start to end: a short initial text is
  // padded, a long one cut, so every position of the field can be edited.
  std::string buffer = blank_start == 1 ? std::string() : Copy(initial, 1, width);
  buffer = AppendSpaces(1, buffer, static_cast<uint8_t>(width - static_cast<int>(buffer.size())));
  WriteAt(row, field, buffer);
  int p = 0;

  auto redraw = [&] { WriteAt(row, field, buffer); };

  for (;;) {
    SetCursorShape(InsertModeOn() ? con::kCursorBlock : con::kCursorUnderline);
    if (p < width) {
      con::GotoXY(field + p, row);
    } else {
      con::GotoXY(field + width - 1, row);
      EndOfFieldSignal();
      p = width - 1;
    }

    const KeyCode k = ReadKeyCodeRaw();
    const bool first_key = typing_replaces;
    typing_replaces = false;
    switch (k) {
      case key::Left:
        if (p > 0) --p;
        break;
      case key::Right:
        if (p < width) ++p;
        break;
      case key::Home:
      case key::CtrlLeft:
        p = 0;
        break;
      case key::End:
        p = width;
        break;
      case key::CtrlRight:
        for (int r = p + 1; r <= width - 1; ++r) {
          if (buffer[static_cast<size_t>(r)] == ' ') {
            p = r;
            break;
          }
        }
        break;
      case key::Del:
        buffer = DeleteCharAt(buffer, p + 1) + " ";
        redraw();
        break;
      case key::Backspace:
        if (p >= 1) {
          buffer = DeleteCharAt(buffer, p) + " ";
          --p;
          redraw();
        }
        break;
      case key::CtrlBackspace:
        buffer = AppendSpaces(0, "", static_cast<uint8_t>(width));
        p = 0;
        redraw();
        break;
      case key::Esc:
        con::SetTextAttr(0x07);
        return std::string();
      case key::Enter:
        con::SetTextAttr(0x07);
        return buffer;
      default: {
        if (k > 0x100) break;
        const bool taken = mode == kNumericMode ? (IsNumeric(k) || (k == '-' && p == 0)) : true;
        if (!taken || p >= width) break;
        auto ch = static_cast<uint8_t>(k & 0xFF);
        if (first_key) buffer = std::string(static_cast<size_t>(width), ' ');
        ++p;
        if (mode == kTextMode && upper_case == 1 && ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 'a' + 'A');
        if (!InsertModeOn()) {
          buffer = InsertCharAt(buffer, ch, p);
          buffer = DeleteCharAt(buffer, static_cast<int>(buffer.size()));
        } else {
          buffer = SetCharAt(buffer, ch, p);
        }
        redraw();
        if (p < width) con::GotoXY(field + p, row);
        break;
      }
    }
  }
}

}  // namespace molvek
