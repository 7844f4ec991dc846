/*
 * Holds the state a signal handler shares with the main flow in globals: the first signal is noted
 * and forwarded to the child's process group, and the main flow reads it back later.
 */
#include "platform/endsignal.h"

#include <signal.h>
#include <time.h>

#include <atomic>

namespace molvek {

namespace {

volatile sig_atomic_t g_end_signal = 0;
volatile sig_atomic_t g_orderly = 0;
volatile sig_atomic_t g_child_group = 0;
std::atomic<long long> g_deadline{0};

}  // namespace

void EnableOrderlyEnd(bool on) { g_orderly = on ? 1 : 0; }

bool NoteEndSignal(int sig) {
  if (g_end_signal != 0 || !g_orderly) return false;
  g_end_signal = sig;
  // The negative number addresses the whole group, 1234 becoming -1234; group 0 must not get here,
  // since kill would then signal the caller's own group.
  if (g_child_group > 0 && g_deadline.load() == 0) kill(-static_cast<pid_t>(g_child_group), sig);
  return true;
}

int EndSignal() { return g_end_signal; }

void SetChildGroup(int pgid) { g_child_group = pgid; }
int ChildGroup() { return g_child_group; }

void SetEndDeadline(long long steady_ms) { g_deadline = steady_ms; }
long long EndDeadline() { return g_deadline.load(); }

long long SteadyNowMs() {
  timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void ResetEndSignalForTesting() {
  g_end_signal = 0;
  g_child_group = 0;
  g_deadline = 0;
}

}  // namespace molvek
