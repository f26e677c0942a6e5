// The signals of a run, recorded where they arrive: every signal that would
// end the process noted as a termination; resize, stop and continue only
// noted, so that the console and the file layer can act on them at a safe
// point.
#ifndef TOLVAN_BASE_SIGNALS_H_
#define TOLVAN_BASE_SIGNALS_H_

namespace tolvan {

/// Every signal whose default action ends the process is recorded as a
/// termination: SIGTERM, SIGHUP, SIGQUIT, SIGINT (sent with kill, or typed
/// while the terminal's signal keys are on, but see RecordInterruptKeys),
/// SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPWR,
/// SIGSTKFLT and the real-time signals; one that was ignored when the program started (nohup, a
/// background job of a script) stays ignored. The synchronous faults
/// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS) keep their
/// default action. SIGWINCH is recorded as a resize, SIGTSTP as a stop
/// request, SIGCONT as a continue; each recorded signal also wakes
/// SignalWakeFd. SIGPIPE and SIGXFSZ are ignored, so a closed standard
/// output and a file-size limit surface as write errors; so are the
/// terminal's background stops (SIGTTIN, SIGTTOU).
///
/// No handler restarts an interrupted call: a call that waits (a read of a
/// pipe or a terminal, a write to one, the open of a FIFO, a poll) returns
/// EINTR when a signal is caught. The caller retries it while
/// TerminationSignal() is 0 and ends its wait otherwise. Idempotent.
void InstallSignalHandlers();

/// Read end of a non-blocking self-pipe that gets a byte for every recorded
/// signal: a wait polls it beside its own descriptor. -1 before
/// InstallSignalHandlers.
int SignalWakeFd();

/// Reads and discards whatever is waiting on SignalWakeFd.
void DrainSignalWake();

/// What a wait beside the wake-up pipe saw: `ready`, `fd` is ready for the
/// events asked (or has hung up, or the poll failed, for the call that
/// follows to report); `signalled`, a signal was recorded or interrupted
/// the poll (the pipe is drained, the signal stays recorded for whoever
/// acts on it), or a termination is recorded. Neither: the time ran out.
struct Woken {
  bool ready = false;
  bool signalled = false;
};
/// The one wait of the program, for every descriptor and every pause: until
/// `fd` is ready for `events`, a signal is recorded, or `timeoutMs` (-1: no
/// limit) has passed. `fd` -1 waits for a signal or the time only. Once a
/// termination is recorded no wait lasts past the way out's deadline
/// (TerminationTimeLeftMs), and every wait reports itself signalled, so
/// that a caller that retries sees the termination.
Woken WaitBesideSignals(int fd, short events, int timeoutMs);

/// The run's one clock: CLOCK_MONOTONIC in milliseconds.
long long MonotonicMs();
/// Milliseconds from now to `deadlineMs` of MonotonicMs(), 0 once it has
/// passed: the timeout of a wait that ends at a deadline.
int MsUntil(long long deadlineMs);

/// 0, or the termination signal recorded first.
int TerminationSignal();

/// How much of the way out's deadline is left, in milliseconds: the files
/// are flushed within kTerminationGraceMs of the termination signal, and
/// bytes the system has not taken by then are given up. -1 while no
/// termination is recorded, 0 once the deadline has passed.
inline constexpr int kTerminationGraceMs = 500;
int TerminationTimeLeftMs();

/// Each is true when its signal has arrived (any number of times) since it
/// was last asked, and clears the note.
bool ResizedSinceAsked();
bool StopRequestedSinceAsked();
bool ContinuedSinceAsked();
/// How many times the process has been continued (SIGCONT) since the
/// handlers were installed; ContinuedSinceAsked does not change it.
unsigned long ContinueCount();

/// From now on a SIGINT that the terminal sends (its interrupt key typed)
/// is recorded as that key instead of a termination, for keys read as the
/// terminal's own lines; one that a process sends (kill, timeout) stays a
/// termination.
void RecordInterruptKeys();
/// True when the terminal's interrupt key has been recorded since it was
/// last asked, and clears the note.
bool InterruptKeySinceAsked();

/// Stops the process as SIGTSTP by default does, and returns once it is
/// continued; the stop request handler is back in place afterwards.
void StopProcess();

/// What the console does for the signals of job control and of the window,
/// handed to the signals' owner once, when it takes the terminal. Each may
/// throw Terminated (a termination that arrives meanwhile).
class SignalActions {
 public:
  /// Before the process stops: the terminal put back as it was found.
  virtual void PutTerminalBack() = 0;
  /// Once continued: the terminal taken again when the process is in its
  /// foreground (the continue after its own stop, or after a stop that no
  /// program sees, such as SIGSTOP).
  virtual void TakeTerminalAgain() = 0;
  /// The screen drawn anew on the terminal as it is now: after a continue
  /// (the terminal's contents may be another program's), after a resize.
  virtual void Repaint() = 0;

 protected:
  ~SignalActions() = default;
};

/// Hands the owner the console's actions; nullptr when no terminal is held
/// any more, and a stop request then only stops the process.
void HandSignalActions(SignalActions* actions);

/// The one place where the recorded signals are acted on, called by every
/// wait of every layer once it wakes: a termination throws Terminated; a
/// stop request puts the terminal back (PutTerminalBack), stops the process
/// and, once it is continued, takes the terminal again; a continue of a stop
/// that no program sees takes it again; after either, and after a resize,
/// the screen is repainted. A stop request that arrives while the process
/// is stopped, or while it waits to be brought to the foreground, is
/// dropped: the continue carries on.
void ActOnSignals();

/// The owner's wait, for every wait of every layer: until `fd` is ready for
/// `events` (true) or `timeoutMs` has passed (false; -1 waits without
/// limit), acting on the signals first and on each that wakes it
/// (ActOnSignals; a termination throws Terminated). `fd` -1 is a pause.
bool WaitActingOnSignals(int fd, short events, int timeoutMs);

/// The owner's check, for a long loop that does not wait (one enormous
/// line, a long conversion): a termination throws Terminated and a stop
/// request is taken as ActOnSignals takes it, but no repaint happens here,
/// where a change to the screen or the transcript may be under way: the
/// repaint that a continue or a resize owes comes at the next wait.
void CheckSignals();

/// From now on a stop request stops the process at once, with the signal's
/// default action, drawing nothing: for the way out, once the terminal is
/// put back for good.
void StopAtOnceFromNow();

/// Thrown where a recorded termination is noticed. The entry closes the
/// channels, restores the terminal and ends by the signal (EndBySignal). It
/// is no std::exception on purpose: it is a way out of the run, not a
/// fault, and the entry's catch of std::exception for faults (which reports
/// one and exits 255) never takes it.
struct Terminated {
  int signal;
};

/// Throws Terminated when TerminationSignal() != 0.
void CheckTermination();

/// Ends the process by `signal` itself, so that its parent sees it killed by
/// that signal (a shell stops its script's loop, and shows 128 + the number
/// in $?): the signal's default action is put back and the signal raised,
/// unblocked. Exits with 128 + `signal` should the process survive it.
[[noreturn]] void EndBySignal(int signal);

}  // namespace tolvan

#endif  // TOLVAN_BASE_SIGNALS_H_
