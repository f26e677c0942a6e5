// The channel table: opening, reading and writing lines, closing.
#include "files/channels.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <optional>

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

constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kEndOfFile = 26;
constexpr char kBlank = ' ';
// blankRun's value before it is first needed.
constexpr std::size_t kRunNotCounted = static_cast<std::size_t>(-1);

// The bytes ReadLine looks at one by one; every other byte is data.
bool IsLineByte(char c) {
  return c == kCr || c == kLf || c == '\0' || c == kEndOfFile;
}

// The first byte from `from` on that ReadLine looks at, or `end`: sixteen
// bytes at a time with the vectors every x86-64 processor has, then one at
// a time.
const char* FindLineByte(const char* from, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(kCr);
  const __m128i lf = _mm_set1_epi8(kLf);
  const __m128i nul = _mm_setzero_si128();
  const __m128i endOfFile = _mm_set1_epi8(kEndOfFile);
  while (end - from >= 16) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i found =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr),
                                  _mm_cmpeq_epi8(bytes, lf)),
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, nul),
                                  _mm_cmpeq_epi8(bytes, endOfFile)));
    if (const unsigned mask =
            static_cast<unsigned>(_mm_movemask_epi8(found))) {
      return from + std::countr_zero(mask);
    }
    from += 16;
  }
#endif
  while (from != end && !IsLineByte(*from)) ++from;
  return from;
}

}  // namespace

Channels::Channels(Host& host) : host_(host) {}

Channels::~Channels() {
  CloseAll();
}

bool Channels::IsOpen(int channel) const { return Find(channel) != nullptr; }


void Channels::OpenInput(int channel, std::string_view name) {
  Open(channel, name, false);
}

void Channels::OpenOutput(int channel, std::string_view name) {
  Open(channel, name, true);
}

void Channels::Open(int channel, std::string_view name, bool forOutput) {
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
    if (channel == 0) Raise(FailureCode::kBadFileNameOrNumber);
    if (channels_[channel]) Raise(FailureCode::kFileAlreadyOpen, normalised);
    // Looked up before the open: creating the output empties the file.
    const std::optional<FileIdentity> identity =
        host_.IdentifyFile(normalised);
    for (const std::unique_ptr<Channel>& other : channels_) {
      if (other && (forOutput || other->forOutput) &&
          (SameName(other->name, normalised) ||
           (identity && other->identity == identity))) {
        Raise(FailureCode::kFileAlreadyOpen, normalised);
      }
    }
    auto opened = std::make_unique<Channel>();
    opened->forOutput = forOutput;
    opened->name = std::move(normalised);
    try {
      opened->file = forOutput ? host_.CreateForWriting(opened->name)
                               : host_.OpenForReading(opened->name);
    } catch (const HostRefusal& refusal) {
      EndIfInterrupted(refusal);
      Raise(forOutput ? OutputOpenFailure(refusal.kind())
                      : InputOpenFailure(refusal.kind()),
            opened->name);
    }
    opened->identity = identity ? identity : host_.IdentifyFile(opened->name);
    channels_[channel] = std::move(opened);
  } catch (const std::bad_alloc&) {
    Raise(FailureCode::kOutOfMemory);
  }
}

void Channels::SetLineWidth(int channel, int width) {
  if (width < 1 || width > kNoLimit) Raise(FailureCode::kIllegalFunctionCall);
  Channel* c = Find(channel);
  if (!c) Raise(FailureCode::kBadFileNameOrNumber);
  c->width = width;
}

void Channels::SetReadHook(int channel, std::function<void()> hook) {
  Channel* c = Find(channel);
  if (!c) Raise(FailureCode::kBadFileNameOrNumber);
  c->readHook = std::move(hook);
}

void Channels::ReadBlock(Channel& c) {
  c.position = 0;
  c.fill = 0;
  if (c.readHook) c.readHook();
  try {
    c.fill = c.file->Read(c.buffer, kBlockSize);
  } catch (const HostRefusal& refusal) {
    EndIfInterrupted(refusal);
    Raise(ReadFailure(refusal.kind()), c.name);
  }
}

bool Channels::HasByte(Channel& c) {
  if (c.position == c.fill) {
    if (c.atEnd) return false;
    ReadBlock(c);
    if (c.fill == 0) {
      c.atEnd = true;
      return false;
    }
  }
  if (c.buffer[c.position] == kEndOfFile) {
    c.atEnd = true;
    c.position = c.fill;
    return false;
  }
  return true;
}

void Channels::Keep(InputLine& line, std::size_t& blankRun,
                    const char* from, const char* to) {
  std::string& text = line.text;
  const std::size_t count = static_cast<std::size_t>(to - from);
  // No run of blanks reaches its bound within a text this short.
  if (text.size() + count <= std::min(line.blankRunKept, line.lineKept)) {
    text.append(from, count);
    return;
  }
  if (line.cut) return;  // nothing more of the line counts
  if (blankRun == kRunNotCounted) {
    const std::size_t last = text.find_last_not_of(kBlank);
    blankRun = last == std::string::npos ? text.size() : text.size() - last - 1;
  }
  for (; from < to; ++from) {
    if (*from == kBlank) {
      if (blankRun >= line.blankRunKept ||
          text.size() >= line.lineKept) {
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

void Channels::ReadLine(int channel, InputLine& line) {
  Channel* found = Find(channel);
  if (!found) Raise(FailureCode::kBadFileNameOrNumber);
  Channel& c = *found;
  if (c.forOutput) Raise(FailureCode::kInputPastEndOfFile);
  if (c.dropLf) {
    if (HasByte(c) && c.buffer[c.position] == kLf) ++c.position;
    c.dropLf = false;
  }
  if (!HasByte(c)) Raise(FailureCode::kInputPastEndOfFile);

  line.text.clear();
  line.cut = false;
  std::size_t blankRun = kRunNotCounted;
  bool afterLf = false;
  try {
    for (;;) {
      if (c.position == c.fill && !HasByte(c)) break;
      const char* start = c.buffer + c.position;
      const char* end = c.buffer + c.fill;
      const char* stop = FindLineByte(start, end);
      if (stop != start) {
        Keep(line, blankRun, start, stop);
        c.position += static_cast<std::size_t>(stop - start);
        afterLf = false;
        if (stop == end) continue;
      }
      const char byte = *stop;
      if (byte == kEndOfFile) {
        c.atEnd = true;
        c.position = c.fill;
        break;
      }
      ++c.position;
      if (byte == kCr && !afterLf) {
        // The byte after the CR: an LF belongs to the line end. At the end
        // of the block it is looked at by the next ReadLine, so that a line
        // is returned without waiting for the block after it.
        if (c.position < c.fill) {
          if (c.buffer[c.position] == kLf) ++c.position;
        } else {
          c.dropLf = true;
        }
        break;
      }
      if (byte != 0) Keep(line, blankRun, stop, stop + 1);
      afterLf = byte == kLf;
    }
  } catch (const std::bad_alloc&) {
    Raise(FailureCode::kOutOfStringSpace);
  }
}

void Channels::WriteAnyLine(int channel, std::string_view text) {
  Channel* found = Find(channel);
  if (!found) Raise(FailureCode::kBadFileNameOrNumber);
  Channel& c = *found;
  if (!c.forOutput) Raise(FailureCode::kBadFileMode);
  if (c.width != kNoLimit && c.column != 0) {
    const std::size_t room =
        c.width > c.column ? static_cast<std::size_t>(c.width - c.column) : 0;
    if (text.size() > 255 || text.size() > room) Put(channel, c, "\r\n");
  }
  Put(channel, c, text);
  Put(channel, c, "\r\n");
  c.column = 0;
}

void Channels::Put(int channel, Channel& c, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t n = std::min(kBlockSize - c.fill, bytes.size());
    std::memcpy(c.buffer + c.fill, bytes.data(), n);
    c.fill += n;
    bytes.remove_prefix(n);
    if (c.fill == kBlockSize) Flush(channel, c);
  }
}

void Channels::Flush(int channel, Channel& c) {
  const std::size_t fill = c.fill;
  c.fill = 0;
  try {
    c.file->Write(std::string_view(c.buffer, fill));
  } catch (const HostRefusal& refusal) {
    EndIfInterrupted(refusal);
    const std::string name = c.name;  // `c` goes with a channel released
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

std::optional<FailureCode> Channels::Close(int channel, bool& interrupted) {
  std::unique_ptr<Channel> c = std::move(channels_[channel]);
  std::optional<FailureCode> failure;
  const auto note = [&](const HostRefusal& refusal) {
    if (refusal.kind() == Refusal::kInterrupted) interrupted = true;
    if (!failure) failure = WriteFailure(refusal.kind());
  };
  if (c->forOutput && c->fill > 0) {
    try {
      c->file->Write(std::string_view(c->buffer, c->fill));
    } catch (const HostRefusal& refusal) {
      note(refusal);
    }
  }
  try {
    c->file->Close();
  } catch (const HostRefusal& refusal) {
    note(refusal);
  }
  return failure;
}

void Channels::CloseChannels(std::initializer_list<int> channels) {
  for (auto it = std::rbegin(channels); it != std::rend(channels); ++it) {
    if (!IsOpen(*it)) continue;
    bool interrupted = false;
    const std::string name = channels_[*it]->name;
    if (const std::optional<FailureCode> failure = Close(*it, interrupted)) {
      if (interrupted) CheckTermination();
      Raise(*failure, name);
    }
  }
}

std::optional<Failure> Channels::CloseAll() {
  std::optional<Failure> first;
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
  if (refusal.kind() == Refusal::kInterrupted) CheckTermination();
}

}  // namespace tolvan
