// DOS names for host names: the 8.3 view of a directory.
//
// A host name that already is a valid 8.3 name (apart from case) shows as
// itself in capitals. Every other host name gets an alias, the way long
// names got one on DOS volumes: up to six leading characters of the base,
// "~", a number, and up to three characters of the last extension
// ("a-very-long-name.txt" -> "A-VERY~1.TXT"). Inside an alias blanks and
// dots of the base are dropped, leading dots are dropped, and non-ASCII
// bytes and characters DOS forbids become "_". A base that is a DOS device
// name (CON, PRN, AUX, NUL, COM1-9, LPT1-9) always gets an alias, so a host
// file never poses as a device.
//
// AssignDosNames works on a whole directory at once: plain names are given
// first, in the order of the sorted host names (so of "README.TXT" and
// "readme.txt" the first keeps the plain name), then aliases in the same
// order, each with the smallest free number ("~10" takes one character off
// the prefix). The result depends only on the set of names, so a name keeps
// its alias while the directory is unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace molvek::dos {

// True when the name is a syntactically valid 8.3 name apart from case:
// 1-8 valid characters, optionally "." and 1-3 valid characters. Valid
// characters are ASCII letters and digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~.
// "." and ".." are not names.
bool IsValid83(std::string_view host_name);

// True when the base (the part before the first ".") is a DOS device name.
bool IsDeviceName(std::string_view name);

// The DOS name of each host name, in the order of the input; unique within
// the list (compared without regard to case; the results are in capitals).
// "." and ".." map to themselves.
std::vector<std::string> AssignDosNames(const std::vector<std::string>& host_names);

// The DOS name in capitals ('a'..'z' only; other bytes unchanged).
std::string UpperAscii(std::string_view s);
// Lower case for names the program creates on the host.
std::string LowerAscii(std::string_view s);

}  // namespace molvek::dos
