#include "platform/arj/visible.h"

#include <algorithm>

namespace molvek::arj {

namespace {

void Caret(std::string& out, unsigned char c) {
  out += '^';
  out += c == 0x7F ? '?' : static_cast<char>(c + 0x40);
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
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // A C1 control in UTF-8: terminals take U+009B as CSI.
      out += "M-";
      Caret(out, static_cast<unsigned char>(static_cast<unsigned char>(text[++i]) - 0x80));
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
    if (keep == 0 && !text.empty() && static_cast<unsigned char>(text.back()) == 0xC2) keep = 1;
    pending_ = text.substr(text.size() - keep);
    text.resize(text.size() - keep);
  }
  return VisibleText(text);
}

}  // namespace molvek::arj
