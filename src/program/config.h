// MOLVEK.CFG: ten 81-byte string slots (a length byte and 80 characters),
// written by molvek-cfg and read once at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "program/program.h"

namespace molvek {

inline constexpr int kConfigSlots = 10;
inline constexpr int kConfigSlotSize = 81;
inline constexpr int kConfigSlotText = 80;
inline constexpr int kConfigRecordSize = kConfigSlots * kConfigSlotSize;  // 810
inline constexpr std::string_view kConfigFileName = "MOLVEK.CFG";

// Which slot holds which setting.
namespace cfgslot {
inline constexpr int kArj = 0;
inline constexpr int kViewer = 1;
inline constexpr int kEditor = 2;
inline constexpr int kVirusCheck = 3;
inline constexpr int kConvert = 6;
inline constexpr int kProgramDirectory = 7;
inline constexpr int kCompressionMethod = 8;
inline constexpr int kSpare = 9;
}  // namespace cfgslot

using ConfigRecord = std::array<uint8_t, kConfigRecordSize>;

// The record for ten slot texts, each cut to 80 bytes; unused bytes are 0.
ConfigRecord MakeConfigRecord(const std::array<std::string, kConfigSlots>& slots);
// Slot n as stored; a length byte above 80 counts as 80, so a damaged
// record never reads into the next slot.
std::string ConfigSlot(const ConfigRecord& record, int n);
// The settings a record gives: every blank removed from each slot, slots 8
// and 9 cut to one character, ShellProgram "COMMAND.COM".
Configuration ParseConfigRecord(const ConfigRecord& record);

// The user's own configuration directory: $XDG_CONFIG_HOME/molvek, else
// ~/.config/molvek; "" when neither is known.
std::string UserConfigDirectory();

// Finds MOLVEK.CFG and loads it into Config(), then removes a T$$ left by an
// earlier run. The places, in order: the user's own configuration
// directory, the start directory, the directories of PATH, the directory
// the program was started from, the installation's share/molvek. A
// configuration names programs, so one in the start directory (unless that
// is one of the other places) is used only when the user agrees, in a box
// that names them; the agreement is kept for that content (its SHA-256
// under the user's configuration directory), so a changed file asks again,
// and a file the user declines is passed over. Ends the process (exit code
// 1) with lines on standard output when there is no file or it is not a
// configuration.
void LoadConfiguration();

}  // namespace molvek
