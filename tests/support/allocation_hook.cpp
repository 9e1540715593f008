/*
 * Replaces the global operator new and delete so that a test can make memory run out at a chosen
 * allocation. Every replaced new goes through allocate, which counts the request and may refuse
 * it; every replaced delete goes through give_back, which lowers the memory in use. Both work on
 * one shared state of plain variables, which the arming and reporting functions set and read.
 */
#include "support/allocation_hook.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace mirdax::test_support {
namespace {

// The hook's state: process-wide by nature, as the functions it replaces.
struct HookState {
  long made = 0;
  long left = -1;  // allocations still to succeed before the limit is set; -1: not armed
  bool limited = false;
  size_t in_use = 0;
  size_t limit = 0;
  long failed = 0;
};

HookState& hook() {
  static HookState state;  // constant-initialised: ready before any allocation
  return state;
}

void* allocate(size_t size) {
  HookState& h = hook();
  ++h.made;
  // The limit is fixed once per arming, at the request after the countdown ends: with a count of
  // 2, the third request sets it to the bytes then in use.
  if (h.left == 0 && !h.limited) {
    h.limited = true;
    h.limit = h.in_use;
  }
  if (h.left > 0) --h.left;
  if (h.limited && h.in_use + size > h.limit) {
    ++h.failed;
    return nullptr;
  }
  // malloc(0) may return null, which would look like a failure.
  void* block = std::malloc(size == 0 ? 1 : size);
  // Counts the block's usable size, since give_back can ask for the same figure without a stored
  // size.
  if (block != nullptr) h.in_use += malloc_usable_size(block);
  return block;
}

void give_back(void* block) {
  if (block == nullptr) return;
  HookState& h = hook();
  size_t size = malloc_usable_size(block);
  h.in_use = h.in_use >= size ? h.in_use - size : 0;
  std::free(block);
}

}  // namespace

// Clearing the limited flag lets a new arming measure a new limit; the bytes in use and the total
// made carry on.
void fail_allocations_after(long count) {
  HookState& h = hook();
  h.left = count;
  h.limited = false;
  h.failed = 0;
}

// The failure count stays, so it can still be read afterwards.
void stop_failing_allocations() {
  HookState& h = hook();
  h.left = -1;
  h.limited = false;
}

long failed_allocations() {
  return hook().failed;
}

long allocations_made() {
  return hook().made;
}

}  // namespace mirdax::test_support

// The replaced functions. The aligned forms are left alone: nothing here
// asks for over-aligned memory.
void* operator new(size_t size) {
  void* block = mirdax::test_support::allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void* operator new[](size_t size) {
  return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return mirdax::test_support::allocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return mirdax::test_support::allocate(size);
}
void operator delete(void* block) noexcept {
  mirdax::test_support::give_back(block);
}
void operator delete[](void* block) noexcept {
  mirdax::test_support::give_back(block);
}
void operator delete(void* block, size_t) noexcept {
  mirdax::test_support::give_back(block);
}
void operator delete[](void* block, size_t) noexcept {
  mirdax::test_support::give_back(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  mirdax::test_support::give_back(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  mirdax::test_support::give_back(block);
}
