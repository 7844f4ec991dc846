// The directory panel's key table (ui/keytable.h): every key of the panel
// and every code its menu and its own follow-up steps stuff, each with its
// guard and command. The panel's own bindings are made in
// dirpanel/panel.cpp beside its commands; the commands of the folders above
// (building and opening archives, the search's archive opened) are bound
// there (compress/keys.*, shell/keys.*), and the program puts the table
// together at its start, so the panel includes nothing above it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dirpanel/panel.h"
#include "ui/keytable.h"

namespace molvek {

// What the guards and commands of the directory panel see, as the panel
// found it when the key came, and what a command answers back.
struct DirectoryKey {
  const PanelPlace& place;
  std::string_view row;   // the highlighted row's text
  std::string_view name;  // and its name
  bool dir_row = false;   // a directory row
  // No file to act on: a directory row, or an empty panel (only what its
  // last rows left).
  bool no_file = false;
  bool add_selection = false;  // choosing the files of the archive panel's add command
  bool in_file_list = false;   // the "[FILE LIST]" panel runs
  std::optional<std::string> result;  // set: the key loop ends and the panel returns it
};
using DirectoryBinding = KeyBinding<DirectoryKey>;

// The table the key loop reads (the panel's own bindings until the program
// sets it).
std::vector<DirectoryBinding>& DirectoryBindings();
// The bindings of the panel's own commands.
std::vector<DirectoryBinding> DirectoryPanelBindings();

}  // namespace molvek
