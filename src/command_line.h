// The command line: --help, --version and -- as every Linux command takes
// them, and nothing else.
#ifndef TOLVAN_COMMAND_LINE_H_
#define TOLVAN_COMMAND_LINE_H_

#include <optional>

namespace tolvan {

/// Reads the arguments with getopt_long. Returns nothing when the program is
/// to run (no argument, or only "--"). Otherwise the command line ends the
/// program, and the status to exit with is returned:
/// - --help or --version (or an unambiguous abbreviation): the text on
///   standard output, 0; 1 with "tolvan: write error: ..." on standard error
///   when the text cannot be written;
/// - an option it does not take, an argument to either option, or an
///   operand: getopt's line or "tolvan: extra operand 'x'", then "Try
///   'tolvan --help' for more information.", on standard error, 2.
/// The first of these in the order getopt_long reports them decides.
std::optional<int> HandleCommandLine(int argc, char* argv[]);

}  // namespace tolvan

#endif  // TOLVAN_COMMAND_LINE_H_
