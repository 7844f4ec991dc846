// The directory panel's menu tree, for the tests that walk every item.
#pragma once

#include "ui/pulldown.h"

namespace molvek::dircmd {

const PullDownMenu& DirectoryMenuTree();

}  // namespace molvek::dircmd
