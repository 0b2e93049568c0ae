// Speed of the definition files' container and signature check on definitions of a
// realistic size, and the cost of a header that asks for far more than the data holds.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "compression/ZlibCompressionStream.h"
#include "compression/ZlibUncompressionStream.h"
#include "encryption/pki/MsCheckSignature.h"
#include "encryption/pki/MsCreateSignature.h"
#include "encryption/pki/RsaKeyPair.h"
#include "io/file/TestStreamImpl.h"

namespace {

// Definitions XML of about bytes bytes, shaped like the shipped ones.
std::vector<char> definitions(std::size_t bytes) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vestrel-definition>\n";
  for (std::size_t i = 0; xml.size() < bytes; ++i) {
    const std::string name = "host" + std::to_string(i * 7919 % 1000003) + ".example";
    xml += "<domain add=\"true\" recommend=\"true\">" + name + "</domain>\n";
    xml += "<host block=\"true\" recommend=\"true\">www." + name + "</host>\n";
  }
  xml += "</vestrel-definition>\n";
  return {xml.begin(), xml.end()};
}

std::vector<char> containerOf(const std::vector<char>& xml) {
  std::vector<char> container;
  compression::ZlibCompressionStream().compress(container, xml, 4294967295u);
  return container;
}

void BM_Compress(benchmark::State& state) {
  const std::vector<char> xml = definitions(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(containerOf(xml));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_Compress)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// header: 0 for the writer's own (2 x length + 12), else the value to put there.
void uncompressWith(benchmark::State& state, std::uint32_t header) {
  const std::vector<char> xml = definitions(static_cast<std::size_t>(state.range(0)));
  std::vector<char> container = containerOf(xml);
  if (header != 0) {
    for (int i = 0; i < 4; ++i) container[i] = static_cast<char>(header >> (8 * i));
  }
  for (auto _ : state) {
    std::vector<char> output;
    compression::ZlibUncompressionStream().uncompress(output, container, 4294967295u);
    benchmark::DoNotOptimize(output.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}

void BM_Uncompress(benchmark::State& state) { uncompressWith(state, 0); }
BENCHMARK(BM_Uncompress)->Arg(64 << 10)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// Costs what the data costs, not the 4 GB the header names.
void BM_UncompressAllOnesHeader(benchmark::State& state) { uncompressWith(state, 4294967295u); }
BENCHMARK(BM_UncompressAllOnesHeader)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// zlib's one call into a buffer of the header's size: what stepwise inflating replaced.
void BM_UncompressOneCallReference(benchmark::State& state) {
  const std::vector<char> xml = definitions(static_cast<std::size_t>(state.range(0)));
  const std::vector<char> container = containerOf(xml);
  const uLongf header = 2 * xml.size() + 12;
  for (auto _ : state) {
    std::vector<char> output(header);
    uLongf length = header;
    ::uncompress(reinterpret_cast<Bytef*>(output.data()), &length,
                 reinterpret_cast<const Bytef*>(container.data() + 4), container.size() - 4);
    output.resize(length);
    benchmark::DoNotOptimize(output.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_UncompressOneCallReference)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

void BM_CheckSignature(benchmark::State& state) {
  const std::vector<char> xml = definitions(static_cast<std::size_t>(state.range(0)));
  const auto key = encryption::pki::RsaKeyPair::generate(2048);
  const auto signed_ = encryption::pki::MsCreateSignature().sign(key, xml);
  const std::string blob = key.publicKeyBlob();
  const std::string signature(signed_.signature.begin(), signed_.signature.end());
  for (auto _ : state) {
    io::file::TestStreamImpl publicKey(blob);
    io::file::TestStreamImpl value(signature);
    benchmark::DoNotOptimize(encryption::pki::MsCheckSignature().check(publicKey, xml, value));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_CheckSignature)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
