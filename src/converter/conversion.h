// The index conversion: the CD-ROM's file index in, the filebase import
// file out.
#ifndef TOLVAN_CONVERTER_CONVERSION_H_
#define TOLVAN_CONVERTER_CONVERSION_H_

#include <cstdint>

#include "converter/settings.h"

namespace tolvan {

class Channels;

/// The channel the index file is read on.
inline constexpr int kIndexChannel = 2;
/// The channel the filebase import file is written on.
inline constexpr int kOutputChannel = 3;

/// What the conversion tells its caller while it runs.
class ProgressNotice {
 public:
  virtual ~ProgressNotice() = default;
  /// At each path line, with the lines read so far, that path line included.
  virtual void NoticeProgress(std::int64_t linesRead) = 0;
  /// Every 1024 lines read: lets the caller flush its screen and act on the
  /// signals between lines (within one enormous line the file layer checks
  /// them itself). May throw; the conversion leaves at once.
  virtual void Tick() {}
  /// Once, when the end of the index is met, before the final write.
  virtual void NoticeEndOfIndex() {}
};

/// Converts the whole index on channel 2 into the import file on channel 3:
/// the seven header lines, then for each section of the index its path line
/// and, for each file line, a "#DESC: " line followed by the name-and-size
/// line, each entry written once after its last continuation line.
///
/// `counters` must be zero. Returns when a read meets the end of the index
/// (62, the only failure handled here), after writing the entry still
/// pending. Every other failure propagates with the counters as they stand
/// and every line written before it handed to the file layer: 6 (a column
/// setting that does not round into 16 bits) and 5 (a negative name length,
/// a description column below 1) at the first file line; 5 at the line that
/// would take a description or a path line past 32,767 bytes, the entry it
/// belongs to unwritten; 14 when no storage is left for a text
/// (also when `notice` throws std::bad_alloc); the read and write failures of
/// the file layer (61, 70, 75, ...); whatever else `notice` throws.
void ConvertIndex(Channels& channels, const Settings& settings, Counters& counters,
                  ProgressNotice& notice);

}  // namespace tolvan

#endif  // TOLVAN_CONVERTER_CONVERSION_H_
