// Base64: the standard encoding and the decoder's stop and failure rules.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "util/Base64.h"

namespace {

using util::Base64;

std::vector<char> bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Base64Test, EncodesTheStandardVectors) {
  const struct {
    std::string data;
    std::string text;
  } cases[] = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},
      {"foo", "Zm9v"},    {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\x00\xFF\xFE\x3E\x3F", 5), "AP/+Pj8="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, Base64::encode(bytes(c.data)));
    EXPECT_EQ(bytes(c.data), Base64::decode(c.text));
  }
}

TEST(Base64Test, DecodesUntilTheFirstGroupThatDoesNotStartInTheAlphabet) {
  const struct {
    const char* text;
    std::optional<std::string> data;  // nothing: decoding fails
  } cases[] = {
      {"Zm9v<", "foo"},                // stops quietly at a "<"
      {"Zm9v</DigestValue>", "foo"},
      {"\nZm9v", ""},                  // a leading line break gives no bytes
      {"", ""},
      {"Zm9v Zm9v", "foo"},            // and at a blank
      {"Zm9v\r\nZm9v", "foo"},
      {"=Zm9", ""},                    // a pad is not in the alphabet
      {"Zg==", "f"},                   // two alphabet characters and two pads: one byte
      {"Zm8=", "fo"},                  // three and one pad: two bytes
      {"Zg==Zm9v", "f"},               // nothing after a padded group
      {"Zm8=Zm9v", "fo"},
      {"Zm=v", std::nullopt},          // a padded third character and a letter
      {"Z", std::nullopt},             // one character, then the end
      {"Zm", std::nullopt},
      {"Zm9", std::nullopt},
      {"Zm9vZ", std::nullopt},
      {"Z!9v", std::nullopt},
      {"Zm!v", std::nullopt},
      {"Zm9!", std::nullopt},
      {"Z=9v", std::nullopt},          // a pad in second place
      {"Zm9v=m9v", "foo"},             // a group starting with a pad ends quietly
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<std::vector<char>> decoded = Base64::decode(c.text);
    if (c.data) {
      ASSERT_TRUE(decoded.has_value());
      EXPECT_EQ(bytes(*c.data), *decoded);
    } else {
      EXPECT_FALSE(decoded.has_value());
    }
  }
}

TEST(Base64Test, EveryByteValueRoundTripsAtEveryPadding) {
  std::vector<char> all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  for (std::size_t cut = 0; cut < 3; ++cut) {
    SCOPED_TRACE(cut);
    const std::vector<char> data(all.begin(), all.end() - static_cast<std::ptrdiff_t>(cut));
    const std::string text = Base64::encode(data);
    EXPECT_EQ(text.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(data, Base64::decode(text));
  }
}

}  // namespace
