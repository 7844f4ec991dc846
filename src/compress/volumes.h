// The directory panel's other ways of building archives: volume sets of a
// chosen size (which only set CompressKind and run the compress dialog), a
// self-extracting archive, joining a second archive onto the highlighted
// one, and converting another archive format with the configured converter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace molvek {

// Ctrl-F1..Ctrl-F4: CompressKind := kind (1-4), then the code 0xA0.
void CompressVolumes(uint8_t kind);
// Ctrl-K: asks for the kilobytes; kind 6 and the code 0xA0 on an answer.
void KilobyteArchives();
// E: "f -je -y NAME > T.L" after the question.
void MakeSelfExtractingArchive();
// J: asks for the second archive, then "j NAME SECOND > T.L".
void JoinArchives();
// Ctrl-A: the converter with the highlighted name after the question.
void ConvertArchive();

// The kilobyte answer as bytes: TextToLong times 1000 in 32-bit arithmetic.
int32_t KilobytesToBytes(std::string_view answer);
// X.ARJ's self-extractor X.EXE: the name up to its first ".ARJ".
std::string SelfExtractorName(std::string_view row_name);
// What the converter is expected to make: the host name of the row's file
// without its archive extensions, and ".ARJ" (its DOS name where it is one).
std::string ConvertedName(std::string_view row_name);

}  // namespace molvek
