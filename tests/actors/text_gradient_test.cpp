#include "actors/text_gradient.h"

#include <gtest/gtest.h>

#include "support/world_fixture.h"

namespace {

using engine::Color32;
using engine::GameObject;
using game::TextGradient;

class TextGradientTest : public testsupport::WorldTest {
 protected:
  // A one-line text "Aa" of font size 10: the capital's top is the top edge, the short letter's
  // top is exactly half way up, every glyph's bottom is the bottom edge.
  void SetUp() override {
    WorldTest::SetUp();
    auto* obj = GameObject::Create("label");
    text = obj->AddComponent<engine::Text>();
    text->text = "Aa";
    text->fontSize = 10;
    text->color = {1, 0, 0, 0.5f};  // replaced, not blended
    gradient = obj->AddComponent<TextGradient>();
  }
  // Colours of the vertices at the bottom, half way up and the top of the text.
  struct Rows {
    Color32 bottom, middle, top;
  };
  Rows Read() {
    auto v = text->Mesh();
    EXPECT_EQ(v.size(), 8u);
    if (v.size() != 8u) return {};
    // Quad corners: bottom-left, top-left, top-right, bottom-right; "A" then "a".
    EXPECT_EQ(Color32::From(v[0].color), Color32::From(v[4].color));
    return {Color32::From(v[0].color), Color32::From(v[5].color), Color32::From(v[1].color)};
  }
  engine::Text* text = nullptr;
  TextGradient* gradient = nullptr;
};

constexpr Color32 kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255}, kGrey{127, 127, 127, 255};

TEST_F(TextGradientTest, DefaultsRunBlackAtTheBottomToWhiteAtTheTopWithMidGreyHalfWay) {
  auto rows = Read();
  EXPECT_EQ(rows.bottom, kBlack);
  EXPECT_EQ(rows.middle, kGrey);  // 127.5 truncated
  EXPECT_EQ(rows.top, kWhite);
}

TEST_F(TextGradientTest, OffsetShiftsTheGradientAlongItsAxis) {
  struct Case {
    float offset;
    Color32 bottom, middle, top;
  } cases[] = {
      {0.5f, kBlack, kBlack, kGrey},  // the lower half all EndColor, the top edge half way
      {-0.5f, kGrey, kWhite, kWhite},  {1.0f, kBlack, kBlack, kBlack},  // |Offset| >= 1: one colour
      {-1.0f, kWhite, kWhite, kWhite}, {1.5f, kBlack, kBlack, kBlack},
  };
  for (auto c : cases) {
    gradient->Offset = c.offset;
    gradient->Refresh();
    auto rows = Read();
    EXPECT_EQ(rows.bottom, c.bottom) << c.offset;
    EXPECT_EQ(rows.middle, c.middle) << c.offset;
    EXPECT_EQ(rows.top, c.top) << c.offset;
  }
}

TEST_F(TextGradientTest, HorizontalRedToBlueRunsBlueOnTheLeftToRedOnTheRight) {
  auto* obj = GameObject::Create("panel");
  auto* img = obj->AddComponent<engine::Image>();
  img->size = {200, 40};
  auto* g = obj->AddComponent<TextGradient>();
  g->GradientType = TextGradient::Type::Horizontal;
  g->StartColor = {255, 0, 0, 255};
  g->EndColor = {0, 0, 255, 255};
  auto v = img->Mesh();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(Color32::From(v[0].color), (Color32{0, 0, 255, 255}));  // bottom-left
  EXPECT_EQ(Color32::From(v[1].color), (Color32{0, 0, 255, 255}));  // top-left
  EXPECT_EQ(Color32::From(v[2].color), (Color32{255, 0, 0, 255}));  // top-right
  EXPECT_EQ(Color32::From(v[3].color), (Color32{255, 0, 0, 255}));
}

TEST_F(TextGradientTest, NoExtentAlongTheAxisGivesTheLowEdgeColourNotNaN) {
  // Font size 0: every vertex of the text sits at the same place.
  text->fontSize = 0;
  struct Case {
    float offset;
    Color32 want;
  } cases[] = {{0.0f, kBlack}, {0.5f, kBlack}, {-0.5f, kGrey}, {-1.0f, kWhite}};
  for (auto c : cases) {
    gradient->Offset = c.offset;
    gradient->Refresh();
    auto v = text->Mesh();
    ASSERT_EQ(v.size(), 8u);
    for (auto& vert : v) {
      EXPECT_EQ(vert.color.r, vert.color.r) << "NaN colour";
      EXPECT_EQ(Color32::From(vert.color), c.want) << c.offset;
    }
  }
}

TEST_F(TextGradientTest, LeavesTheMeshAloneWhenOffOrOfAnUnknownType) {
  auto original = Color32::From(text->color);
  gradient->SetEnabled(false);
  EXPECT_EQ(Color32::From(text->Mesh()[0].color), original);
  gradient->SetEnabled(true);
  gradient->GradientType = static_cast<TextGradient::Type>(2);
  gradient->Refresh();
  EXPECT_EQ(Color32::From(text->Mesh()[1].color), original);
  // Called directly on a mesh with no vertices: nothing to do, nothing thrown.
  engine::VertexHelper empty;
  gradient->GradientType = TextGradient::Type::Vertical;
  EXPECT_NO_THROW(gradient->ModifyMesh(empty));
}

TEST_F(TextGradientTest, RunsWhenTheTextIsRebuiltNotEveryFrame) {
  Read();
  long built = text->meshRebuilds();
  RunFrames(10);
  Read();
  EXPECT_EQ(text->meshRebuilds(), built);
  // Two lines: the gradient spans both.
  text->text = "A\nA";
  auto v = text->Mesh();
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(text->meshRebuilds(), built + 1);
  EXPECT_EQ(Color32::From(v[1].color), kWhite);  // top of the first line
  EXPECT_EQ(Color32::From(v[4].color), kBlack);  // bottom of the second
}

}  // namespace
