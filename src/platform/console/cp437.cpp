#include "platform/console/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace molvek::con {

namespace {

constexpr char32_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

constexpr char32_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Stand-ins for terminals without UTF-8; the frames and a few symbols come
// from the DEC line-drawing set instead (kDecLines).
constexpr const char kNarrowLow[] = " oo****o#o#oo!!*><|!PS_|^v><L-^v";
constexpr const char kNarrowHigh[] =
    "CueaaaaceeeiiiAAEaAooouuyOUc#YPfaiounNao?--24!<>"  // 0x80-0xAF
    "################################################"  // 0xB0-0xDF (set below)
    "aBGpSsutFOOd8fen=#><||/~#..vn2# ";                 // 0xE0-0xFF

using Dec = std::pair<uint8_t, char>;
static_assert(sizeof(kNarrowLow) == 33 && sizeof(kNarrowHigh) == 129);
constexpr Dec kDecLines[] = {
    {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'}, {0xB3, 'x'}, {0xB4, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},
    {0xB7, 'k'}, {0xB8, 'k'}, {0xB9, 'u'}, {0xBA, 'x'}, {0xBB, 'k'}, {0xBC, 'j'}, {0xBD, 'j'},
    {0xBE, 'j'}, {0xBF, 'k'}, {0xC0, 'm'}, {0xC1, 'v'}, {0xC2, 'w'}, {0xC3, 't'}, {0xC4, 'q'},
    {0xC5, 'n'}, {0xC6, 't'}, {0xC7, 't'}, {0xC8, 'm'}, {0xC9, 'l'}, {0xCA, 'v'}, {0xCB, 'w'},
    {0xCC, 't'}, {0xCD, 'q'}, {0xCE, 'n'}, {0xCF, 'v'}, {0xD0, 'v'}, {0xD1, 'w'}, {0xD2, 'w'},
    {0xD3, 'm'}, {0xD4, 'm'}, {0xD5, 'l'}, {0xD6, 'l'}, {0xD7, 'n'}, {0xD8, 'n'}, {0xD9, 'j'},
    {0xDA, 'l'}, {0xF1, 'g'}, {0xF2, 'z'}, {0xF3, 'y'}, {0xF8, 'f'}, {0x9C, '}'}, {0xE3, '{'},
    {0x04, '`'}, {0x07, '~'}, {0xF9, '~'}, {0xFA, '~'}};

std::array<NarrowGlyph, 256> MakeNarrow() {
  std::array<NarrowGlyph, 256> t{};
  for (int c = 0; c < 256; ++c) {
    char ch = c < 0x20 ? kNarrowLow[c] : c < 0x7F ? static_cast<char>(c) : c == 0x7F ? '^' : kNarrowHigh[c - 0x80];
    t[static_cast<size_t>(c)] = {ch, false};
  }
  t[0xDB] = {'#', false};
  t[0xDC] = {'_', false};
  t[0xDD] = {'|', false};
  t[0xDE] = {'|', false};
  t[0xDF] = {'"', false};
  for (auto [code, ch] : kDecLines) t[code] = {ch, true};
  return t;
}

const std::array<NarrowGlyph, 256>& Narrow() {
  static const auto t = MakeNarrow();
  return t;
}

struct Reverse {
  std::array<std::pair<char32_t, uint8_t>, 256> pairs{};
  Reverse() {
    for (int c = 0; c < 256; ++c) pairs[static_cast<size_t>(c)] = {Cp437ToUnicode(static_cast<uint8_t>(c)), static_cast<uint8_t>(c)};
    pairs[0] = {0x20, 0x20};  // a blank reads as a space, not as NUL
    std::sort(pairs.begin(), pairs.end());
  }
};

}  // namespace

char32_t Cp437ToUnicode(uint8_t code) {
  if (code < 0x20) return kLow[code];
  if (code == 0x7F) return 0x2302;
  if (code < 0x80) return code;
  return kHigh[code - 0x80];
}

int UnicodeToCp437(char32_t u) {
  static const Reverse r;
  auto it = std::lower_bound(r.pairs.begin(), r.pairs.end(), std::pair<char32_t, uint8_t>{u, 0});
  if (it == r.pairs.end() || it->first != u) return -1;
  return it->second;
}

int TypedCharToCp437(char32_t u) {
  if (u < 0x80) return static_cast<int>(u);
  int c = UnicodeToCp437(u);
  return c >= 0x80 ? c : -1;
}

void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out.push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else if (u < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (u >> 12)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (u >> 18)));
    out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

NarrowGlyph Cp437ToNarrow(uint8_t code) { return Narrow()[code]; }

}  // namespace molvek::con
