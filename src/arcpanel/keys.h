// The archive panel's key table (ui/keytable.h): every key of the panel and
// every code its menu and its own follow-up steps stuff, each with its
// command. The panel's own bindings are made in arcpanel/panel.cpp beside
// its commands; the program puts the table together at its start
// (shell/keys.*), so what a folder above the panel binds never has to be
// included here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/keytable.h"

namespace molvek {

// What a binding of the archive panel answers back.
struct ArchiveKey {
  std::optional<std::string> result;  // set: the key loop ends and the panel returns it
};
using ArchiveBinding = KeyBinding<ArchiveKey>;

// The table the key loop reads (the panel's own bindings until the program
// sets it).
std::vector<ArchiveBinding>& ArchiveBindings();
// The bindings of the panel's own commands.
std::vector<ArchiveBinding> ArchivePanelBindings();

}  // namespace molvek
