/*
 * Fixes the rules for parsing JSON text and reading values out of it. Parsing gives either a node
 * or an error text, and indexing past what is there gives a node that does not exist, so lookups
 * can be chained without checks. The typed reads then decide what a missing value or one of
 * another kind becomes: a fallback number, an empty list or no value.
 */
#include "platform/json.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using engine::JsonNode;

// A parse failure is recorded without stopping the test, and the empty node returned keeps the
// later lookups from dereferencing an empty optional.
JsonNode Doc(const std::string& text) {
  auto d = JsonNode::Parse(text);
  EXPECT_TRUE(d) << text;
  return d.value_or(JsonNode());
}

TEST(JsonNode, TextThatIsNotJsonIsAnError) {
  // The last text contains the byte 0xff, which cannot occur in UTF-8, so a well-formed structure
  // alone is not enough.
  for (const char* bad :
       {"", "not json", "{\"a\":1", "{\"a\":1} trailing", "{'a':1}", "[1,]", "{\"a\":\"\xff\"}"}) {
    std::string why;
    EXPECT_FALSE(JsonNode::Parse(bad, &why)) << bad;
    EXPECT_FALSE(why.empty()) << bad;
  }
}

TEST(JsonNode, IndexesByKeyAndPositionAndOutlivesItsDocument) {
  JsonNode app;
  {
    JsonNode root = Doc(R"({"list":[{"Id":"a"},{"Id":"b"}],"n":1})");
    EXPECT_TRUE(root.isObject());
    EXPECT_EQ(root.size(), 2u);
    EXPECT_EQ(root["list"].size(), 2u);
    // Kept past the end of the block: the node must stay readable after the root it came from is
    // destroyed.
    app = root["list"][1];
    EXPECT_FALSE(root["list"][2].exists());
    EXPECT_FALSE(root["n"]["deeper"].exists());
    EXPECT_FALSE(root[0].exists());
  }
  EXPECT_EQ(app["Id"].AsString(), "b");
}

TEST(JsonNode, IntegersReadNumbersOnlyClampedAndTruncated) {
  // Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. Values beyond int stop at its
  // limits, and a numeric string such as "3" is not converted.
  JsonNode root = Doc(R"({"i":3,"neg":-7,"f":2.9,"nf":-2.9,"big":1e20,"small":-1e20,
      "i64":9223372036854775807,"u64":18446744073709551615,"s":"3","t":true,"z":null,"l":[1]})");
  struct Case {
    const char* key;
    int want;
  } cases[] = {{"i", 3},           {"neg", -7},      {"f", 2},         {"nf", -2}, {"big", INT_MAX},
               {"small", INT_MIN}, {"i64", INT_MAX}, {"u64", INT_MAX}, {"s", 0},   {"t", 0},
               {"z", 0},           {"l", 0},         {"missing", 0}};
  for (const Case& c : cases) EXPECT_EQ(root[c.key].AsInt(), c.want) << c.key;
  EXPECT_EQ(root["missing"].AsInt(-1), -1);
}

TEST(JsonNode, ListsAreEmptyWhenMissingAndAnErrorWhenOfAnotherKind) {
  JsonNode root = Doc(R"({"empty":[],"two":[1,"x"],"s":"apps","o":{},"n":5,"z":null})");
  EXPECT_EQ(root["missing"].AsList()->size(), 0u);
  EXPECT_EQ(root["empty"].AsList()->size(), 0u);
  EXPECT_EQ(root["two"].AsList()->size(), 2u);
  EXPECT_EQ((*root["two"].AsList())[1].AsString(), "x");
  // A null that is present counts as another kind, unlike a missing key, which reads as an empty
  // list.
  for (const char* key : {"s", "o", "n", "z"}) EXPECT_FALSE(root[key].AsList()) << key;
}

TEST(JsonNode, StringsAreAbsentWhenMissingOrOfAnotherKind) {
  JsonNode root = Doc(R"({"s":"com.quarsel.x","e":"","n":5,"z":null,"o":{"a":"b"}})");
  EXPECT_EQ(root["s"].AsString(), "com.quarsel.x");
  // An empty string is a value of its own and must stay distinct from an absent one.
  EXPECT_EQ(root["e"].AsString(), "");
  for (const char* key : {"n", "z", "o", "missing"}) EXPECT_FALSE(root[key].AsString()) << key;
}

}  // namespace
