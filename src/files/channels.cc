// The channel table: opening, reading and writing lines, closing.
#include "files/channels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/failure.h"
#include "base/signals.h"
#include "files/host.h"
#include "files/normalise.h"
#include "files/refusal.h"

namespace tolvan {
namespace {

using line_marks::kCr;
using line_marks::kEndOfFile;
using line_marks::kLf;
constexpr char kBlank = ' ';
// blankRun's value before it is first needed.
constexpr std::size_t kRunNotCounted = static_cast<std::size_t>(-1);

}  // namespace

namespace line_marks {

#if defined(__SSE2__)
namespace {
// A byte is at or below 26 when the smaller of it and 26 is itself.
std::uint64_t LowBytes16(const char* at) {
  // The load is an unaligned one because a channel's buffer is a plain char array with no promise
  // of 16-byte alignment.
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  // The minimum is unsigned, so bytes from 128 up count as large. Byte 13 gives min(13, 26) = 13,
  // equal to itself, and sets its bit; byte 65 gives 26 and leaves it clear. Bit 0 belongs to the
  // first byte.
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(kEndOfFile)), bytes)));
}
}  // namespace

// Sixteen bytes at a time, with the vectors every x86-64 processor has.
void MarkLineBytes(const char* buffer, std::size_t fill, Marks& marks) {
  // Rounding up makes 100 bytes two words, so 128 bytes are looked at. The buffer's length is a
  // multiple of 64, which keeps the last word inside it; marks from stale bytes past `fill` are
  // ruled out by Next.
  const std::size_t words = (fill + kBits - 1) / kBits;
  for (std::size_t word = 0; word < words; ++word) {
    const char* at = buffer + word * kBits;
    marks[word] = LowBytes16(at) | LowBytes16(at + 16) << 16 | LowBytes16(at + 32) << 32 |
                  LowBytes16(at + 48) << 48;
  }
}
#else
void MarkLineBytes(const char* buffer, std::size_t fill, Marks& marks) {
  marks.fill(0);
  for (std::size_t i = 0; i < fill; ++i) {
    // Without the cast, bytes from 128 up would be negative where char is signed and would be
    // marked as low.
    if (static_cast<unsigned char>(buffer[i]) <= kEndOfFile) {
      marks[i / kBits] |= std::uint64_t{1} << (i % kBits);
    }
  }
}
#endif

}  // namespace line_marks

Channels::Channels(Host& host) : host_(host) {}

Channels::~Channels() { CloseAll(); }

bool Channels::IsOpen(int channel) const { return Find(channel) != nullptr; }

void Channels::OpenInput(int channel, std::string_view name) { Open(channel, name, false); }

void Channels::OpenOutput(int channel, std::string_view name) { Open(channel, name, true); }

// The checks run in a fixed order that decides which failure is told: channel range, name, channel
// 0, channel in use, file in use. The host file is opened only after all of them.
void Channels::Open(int channel, std::string_view name, bool forOutput) {
  // Nothing is opened after a termination.
  CheckTermination();
  if (channel < 0 || channel >= kChannelCount) {
    Raise(FailureCode::kBadFileNameOrNumber);
  }
  try {
    std::string normalised;
    try {
      normalised = NormaliseName(name, host_);
    } catch (const Failure& failure) {
      // A name that cannot be normalised is told as it was given.
      Raise(failure.code(), name);
    }
    // Zero passes the range check above so that a bad name is reported ahead of it.
    if (channel == 0) Raise(FailureCode::kBadFileNameOrNumber);
    if (channels_[channel]) Raise(FailureCode::kFileAlreadyOpen, normalised);
    // Looked up before the open: creating the output empties the file.
    const std::optional<FileIdentity> identity = host_.IdentifyFile(normalised);
    // Two channels clash only when at least one of them writes. The test that `identity` holds a
    // value matters: two empty optionals compare equal, and files the host could not identify
    // would otherwise all count as one.
    for (const std::unique_ptr<Channel>& other : channels_) {
      if (other && (forOutput || other->forOutput) &&
          (SameName(other->name, normalised) || (identity && other->identity == identity))) {
        Raise(FailureCode::kFileAlreadyOpen, normalised);
      }
    }
    // Nor is the output written into a file that the program's standard
    // streams read or write.
    if (forOutput && identity) {
      const std::vector<FileIdentity> streams = host_.StandardStreamFiles();
      if (std::ranges::find(streams, *identity) != streams.end()) {
        Raise(FailureCode::kFileAlreadyOpen, normalised);
      }
    }
    // The channel is built aside and enters the table as the last step, so any failure before that
    // leaves the slot free.
    auto opened = std::make_unique<Channel>();
    opened->forOutput = forOutput;
    opened->name = std::move(normalised);
    try {
      opened->file =
          forOutput ? host_.CreateForWriting(opened->name) : host_.OpenForReading(opened->name);
    } catch (const HostRefusal& refusal) {
      // A pending termination leaves from here as Terminated; otherwise the refusal goes on to be
      // told as a numbered failure.
      EndIfInterrupted(refusal);
      Raise(forOutput ? OutputOpenFailure(refusal.kind()) : InputOpenFailure(refusal.kind()),
            opened->name);
    }
    // A file that did not exist before the open had no identity then. It is asked for again so
    // that a later open by another route still finds the clash.
    opened->identity = identity ? identity : host_.IdentifyFile(opened->name);
    channels_[channel] = std::move(opened);
  } catch (const std::bad_alloc&) {
    Raise(FailureCode::kOutOfMemory);
  }
}

std::size_t Channels::ReadBlock(Channel& c, std::size_t at) {
  // The buffer is marked used up before anything that can throw, so a failed read cannot hand out
  // the old bytes a second time. Callers set `fill` again from the count returned.
  c.position = 0;
  c.fill = 0;
  // However long the line, a termination ends the read and a stop is taken.
  CheckSignals();
  try {
    return c.file->Read(c.buffer + at, kBlockSize);
  } catch (const HostRefusal& refusal) {
    EndIfInterrupted(refusal);
    Raise(ReadFailure(refusal.kind()), c.name);
  }
}

bool Channels::EnsureByte(Channel& c) {
  if (c.position == c.fill) {
    // Once the end is reached the file is not read again, so each later call gives the same
    // answer.
    if (c.atEnd) return false;
    const std::size_t got = ReadBlock(c, 0);
    c.fill = got;
    if (got == 0) {
      c.atEnd = true;
      return false;
    }
    line_marks::MarkLineBytes(c.buffer, got, c.marks);
  }
  // The byte at `position` is the next one of the data, so a 26 here ends the file. Moving
  // `position` to `fill` drops whatever follows it in the block.
  if (c.buffer[c.position] == kEndOfFile) {
    c.atEnd = true;
    c.position = c.fill;
    return false;
  }
  return true;
}

bool Channels::CarryLine(Channel& c) {
  const std::size_t rest = c.fill - c.position;
  // A pending LF has to be skipped before the line starts, and a rest above 512 bytes would leave
  // no room behind it for a full block.
  if (c.dropLf || c.atEnd || rest > line_marks::kCarried) return false;
  // Next takes a position below fill; with no byte left, the next line
  // starts in the next block.
  const std::size_t stop =
      rest == 0 ? c.fill : line_marks::Next(c.buffer, c.marks, c.position, c.fill);
  // A CR as the very last byte is carried too, because only the next block shows whether an LF
  // belongs to it. Any other line byte leaves the line to GatherLine.
  if (stop != c.fill && (stop + 1 != c.fill || c.buffer[stop] != kCr)) {
    return false;
  }
  // The two ranges can overlap, which memcpy does not allow. With 12 bytes left, they move to 0 to
  // 11, the next block is read at 12, and `fill` becomes up to 524.
  std::memmove(c.buffer, c.buffer + c.position, rest);
  const std::size_t got = ReadBlock(c, rest);
  c.fill = rest + got;
  line_marks::MarkLineBytes(c.buffer, c.fill, c.marks);
  // The carried bytes still lie between `position` and `fill`, so the caller goes on to gather
  // them as the file's last line.
  if (got == 0) {
    c.atEnd = true;
    return false;
  }
  return true;
}

void Channels::KeepBounded(InputLine& line, std::size_t& blankRun, const char* from,
                           const char* to) {
  std::string& text = line.storage;
  const auto count = static_cast<std::size_t>(to - from);
  // No run of blanks reaches its bound within a text this short.
  if (text.size() + count <= std::min(line.blankRunKept, line.lineKept)) {
    text.append(from, count);
    return;
  }
  if (line.cut) return;  // nothing more of the line counts
  // The first time a bound could matter, the blanks ending the stored text are counted backwards,
  // so a run that began in an earlier piece is still measured whole.
  if (blankRun == kRunNotCounted) {
    const std::size_t last = text.find_last_not_of(kBlank);
    blankRun = last == std::string::npos ? text.size() : text.size() - last - 1;
  }
  // With 2 blanks and 10 bytes allowed, "a", four blanks and "b" become "a", two blanks and "b":
  // the third and fourth blanks are skipped, and "b" sets the run back to 0.
  for (; from < to; ++from) {
    if (*from == kBlank) {
      // A blank over either bound is dropped without setting `cut`, so trailing blanks do not make
      // a line count as cut.
      if (blankRun >= line.blankRunKept || text.size() >= line.lineKept) {
        continue;
      }
      ++blankRun;
    } else if (text.size() >= line.lineKept) {
      line.cut = true;
      return;
    } else {
      blankRun = 0;
    }
    text += *from;
  }
}

void Channels::ReadAnyLine(int channel, InputLine& line) {
  Channel* found = Find(channel);
  if (!found) Raise(FailureCode::kBadFileNameOrNumber);
  Channel& c = *found;
  if (c.forOutput) Raise(FailureCode::kInputPastEndOfFile);
  // Most lines that the block leaves unfinished are taken where they lie,
  // their start carried to the front of the buffer.
  if (CarryLine(c) && TakeInBlock(c, line)) return;
  if (c.dropLf) {
    // The CR that ended the line before was the last byte of its block, so at most one LF is
    // skipped here.
    if (EnsureByte(c) && c.buffer[c.position] == kLf) ++c.position;
    c.dropLf = false;
  }
  // This comes before `line` is cleared, so a read at the end of the file leaves the caller's line
  // as it was.
  if (!EnsureByte(c)) Raise(FailureCode::kInputPastEndOfFile);

  line.storage.clear();
  line.text = {};
  line.cut = false;
  try {
    GatherLine(c, line);
  } catch (const std::bad_alloc&) {
    Raise(FailureCode::kOutOfStringSpace);
  }
  // The view is set only after gathering, since `storage` may move as it grows.
  line.text = line.storage;
}

// Each round appends the bytes up to the next one that needs a look, then decides about that one.
// `blankRun` and `afterLf` live outside the loop, so a line is treated alike wherever block
// boundaries fall in it.
void Channels::GatherLine(Channel& c, InputLine& line) {
  const std::size_t shortLine = std::min(line.blankRunKept, line.lineKept);
  std::string& text = line.storage;
  std::size_t blankRun = kRunNotCounted;
  bool afterLf = false;
  for (;;) {
    // The data may end without a CR; what has been gathered is then the last line.
    if (c.position == c.fill && !EnsureByte(c)) return;
    const char* start = c.buffer + c.position;
    const char* end = c.buffer + c.fill;
    const char* stop = c.buffer + line_marks::Next(c.buffer, c.marks, c.position, c.fill);
    if (stop != start) {
      const auto count = static_cast<std::size_t>(stop - start);
      if (text.size() + count <= shortLine) {
        text.append(start, count);
      } else {
        KeepBounded(line, blankRun, start, stop);
      }
      c.position += count;
      afterLf = false;
      if (stop == end) continue;
    }
    const char byte = *stop;
    if (byte == kEndOfFile) {
      c.atEnd = true;
      c.position = c.fill;
      return;
    }
    ++c.position;
    // For "a", LF, CR, "b", CR, LF the first CR follows an LF and is kept, the second ends the
    // line, and the text is "a", LF, CR, "b".
    if (byte == kCr && !afterLf) {
      TakeLfAfterCr(c);
      return;
    }
    // A NUL is not stored but still clears `afterLf`, so in LF, NUL, CR the CR ends the line.
    if (byte != 0) KeepBounded(line, blankRun, stop, stop + 1);
    afterLf = byte == kLf;
  }
}

void Channels::TakeLfAfterCr(Channel& c) {
  if (c.position < c.fill) {
    if (c.buffer[c.position] == kLf) ++c.position;
  } else {
    // Whether an LF follows is left open instead of reading on, so a finished line is returned
    // without waiting for another block.
    c.dropLf = true;
  }
}

void Channels::WriteAnyLine(int channel, std::string_view text) {
  Channel* found = Find(channel);
  if (!found) Raise(FailureCode::kBadFileNameOrNumber);
  Channel& c = *found;
  if (!c.forOutput) Raise(FailureCode::kBadFileMode);
  // After a termination no block is written but by the way out, which
  // writes what is buffered: the lines taken before the signal, whole.
  CheckTermination();
  Put(channel, c, text);
  Put(channel, c, "\r\n");
}

void Channels::Put(int channel, Channel& c, std::string_view bytes) {
  while (!bytes.empty()) {
    // A full buffer is written at once, so there is room here on each round. With `fill` at 510
    // and 5 bytes to add, 2 go in, the block is written, and the other 3 start the next.
    const std::size_t n = std::min(kBlockSize - c.fill, bytes.size());
    std::memcpy(c.buffer + c.fill, bytes.data(), n);
    c.fill += n;
    bytes.remove_prefix(n);
    if (c.fill == kBlockSize) Flush(channel, c);
  }
}

void Channels::Flush(int channel, Channel& c) {
  const std::size_t fill = c.fill;
  // The count is cleared before the write so that a refused block is not written again later.
  c.fill = 0;
  try {
    c.file->Write(std::string_view(c.buffer, fill));
  } catch (const HostRefusal& refusal) {
    EndIfInterrupted(refusal);
    const std::string name = c.name;  // `c` goes with a channel released
    // Moving the channel out frees its number even if closing fails. A refusal from that close is
    // dropped, because the failed write is the one reported.
    if (refusal.kind() == Refusal::kMediumFull) {
      std::unique_ptr<Channel> released = std::move(channels_[channel]);
      try {
        released->file->Close();
      } catch (const HostRefusal&) {
      }
    }
    Raise(WriteFailure(refusal.kind()), name);
  }
}

void Channels::FlushOutput(int channel) {
  Channel* c = Find(channel);
  if (!c) Raise(FailureCode::kBadFileNameOrNumber);
  if (!c->forOutput) Raise(FailureCode::kBadFileMode);
  const std::size_t fill = c->fill;
  if (fill == 0) return;
  c->fill = 0;
  try {
    c->file->Write(std::string_view(c->buffer, fill));
  } catch (const HostRefusal& refusal) {
    EndIfInterrupted(refusal);
    // The first failure is kept; later ones do not replace it.
    if (!c->heldFailure) c->heldFailure = WriteFailure(refusal.kind());
  }
}

std::optional<FailureCode> Channels::Close(int channel, bool& interrupted) {
  // The caller must have made sure that the channel is open. Taking it out of the table first
  // frees the number whatever the write and the close do.
  std::unique_ptr<Channel> c = std::move(channels_[channel]);
  std::optional<FailureCode> failure = c->heldFailure;
  const auto note = [&](const HostRefusal& refusal) {
    if (refusal.kind() == Refusal::kInterrupted) interrupted = true;
    // A failure held from an earlier flush comes before both of these, and a refused write before
    // a refused close.
    if (!failure) failure = WriteFailure(refusal.kind());
  };
  if (c->forOutput && c->fill > 0) {
    try {
      c->file->Write(std::string_view(c->buffer, c->fill));
    } catch (const HostRefusal& refusal) {
      note(refusal);
    }
  }
  // The file is closed even when its last block could not be written.
  try {
    c->file->Close();
  } catch (const HostRefusal& refusal) {
    note(refusal);
  }
  return failure;
}

void Channels::CloseChannels(std::initializer_list<int> channels) {
  for (auto it = std::rbegin(channels); it != std::rend(channels); ++it) {
    // This also passes over a number listed twice, whose slot is empty by the second time.
    if (!IsOpen(*it)) continue;
    bool interrupted = false;
    // The name is copied because Close destroys the channel that holds it.
    const std::string name = channels_[*it]->name;
    if (const std::optional<FailureCode> failure = Close(*it, interrupted)) {
      // A termination takes precedence over the failure it caused.
      if (interrupted) CheckTermination();
      Raise(*failure, name);
    }
  }
}

std::optional<Failure> Channels::CloseAll() {
  std::optional<Failure> first;
  // Channel 0 is left out because Open refuses it.
  for (int channel = kChannelCount - 1; channel > 0; --channel) {
    if (!channels_[channel]) continue;
    bool interrupted = false;
    const std::string name = channels_[channel]->name;
    const std::optional<FailureCode> failure = Close(channel, interrupted);
    if (!first && failure) first.emplace(*failure, name);
  }
  return first;
}

void Channels::EndIfInterrupted(const HostRefusal& refusal) {
  // This returns normally when no termination is pending, so callers must go on to handle the
  // refusal themselves.
  if (refusal.kind() == Refusal::kInterrupted) CheckTermination();
}

}  // namespace tolvan
