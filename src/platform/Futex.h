#pragma once
// Waiting on a 32-bit atomic word without polling: a waiter sleeps until the word is woken
// (or the time-out passes) and then looks at it again itself.
#include <atomic>
#include <cstdint>

/// Sleeps while `word` holds `expected`, at most `timeoutMs`; may return early.
void FutexWait(const std::atomic<int32_t>& word, int32_t expected, uint32_t timeoutMs);
/// Wakes every thread waiting on `word`.
void FutexWakeAll(std::atomic<int32_t>& word);
