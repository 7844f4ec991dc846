#include "ui/about.h"

#include "platform/version.h"
#include "ui/msgbox.h"

namespace molvek {

void ShowCredits() {
  ShowMessage(kPanelArea, 2, "[ " MOLVEK_TITLE " ]", "A keyboard shell for ARJ archives, v " MOLVEK_SHOWN_VERSION);
}

}  // namespace molvek
