// The archive panel's menu tree, for the tests that walk every item.
#pragma once

#include "ui/pulldown.h"

namespace molvek::arccmd {

const PullDownMenu& ArchiveMenuTree();

}  // namespace molvek::arccmd
