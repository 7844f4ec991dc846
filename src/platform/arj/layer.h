// "ARJ.EXE" as the program expects it, over the real arj 3.10.
//
// RunDosCommandLine takes one argument text in the DOS archiver's syntax
// ("x -v -i1 -y X.ARJ C:\OUT A.TXT", blanks as the program builds them),
// resolves its DOS names and paths through the DOS layer (the current
// directory and MOLVEK_DRIVES), and has the real archiver do what the DOS
// archiver did, translating where they differ. Each difference is one row
// of kTranslations, which names the test that shows it.
//
// Commands: l v e x a m u f d n o r c t p s w i j (either case), and the
// self-extractor "f -je". Switches: -y -r -e -e1 -d -v -va -vN[K] -i -iN
// -mN -gPASSWORD -je -je1 -p -p1 (and -+, which is always in force).
// Everything the layer says itself is one plain line on standard output
// (standard error for "p", whose standard output is the printer).
#pragma once

#include <string_view>

namespace molvek::arj {

struct Translation {
  const char* dos;    // what the DOS archiver did
  const char* layer;  // what the layer has the real arj do
  const char* test;   // the test that shows it
};

extern const Translation kTranslations[];
extern const int kTranslationCount;

// Runs one command; returns the exit code (the real archiver's, or the
// layer's own: 1 nothing done, 6 archive or list not found, 7 bad command).
int RunDosCommandLine(std::string_view argument_text);

}  // namespace molvek::arj
