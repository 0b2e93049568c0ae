// The container writer: the header it stores, round trips and its limit.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "compression/CompressionException.h"
#include "compression/ZlibCompressionStream.h"
#include "compression/ZlibUncompressionStream.h"

namespace {

using compression::CompressionException;
using compression::ZlibCompressionStream;
using compression::ZlibUncompressionStream;

std::uint32_t headerOf(const std::vector<char>& container) {
  std::uint32_t value = 0;
  // Reads the first four bytes little-endian, e.g. DC 07 00 00 gives 0x07DC, which is 2012.
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(container[i]);
  return value;
}

std::vector<char> randomBytes(std::size_t size) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(42);
  std::vector<char> data(size);
  for (char& c : data) c = static_cast<char>(random());
  return data;
}

TEST(ZlibCompressionStreamTest, StoresTwiceTheLengthPlusTwelveAndRoundTrips) {
  std::string xml;
  while (xml.size() < 200000) xml += "<domain add=\"true\">x" + std::to_string(xml.size()) + ".example</domain>\n";
  const struct {
    const char* name;
    std::vector<char> data;
  } cases[] = {
      {"empty", {}},
      {"one byte", {'\0'}},
      {"1000 bytes", std::vector<char>(1000, 'a')},
      {"incompressible, past the first inflate step", randomBytes(300000)},
      {"compressible XML", std::vector<char>(xml.begin(), xml.end())},
      {"5 MB of zeros, many growth steps", std::vector<char>(5000000, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> container;
    // The largest uint32 as the maximum, so no case here is refused for size.
    ZlibCompressionStream().compress(container, c.data, 4294967295u);
    // The header is twice the length plus 12: 1000 bytes give 2012, an empty input gives 12.
    EXPECT_EQ(2 * c.data.size() + 12, headerOf(container));
    std::vector<char> back;
    ZlibUncompressionStream().uncompress(back, container, 512000000);
    EXPECT_EQ(c.data, back);
  }
}

TEST(ZlibCompressionStreamTest, ThousandBytesGiveHeader2012) {
  std::vector<char> container;
  ZlibCompressionStream().compress(container, std::vector<char>(1000, 'x'), 512000000);
  ASSERT_GE(container.size(), 4u);
  // The same 2012 as four raw bytes, lowest first.
  EXPECT_EQ(std::string("\xDC\x07\x00\x00", 4), std::string(container.data(), 4));
}

TEST(ZlibCompressionStreamTest, RefusesABufferAboveTheMaximumAndQuotesTheFirstBytes) {
  std::string input(300, 'x');
  // A zero byte inside the quoted part shows that the message copies raw bytes and does not stop
  // at a zero.
  input[1] = '\0';
  const std::vector<char> data(input.begin(), input.end());
  std::vector<char> output{'k', 'e', 'p', 't'};
  try {
    // 300 bytes need 2 × 300 + 12 = 612, so a maximum of 611 is refused; the message quotes the
    // first 256 bytes, and the output keeps its old contents.
    ZlibCompressionStream().compress(output, data, 611);
    FAIL() << "no exception";
  } catch (const CompressionException& e) {
    EXPECT_EQ("Error allocating memory buffer to uncompress data.\nUncompressed data size: 300.\n"
              "Trying to allocate 612 bytes.\nThe first bytes in the uncompressed data:\n;" +
                  input.substr(0, 256),
              e.getMessage());
  }
  EXPECT_EQ((std::vector<char>{'k', 'e', 'p', 't'}), output);

  // 612 equals the need, so it passes and the header holds that need.
  ZlibCompressionStream().compress(output, data, 612);  // exactly the buffer is enough
  EXPECT_EQ(612u, headerOf(output));
}

}  // namespace
