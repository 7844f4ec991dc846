// A scripted console with a recognisable screen under every test.
#pragma once

#include <gtest/gtest.h>

#include "platform/console/scripted.h"
#include "ui/colors.h"

namespace molvek::testing_ui {

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override { Install(false); }

  void Install(bool monochrome) {
    script_ = &con::InstallScripted(monochrome);
    ChooseColorScheme();
  }

  // Every cell gets a letter of its own and attribute 0x1E.
  static void FillPattern() {
    auto& video = con::M().video;
    for (size_t i = 0; i < video.size(); ++i) video[i] = con::ScreenCell{static_cast<uint8_t>('a' + i % 26), 0x1E};
  }
  static con::ScreenCell PatternAt(int col, int row) {
    const size_t i = static_cast<size_t>((row - 1) * con::kColumns + (col - 1));
    return con::ScreenCell{static_cast<uint8_t>('a' + i % 26), 0x1E};
  }

  con::ScriptedBackend& Script() { return *script_; }

 private:
  con::ScriptedBackend* script_ = nullptr;
};

}  // namespace molvek::testing_ui
