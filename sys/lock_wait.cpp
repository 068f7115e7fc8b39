/*
 * Keeps one process-wide notice, which setting replaces in place.
 */
#include <utility>

#include "sys/file_system.h"

namespace tovikka {
namespace {

LockWaitNotice& Notice() {
  // Built on first call, so static initializers elsewhere can already use it.
  static LockWaitNotice notice;
  return notice;
}

}  // namespace

void SetLockWaitNotice(LockWaitNotice notice) { Notice() = std::move(notice); }

const LockWaitNotice& CurrentLockWaitNotice() { return Notice(); }

}  // namespace tovikka
