// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program says it is (ProgramRun::place) at each of its waits for a key, over a
// whole run: the main menu's choice, each zone's reading, the waits for any key (the
// introduction, the results table, the graph), and nothing elsewhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Run.h"

namespace cuchilla {
namespace {

// A device that hands the program the keys of `typed` and notes where the run says it is
// at every wait; out of keys, the run ends.
class PlaceWatch : public Device {
 public:
  explicit PlaceWatch(std::string typed) : typed_(std::move(typed)) {}

  const ProgramRun* run = nullptr;
  std::vector<std::string> seen;  // the places at the waits, each once while it lasts

  void present(const Framebuffer&) override {}
  std::optional<Key> waitKey(int) override {
    const ProgramPlace& place = run->place();
    std::string name = place.screen == ProgramPlace::Screen::MainMenu   ? "menu"
                       : place.screen == ProgramPlace::Screen::Readings ? "readings"
                                                                        : "other";
    name += place.prompt == ProgramPlace::Prompt::Choice    ? " choice"
            : place.prompt == ProgramPlace::Prompt::Reading ? " reading"
            : place.prompt == ProgramPlace::Prompt::AnyKey  ? " any key"
                                                            : "";
    if (place.zone != 0) name += " " + std::to_string(place.zone);
    if (seen.empty() || seen.back() != name) seen.push_back(name);
    if (next_ == typed_.size()) throw RunEnded{RunEnd::ScriptOut};
    const char c = typed_[next_++];
    return Key::character(c == '\n' ? 13 : static_cast<char32_t>(c));
  }
  std::optional<Key> pollKey() override { return std::nullopt; }
  void queueTone(double, double) override {}

 private:
  std::string typed_;
  std::size_t next_ = 0;
};

TEST(ProgramPlace, NamesTheMenuEachZonesReadingAndTheWaitsForAnyKeyAndNothingElse) {
  // The introduction, a mirror of three zones, its readings and the magnification, the main
  // menu, the results table (choice 1), the graph (choice 2) and its magnification, choice 3
  // and its new readings, then the menu again with choice 5.
  PlaceWatch device(
      " 200\n1000\n3\n-1\n40\n70\n100\n"
      "0\n1.2\n2.6\n\n"
      "1 2 \n3"
      "0.1\n1.1\n2.5\n\n"
      "5");
  ProgramRun run(device);
  device.run = &run;
  EXPECT_EQ(run.run(), RunEnd::Finished);
  const std::vector<std::string> expected = {"other any key",
                                             "other",
                                             "readings reading 1",
                                             "readings reading 2",
                                             "readings reading 3",
                                             "other",
                                             "menu choice",
                                             "other any key",
                                             "menu choice",
                                             "other any key",
                                             "other",
                                             "menu choice",
                                             "readings reading 1",
                                             "readings reading 2",
                                             "readings reading 3",
                                             "other",
                                             "menu choice"};
  EXPECT_EQ(device.seen, expected);
  EXPECT_EQ(run.place().screen, ProgramPlace::Screen::Other);
}

}  // namespace
}  // namespace cuchilla
