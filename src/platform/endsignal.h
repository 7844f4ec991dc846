// An orderly end asked for by a signal (SIGTERM, SIGHUP): the handler only
// notes it and passes it to the process group of the outside program that
// runs, if any; the program ends through its usual shutdown once control
// is back in its hands. The program waits for a signalled child a bounded
// time, then kills its process group.
#pragma once

namespace molvek {

// Async-signal-safe. False when an end was already noted (a second signal
// is not to be kept waiting), or when nobody ends the program in order
// (EnableOrderlyEnd): the signal then ends it at once.
bool NoteEndSignal(int sig);
void EnableOrderlyEnd(bool on);
// The signal that asked for the end, or 0.
int EndSignal();

// The process group of the outside program that runs now (0: none).
// Async-signal-safe to read; set by the exec service around a run.
void SetChildGroup(int pgid);
int ChildGroup();

// Once the program is ending on a signal, the outside programs it still
// starts (putting an open inner archive back) are not signalled at once,
// but each is given until the deadline (a steady-clock time in
// milliseconds) and then killed.
void SetEndDeadline(long long steady_ms);
long long EndDeadline();  // 0: none
// The steady clock the deadline is on (CLOCK_MONOTONIC, milliseconds).
long long SteadyNowMs();

// How long a signalled outside program is waited for.
inline constexpr int kEndWaitMs = 5000;

void ResetEndSignalForTesting();

}  // namespace molvek
