// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Fault.h"
#include "display/DrawString.h"

namespace cuchilla {
namespace {

struct Outcome {
  std::vector<DrawStroke> strokes;
  PenPoint pen;
};

Outcome runFrom(std::string_view text, PenPoint pen, int color = 7) {
  Outcome out;
  out.pen =
      DrawString(text).run(pen, color, [&](const DrawStroke& s) { out.strokes.push_back(s); });
  return out;
}

struct RunCase {
  std::string text;
  std::vector<DrawStroke> strokes;  // from the pen (100, 50), first color 7
  PenPoint pen;
};

class DrawStringRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(DrawStringRuns, DrawsTheStrokesAndLeavesThePen) {
  const RunCase& c = GetParam();
  const Outcome out = runFrom(c.text, {100, 50});
  EXPECT_EQ(out.strokes, c.strokes);
  EXPECT_EQ(out.pen, c.pen);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, DrawStringRuns,
    ::testing::Values(RunCase{"", {}, {100, 50}}, RunCase{"   ", {}, {100, 50}},
                      RunCase{"U3", {{{100, 50}, {100, 47}, 7}}, {100, 47}},
                      RunCase{"D3", {{{100, 50}, {100, 53}, 7}}, {100, 53}},
                      RunCase{"L3", {{{100, 50}, {97, 50}, 7}}, {97, 50}},
                      RunCase{"R3", {{{100, 50}, {103, 50}, 7}}, {103, 50}},
                      RunCase{"E2", {{{100, 50}, {102, 48}, 7}}, {102, 48}},
                      RunCase{"F2", {{{100, 50}, {102, 52}, 7}}, {102, 52}},
                      RunCase{"G2", {{{100, 50}, {98, 52}, 7}}, {98, 52}},
                      RunCase{"H2", {{{100, 50}, {98, 48}, 7}}, {98, 48}},
                      // n omitted is 1; letters in either case.
                      RunCase{
                          "rd", {{{100, 50}, {101, 50}, 7}, {{101, 50}, {101, 51}, 7}}, {101, 51}},
                      RunCase{"U0", {{{100, 50}, {100, 50}, 7}}, {100, 50}},
                      // Blanks are ignored everywhere, also inside numbers.
                      RunCase{" r 4 3 ", {{{100, 50}, {143, 50}, 7}}, {143, 50}},
                      RunCase{"R32767", {{{100, 50}, {32867, 50}, 7}}, {32867, 50}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

INSTANTIATE_TEST_SUITE_P(
    Prefixes, DrawStringRuns,
    ::testing::Values(
        RunCase{"BR5", {}, {105, 50}}, RunCase{"NR5", {{{100, 50}, {105, 50}, 7}}, {100, 50}},
        RunCase{"BNR5", {}, {100, 50}},
        // A prefix holds for one move only.
        RunCase{"BR5R5", {{{105, 50}, {110, 50}, 7}}, {110, 50}},
        RunCase{"NR5D2", {{{100, 50}, {105, 50}, 7}, {{100, 50}, {100, 52}, 7}}, {100, 52}},
        // ... and waits for it past a color.
        RunCase{"B C3 R5 R1", {{{105, 50}, {106, 50}, 3}}, {106, 50}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

INSTANTIATE_TEST_SUITE_P(MovesTo, DrawStringRuns,
                         ::testing::Values(RunCase{"M3,4", {{{100, 50}, {3, 4}, 7}}, {3, 4}},
                                           RunCase{"BM 35 , 114", {}, {35, 114}},
                                           RunCase{"M3,-4", {{{100, 50}, {3, -4}, 7}}, {3, -4}},
                                           // A sign on x makes both numbers offsets from the pen.
                                           RunCase{"M+3,4", {{{100, 50}, {103, 54}, 7}}, {103, 54}},
                                           RunCase{"M-3,-4", {{{100, 50}, {97, 46}, 7}}, {97, 46}},
                                           RunCase{"BM - 3 , + 4", {}, {97, 54}}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

INSTANTIATE_TEST_SUITE_P(
    Colors, DrawStringRuns,
    ::testing::Values(
        RunCase{"C3R1C15R1c0R1",
                {{{100, 50}, {101, 50}, 3}, {{101, 50}, {102, 50}, 15}, {{102, 50}, {103, 50}, 0}},
                {103, 50}},
        RunCase{"c 1 2 r1", {{{100, 50}, {101, 50}, 12}}, {101, 50}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The frames of the menu and of the entry screens: a move, a color, then the top edge
// drawn with the pen returning and the other three edges round the rectangle.
struct FrameCase {
  std::string text;
  PenPoint topLeft, bottomRight;
};

class DrawStringFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(DrawStringFrames, DrawAColorTenRectangleEndingAtItsTopRightCorner) {
  const FrameCase& c = GetParam();
  const Outcome out = runFrom(c.text, {320, 240}, 15);
  const PenPoint tl = c.topLeft, br = c.bottomRight;
  const PenPoint tr{br.x, tl.y}, bl{tl.x, br.y};
  EXPECT_EQ(out.strokes,
            (std::vector<DrawStroke>{{tl, tr, 10}, {tl, bl, 10}, {bl, br, 10}, {br, tr, 10}}));
  EXPECT_EQ(out.pen, tr);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, DrawStringFrames,
    ::testing::Values(FrameCase{"B  m100,10 c 10 nr 430 d 170 r430 u170  ", {100, 10}, {530, 180}},
                      FrameCase{"B m100,275 c10 Nr430 d170 r430 u170", {100, 275}, {530, 445}},
                      FrameCase{"B m16,16 c10 Nr475 d320 r475 u320", {16, 16}, {491, 336}}));

TEST(DrawString, CommandsOfAParsedString) {
  const DrawString s("BNM+1,2 C4");
  ASSERT_EQ(s.commands().size(), 2u);
  EXPECT_EQ(s.commands()[0], (DrawCommand{DrawCommand::Kind::Move, 1, 2, false, true, 0}));
  EXPECT_EQ(s.commands()[1], (DrawCommand{DrawCommand::Kind::Color, 0, 0, false, false, 4}));
}

class MalformedDrawString : public ::testing::TestWithParam<std::string> {};

TEST_P(MalformedDrawString, IsAnIllegalFunctionCall) {
  try {
    DrawString{GetParam()};
    FAIL() << "accepted: \"" << GetParam() << "\"";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.fault(), Fault::IllegalFunctionCall);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, MalformedDrawString,
                         ::testing::Values("X", "R5;", "R5 Q", "A1", "S4", "M10", "M10,", "M,5",
                                           "M", "Mx,y", "M+,5", "M10 5", "C", "CR1", "C16", "C-1",
                                           "R32768", "M1,99999", "U-5", "R5.5", "R+5"));

}  // namespace
}  // namespace cuchilla
