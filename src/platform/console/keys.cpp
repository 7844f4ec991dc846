#include "platform/console/keys.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/console/cp437.h"

namespace molvek::con {

namespace {

constexpr std::array<uint8_t, 128> MakeScanTable() {
  std::array<uint8_t, 128> t{};
  auto row = [&t](const char* keys, uint8_t first) {
    for (uint8_t s = first; *keys; ++keys, ++s) t[static_cast<uint8_t>(*keys)] = s;
  };
  row("1234567890-=", 0x02);
  row("!@#$%^&*()_+", 0x02);
  row("qwertyuiop[]", 0x10);
  row("QWERTYUIOP{}", 0x10);
  row("asdfghjkl;'`", 0x1E);
  row("ASDFGHJKL:\"~", 0x1E);
  row("\\zxcvbnm,./", 0x2B);
  row("|ZXCVBNM<>?", 0x2B);
  t[' '] = 0x39;
  t[0x1B] = 0x01;
  t[0x08] = 0x0E;
  t[0x7F] = 0x0E;  // Ctrl-Backspace
  t[0x09] = 0x0F;
  t[0x0D] = 0x1C;
  // Ctrl with a letter, and the other control bytes a Ctrl combination gives.
  for (uint8_t c = 1; c <= 26; ++c) {
    if (c != 0x08 && c != 0x09 && c != 0x0D) t[c] = t['a' + c - 1];
  }
  t[0x1C] = 0x2B;  // Ctrl-backslash
  t[0x1D] = 0x1B;  // Ctrl-]
  t[0x1E] = 0x07;  // Ctrl-6
  t[0x1F] = 0x0C;  // Ctrl-minus
  return t;
}

constexpr auto kScan = MakeScanTable();

// BIOS words of the named keys: plain, Shift, Ctrl, Alt.
struct NamedWords {
  uint16_t plain, shift, ctrl, alt;
};
constexpr NamedWords kNamed[] = {
    {0x3B00, 0x5400, 0x5E00, 0x6800}, {0x3C00, 0x5500, 0x5F00, 0x6900},  // F1 F2
    {0x3D00, 0x5600, 0x6000, 0x6A00}, {0x3E00, 0x5700, 0x6100, 0x6B00},  // F3 F4
    {0x3F00, 0x5800, 0x6200, 0x6C00}, {0x4000, 0x5900, 0x6300, 0x6D00},  // F5 F6
    {0x4100, 0x5A00, 0x6400, 0x6E00}, {0x4200, 0x5B00, 0x6500, 0x6F00},  // F7 F8
    {0x4300, 0x5C00, 0x6600, 0x7000}, {0x4400, 0x5D00, 0x6700, 0x7100},  // F9 F10
    {0x8500, 0x8700, 0x8900, 0x8B00}, {0x8600, 0x8800, 0x8A00, 0x8C00},  // F11 F12
    {0x4700, 0x4700, 0x7700, 0x9700}, {0x4800, 0x4800, 0x8D00, 0x9800},  // Home Up
    {0x4900, 0x4900, 0x8400, 0x9900}, {0x4B00, 0x4B00, 0x7300, 0x9B00},  // PgUp Left
    {0x4C00, 0x4C00, 0x8F00, 0x0000}, {0x4D00, 0x4D00, 0x7400, 0x9D00},  // Center Right
    {0x4F00, 0x4F00, 0x7500, 0x9F00}, {0x5000, 0x5000, 0x9100, 0xA000},  // End Down
    {0x5100, 0x5100, 0x7600, 0xA100}, {0x5200, 0x5200, 0x9200, 0xA200},  // PgDn Ins
    {0x5300, 0x5300, 0x9300, 0xA300}, {0x0F09, 0x0F00, 0x9400, 0xA500},  // Del Tab
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00}, {0x011B, 0x011B, 0x011B, 0x0100},  // Enter Esc
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},                                    // Backspace
};

// ---- the sequence tables -------------------------------------------------
// '%' in a pattern stands for a modifier parameter (xterm's 1 + bits, with
// kitty's ":event" after it).
struct Seq {
  std::string pattern;
  NamedKey key;
  uint8_t mods;
};

std::vector<Seq> MakeSequences() {
  using K = NamedKey;
  std::vector<Seq> t;
  // Cursor keys and the F1-F4 group: CSI, SS3 (application mode, VT220,
  // xterm's F1-F4) and their xterm/kitty forms with a modifier.
  const std::pair<char, K> finals[] = {{'A', K::kUp},   {'B', K::kDown}, {'C', K::kRight}, {'D', K::kLeft},
                                       {'H', K::kHome}, {'F', K::kEnd},  {'E', K::kCenter}, {'P', K::kF1},
                                       {'Q', K::kF2},   {'R', K::kF3},   {'S', K::kF4}};
  for (auto [f, k] : finals) {
    t.push_back({std::string("\x1b[") + f, k, 0});
    t.push_back({std::string("\x1bO") + f, k, 0});
    t.push_back({std::string("\x1b[1;%") + f, k, 0});
    t.push_back({std::string("\x1bO%") + f, k, 0});
  }
  t.push_back({"\x1b[G", K::kCenter, 0});     // Linux console keypad 5
  t.push_back({"\x1b[Z", K::kTab, kModShift});  // back tab
  t.push_back({"\x1bOM", K::kEnter, 0});      // keypad Enter, application mode
  // rxvt: Shift with the cursor keys in CSI lower case, Ctrl in SS3 lower case.
  const std::pair<char, K> rxvt[] = {{'a', K::kUp}, {'b', K::kDown}, {'c', K::kRight}, {'d', K::kLeft}};
  for (auto [f, k] : rxvt) {
    t.push_back({std::string("\x1b[") + f, k, kModShift});
    t.push_back({std::string("\x1bO") + f, k, kModCtrl});
  }
  // The Linux console's F1-F5.
  const K linux_f[] = {K::kF1, K::kF2, K::kF3, K::kF4, K::kF5};
  for (int i = 0; i < 5; ++i) t.push_back({std::string("\x1b[[") + static_cast<char>('A' + i), linux_f[i], 0});
  // Keys with a number: VT220 and xterm "CSI n ~", rxvt's $ ^ @ endings for
  // Shift, Ctrl and both, the xterm/kitty form "CSI n ; m ~". The VT220 keys
  // F13-F20 are what rxvt and the Linux console send for Shift with F3-F10.
  struct Numbered {
    int n;
    K key;
    uint8_t mods;
  };
  const Numbered numbered[] = {
      {1, K::kHome, 0},  {2, K::kIns, 0},   {3, K::kDel, 0},   {4, K::kEnd, 0},   {5, K::kPgUp, 0},
      {6, K::kPgDn, 0},  {7, K::kHome, 0},  {8, K::kEnd, 0},   {11, K::kF1, 0},   {12, K::kF2, 0},
      {13, K::kF3, 0},   {14, K::kF4, 0},   {15, K::kF5, 0},   {17, K::kF6, 0},   {18, K::kF7, 0},
      {19, K::kF8, 0},   {20, K::kF9, 0},   {21, K::kF10, 0},  {23, K::kF11, 0},  {24, K::kF12, 0},
      {25, K::kF3, kModShift}, {26, K::kF4, kModShift}, {28, K::kF5, kModShift}, {29, K::kF6, kModShift},
      {31, K::kF7, kModShift}, {32, K::kF8, kModShift}, {33, K::kF9, kModShift}, {34, K::kF10, kModShift},
  };
  for (const auto& e : numbered) {
    std::string base = "\x1b[" + std::to_string(e.n);
    t.push_back({base + "~", e.key, e.mods});
    t.push_back({base + "$", e.key, static_cast<uint8_t>(e.mods | kModShift)});
    t.push_back({base + "^", e.key, static_cast<uint8_t>(e.mods | kModCtrl)});
    t.push_back({base + "@", e.key, static_cast<uint8_t>(e.mods | kModCtrl | kModShift)});
    t.push_back({base + ";%~", e.key, e.mods});
  }
  // Longest first, so that a longer pattern wins over a prefix of it.
  std::stable_sort(t.begin(), t.end(), [](const Seq& a, const Seq& b) { return a.pattern.size() > b.pattern.size(); });
  return t;
}

const std::vector<Seq>& Sequences() {
  static const std::vector<Seq> t = MakeSequences();
  return t;
}

enum class MatchResult { kNo, kPartial, kFull };

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Matches `pat` against the start of `b`. kPartial: b ends inside a possible match.
MatchResult MatchSeq(std::string_view pat, std::string_view b, size_t& len, int& param, int& event) {
  size_t j = 0;
  param = 1;
  event = 1;
  for (char p : pat) {
    if (p != '%') {
      if (j == b.size()) return MatchResult::kPartial;
      if (b[j] != p) return MatchResult::kNo;
      ++j;
      continue;
    }
    if (j == b.size()) return MatchResult::kPartial;
    if (!IsDigit(b[j])) return MatchResult::kNo;
    int v = 0;
    while (j < b.size() && IsDigit(b[j])) v = std::min(v * 10 + (b[j++] - '0'), 1000);
    param = v;
    if (j < b.size() && b[j] == ':') {
      ++j;
      int e = 0;
      while (j < b.size() && IsDigit(b[j])) e = std::min(e * 10 + (b[j++] - '0'), 1000);
      event = e;
    }
    if (j == b.size()) return MatchResult::kPartial;
  }
  len = j;
  return MatchResult::kFull;
}

uint8_t ModsFromParam(int param) { return static_cast<uint8_t>(param >= 1 ? (param - 1) & 0x07 : 0); }

// Kitty's numbers for the modifier keys and the keypad.
constexpr uint32_t kKittyLeftShift = 57441, kKittyLeftCtrl = 57442, kKittyLeftAlt = 57443,
                   kKittyRightShift = 57447, kKittyRightCtrl = 57448, kKittyRightAlt = 57449,
                   kKittyLevel3 = 57453;
constexpr uint32_t kKittyKp0 = 57399, kKittyKpDecimal = 57409, kKittyKpEnter = 57414, kKittyKpLeft = 57417,
                   kKittyKpBegin = 57427;

// Internal held bits: the BIOS's own for left Shift, right Shift, and one
// each for left and right Ctrl and Alt.
constexpr uint8_t kShiftAltBit = 0x08;
constexpr uint8_t kHeldRShift = 0x01, kHeldLShift = 0x02, kHeldLCtrl = 0x04, kHeldLAlt = 0x08,
                  kHeldRCtrl = 0x10, kHeldRAlt = 0x20;

}  // namespace

uint8_t ScanForChar(uint8_t ch) { return ch < 0x80 ? kScan[ch] : 0; }

uint16_t WordForChar(uint8_t ch) { return static_cast<uint16_t>(ScanForChar(ch) << 8 | ch); }

uint16_t AltWordForChar(uint8_t ch) {
  switch (ch) {
    case ' ': return 0x3920;
    case 0x08:
    case 0x7F: return 0x0E00;
    case 0x0D: return 0x1C00;
    case 0x09: return 0xA500;
    case 0x1B: return 0x0100;
    default: break;
  }
  uint8_t scan = ScanForChar(ch);
  if (scan == 0) return 0;
  if (scan >= 0x02 && scan <= 0x0D) return static_cast<uint16_t>((scan - 0x02 + 0x78) << 8);  // top row
  return static_cast<uint16_t>(scan << 8);
}

uint16_t NamedKeyWord(NamedKey key, uint8_t mods) {
  const NamedWords& w = kNamed[static_cast<size_t>(key)];
  if (mods & kModAlt) return w.alt;
  if (mods & kModCtrl) return w.ctrl;
  if (mods & kModShift) return w.shift;
  return w.plain;
}

// ---- KeyDecoder ------------------------------------------------------------

uint8_t KeyDecoder::held_shift() const {
  uint8_t f = held_ & (kHeldLShift | kHeldRShift);
  if (held_ & (kHeldLCtrl | kHeldRCtrl)) f |= 0x04;
  if (held_ & (kHeldLAlt | kHeldRAlt)) f |= 0x08;
  return f;
}

void KeyDecoder::Feed(std::string_view bytes, int64_t now_ms) {
  if (!buf_.empty() && now_ms - since_ >= kEscWaitMs) Timeout(now_ms);
  size_t old = buf_.size();
  buf_.append(bytes);
  Process(false);
  // Held bytes that began in this feed wait from now.
  if (old == 0 || buf_.size() <= bytes.size()) since_ = now_ms;
}

int KeyDecoder::MsUntilTimeout(int64_t now_ms) const {
  if (buf_.empty()) return -1;
  return static_cast<int>(std::max<int64_t>(0, kEscWaitMs - (now_ms - since_)));
}

void KeyDecoder::Timeout(int64_t now_ms) {
  if (buf_.empty() || now_ms - since_ < kEscWaitMs) return;
  Process(true);
}

std::vector<KeyEvent> KeyDecoder::TakeEvents() {
  std::vector<KeyEvent> out;
  out.swap(events_);
  return out;
}

void KeyDecoder::Process(bool force) {
  while (!buf_.empty()) {
    size_t used = DecodeOne(force);
    if (used == 0) break;
    buf_.erase(0, used);
  }
}

void KeyDecoder::EmitKey(uint16_t word, uint8_t mods) {
  if (word != 0) events_.push_back({KeyEvent::kKey, word, mods, 0});
}

void KeyDecoder::EmitChar(char32_t u, uint8_t mods) {
  int code = TypedCharToCp437(u);
  if (code < 0) return;
  auto c = static_cast<uint8_t>(code);
  if (c == backspace_byte) {
    EmitKey(0x0E08, mods);
  } else if (c == 0x08 || c == 0x7F) {
    EmitKey(0x0E7F, mods);
  } else if (c == 0x00) {
    EmitKey(0x0300, mods);  // Ctrl-2 / Ctrl-Space
  } else {
    EmitKey(WordForChar(c), mods);
  }
}

size_t KeyDecoder::DecodeOne(bool force) {
  auto c = static_cast<uint8_t>(buf_[0]);
  if (c == 0x1B) return DecodeEscape(force);
  if (c < 0x80 || !utf8) {
    EmitChar(c, 0);  // Latin-1 outside UTF-8, which is its own code point
    return 1;
  }
  size_t n = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
  if (n == 0 || c >= 0xF8) return 1;  // a stray continuation or invalid lead byte
  char32_t u = c & (0x3F >> (n - 1));
  for (size_t i = 1; i < n; ++i) {
    if (i >= buf_.size()) return force ? buf_.size() : 0;
    auto cc = static_cast<uint8_t>(buf_[i]);
    if ((cc & 0xC0) != 0x80) return i;  // broken: drop what came so far
    u = (u << 6) | (cc & 0x3F);
  }
  EmitChar(u, 0);
  return n;
}

size_t KeyDecoder::DecodeEscape(bool force) {
  std::string_view b = buf_;
  if (b.size() == 1) {
    if (!force) return 0;
    EmitKey(0x011B, 0);
    return 1;
  }
  // The tables, longest pattern first.
  bool partial = false;
  for (const Seq& s : Sequences()) {
    size_t len = 0;
    int param = 1, event = 1;
    MatchResult r = MatchSeq(s.pattern, b, len, param, event);
    if (r == MatchResult::kPartial) partial = true;
    if (r != MatchResult::kFull) continue;
    if (partial && !force) return 0;  // a longer sequence may still come
    uint8_t mods = static_cast<uint8_t>(s.mods | ModsFromParam(param));
    if (event != 3) {  // kitty: a release of a key other than a modifier means nothing here
      uint8_t before = held_shift();
      if (kitty_answered_) SyncHeld(ModsFromParam(param));
      EmitShiftIfChanged(before);
      EmitKey(NamedKeyWord(s.key, mods), mods);
    }
    return len;
  }
  if (partial && !force) return 0;

  if (b.size() >= 3 && b[1] == '[' && b[2] == 'M') {
    // A mouse report in the old encoding (a terminal with mode 1000 but not
    // 1006): button, column and row follow as three bytes, each plus 32.
    if (b.size() < 6) return force ? b.size() : 0;
    const int code = static_cast<uint8_t>(b[3]) - 32;
    KeyEvent e;
    e.type = KeyEvent::kMouse;
    e.col = static_cast<uint8_t>(b[4]) - 32;
    e.row = static_cast<uint8_t>(b[5]) - 32;
    // Button 3 is the release of whichever was pressed; the wheel has no release.
    e.press = code < 0 || (code & 3) != 3 || (code & 64) != 0;
    e.button = static_cast<uint16_t>(code < 0 ? 0 : code);
    if (e.col >= 1 && e.row >= 1 && code >= 0) events_.push_back(e);
    return 6;
  }

  auto second = static_cast<uint8_t>(b[1]);
  if (second == '[') {
    for (size_t i = 2; i < b.size(); ++i) {
      auto ch = static_cast<uint8_t>(b[i]);
      if (ch >= 0x40 && ch <= 0x7E) {
        HandleCsi(b.substr(0, i + 1));
        return i + 1;
      }
      if (ch < 0x20 || ch > 0x7E) return i;  // broken: drop it, keep what follows
    }
    if (!force) return 0;
    if (b.size() == 2) EmitKey(AltWordForChar('['), kModAlt);
    return b.size();
  }
  if (second == 'O') {
    if (b.size() == 2) {
      if (!force) return 0;
      EmitKey(AltWordForChar('O'), kModAlt);
      return 2;
    }
    auto third = static_cast<uint8_t>(b[2]);
    if (third < 0x20 || third >= 0x7F) {
      EmitKey(AltWordForChar('O'), kModAlt);
      return 2;
    }
    return 3;  // an SS3 key we do not know
  }
  if (second == ']') {  // an operating-system reply: skip to its end
    for (size_t i = 2; i < b.size(); ++i) {
      if (b[i] == '\a') return i + 1;
      if (b[i] == '\x1b' && i + 1 < b.size() && b[i + 1] == '\\') return i + 2;
    }
    if (!force) return 0;
    if (b.size() == 2) EmitKey(AltWordForChar(']'), kModAlt);
    return b.size();
  }
  if (second == 0x1B || second >= 0x80) {
    EmitKey(0x011B, 0);
    return 1;
  }
  EmitKey(AltWordForChar(second), kModAlt);
  return 2;
}

void KeyDecoder::HandleCsi(std::string_view seq) {
  std::string_view params = seq.substr(2, seq.size() - 3);
  char final_byte = seq.back();
  if (!params.empty() && params[0] == '<' && (final_byte == 'M' || final_byte == 'm')) {
    // SGR mouse report: CSI < button ; column ; row M (press) or m (release).
    uint32_t v[3] = {0, 0, 0};
    size_t k = 0, start = 1;
    for (; k < 3; ++k) {
      const size_t end = params.find(';', start);
      const std::string_view part = params.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
      if (part.empty() || std::from_chars(part.data(), part.data() + part.size(), v[k]).ec != std::errc()) return;
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    if (k != 2 || v[1] < 1 || v[2] < 1 || v[1] > 10000 || v[2] > 10000 || v[0] > 255) return;
    KeyEvent e;
    e.type = KeyEvent::kMouse;
    e.button = static_cast<uint16_t>(v[0]);
    e.col = static_cast<int>(v[1]);
    e.row = static_cast<int>(v[2]);
    e.press = final_byte == 'M';
    events_.push_back(e);
    return;
  }
  if (!params.empty() && params[0] == '?') {
    if (final_byte == 'u') kitty_answered_ = true;
    if (final_byte == 'c') device_answered_ = true;
    return;
  }
  if (final_byte == 'u' && (params.empty() || IsDigit(params[0]))) HandleKitty(params);
  // Anything else (focus reports, replies we did not ask for) is dropped.
}

namespace {

// "a:b:c" -> numbers, empty fields as 0.
std::vector<uint32_t> SubFields(std::string_view f) {
  std::vector<uint32_t> out;
  size_t start = 0;
  while (true) {
    size_t end = f.find(':', start);
    std::string_view part = f.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    uint32_t v = 0;
    std::from_chars(part.data(), part.data() + part.size(), v);
    out.push_back(v);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

}  // namespace

void KeyDecoder::SyncHeld(uint8_t mods) {
  auto sync = [this](bool on, uint8_t left, uint8_t right) {
    if (!on) {
      held_ &= static_cast<uint8_t>(~(left | right));
    } else if (!(held_ & (left | right))) {
      held_ |= left;
    }
  };
  sync(mods & kModShift, kHeldLShift, kHeldRShift);
  sync(mods & kModCtrl, kHeldLCtrl, kHeldRCtrl);
  sync(mods & kModAlt, kHeldLAlt, kHeldRAlt);
}

void KeyDecoder::EmitShiftIfChanged(uint8_t before) {
  uint8_t now = held_shift();
  if (now != before) events_.push_back({KeyEvent::kShiftState, 0, 0, now});
}

void KeyDecoder::HandleKitty(std::string_view params) {
  // key[:shifted[:base]] ; modifiers[:event] ; text[:text...]
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (true) {
    size_t end = params.find(';', start);
    fields.push_back(params.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::vector<uint32_t> key = SubFields(fields[0]);
  std::vector<uint32_t> mod = fields.size() > 1 ? SubFields(fields[1]) : std::vector<uint32_t>{1};
  uint32_t code = key[0];
  uint32_t shifted = key.size() > 1 ? key[1] : 0;
  int param = mod[0] == 0 ? 1 : static_cast<int>(mod[0]);
  uint32_t event = mod.size() > 1 && mod[1] != 0 ? mod[1] : 1;
  uint8_t mods = ModsFromParam(param);
  char32_t text = 0;
  if (fields.size() > 2) text = SubFields(fields[2])[0];

  bool press = event != 3;
  // Only the kitty protocol reports modifier keys and the held state; the
  // same "CSI u" form from other terminals (modifyOtherKeys) tells one key.
  bool modifier_key = code == kKittyLeftShift || code == kKittyRightShift || code == kKittyLeftCtrl ||
                      code == kKittyRightCtrl || code == kKittyLeftAlt || code == kKittyRightAlt ||
                      code == kKittyLevel3;
  if (kitty_answered_) {
    uint8_t before = held_shift();
    uint8_t bit = code == kKittyLeftShift    ? kHeldLShift
                  : code == kKittyRightShift ? kHeldRShift
                  : code == kKittyLeftCtrl   ? kHeldLCtrl
                  : code == kKittyRightCtrl  ? kHeldRCtrl
                  : code == kKittyLeftAlt    ? kHeldLAlt
                  : modifier_key             ? kHeldRAlt
                                             : 0;
    if (press) {
      held_ |= bit;
    } else {
      held_ &= static_cast<uint8_t>(~bit);
    }
    SyncHeld(mods);
    EmitShiftIfChanged(before);
    // Alt with digits on the numeric pad enters a character code, given
    // when Alt is let go (as the BIOS does it).
    if (!(held_shift() & kShiftAltBit) && alt_digits_) {
      if (alt_code_ != 0) EmitKey(alt_code_, 0);
      alt_digits_ = false;
      alt_code_ = 0;
    }
    if (press && (mods & kModAlt) && !(mods & kModCtrl) && code >= kKittyKp0 && code < kKittyKp0 + 10) {
      alt_code_ = static_cast<uint8_t>(alt_code_ * 10 + (code - kKittyKp0));
      alt_digits_ = true;
      return;
    }
  }
  if (modifier_key || !press) return;

  using K = NamedKey;
  auto named = [&](K k) { EmitKey(NamedKeyWord(k, mods), mods); };
  switch (code) {
    case 27: return named(K::kEsc);
    case 13: return named(K::kEnter);
    case 9: return named(K::kTab);
    case 127:
    case 8: return named(K::kBackspace);
    case kKittyKpEnter: return named(K::kEnter);
    default: break;
  }
  if (code >= kKittyKp0 && code <= kKittyKpBegin) {
    static constexpr K kNav[] = {K::kIns, K::kEnd, K::kDown, K::kPgDn, K::kLeft, K::kCenter, K::kRight, K::kHome, K::kUp, K::kPgUp};
    static constexpr K kKpNav[] = {K::kLeft, K::kRight, K::kUp, K::kDown, K::kPgUp, K::kPgDn, K::kHome, K::kEnd, K::kIns, K::kDel, K::kCenter};
    static constexpr char kKpChars[] = "./*-+\n=,";  // decimal .. separator
    if (code >= kKittyKpLeft) return named(kKpNav[code - kKittyKpLeft]);
    if (text != 0) return EmitChar(text, mods);
    if (code < kKittyKpDecimal) return named(kNav[code - kKittyKp0]);
    if (code == kKittyKpDecimal) return named(K::kDel);
    char ch = kKpChars[code - kKittyKpDecimal];
    return EmitChar(static_cast<char32_t>(ch), mods);
  }
  if (code >= 57344) return;  // other functional keys (locks, media, F13 and up)

  if (mods & kModAlt) {
    if (code < 0x80) EmitKey(AltWordForChar(static_cast<uint8_t>(code >= 'A' && code <= 'Z' ? code + 32 : code)), mods);
    return;
  }
  if (mods & kModCtrl) {
    char32_t c = code >= 'A' && code <= 'Z' ? code + 32 : code;
    if (c >= 'a' && c <= 'z') return EmitKey(WordForChar(static_cast<uint8_t>(c - 'a' + 1)), mods);
    switch (c) {
      case '[': return EmitKey(0x1A1B, mods);
      case '\\': return EmitKey(WordForChar(0x1C), mods);
      case ']': return EmitKey(WordForChar(0x1D), mods);
      case '6': return EmitKey(WordForChar(0x1E), mods);
      case '-': return EmitKey(WordForChar(0x1F), mods);
      case '2':
      case ' ':
      case '@': return EmitKey(0x0300, mods);
      default: return;
    }
  }
  char32_t typed = text;
  if (typed == 0) typed = (mods & kModShift) && shifted != 0 ? shifted : code;
  if (text == 0 && (mods & kModShift) && shifted == 0 && typed >= 'a' && typed <= 'z') typed -= 32;
  EmitChar(typed, mods);
}

}  // namespace molvek::con
