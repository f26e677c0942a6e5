// The signals of a run: the break signals ignored, termination and resize
// only recorded, so the key wait can act on them at a safe point.
#ifndef TOLVAN_CONSOLE_SIGNALS_H_
#define TOLVAN_CONSOLE_SIGNALS_H_

namespace tolvan {

/// SIGINT and the job-control stops from the terminal (SIGTSTP, SIGTTIN,
/// SIGTTOU) are ignored for the run; SIGTERM, SIGHUP and SIGQUIT are recorded
/// (and wake SignalWakeFd); SIGWINCH is recorded as a resize. SIGPIPE is
/// ignored so a closed standard output surfaces as a write error. Idempotent.
void InstallSignalHandlers();

/// Read end of a non-blocking self-pipe that gets a byte for every recorded
/// signal: the key wait polls it beside the input. -1 before
/// InstallSignalHandlers.
int SignalWakeFd();

/// Reads and discards whatever is waiting on SignalWakeFd.
void DrainSignalWake();

/// 0, or the termination signal recorded first.
int TerminationSignal();

/// True once after each resize.
bool TakeResize();

/// Thrown where a recorded termination is noticed. The entry closes the
/// channels, restores the terminal and exits with 128 + signal.
struct Terminated {
  int signal;
};

/// Throws Terminated when TerminationSignal() != 0.
void CheckTermination();

}  // namespace tolvan

#endif  // TOLVAN_CONSOLE_SIGNALS_H_
