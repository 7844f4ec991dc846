// A scratch drive map: C: and D: in fresh directories, E: not mapped.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/dos/testutil.h"

namespace molvek::dos::testing {

class DosFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = scratch_.path() / "c";
    d_ = scratch_.path() / "d";
    fs::create_directories(c_);
    fs::create_directories(d_);
    char buf[4096];
    saved_cwd_ = getcwd(buf, sizeof buf) ? buf : "/";
    map_.root[2] = c_.string();
    map_.root[3] = d_.string();
    InitializeWith(map_, c_.string());
  }
  void TearDown() override {
    if (chdir(saved_cwd_.c_str()) != 0) {
    }
  }
  // Makes a file (and its directories) under the scratch directory.
  fs::path Touch(const std::string& rel, const std::string& text = "x") {
    fs::path p = scratch_.path() / rel;
    fs::create_directories(p.parent_path());
    WriteFile(p, text);
    return p;
  }
  fs::path Dir(const std::string& rel) {
    fs::path p = scratch_.path() / rel;
    fs::create_directories(p);
    return p;
  }
  // Every name a search finds, in order.
  std::vector<std::string> Found(const std::string& mask, uint8_t attr) {
    std::vector<std::string> out;
    SearchRec rec;
    for (int e = FindFirst(mask, attr, rec); e == 0; e = FindNext(rec)) out.push_back(rec.name);
    return out;
  }

  ScratchDir scratch_;
  fs::path c_, d_;
  DriveMap map_;
  std::string saved_cwd_;
};

using Names = std::vector<std::string>;

}  // namespace molvek::dos::testing
