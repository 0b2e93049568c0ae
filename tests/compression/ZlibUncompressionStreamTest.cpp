// The container reader: its failures and their messages, and headers that ask for more
// than the data holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compression/CompressionException.h"
#include "compression/ZlibCompressionStream.h"
#include "compression/ZlibUncompressionStream.h"

namespace {

using compression::CompressionException;
using compression::ZlibCompressionStream;
using compression::ZlibUncompressionStream;

const std::string payload = "<vestrel-definition>hello, definitions</vestrel-definition>";

std::vector<char> containerOf(const std::string& data) {
  std::vector<char> container;
  ZlibCompressionStream().compress(container, std::vector<char>(data.begin(), data.end()),
                                   4294967295u);
  return container;
}

// Overwrites the four header bytes lowest first and leaves the zlib stream after them untouched.
std::vector<char> withHeader(std::vector<char> container, std::uint32_t header) {
  for (int i = 0; i < 4; ++i) container[i] = static_cast<char>(header >> (8 * i));
  return container;
}

std::string text(const std::vector<char>& bytes) { return {bytes.begin(), bytes.end()}; }

// The message the reader gives for a failing zlib call with that return code.
std::string zlibError(int code) {
  return "Error decompressing data using the 'uncompress' call.\nError code: " +
         std::to_string(code) + "\n";
}

TEST(ZlibUncompressionStreamTest, FailuresKeepTheOutputAndSayWhatWentWrong) {
  const std::vector<char> good = containerOf(payload);
  std::vector<char> damaged = good;
  // Flips bits in the middle of the deflate data.
  damaged[good.size() / 2] = static_cast<char>(damaged[good.size() / 2] ^ 0x55);
  std::vector<char> badAdler = good;
  // The last byte belongs to zlib's Adler-32 check value, so the data inflates but fails the
  // check.
  badAdler.back() = static_cast<char>(badAdler.back() ^ 1);
  // Dropping 6 bytes removes the check value and part of the stream's end.
  std::vector<char> cut(good.begin(), good.end() - 6);
  const std::vector<char> allOnes = withHeader(good, 4294967295u);

  // Fewer than four bytes cannot hold a header. An all-ones header above 512000000 is refused
  // before inflating, quoting the whole container since it is under 256 bytes. Headers short of
  // the payload, 0 included, give zlib's Z_BUF_ERROR (-5), as the output cannot fit; damaged,
  // truncated or missing streams give Z_DATA_ERROR (-3).
  const struct {
    const char* name;
    std::vector<char> input;
    std::uint32_t maximum;
    std::string message;
  } cases[] = {
      {"three bytes", {'\x10', '\0', '\0'}, 512000000,
       "Error decompressing data in 'ZlibUncompressionStream::uncompress'.\nThe compressed data "
       "size is too small.\n"},
      {"all-ones header above the limit", allOnes, 512000000,
       "Error allocating memory buffer to decompress data.\nCompressed data size: " +
           std::to_string(allOnes.size()) +
           ".\nMax allowed data size: 512000000.\nTrying to allocate 4294967295 bytes.\nThe first "
           "bytes in the compressed data:\n" + text(allOnes)},
      {"header one byte short", withHeader(good, payload.size() - 1), 512000000, zlibError(-5)},
      {"header zero", withHeader(good, 0), 512000000, zlibError(-5)},
      {"damaged deflate data", damaged, 512000000, zlibError(-3)},
      {"damaged check value", badAdler, 512000000, zlibError(-3)},
      {"stream cut short", cut, 512000000, zlibError(-3)},
      {"no zlib stream at all", {'\x40', '\0', '\0', '\0', '<', '?', 'x', 'm', 'l'}, 512000000,
       zlibError(-3)},
      {"header only", {'\x40', '\0', '\0', '\0'}, 512000000, zlibError(-3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> output{'k', 'e', 'p', 't'};
    try {
      ZlibUncompressionStream().uncompress(output, c.input, c.maximum);
      ADD_FAILURE() << "no exception";
    } catch (const CompressionException& e) {
      EXPECT_EQ(c.message, e.getMessage());
    }
    // Every failure leaves the caller's output exactly as it was.
    EXPECT_EQ("kept", text(output));
  }
}

TEST(ZlibUncompressionStreamTest, AllocationMessageQuotesAtMost256RawBytes) {
  std::string data(1000, '\0');
  // Varied bytes so the quote can be checked byte by byte; a header of 600000000 exceeds the
  // 512000000 maximum.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  const std::vector<char> input = withHeader(containerOf(data), 600000000);
  ASSERT_GT(input.size(), 256u);
  try {
    std::vector<char> output;
    ZlibUncompressionStream().uncompress(output, input, 512000000);
    FAIL() << "no exception";
  } catch (const CompressionException& e) {
    const std::string& message = e.getMessage();
    const std::string lead = "in the compressed data:\n";
    // The quote is the container's first 256 bytes, header included, even though the input is
    // longer.
    EXPECT_EQ(text(input).substr(0, 256), message.substr(message.find(lead) + lead.size()));
  }
}

// The header is only an upper bound: an exact, a larger or an all-ones header all give the
// payload, and bytes after the stream's end are ignored.
TEST(ZlibUncompressionStreamTest, AHeaderIsOnlyTheMostTheDataMayGrowTo) {
  const std::vector<char> good = containerOf(payload);
  const struct {
    const char* name;
    std::vector<char> input;
    std::uint32_t maximum;
  } cases[] = {
      {"the writer's header", good, 512000000},
      {"the exact length", withHeader(good, payload.size()), 512000000},
      {"header equal to the maximum", withHeader(good, 1000), 1000},
      // Memory follows what the stream yields, so no 4 GB buffer is made for this.
      {"all-ones header without a limit", withHeader(good, 4294967295u), 4294967295u},
      {"bytes after the stream's end", [&] {
         std::vector<char> longer = good;
         longer.insert(longer.end(), {'t', 'a', 'i', 'l'});
         return longer;
       }(), 512000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> output{'o', 'l', 'd'};
    ZlibUncompressionStream().uncompress(output, c.input, c.maximum);
    EXPECT_EQ(payload, text(output));
  }
}

TEST(ZlibUncompressionStreamTest, AnEmptyPayloadFitsAZeroHeader) {
  std::vector<char> output{'o', 'l', 'd'};
  // An empty payload with header and maximum both 0 succeeds and replaces the old output with
  // nothing.
  ZlibUncompressionStream().uncompress(output, withHeader(containerOf(""), 0), 0);
  EXPECT_TRUE(output.empty());
}

}  // namespace

// Output beyond 16 MB is counted first and inflated into one buffer of its exact size
// (growing a buffer by copying holds old and new at once): the results stay those of
// zlib's one call at every size around the header.
TEST(ZlibUncompressionStreamTest, LargeOutputIsExactAtEveryHeader) {
  // 20 MB plus 7 bytes of 'x' with a letter every 4093 bytes, which puts it above the 16 MB point.
  std::string large(20 * 1024 * 1024 + 7, 'x');
  for (std::size_t i = 0; i < large.size(); i += 4093) large[i] = static_cast<char>('a' + i % 26);
  const std::vector<char> good = containerOf(large);
  const auto size = static_cast<std::uint32_t>(large.size());
  // The exact size, one more and all-ones must all give the same full output.
  for (const std::uint32_t header : {size, size + 1, 4294967295u}) {
    SCOPED_TRACE(header);
    std::vector<char> output;
    ZlibUncompressionStream().uncompress(output, withHeader(good, header), 4294967295u);
    EXPECT_EQ(large.size(), output.size());
    EXPECT_TRUE(text(output) == large);
  }
  std::vector<char> damagedLate = good;
  damagedLate[damagedLate.size() - 10] = static_cast<char>(damagedLate[damagedLate.size() - 10] ^ 0x55);
  // A header short by one byte or far short, 17 MB, still gives -5 above 16 MB; damage or a cut
  // near the end gives -3.
  const struct {
    const char* name;
    std::vector<char> input;
    int code;
  } failing[] = {
      {"a header one byte short", withHeader(good, size - 1), -5},
      {"a header far short", withHeader(good, 17 * 1024 * 1024), -5},
      {"damaged near the end", damagedLate, -3},
      {"cut near the end", std::vector<char>(good.begin(), good.end() - 10), -3},
  };
  for (const auto& c : failing) {
    SCOPED_TRACE(c.name);
    std::vector<char> output{'o', 'l', 'd'};
    try {
      ZlibUncompressionStream().uncompress(output, c.input, 4294967295u);
      ADD_FAILURE() << "no exception";
    } catch (const CompressionException& e) {
      EXPECT_EQ(zlibError(c.code), e.getMessage());
    }
    // Even on the path for large output, a failure leaves the caller's output as it was.
    EXPECT_EQ("old", text(output));
  }
}
