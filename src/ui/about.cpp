#include "ui/about.h"

#include "ui/msgbox.h"

namespace molvek {

void ShowCredits() {
  ShowMessage(kPanelArea, 2, "[ MOLVEK v 5.00 ]", "A keyboard shell for ARJ archives, v 5.00");
}

}  // namespace molvek
