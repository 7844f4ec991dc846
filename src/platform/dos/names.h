// DOS names for host names: the 8.3 view of a directory.
//
// A host name that already is a valid 8.3 name (apart from case) shows as
// itself in capitals. Every other host name gets an alias made from that
// name alone: up to four leading characters of the base, "~", three
// characters (digits and capitals) of a hash of the whole host name, and up
// to three characters of the last extension ("a-very-long-name.txt" ->
// "A-VE~BZT.TXT"). Because the alias depends on nothing else, a DOS path
// kept in the configuration, on the archive stack or in a list file names
// the same file later, in this process or another, whatever came into or
// left its directory meanwhile. Inside an alias blanks and dots of the base
// are dropped, leading dots are dropped, and non-ASCII bytes and characters
// DOS forbids become "_". A base that is a DOS device name (CON, PRN, AUX,
// NUL, COM1-9, LPT1-9) always gets an alias, so a host file never poses as a
// device.
//
// Only names of one directory that come out the same need another form:
// of two host names that differ only in case the first in byte order keeps
// the plain name and the other takes its alias; of names whose aliases
// collide (with each other or with a plain name) the first in byte order
// keeps the alias and the others take the next hash variant that is free.
// Those choices look only at the colliding names (and, for a variant, at
// which forms are taken), never at the order in which names arrived.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace molvek::dos {

// True when the name is a syntactically valid 8.3 name apart from case:
// 1-8 valid characters, optionally "." and 1-3 valid characters. Valid
// characters are ASCII letters and digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~.
// "." and ".." are not names.
bool IsValid83(std::string_view host_name);

// True when the base (the part before the first ".") is a DOS device name.
bool IsDeviceName(std::string_view name);

// The alias of a host name in the form above; variant 0 is the usual one,
// higher variants take other hash values for collisions. From the eighth
// variant on, the alias keeps one character of the base and six of the
// hash ("Q~0K3ZPA.TXT"), so that tens of thousands of names of one start and
// extension in a directory all find a form.
std::string AliasOf(std::string_view host_name, unsigned variant = 0);

// The DOS name a host name has when nothing in its directory collides with
// it: its plain form in capitals, else its alias. "." and ".." stay.
std::string DosNameOf(std::string_view host_name);

// The DOS name of each host name, in the order of the input; unique within
// the list (compared without regard to case; the results are in capitals).
// "." and ".." map to themselves.
std::vector<std::string> AssignDosNames(const std::vector<std::string>& host_names);

// The DOS name in capitals ('a'..'z' only; other bytes unchanged), and lower
// case for names the program creates on the host (platform/text.h).
using molvek::LowerAscii;
using molvek::UpperAscii;

// Test seam: the hash behind aliases (its value is taken modulo 36^3), or
// the real one again with an empty function. Lets tests force collisions.
void SetAliasHashForTesting(std::function<uint32_t(std::string_view, unsigned)> hash);

}  // namespace molvek::dos
