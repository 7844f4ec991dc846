// molvek-arj: "ARJ.EXE" for the program, over the real arj.
//
// Started by the interpreter it gets its argument text off the argument
// list (a password in it stays private); started by hand it takes an
// ordinary argument list, joined with blanks as a DOS command tail.
#include <string>

#include "platform/arj/layer.h"
#include "platform/dos/tail.h"

int main(int argc, char** argv) {
  std::string text;
  if (auto tail = molvek::dos::TakeInheritedTail()) {
    text = *tail;
  } else {
    for (int i = 1; i < argc; ++i) {
      if (i > 1) text += ' ';
      text += argv[i];
    }
  }
  return molvek::arj::RunDosCommandLine(text);
}
