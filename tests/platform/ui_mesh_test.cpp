/*
 * Checks the vertices that text and images produce, when those meshes are built again, and the
 * conversion of colours to bytes. A graphic keeps its mesh and rebuilds it on request after
 * something it is made from has changed; mesh modifiers on the same object run during that build.
 * The tests use this by counting modifier calls. Meshes are read in two forms, four shared corners
 * per quad or a stream of six vertices per quad with the triangles written out.
 */
#include <gtest/gtest.h>

#include "platform/ui.h"
#include "support/world_fixture.h"

namespace {

using engine::GameObject;
using engine::UIVertex;

class UiMeshTest : public testsupport::WorldTest {};

// Counts builds by counting how often it is asked to modify a mesh. The using-declaration keeps
// the base's other ModifyMesh overload visible, which the override would otherwise hide.
struct Counting : engine::MeshModifier {
  int calls = 0;
  using engine::MeshModifier::ModifyMesh;
  void ModifyMesh(engine::VertexHelper&) override { ++calls; }
};

TEST_F(UiMeshTest, TextMakesAQuadPerGlyphWithTwoTrianglesEach) {
  auto* text = GameObject::Create("t")->AddComponent<engine::Text>();
  text->fontSize = 10;
  // Spaces and line breaks make no quad. The last string is five bytes long but gives three quads,
  // because glyphs are counted by character and not by byte.
  struct Case {
    const char* text;
    int quads;
  } cases[] = {{"", 0}, {"A", 1}, {"Aa", 2}, {"a b", 2}, {"AB\nC", 3}, {"\xc3\xa9t\xc3\xa9", 3}};
  for (auto c : cases) {
    text->text = c.text;
    const auto& mesh = text->GetMesh();
    // "AB\nC" has three quads, so 12 corners, and 18 stream vertices since two corners of each
    // quad are used by both triangles.
    EXPECT_EQ(mesh.currentVertCount(), 4 * c.quads) << c.text;
    std::vector<UIVertex> stream;
    mesh.GetUIVertexStream(stream);
    EXPECT_EQ(stream.size(), 6u * c.quads) << c.text;
  }
  // Two lines: the second stands below the first; glyphs are centred on the element.
  text->text = "A\nA";
  auto v = text->Mesh();
  ASSERT_EQ(v.size(), 8u);
  // Corner 0 is at the bottom of its glyph and corner 1 at the top, so this compares the bottom of
  // the first line with the top of the second: the lines do not overlap.
  EXPECT_GT(v[0].position.y, v[5].position.y);
  // At font size 10 a glyph is 6 wide, centred from -3 to 3.
  EXPECT_FLOAT_EQ(v[0].position.x, -3.0f);
  EXPECT_FLOAT_EQ(v[2].position.x, 3.0f);
  // A short lower-case letter is half as high as a capital.
  text->text = "Aa";
  v = text->Mesh();
  EXPECT_FLOAT_EQ(v[1].position.y - v[0].position.y, 10.0f);
  // Vertices 4 to 7 belong to the second glyph, the small one.
  EXPECT_FLOAT_EQ(v[5].position.y - v[4].position.y, 5.0f);
}

TEST_F(UiMeshTest, MeshIsRebuiltOnlyWhenWhatItIsMadeFromChanges) {
  auto* obj = GameObject::Create("t");
  auto* text = obj->AddComponent<engine::Text>();
  auto* mod = obj->AddComponent<Counting>();
  text->text = "Hi";
  for (int i = 0; i < 5; ++i) text->GetMesh();
  EXPECT_EQ(mod->calls, 1);
  // Passing frames alone must not cause a rebuild.
  RunFrames(3);
  text->GetMesh();
  EXPECT_EQ(mod->calls, 1);

  struct Change {
    const char* what;
    std::function<void()> apply;
  } changes[] = {
      {"text", [&] { text->text = "Ho"; }},
      {"font size", [&] { text->fontSize = 20; }},
      {"colour",
       [&] {
         text->color = {1, 0, 0, 1};
       }},
      {"size",
       [&] {
         text->size = {10, 10};
       }},
      {"dirty flag", [&] { text->SetVerticesDirty(); }},
      {"modifier off", [&] { mod->SetEnabled(false); }},
  };
  // Starts at 1 for the first build above and grows with each change that the modifier takes part
  // in.
  int expected = 1;
  for (auto& c : changes) {
    c.apply();
    text->GetMesh();
    // The second request must find the mesh already up to date, or the count would go up by two.
    text->GetMesh();
    if (mod->enabled()) ++expected;
    EXPECT_EQ(mod->calls, expected) << c.what;
  }
  // The first build and six changes. The modifier has seen only six of these seven, because it was
  // off for the last one.
  EXPECT_EQ(text->meshRebuilds(), 7);
  mod->SetEnabled(true);  // back on: rebuilt with it
  text->GetMesh();
  EXPECT_EQ(mod->calls, expected + 1);
  // A second modifier added later joins at the next build.
  auto* second = obj->AddComponent<Counting>();
  text->GetMesh();
  EXPECT_EQ(second->calls, 1);
}

TEST_F(UiMeshTest, VertexAccessIsBoundsChecked) {
  auto* img = GameObject::Create("i")->AddComponent<engine::Image>();
  // Taken by value, so the edits below change this copy and not the image's own mesh.
  engine::VertexHelper mesh = img->GetMesh();
  ASSERT_EQ(mesh.currentVertCount(), 4);
  UIVertex v;
  EXPECT_THROW(mesh.PopulateUIVertex(v, 4), std::out_of_range);
  EXPECT_THROW(mesh.PopulateUIVertex(v, -1), std::out_of_range);
  EXPECT_THROW(mesh.SetUIVertex(v, 4), std::out_of_range);
  // One bad index out of three is enough to refuse the triangle.
  EXPECT_THROW(mesh.AddTriangle(0, 1, 9), std::out_of_range);
  mesh.PopulateUIVertex(v, 2);
  v.color = {0, 1, 0, 1};
  mesh.SetUIVertex(v, 2);
  std::vector<UIVertex> stream;
  mesh.GetUIVertexStream(stream);
  // Triangles 0 1 2 and 2 3 0: the changed corner appears in both.
  ASSERT_EQ(stream.size(), 6u);
  EXPECT_EQ(stream[2].color, (engine::Color{0, 1, 0, 1}));
  EXPECT_EQ(stream[3].color, (engine::Color{0, 1, 0, 1}));
}

TEST_F(UiMeshTest, FilledImageCoversItsFillFromTheLeft) {
  auto* img = GameObject::Create("bar")->AddComponent<engine::Image>();
  img->size = {200, 20};
  img->type = engine::Image::Type::Filled;
  img->SetFillAmount(0.25f);
  auto v = img->Mesh();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_FLOAT_EQ(v[0].position.x, -100.0f);
  // The bar spans -100 to 100; a quarter of 200 is 50, so the fill ends at -50. An empty fill
  // makes no vertices at all, not a quad of zero width.
  EXPECT_FLOAT_EQ(v[2].position.x, -50.0f);
  img->SetFillAmount(0);
  EXPECT_TRUE(img->Mesh().empty());
}

TEST(Color32Test, ConvertsByRoundingAndClamping) {
  // 0.5 * 255 is 127.5, which rounds up to 128; values outside 0 to 1 are held at the ends.
  EXPECT_EQ(engine::Color32::From({1, 0.5f, -2, 7}), (engine::Color32{255, 128, 0, 255}));
  // Converting NaN to an integer is undefined in C++, so it needs a defined result of its own,
  // here 0.
  EXPECT_EQ(engine::Color32::From({NAN, 0, 0, 1}).r, 0);
  // Bytes at both ends and around the middle have to survive the trip to float and back, which
  // cutting off instead of rounding could break by one.
  for (int k : {0, 1, 127, 128, 254, 255}) {
    engine::Color32 c{static_cast<uint8_t>(k), 0, 0, 255};
    EXPECT_EQ(engine::Color32::From(c.ToColor()), c) << k;
  }
}

}  // namespace
