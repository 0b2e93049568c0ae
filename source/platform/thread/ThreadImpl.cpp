// Worker threads over the standard library's threads.
#include "platform/thread/ThreadImpl.h"

#include <future>
#include <system_error>

#include "exceptions/Assertion.h"

// The reports name the thread's fields as the handle-based design does.
#define THREAD_EXPECT(holds, text)                                                 \
  do {                                                                             \
    if (!(holds)) ::exceptions::reportAssertion(text, __FILE__, __LINE__);          \
  } while (false)

namespace platform::thread {

using com::dravix::products::vestrel::Runnable;

ThreadImpl::ThreadImpl(Runnable* runnable) : _runnable(runnable) {}

ThreadImpl::~ThreadImpl() {
  THREAD_EXPECT(_state == CREATED || _state == JOINED, "_state == CREATED || _state == JOINED");
  if (_thread.joinable()) {
    if (isCurrentThread()) {
      _thread.detach();
    } else {
      _thread.join();
    }
  }
  _state = DESTROYED;
}

void ThreadImpl::start() {
  try {
    THREAD_EXPECT(_state == CREATED, "_state == CREATED");
    THREAD_EXPECT(!_thread.joinable(), "!_thread");
    if (_state != CREATED || _thread.joinable()) return;
    // The new thread waits until its id is stored, so that the runnable may ask
    // isCurrentThread from the first moment.
    std::promise<void> idStored;
    _thread = std::thread([runnable = _runnable, stored = idStored.get_future()] {
      stored.wait();
      threadEntry(runnable);
    });
    _id = _thread.get_id();
    idStored.set_value();
    THREAD_EXPECT(_thread.joinable(), "_thread");
    THREAD_EXPECT(_id != std::thread::id(), "_id");
    _state = STARTED;
  } catch (...) {
    exceptions::reportAssertion("false", __FILE__, __LINE__);
  }
}

void ThreadImpl::join() {
  THREAD_EXPECT(_state == STARTED || _state == JOINED, "_state == STARTED || _state == JOINED");
  if (_state != STARTED) return;
  bool joined = false;
  try {
    _thread.join();
    joined = true;
  } catch (const std::system_error&) {
    // Joining from the thread itself would wait for ever; the thread goes on.
  }
  THREAD_EXPECT(joined, "ret == WAIT_OBJECT_0");
  if (joined) _state = JOINED;
}

bool ThreadImpl::isCurrentThread() const {
  const std::thread::id id = std::this_thread::get_id();
  THREAD_EXPECT(id != std::thread::id(), "id");
  return id == _id;
}

int ThreadImpl::threadEntry(Runnable* p) noexcept {
  THREAD_EXPECT(p != nullptr, "p");
  if (p == nullptr) return -1;
  try {
    p->run();
    return 0;
  } catch (...) {
    exceptions::reportAssertion("false", __FILE__, __LINE__);
    return -1;
  }
}

}  // namespace platform::thread
