// The engine's states; the user interface chooses its pages by them.
#pragma once

#include <cstdint>

namespace com::dravix::products::vestrel {

enum EngineState : std::int32_t {
  ENGINE_READY = 0,
  ENGINE_SCANNING = 1,
  ENGINE_SCAN_FINISHED = 2,
  ENGINE_SCAN_ERROR = 3,
  ENGINE_FIXING = 4,
  ENGINE_FIX_FINISHED = 5,
  ENGINE_FIX_ERROR = 6,
  ENGINE_UPDATING = 7,
  ENGINE_UPDATE_FINISHED_UPDATED = 8,
  ENGINE_UPDATE_NOT_NECESSARY = 9,
  ENGINE_UPDATE_ERROR = 10,
  ENGINE_UPDATE_CANCELLED = 11,
};

}  // namespace com::dravix::products::vestrel
