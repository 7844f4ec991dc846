// DOS attributes kept in the extended attribute user.DOSATTRIB, in the form
// Samba writes: the attribute byte as hex text, "0x22". Samba's newer binary
// form begins with the same text, so both read back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace molvek::dos {

inline constexpr const char* kDosAttribXattr = "user.DOSATTRIB";

// "0x22" for 0x22.
std::string FormatDosAttrib(uint8_t attr);
// The attribute byte of a stored value, or nothing when it is not Samba's form.
std::optional<uint8_t> ParseDosAttrib(std::string_view value);

// nullopt when the file has no such attribute or the file system keeps none.
std::optional<uint8_t> ReadStoredAttributes(const std::string& host_path);
// The same for the entry `name` of an open directory (host_path names the
// same entry, for systems that cannot look up in an open directory).
// errno tells why there is none, as for the above.
std::optional<uint8_t> ReadStoredAttributesAt(int dir_fd, const char* name, const std::string& host_path);
// False when the attribute could not be stored (no support, no permission).
bool StoreAttributes(const std::string& host_path, uint8_t attr);

}  // namespace molvek::dos
