// The DOS archiver's switches as the layer reads them.
#include "platform/arj/switches.h"

#include <gtest/gtest.h>


namespace molvek::arj {
namespace {

std::string Describe(const Switches& s) {
  std::string d;
  if (s.yes) d += "yes ";
  if (s.recurse) d += "recurse ";
  if (s.no_paths) d += "no_paths ";
  if (s.no_base) d += "no_base ";
  if (s.delete_added) d += "delete ";
  if (s.volumes) d += "volumes ";
  if (!s.volume_size.empty()) d += "size=" + s.volume_size + " ";
  if (!s.indicator.empty()) d += "indicator=" + s.indicator + " ";
  if (!s.method.empty()) d += "method=" + s.method + " ";
  if (s.password) d += "password=" + *s.password + " ";
  if (!s.sfx.empty()) d += "sfx=" + s.sfx + " ";
  if (!d.empty()) d.pop_back();
  return d;
}

TEST(Switches, KnownSwitchesSetTheirField) {
  struct Case {
    const char* sw;
    const char* effect;
  } cases[] = {
      {"+", ""},                       // always in force
      {"y", "yes"},         {"Y", "yes"},
      {"r", "recurse"},     {"d", "delete"},
      {"e", "no_paths"},    {"e1", "no_base"},
      {"v", "volumes"},     {"va", "size=a"},     {"VA", "size=a"},
      {"v360", "size=360"}, {"v1440K", "size=1440K"}, {"v12k", "size=12k"},
      {"i", "indicator=i"}, {"i1", "indicator=i1"}, {"i6", "indicator=i6"},
      {"m0", "method=m0"},  {"m4", "method=m4"},
      {"gSecret", "password=Secret"}, {"g", ""},  // an empty password sets none
      {"je", "sfx=je"},     {"JE1", "sfx=je1"},
      {"p", ""},            {"p1", ""},          // the layer matches whole paths itself
  };
  for (const Case& c : cases) {
    Switches s;
    EXPECT_TRUE(ApplySwitch(c.sw, s)) << c.sw;
    EXPECT_EQ(Describe(s), c.effect) << c.sw;
  }
}

TEST(Switches, UnknownOrMalformedSwitchesAreRefused) {
  for (const char* sw : {"", "x", "+1", "y1", "r2", "e2", "vk", "v12x", "i7", "i12", "m", "m5", "m12", "j", "jf",
                         "p2", "-"}) {
    Switches s;
    EXPECT_FALSE(ApplySwitch(sw, s)) << sw;
  }
}

}  // namespace
}  // namespace molvek::arj
