#include "arcpanel/samenames.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "arcpanel/listing.h"
#include "dirpanel/filelist.h"
#include "platform/arj/dos_listing.h"
#include "platform/dos/dos.h"
#include "ui/colors.h"
#include "ui/msgbox.h"
#include "ui/strings.h"
#include "ui/windows.h"

namespace molvek {

namespace {

constexpr size_t kLineWidth = 59;  // columns 12 to 70 of the box

std::string Effect(SharedUse use, std::string_view key, size_t count, bool numbered) {
  const std::string k(key);
  switch (use) {
    case SharedUse::kDelete: return k + (count == 2 ? " deletes both" : " deletes all " + std::to_string(count));
    case SharedUse::kRename: return k + " asks for each in turn";
    case SharedUse::kTakeOut: return k + " gives the last one";
    case SharedUse::kChange:
      return k + (numbered ? " would store it back over the first one" : " cannot tell them apart");
    case SharedUse::kEvery: return k + (count == 2 ? " takes both" : " takes all " + std::to_string(count));
  }
  return k;
}

// A stored name as the box can show it.
std::string Shown(std::string_view name) {
  std::string out;
  for (char ch : name) out += static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F ? '?' : ch;
  return out;
}

}  // namespace

namespace {

// The archive's rows can be told by number: every row is the entry of
// that place in the listing.
bool RowsByNumber() {
  const FileList& f = Files();
  std::string host;
  if (f.RowsLeftOut > 0 || dos::HostPathOf(CurrentArchiveName(), host) != 0) return false;
  const arj::ArchiveReading r = arj::ReadArchive(host, {});
  const std::vector<size_t> numbered = arj::NumberedRows(r);
  const size_t rows = static_cast<size_t>(f.RowCount);
  if (numbered.size() != rows) return false;
  const arj::ArchiveNames names = arj::AssignArchiveNames(r);
  for (size_t i = 1; i <= rows; ++i) {
    const size_t n = f.RowEntry[i];
    std::string name = f.RowName[i].str();
    if (!name.empty() && name.back() == '.') name.pop_back();  // a sort's "README."
    if (n < 1 || n > numbered.size() || names.DosNameOf(r.entries[numbered[n - 1]].path) != name) return false;
  }
  return true;
}

}  // namespace

bool TaggedByNumber() {
  const FileList& f = Files();
  const size_t rows = static_cast<size_t>(f.RowCount);
  std::unordered_map<std::string_view, size_t> count;
  for (size_t i = 1; i <= rows; ++i) ++count[f.RowName[i].view()];
  bool shared = false;
  for (size_t i = 1; i <= rows && !shared; ++i)
    shared = f.RowTagged[i] == 1 && !f.RowName[i].Empty() && count[f.RowName[i].view()] > 1;
  return shared && RowsByNumber();
}

RowOperand HighlightedRowOperand() {
  const FileList& f = Files();
  RowOperand out;
  const size_t rows = static_cast<size_t>(f.RowCount);
  if (f.CurrentRow < 1 || static_cast<size_t>(f.CurrentRow) > rows) return out;
  const size_t row = static_cast<size_t>(f.CurrentRow);
  out.operand = f.RowName[row].str();
  bool shared = false;
  for (size_t j = 1; j <= rows && !shared; ++j) shared = j != row && f.RowName[j] == f.RowName[row];
  if (!shared || out.operand.empty()) return out;
  std::string host;
  if (dos::HostPathOf(CurrentArchiveName(), host) != 0) return out;
  const arj::ArchiveReading r = arj::ReadArchive(host, {});
  const std::vector<size_t> numbered = arj::NumberedRows(r);
  const size_t n = f.RowEntry[row];
  if (f.RowsLeftOut > 0 || numbered.size() != rows || n < 1 || n > numbered.size()) return out;
  // The listing's row n is still the entry the row shows.
  const arj::ArchiveEntry& e = r.entries[numbered[n - 1]];
  std::string name = out.operand;
  if (!name.empty() && name.back() == '.') name.pop_back();  // a sort's "README."
  if (arj::AssignArchiveNames(r).DosNameOf(e.path) != name) return out;
  out.by_number = true;
  out.operand = std::to_string(n);
  out.first_of_name = true;
  for (size_t i = 0; i < numbered[n - 1]; ++i) out.first_of_name = out.first_of_name && r.entries[i].path != e.path;
  return out;
}

void AddHighlightedRow(arj::ArchiverLine& line) {
  const RowOperand row = HighlightedRowOperand();
  line.by_number = line.by_number || row.by_number;
  line.operands.push_back(row.operand);
}

std::string SharedNameQuestion(SharedUse use, std::string_view key, bool tagged) {
  bool numbered = false;
  if (tagged && TaggedByNumber()) return std::string();
  if (!tagged) {
    const RowOperand row = HighlightedRowOperand();
    numbered = row.by_number;
    // The archiver takes that entry alone.
    if (numbered && (use != SharedUse::kChange || row.first_of_name)) return std::string();
  }
  const FileList& f = Files();
  const size_t rows = static_cast<size_t>(f.RowCount);
  auto acted_on = [&](size_t i) { return tagged ? f.RowTagged[i] == 1 : i == static_cast<size_t>(f.CurrentRow); };
  // How many rows show each name, and how many of them are acted on: one
  // pass, whatever the number of rows.
  struct Uses {
    size_t count = 0, acted = 0;
  };
  std::unordered_map<std::string_view, Uses> uses;
  for (size_t j = 1; j <= rows; ++j) {
    Uses& u = uses[f.RowName[j].view()];
    ++u.count;
    if (acted_on(j)) ++u.acted;
  }
  // The archiver removes an archive left without entries.
  bool every_row_goes = true;
  for (size_t j = 1; j <= rows && every_row_goes; ++j) every_row_goes = uses[f.RowName[j].view()].acted > 0;
  for (size_t i = 1; i <= rows; ++i) {
    if (!acted_on(i) || f.RowName[i].Empty()) continue;
    const Uses& u = uses[f.RowName[i].view()];
    const size_t count = u.count, untouched = u.count - u.acted;
    const bool each = use == SharedUse::kDelete || use == SharedUse::kRename;
    if (count < 2 || (each && untouched == 0)) continue;
    std::string text = std::to_string(count) + " ENTRIES ARE STORED AS " + f.RowName[i].str() + ": " +
                       Effect(use, key, count, numbered);
    if (use == SharedUse::kDelete && every_row_goes) text += " and the archive";
    if (use != SharedUse::kChange) text += " (Y/N)";
    return text;
  }
  return std::string();
}

bool ConfirmSharedName(SharedUse use, std::string_view key, bool tagged) {
  const std::string question = SharedNameQuestion(use, key, tagged);
  if (question.empty()) return true;
  if (use == SharedUse::kChange) {
    arccmd::ShowLongMessage("[ERROR MESSAGE]", question);
    return false;
  }
  const bool yes = arccmd::AskLongYesNo("[MESSAGE]", question);
  RestoreDialogArea(kWholeScreen);
  return yes;
}

std::string NamesMergedWithoutPaths() {
  std::string host;
  if (dos::HostPathOf(CurrentArchiveName(), host) != 0) return std::string();
  const auto names = arj::ReadArchiveNames(host);
  if (!names) return std::string();
  // Each path is there once: two paths of one last part become one name.
  std::map<std::string, size_t> paths_of;
  std::vector<std::string> order;
  for (const std::string& path : names->paths) {
    const std::string last(arj::LastPart(path));
    if (paths_of[last]++ == 0) order.push_back(last);
  }
  std::string out;
  for (const std::string& last : order) {
    if (paths_of[last] < 2) continue;
    if (!out.empty()) out += ", ";
    out += Shown(last);
  }
  return out;
}

namespace arccmd {

namespace {

KeyCode KeyInLongBox(std::string_view title, std::string_view question) {
  std::string first(question), second;
  if (first.size() > kLineWidth) {
    const size_t cut = first.rfind(": ", kLineWidth);
    if (cut != std::string::npos) {
      second = first.substr(cut + 2);
      first.resize(cut + 1);
    }
  }
  const con::Rect& area = kWholeScreen;
  SaveRect(area.left, area.top, area.right, area.bottom, SaveBuffers().Dialog);
  MessageBox(second.empty() ? 1 : 2, title);
  WriteAtAttr(12, 12, Colors().PromptText, 0, Copy(first, 1, kLineWidth));
  if (!second.empty()) WriteAtAttr(13, 12, Colors().PromptText, 0, Copy(second, 1, kLineWidth));
  return ReadKeyCode();
}

}  // namespace

bool AskLongYesNo(std::string_view title, std::string_view question) { return IsYes(KeyInLongBox(title, question)); }

void ShowLongMessage(std::string_view title, std::string_view text) {
  KeyInLongBox(title, text);
  RestoreDialogArea(kWholeScreen);
}

}  // namespace arccmd

}  // namespace molvek
