// The signals of a run, recorded where they arrive: the break signals
// ignored; termination, resize, stop and continue only noted, so that the
// console and the file layer can act on them at a safe point.
#ifndef TOLVAN_BASE_SIGNALS_H_
#define TOLVAN_BASE_SIGNALS_H_

namespace tolvan {

/// SIGINT and the terminal's background stops (SIGTTIN, SIGTTOU) are ignored
/// for the run; SIGTERM, SIGHUP and SIGQUIT are recorded as a termination,
/// SIGWINCH as a resize, SIGTSTP as a stop request and SIGCONT as a continue;
/// each also wakes SignalWakeFd. SIGPIPE and SIGXFSZ are ignored, so a closed
/// standard output and a file-size limit surface as write errors. Idempotent.
void InstallSignalHandlers();

/// Read end of a non-blocking self-pipe that gets a byte for every recorded
/// signal: the key wait polls it beside the input. -1 before
/// InstallSignalHandlers.
int SignalWakeFd();

/// Reads and discards whatever is waiting on SignalWakeFd.
void DrainSignalWake();

/// 0, or the termination signal recorded first.
int TerminationSignal();

/// Each is true once after its signal arrived (any number of times).
bool TakeResize();
bool TakeStopRequest();
bool TakeContinued();

/// Stops the process as SIGTSTP by default does, and returns once it is
/// continued; the stop request handler is back in place afterwards.
void StopProcess();

/// Thrown where a recorded termination is noticed. The entry closes the
/// channels, restores the terminal and exits with 128 + signal.
struct Terminated {
  int signal;
};

/// Throws Terminated when TerminationSignal() != 0.
void CheckTermination();

}  // namespace tolvan

#endif  // TOLVAN_BASE_SIGNALS_H_
