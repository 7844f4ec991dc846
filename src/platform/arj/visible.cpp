#include "platform/arj/visible.h"

#include <algorithm>

namespace molvek::arj {

namespace {

void Caret(std::string& out, unsigned char c) {
  out += '^';
  out += c == 0x7F ? '?' : static_cast<char>(c + 0x40);
}

// The length of the whole UTF-8 sequence that begins at text[i]; 0 when
// none does there (a lone continuation byte, a bad lead byte), -1 when the
// text ends inside one.
int SequenceAt(std::string_view text, size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  int n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (n == 0) return 0;
  for (int k = 1; k < n; ++k) {
    if (i + k >= text.size()) return -1;
    const auto d = static_cast<unsigned char>(text[i + k]);
    unsigned char lo = 0x80, hi = 0xBF;
    if (k == 1 && c == 0xE0) lo = 0xA0;
    if (k == 1 && c == 0xED) hi = 0x9F;
    if (k == 1 && c == 0xF0) lo = 0x90;
    if (k == 1 && c == 0xF4) hi = 0x8F;
    if (d < lo || d > hi) return 0;
  }
  return n;
}

}  // namespace

std::string VisibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == '\t' || c == '\b') {
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      Caret(out, c);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (int n = SequenceAt(text, i); n > 0) {
      const auto d = static_cast<unsigned char>(text[i + 1]);
      if (c == 0xC2 && d <= 0x9F) {
        // A C1 control in UTF-8: terminals take U+009B as CSI.
        out += "M-";
        Caret(out, static_cast<unsigned char>(d - 0x80));
      } else {
        out.append(text.substr(i, static_cast<size_t>(n)));
      }
      i += static_cast<size_t>(n) - 1;
    } else if (c <= 0x9F) {
      // A byte of no UTF-8 sequence in the C1 range: an 8-bit terminal
      // takes 0x9B alone as CSI.
      out += "M-";
      Caret(out, static_cast<unsigned char>(c - 0x80));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string VisibleStream::Feed(std::string_view piece) {
  pending_.append(piece);
  return Ready(false);
}

std::string VisibleStream::Finish() { return Ready(true); }

std::string VisibleStream::Ready(bool at_end) {
  std::string text;
  text.swap(pending_);
  for (const auto& [from, to] : rewrite_) {
    if (from.empty()) continue;
    std::string done;
    size_t pos = 0;
    for (size_t at; (at = text.find(from, pos)) != std::string::npos; pos = at + from.size()) {
      done.append(text, pos, at - pos);
      done += to;
    }
    done.append(text, pos);
    text.swap(done);
  }
  if (!at_end) {
    // Hold back an end that may be the start of a text to rewrite or of a
    // two-byte control.
    size_t keep = 0;
    for (const auto& [from, to] : rewrite_)
      for (size_t n = std::min(from.size() - 1, text.size()); n > keep; --n)
        if (text.compare(text.size() - n, n, from, 0, n) == 0) {
          keep = n;
          break;
        }
    // A UTF-8 sequence cut by the end of this piece waits for its rest.
    for (size_t n = 1; keep == 0 && n <= 3 && n <= text.size(); ++n)
      if (SequenceAt(text, text.size() - n) < 0) keep = n;
    pending_ = text.substr(text.size() - keep);
    text.resize(text.size() - keep);
  }
  return VisibleText(text);
}

}  // namespace molvek::arj
