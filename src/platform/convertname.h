// The name of the ARJ archive a conversion makes from another archive:
// the source's host name without its archive extensions ("conv2.tar.gz"
// gives "conv2.arj"), shared by the converter and the question before it.
#pragma once

#include <string>
#include <string_view>

namespace molvek {

// "" when nothing is left of the name once its extensions are gone.
std::string ConvertedArchiveName(std::string_view host_name);

}  // namespace molvek
