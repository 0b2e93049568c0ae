// Folding of key and value names: the case rules the store compares names by.
#include <gtest/gtest.h>

#include "platform/linux/registry/KeyNameFolding.h"

namespace {

using platform::registry::foldName;

TEST(KeyNameFolding, FoldsLettersToUpperCaseAndKeepsEverythingElse) {
  struct Case {
    const char* name;
    const char* folded;
  };
  const Case cases[] = {
      {"example.com", "EXAMPLE.COM"},
      {"Mixed_Case-09", "MIXED_CASE-09"},
      {"\xc3\xa4rger", "\xc3\x84RGER"},  // ä (Latin-1)
      {"\xc3\xbf", "\xc5\xb8"},          // ÿ becomes Ÿ outside Latin-1
      {"\xc3\xb7", "\xc3\xb7"},          // ÷ is not a letter
      {"\xc5\x82\xc3\xb3"
       "d\xc5\xba",
       "\xc5\x81\xc3\x93"
       "D\xc5\xb9"},                                             // łódź
      {"\xce\xb1\xcf\x82", "\xce\x91\xce\xa3"},                  // α and final ς
      {"\xd0\xbc\xd0\xb8\xd1\x80", "\xd0\x9c\xd0\x98\xd0\xa0"},  // мир
      {"\xe1\xba\xa1", "\xe1\xba\xa0"},                          // ạ (Latin Extended Additional)
      {"\xef\xbd\x81", "\xef\xbc\xa1"},                          // full-width a
      {"\xe4\xb8\xad", "\xe4\xb8\xad"},                          // no case
      {"\xff\xfe"
       "a\xc3",
       "\xff\xfe"
       "A\xc3"},                 // not UTF-8: bytes kept
      {"\xc0\xa1", "\xc0\xa1"},  // overlong form kept
      {"", ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.folded, foldName(row.name));
  }
}

TEST(KeyNameFolding, UpperCaseLettersStayAsTheyAre) {
  for (const char* name : {"\xc3\x84", "\xc5\x81", "\xce\x91", "\xd0\x9c", "\xc5\xb8", "Z"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(name, foldName(name));
  }
}

}  // namespace
