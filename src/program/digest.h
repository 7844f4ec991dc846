// SHA-256, for remembering which configuration files the user agreed to.
#pragma once

#include <string>
#include <string_view>

namespace molvek {

// The digest of the bytes as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace molvek
