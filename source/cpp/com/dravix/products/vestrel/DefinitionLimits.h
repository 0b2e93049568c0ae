// Bounds on what the definitions and their downloads may take, far above any honest file.
#pragma once

#include <cstdint>

namespace com::dravix::products::vestrel {

// Largest definitions document the uncompressor may produce, stored or downloaded.
constexpr std::uint32_t MAXIMUM_DEFINITIONS_SIZE = 512000000;
// Largest downloads: the update descriptor, a compressed definition file, its signature.
constexpr std::uint32_t MAXIMUM_DESCRIPTOR_SIZE = 1024 * 1024;
constexpr std::uint32_t MAXIMUM_CONTAINER_SIZE = 128 * 1024 * 1024;
constexpr std::uint32_t MAXIMUM_SIGNATURE_SIZE = 64 * 1024;

}  // namespace com::dravix::products::vestrel
