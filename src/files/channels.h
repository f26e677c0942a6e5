// Line-oriented text files on numbered channels 1 to 255.
#ifndef TOLVAN_FILES_CHANNELS_H_
#define TOLVAN_FILES_CHANNELS_H_

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace tolvan {

class Host;

/// The table of open channels. Every operation either completes or raises
/// one numbered failure (files/failure.h); what survives a failure is stated
/// with each operation.
class Channels {
 public:
  /// `host` must outlive the table.
  explicit Channels(Host& host);
  ~Channels();
  Channels(const Channels&) = delete;
  Channels& operator=(const Channels&) = delete;

  /// Opens an existing file for reading. Raises 52, 53, 55, 64, 67, 68, 70,
  /// 75, 76 or 7; a failed open leaves the channel free and touches no file.
  void OpenInput(int channel, std::string_view name);
  /// Creates or empties a file for writing. Raises 52, 55, 64, 67, 68, 70,
  /// 71, 75, 76 or 7.
  void OpenOutput(int channel, std::string_view name);
  /// Raises 5 for a width outside 1..255 (tested first), 52 for a channel
  /// that is not open. 255 means no limit.
  void SetLineWidth(int channel, int width);
  /// The next line without its line end. Raises 52 (not open), 62 (open for
  /// output, or at end of file), 70 or 75 (read refused; channel stays open).
  std::string ReadLine(int channel);
  /// Writes the text and CR LF through the channel's 512-byte buffer. Raises
  /// 52, 54, 61 (medium full: channel closed and released), 70 or 75 (write
  /// refused: channel stays open, that buffer is lost).
  void WriteLine(int channel, std::string_view text);
  /// Closes the listed channels that are open, last entry first, writing
  /// buffered output. A failure (61, 70, 75) still releases that channel and
  /// leaves the entries not yet worked through open.
  void CloseChannels(std::initializer_list<int> channels);
  /// Closes every open channel as CloseChannels does (the closing that ends
  /// the program). Raises the first failure after trying all of them.
  void CloseAll();
  bool IsOpen(int channel) const;

 private:
  struct Channel;
  Host& host_;
  std::unique_ptr<Channel> channels_[256];
};

}  // namespace tolvan

#endif  // TOLVAN_FILES_CHANNELS_H_
