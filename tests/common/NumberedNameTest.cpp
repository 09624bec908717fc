// SPDX-License-Identifier: GPL-3.0-or-later
// NAME, NAME-2, NAME-3 ...: each name made is read back as its number, and names that are
// not made so are not read as one.
#include <gtest/gtest.h>

#include "common/NumberedName.h"

namespace cuchilla {
namespace {

TEST(NumberedName, EachNumberMakesOneNameAndIsReadBackFromIt) {
  const struct {
    int number;
    const char* name;
  } cases[] = {
      {1, "2026-12-24T21-05-33"},
      {2, "2026-12-24T21-05-33-2"},
      {10, "2026-12-24T21-05-33-10"},
      {1000, "2026-12-24T21-05-33-1000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(numberedName("2026-12-24T21-05-33", c.number), c.name);
    EXPECT_EQ(numberOfName(c.name, "2026-12-24T21-05-33"), c.number);
  }
  EXPECT_EQ(numberedName(".damaged", 3), ".damaged-3");
}

TEST(NumberedName, NamesNotMadeSoHaveNoNumber) {
  for (const char* name : {"j.damaged-1", "j.damaged-02", "j.damaged-", "j.damaged-x",
                           "j.damaged--2", "j.damaged-2x", "j.damage", "k.damaged", "j.damaged2"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(numberOfName(name, "j.damaged"), std::nullopt);
  }
}

}  // namespace
}  // namespace cuchilla
