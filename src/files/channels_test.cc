// Tests of the channel table on the test host, its files in memory.
#include "files/channels.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/signals.h"
#include "kit/failure_number.h"
#include "kit/files/fake_host.h"

namespace tolvan {
namespace {

using Call = FakeHost::Call;

// A line of `size` bytes with its CR LF: `size` + 2 bytes in the file.
std::string Line(int size, char fill = 'x') { return std::string(size, fill); }

// Drives a Channels table over a FakeHost that keeps its files in memory, and checks the lines
// read, the bytes that reach the files and the failure numbers raised. A test puts files on the
// host, opens numbered channels on them, and sets a refusal or a limit of free space just before
// the call that must meet it. FailureNumber runs one operation and gives its number, with 0 for no
// failure. Tests that loop over rows reuse the same channel numbers and file names, so a row that
// leaves a channel open affects the rows after it. The tests at the end build their own host and
// table, because they look at the table's destruction or end the process.
class ChannelsTest : public testing::Test {
 protected:
  // The text of the next line.
  std::string Read(int channel) {
    // Reads go through the one line_, so the text is copied out before a later read replaces it.
    channels_.ReadLine(channel, line_);
    return std::string(line_.text);
  }

  // Declared before channels_, so it is destroyed after it: the table's destructor may still write
  // buffered lines to the host.
  FakeHost host_;
  Channels channels_{host_};
  InputLine line_;
};

// Reads each file to its end on channel 2. The 26 rows and the NUL rows depend on how the bytes
// are spelled: a literal is broken after \x1a where a hex digit such as C follows, since the
// escape would take it in, and strings holding a NUL give their length, since they would otherwise
// stop there.
TEST_F(ChannelsTest, ReadLineByteRules) {
  // A CR ends a line and takes one LF after it, unless an LF stands before the CR. So
  // "A\r\r\nB\r\n" gives "A", an empty line and "B", while in "\n\r\n" the CR is data, the LF
  // after it too, and the end of the file ends the one line. In the split row, 511 bytes and the
  // CR fill a 512-byte block and the LF begins the next.
  const struct {
    const char* label;
    std::string bytes;
    std::vector<std::string> lines;
  } rows[] = {
      {"CR LF lines", "A\r\nB\r\n", {"A", "B"}},
      {"26 after the last CR LF", "A\r\nB\r\n\x1a", {"A", "B"}},
      {"nothing after the first 26",
       "A\r\nB\x1a"
       "C\r\nD\r\n",
       {"A", "B"}},
      {"last line without CR", "A\r\nB", {"A", "B"}},
      {"CR alone ends lines", "A\rB\rC", {"A", "B", "C"}},
      {"CR at the end of the data", "A\r", {"A"}},
      {"CR CR LF", "A\r\r\nB\r\n", {"A", "", "B"}},
      {"LF is data", "A\nB\r\n", {"A\nB"}},
      {"CR after LF is data", "A\n\rB\r\n", {"A\n\rB"}},
      {"LF CR LF", "\n\r\n", {"\n\r\n"}},
      {"NUL dropped", std::string("A\0B\r\n", 5), {"AB"}},
      {"NUL between LF and CR", std::string("A\n\0\rB", 5), {"A\n", "B"}},
      {"empty line", "\r\n", {""}},
      {"empty file", "", {}},
      {"26 first",
       "\x1a"
       "A\r\n",
       {}},
      {"CR LF split by the block", Line(511) + "\r\nB", {Line(511), "B"}},
      {"CR ends the block", Line(511) + "\rB\r\n", {Line(511), "B"}},
      {"26 in the second block", Line(600) + "\x1atail", {Line(600)}},
      {"CR in the second block",
       Line(300) + "\r\n" + Line(600, 'y') + "\r\n",
       {Line(300), Line(600, 'y')}},
      {"beyond the text limit", Line(40000) + "\r\n", {Line(40000)}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    host_.PutFile("C:\\IN.TXT", row.bytes);
    channels_.OpenInput(2, "C:\\IN.TXT");
    for (const std::string& line : row.lines) {
      EXPECT_EQ(Read(2), line);
    }
    // Reading past the end fails with 62 however often it is tried, and leaves the channel open.
    EXPECT_EQ(FailureNumber([&] { Read(2); }), 62);
    EXPECT_EQ(FailureNumber([&] { Read(2); }), 62);
    EXPECT_TRUE(channels_.IsOpen(2));
    // Frees number 2, as the next row's open would otherwise fail with 55.
    channels_.CloseChannels({2});
  }
}

// Each byte that ReadLine looks at is found at any place after a line's
// first byte, through the first sixteen bytes and past them.
TEST_F(ChannelsTest, LineBytesFoundAnywhereInTheLine) {
  const struct {
    const char* label;
    std::string bytes;
    std::string after;  // the line's rest when the byte is data or dropped
  } stops[] = {
      {"CR", "\r", ""},
      {"LF, then a CR that is data", "\n\r", "\n\r"},
      {"NUL", std::string(1, '\0') + "y", "y"},
      {"26", "\x1a", ""},
  };
  for (const auto& stop : stops) {
    // With `at` 3, the NUL row's file is "xxx", a NUL and "y", and reads as "xxxy". In the CR row
    // the file ends right after the CR, and no empty line may follow.
    for (int at = 1; at <= 40; ++at) {
      SCOPED_TRACE(std::string(stop.label) + " after " + std::to_string(at));
      host_.PutFile("C:\\IN.TXT", Line(at) + stop.bytes);
      channels_.OpenInput(2, "C:\\IN.TXT");
      EXPECT_EQ(Read(2), Line(at) + stop.after);
      EXPECT_EQ(FailureNumber([&] { Read(2); }), 62);
      channels_.CloseChannels({2});
    }
  }
}

// The file has 2004 bytes. The first read takes one block of 512 and returns four bytes of it as
// "AB" and its CR LF; the other 508 wait in the buffer for the second read.
TEST_F(ChannelsTest, ReadsAheadInBlocks) {
  host_.PutFile("C:\\IN.TXT", "AB\r\n" + Line(2000));
  channels_.OpenInput(2, "in.txt");
  EXPECT_EQ(Read(2), "AB");
  EXPECT_EQ(host_.readSizes(), (std::vector<std::size_t>{512}));
  EXPECT_EQ(Read(2), Line(2000));
  // The sizes are those asked for: the last block has just 468 bytes left to give, yet it counts
  // as 512.
  for (std::size_t size : host_.readSizes()) EXPECT_EQ(size, 512u);
}

// A line that a block leaves unfinished is moved to the front of the buffer
// with the next block read after it: the rules stay those of any line.
TEST_F(ChannelsTest, LinesAcrossBlocks) {
  // Leaves two bytes of the first 512-byte block. In the cases below the break after the next two
  // bytes, as in "ST" + "ART", marks where the second block begins.
  const std::string first = Line(508) + "\r\n";  // 510 bytes
  struct Case {
    std::string file;
    std::vector<std::string> lines;
  } cases[] = {
      {first + "ST" + "ART\r\nNEXT\r\n", {"START", "NEXT"}},
      // The CR ends the first block, its LF starts the second.
      {first + "A\r" + "\nB\r\n", {"A", "B"}},
      {first + "A\r" + "\rB", {"A", "", "B"}},
      // An LF before the CR makes it data.
      {first + "A\n" + "\r\r\n", {"A\n\r"}},
      {first + "ST" + "ART", {"START"}},
      {first + "ST" + "AR\x1aT\r\n", {"STAR"}},
      {first + "ST" + "A" + std::string(1, '\0') + "RT\r\n", {"START"}},
      {first + "ST" + Line(1000) + "\r\nB\r\n", {"ST" + Line(1000), "B"}},
  };
  // In the case "A\n" + "\r\r\n" the block ends on the LF, which must be remembered to make the
  // next CR data. The CR after that one follows a CR, not an LF, so it ends the line "A\n\r".
  for (const Case& c : cases) {
    // Traces the part after the 510 bytes that are the same in all cases.
    SCOPED_TRACE(c.file.substr(first.size()));
    host_.PutFile("C:\\IN.TXT", c.file);
    channels_.OpenInput(2, "C:\\IN.TXT");
    EXPECT_EQ(Read(2), Line(508));
    for (const std::string& line : c.lines) EXPECT_EQ(Read(2), line);
    EXPECT_EQ(FailureNumber([&] { Read(2); }), 62);
    channels_.CloseChannels({2});
  }
}

// A refused read loses the start of the line that waited for it, as it
// loses the bytes of any line gathered so far.
TEST_F(ChannelsTest, RefusedReadLosesTheUnfinishedLine) {
  host_.PutFile("C:\\IN.TXT", Line(508) + "\r\nST" + "ART\r\nNEXT\r\n");
  channels_.OpenInput(2, "C:\\IN.TXT");
  EXPECT_EQ(Read(2), Line(508));
  // The first block is already in the buffer with "ST" at its end, so the refusal meets the second
  // block, which the unfinished line needs.
  host_.Refuse(Call::kRead, Refusal::kOther);
  EXPECT_EQ(FailureNumber([&] { Read(2); }), 75);
  // The refusal held for one call and did not move the place in the file: the second block is now
  // read from its start, and "ST" is gone.
  EXPECT_EQ(Read(2), "ART");
  EXPECT_EQ(Read(2), "NEXT");
}

// A failure of a file's open, read, write or closing names the file, as
// normalised (as given, where the name cannot be normalised); the failures
// of a channel's use name none.
TEST_F(ChannelsTest, FailuresOfAFileNameIt) {
  host_.PutFile("C:\\IN.TXT", "a\r\n");
  struct Case {
    const char* label;
    // Run in the loop below, not when the table is built, so the rows act on the host one after
    // the other.
    std::function<void()> operation;
    int number;
    const char* file;
  };
  // The order of the rows matters. "refused read" leaves channel 2 open on IN.TXT, which "already
  // open" needs for its 55 and "channel's use" for its 54. "medium full" ends with channel 3
  // closed, so "refused closing" can open it again.
  const Case cases[] = {
      {"missing file", [&] { channels_.OpenInput(2, "c:missing.txt"); }, 53, "C:\\MISSING.TXT"},
      {"name that cannot be normalised", [&] { channels_.OpenInput(2, "C:\\A\"B"); }, 64,
       "C:\\A\"B"},
      {"refused read",
       [&] {
         channels_.OpenInput(2, "in.txt");
         host_.Refuse(Call::kRead, Refusal::kOther);
         Read(2);
       },
       75, "C:\\IN.TXT"},
      {"already open", [&] { channels_.OpenOutput(3, "IN.TXT"); }, 55, "C:\\IN.TXT"},
      {"medium full",
       [&] {
         channels_.OpenOutput(3, "OUT.DIR");
         host_.SetFreeSpace(0);
         // The line and its CR LF make 602 bytes, more than a block, so a write is tried at once
         // and meets the full medium.
         channels_.WriteLine(3, Line(600));
       },
       61, "C:\\OUT.DIR"},
      {"refused closing",
       [&] {
         host_.SetFreeSpace(1 << 20);
         channels_.OpenOutput(3, "OUT.DIR");
         // Three bytes stay in the buffer, so the refused write comes in the closing and not here.
         channels_.WriteLine(3, "b");
         host_.Refuse(Call::kWrite, Refusal::kSharing);
         channels_.CloseChannels({3});
       },
       70, "C:\\OUT.DIR"},
      {"channel's use", [&] { channels_.WriteLine(2, "x"); }, 54, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      c.operation();
      // An operation that raises nothing would otherwise pass unnoticed, since the checks stand in
      // the handler.
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), c.number);
      EXPECT_EQ(failure.file(), c.file);
    }
  }
}

// Here no part of a line had been gathered when the read was refused, so the next read loses
// nothing and gives "A", the file's first line.
TEST_F(ChannelsTest, RefusedReadKeepsChannelOpen) {
  for (const auto& [kind, number] :
       {std::pair{Refusal::kSharing, 70}, std::pair{Refusal::kOther, 75}}) {
    host_.PutFile("C:\\IN.TXT", "A\r\nB\r\n");
    channels_.OpenInput(2, "C:\\IN.TXT");
    host_.Refuse(Call::kRead, kind);
    EXPECT_EQ(FailureNumber([&] { Read(2); }), number);
    ASSERT_TRUE(channels_.IsOpen(2));
    EXPECT_EQ(Read(2), "A");
    channels_.CloseChannels({2});
  }
}

// Each row breaks more than one rule where it can, and the number tells which is checked first:
// the channel's range, then the name, then channel 0, then whether the channel or the file is in
// use, and last whether the file exists. Channel 2 with a missing file gives 55, not 53.
TEST_F(ChannelsTest, OpenChecksInOrder) {
  host_.PutFile("C:\\IN.TXT", "A\r\n");
  channels_.OpenInput(2, "C:\\IN.TXT");
  const struct {
    const char* label;
    int channel;
    const char* name;
    int input;
    // 0 means that the open succeeds: a missing file is an error for input, while output creates
    // it.
    int output;
  } rows[] = {
      {"channel above 255 before the name", 256, "q:\\x", 52, 52},
      {"negative channel before the name", -1, "q:\\x", 52, 52},
      {"name before channel 0", 0, "q:\\x", 68, 68},
      {"channel 0 before the same file", 0, "C:\\IN.TXT", 52, 52},
      {"name before an open channel", 2, "LongFileName.txt", 64, 64},
      {"open channel", 2, "C:\\OTHER.TXT", 55, 55},
      {"missing file", 4, "C:\\OTHER.TXT", 53, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(FailureNumber([&] { channels_.OpenInput(row.channel, row.name); }), row.input);
    EXPECT_EQ(FailureNumber([&] { channels_.OpenOutput(row.channel, row.name); }), row.output);
    // The last row's output open leaves channel 4 open. For the other rows there is nothing to
    // close, which is no failure.
    channels_.CloseChannels({4});
  }
  // The refused output opens must fail before they empty the file.
  EXPECT_EQ(host_.FileBytes("C:\\IN.TXT"), "A\r\n");
  // A name too long is refused, not cut to eight and three characters.
  EXPECT_FALSE(host_.HasFile("C:\\LONGFILE.NAM"));
}

TEST_F(ChannelsTest, SameFileRules) {
  host_.PutFile("C:\\IN.TXT", "A\r\n");
  channels_.OpenInput(2, "C:\\IN.TXT");
  channels_.OpenInput(4, "in.txt");  // two channels may read one file
  for (const char* name : {"C:\\IN.TXT", "c:in.TXT", "in.txt", "C:/IN.TXT"}) {
    SCOPED_TRACE(name);
    // The spellings differ in case, drive, directory and slash, but are normalised to one name
    // before they are compared.
    EXPECT_EQ(FailureNumber([&] { channels_.OpenOutput(3, name); }), 55);
  }
  EXPECT_EQ(host_.FileBytes("C:\\IN.TXT"), "A\r\n");
  EXPECT_EQ(Read(4), "A");

  // A file open for output shuts out a second open of either kind until its channel is closed.
  channels_.OpenOutput(3, "OUT.DIR");
  EXPECT_EQ(FailureNumber([&] { channels_.OpenInput(5, "C:\\OUT.DIR"); }), 55);
  EXPECT_EQ(FailureNumber([&] { channels_.OpenOutput(5, "C:\\OUT.DIR"); }), 55);
  channels_.CloseChannels({3});
  channels_.OpenInput(5, "C:\\OUT.DIR");
}

// The names stay different after normalising, here even in their drives, so the table must compare
// the files themselves and not just their names.
TEST_F(ChannelsTest, SameFileByAnotherRoute) {
  host_.AddDrive('F');
  host_.PutFile("F:\\00_INDEX.TXT", "A\r\n");
  host_.LinkFile("C:\\00_INDEX.TXT", "F:\\00_INDEX.TXT");
  host_.LinkFile("C:\\LINK.DIR", "F:\\00_INDEX.TXT");
  channels_.OpenInput(2, "F:\\00_Index.txt");
  for (const char* name : {"00_index.txt", "C:\\LINK.DIR"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FailureNumber([&] { channels_.OpenOutput(3, name); }), 55);
    EXPECT_FALSE(channels_.IsOpen(3));
  }
  EXPECT_EQ(host_.FileBytes("F:\\00_INDEX.TXT"), "A\r\n");
  channels_.OpenInput(4, "C:\\LINK.DIR");  // reading it twice is allowed
  EXPECT_EQ(Read(4), "A");
  // Frees the file for the opposite order: output first through the link, then input by the file's
  // own name.
  channels_.CloseAll();

  channels_.OpenOutput(3, "C:\\LINK.DIR");
  EXPECT_EQ(FailureNumber([&] { channels_.OpenInput(2, "F:\\00_INDEX.TXT"); }), 55);
}

// Of a long line no more is kept than the text limit needs; every line
// after it is read whole again.
TEST_F(ChannelsTest, LongLinesKeepTheirBoundedPart) {
  // The bounds the conversion sets.
  constexpr std::size_t kRun = 32768;
  constexpr std::size_t kAll = 4 * kRun;
  // The bounds stay in line_ across reads, so they hold for the rows and for the short line after
  // each.
  line_.blankRunKept = kRun;
  line_.lineKept = kAll;
  const std::string blanks(100000, ' ');
  const struct {
    const char* label;
    std::string line;
    std::string kept;
    // Set when a byte other than a blank or NUL is dropped beyond lineKept; dropped blanks do not
    // set it.
    bool cut;
  } rows[] = {
      {"blank runs kept to their bound", blanks + "x" + blanks + "y" + blanks,
       std::string(kRun, ' ') + "x" + std::string(kRun, ' ') + "y" + std::string(kRun, ' '), false},
      {"bytes after the bound cut the line", Line(kAll) + "y", Line(kAll), true},
      {"blanks after the bound do not", Line(kAll) + blanks, Line(kAll), false},
      {"bound reached through blank runs", "x" + blanks + Line(kAll) + "y",
       "x" + std::string(kRun, ' ') + Line(kAll - kRun - 1), true},
      {"NUL bytes are not kept", std::string(kAll + 10, '\0') + "x", "x", false},
  };
  // In the first row three runs of 32768 blanks and two letters make 98306 bytes, below the bound
  // of 131072. In the row reached through blank runs, "x", 32768 blanks and 98303 bytes come to
  // exactly 131072, and what follows is cut. The bound counts kept bytes, so the NUL row's 131082
  // NULs use none of it.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    host_.PutFile("C:\\IN.TXT", row.line + "\r\nnext\r\n");
    channels_.OpenInput(2, "C:\\IN.TXT");
    channels_.ReadLine(2, line_);
    EXPECT_EQ(line_.text.size(), row.kept.size());
    // Under EXPECT_TRUE a mismatch does not print strings of up to 131072 bytes.
    EXPECT_TRUE(line_.text == row.kept);
    EXPECT_EQ(line_.cut, row.cut);
    // The dropped rest must still be read up to its CR LF, or it would turn up here as the next
    // line; `cut` must also start afresh.
    channels_.ReadLine(2, line_);
    EXPECT_EQ(line_.text, "next");
    EXPECT_FALSE(line_.cut);
    channels_.CloseChannels({2});
  }
}

// One refusal can have a different number for each direction: kNotReady gives 75 for input and 71
// for output.
TEST_F(ChannelsTest, RefusedOpens) {
  const struct {
    Refusal kind;
    int input;
    int output;
  } rows[] = {
      {Refusal::kNoDirectory, 76, 76}, {Refusal::kTooManyFiles, 67, 67},
      {Refusal::kNoFile, 53, 53},      {Refusal::kAccessDenied, 75, 75},
      {Refusal::kSharing, 70, 67},     {Refusal::kWriteProtected, 75, 70},
      {Refusal::kNotReady, 75, 71},    {Refusal::kMediumFull, 75, 67},
      {Refusal::kOther, 75, 67},
  };
  host_.PutFile("C:\\F.TXT", "kept");
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.kind));
    // Set once for both opens below, so unlike a refused read it is not used up by the first.
    host_.RefuseOpen("C:\\F.TXT", row.kind);
    EXPECT_EQ(FailureNumber([&] { channels_.OpenInput(2, "F.TXT"); }), row.input);
    EXPECT_EQ(FailureNumber([&] { channels_.OpenOutput(3, "F.TXT"); }), row.output);
    EXPECT_FALSE(channels_.IsOpen(2));
    EXPECT_FALSE(channels_.IsOpen(3));
  }
  // No refused output open may have emptied the file.
  EXPECT_EQ(host_.FileBytes("C:\\F.TXT"), "kept");
}

TEST_F(ChannelsTest, NoMemoryForTheChannel) {
  host_.FailNextOpenForMemory();
  EXPECT_EQ(FailureNumber([&] { channels_.OpenOutput(3, "OUT.DIR"); }), 7);
  EXPECT_FALSE(channels_.IsOpen(3));
  // The memory must run out before the file is created, so that the failure leaves no empty file
  // behind. The open after this succeeds, on the same number.
  EXPECT_FALSE(host_.HasFile("C:\\OUT.DIR"));
  channels_.OpenOutput(3, "OUT.DIR");
}

TEST_F(ChannelsTest, WrongModeAndClosedChannels) {
  host_.PutFile("C:\\IN.TXT", "A\r\n");
  channels_.OpenInput(2, "IN.TXT");
  channels_.OpenOutput(3, "OUT.DIR");
  EXPECT_EQ(FailureNumber([&] { channels_.WriteLine(2, "x"); }), 54);
  // Reading an output channel counts as reading past the end, 62, while writing to an input
  // channel is a wrong mode, 54.
  EXPECT_EQ(FailureNumber([&] { Read(3); }), 62);
  // Numbers out of range and numbers not open give the same 52 here, unlike in CloseChannels,
  // which passes over them.
  for (int channel : {0, 1, 300, -5}) {
    SCOPED_TRACE(channel);
    EXPECT_EQ(FailureNumber([&] { channels_.WriteLine(channel, "x"); }), 52);
    EXPECT_EQ(FailureNumber([&] { Read(channel); }), 52);
  }
}

TEST_F(ChannelsTest, OpenOutputEmptiesAndWritesBytesUnchanged) {
  host_.PutFile("C:\\OUT.DIR", "old contents");
  channels_.OpenOutput(3, "OUT.DIR");
  // The old contents go at the open, before any line is written.
  EXPECT_EQ(host_.FileBytes("C:\\OUT.DIR"), "");
  // The length is given because the string holds a NUL. Its own CR LF and its 26 go through as
  // data; WriteLine adds one CR LF after the whole.
  const std::string odd("a\x1a\0\r\n\xff", 6);
  channels_.WriteLine(3, odd);
  channels_.WriteLine(3, "");
  channels_.WriteLine(3, Line(300));  // one line, however long
  channels_.CloseChannels({3});
  EXPECT_EQ(host_.FileBytes("C:\\OUT.DIR"), odd + "\r\n\r\n" + Line(300) + "\r\n");
}

// Ten lines of 98 bytes with their CR LF make 1000 bytes: one block of 512 is written on the way,
// and the remaining 488 wait for the close.
TEST_F(ChannelsTest, WritesWholeBlocksUntilClosed) {
  channels_.OpenOutput(3, "OUT.DIR");
  for (int i = 0; i < 10; ++i) channels_.WriteLine(3, Line(98));
  EXPECT_EQ(host_.writeSizes(), (std::vector<std::size_t>{512}));
  EXPECT_EQ(host_.FileBytes("C:\\OUT.DIR").size(), 512u);
  channels_.CloseChannels({3});
  EXPECT_EQ(host_.writeSizes(), (std::vector<std::size_t>{512, 488}));
  EXPECT_EQ(host_.FileBytes("C:\\OUT.DIR").size(), 1000u);
  channels_.OpenOutput(3, "OUT.DIR");  // the number is free again
}

// Flushing writes what the buffer holds at once. A refused write is held
// until the channel is closed; the lines written after it reach the file.
TEST_F(ChannelsTest, FlushWritesNowAndHoldsItsFailureForTheClose) {
  channels_.OpenOutput(3, "OUT.DIR");
  channels_.WriteLine(3, "kept");
  channels_.FlushOutput(3);
  channels_.FlushOutput(3);  // nothing more to write
  EXPECT_EQ(host_.writeSizes(), (std::vector<std::size_t>{6}));
  EXPECT_EQ(host_.FileBytes("C:\\OUT.DIR"), "kept\r\n");
  channels_.CloseChannels({3});

  for (const auto& [name, number] : {std::pair{"full medium", 61}, std::pair{"refused", 75}}) {
    SCOPED_TRACE(name);
    channels_.OpenOutput(3, "OUT.DIR");
    channels_.WriteLine(3, "lost");
    if (number == 61) {
      // Of the six bytes of "lost" and its CR LF, two fit, which leaves "lo" in the file.
      host_.SetFreeSpace(2);
    } else {
      host_.Refuse(Call::kWrite, Refusal::kOther);
    }
    // 0: the flush itself raises nothing, though its write failed.
    EXPECT_EQ(FailureNumber([&] { channels_.FlushOutput(3); }), 0);
    ASSERT_TRUE(channels_.IsOpen(3));
    // Makes room for "after", so that the failure at the close can come from the earlier flush
    // alone.
    host_.SetFreeSpace(100);
    channels_.WriteLine(3, "after");
    EXPECT_EQ(FailureNumber([&] { channels_.CloseChannels({3}); }), number);
    EXPECT_FALSE(channels_.IsOpen(3));
    EXPECT_EQ(host_.FileBytes("C:\\OUT.DIR"),
              (number == 61 ? "lo" : "") + std::string("after\r\n"));
  }
  EXPECT_EQ(host_.openFiles(), 0);
  EXPECT_EQ(FailureNumber([&] { channels_.FlushOutput(3); }), 52);
  host_.PutFile("C:\\IN.TXT", "A\r\n");
  channels_.OpenInput(2, "IN.TXT");
  EXPECT_EQ(FailureNumber([&] { channels_.FlushOutput(2); }), 54);
}

// Two lines written together land as the two written one after the other,
// wherever the block stands and whatever their lengths.
TEST_F(ChannelsTest, TwoLinesAtOnceAsOneAfterTheOther) {
  // With its CR LF the first line leaves the block with 2 bytes free for 508, one for 509 and none
  // for 510, so the pair begins just before, at and after a block's end.
  for (const int before : {0, 100, 400, 505, 508, 509, 510}) {
    for (const auto& [first, second] : {std::pair{0, 0}, std::pair{1, 2}, std::pair{80, 23},
                                        std::pair{600, 5}, std::pair{3, 1200}}) {
      SCOPED_TRACE(testing::Message() << before << " " << first << " " << second);
      for (const char* name : {"C:\\ONE.DIR", "C:\\TWO.DIR"}) {
        channels_.OpenOutput(3, name);
        channels_.WriteLine(3, Line(before));
        // The fourth character tells the names apart: 'O' in ONE, 'T' in TWO.
        if (name[3] == 'O') {
          channels_.WriteLine(3, Line(first, 'a'));
          channels_.WriteLine(3, Line(second, 'b'));
        } else {
          channels_.WriteLines(3, Line(first, 'a'), Line(second, 'b'));
        }
        // Shows that both ways leave the buffer fit for a further line.
        channels_.WriteLine(3, "end");
        channels_.CloseChannels({3});
      }
      EXPECT_EQ(host_.FileBytes("C:\\TWO.DIR"), host_.FileBytes("C:\\ONE.DIR"));
    }
  }
}

// The sixth line fills the first block, and its 512 bytes leave room for 188. Ten lines make 1000
// bytes, short of the second block's end at 1024, so the eleventh is the first to meet the full
// medium.
TEST_F(ChannelsTest, FullMediumFailsTheWriteThatFillsABlock) {
  host_.SetFreeSpace(700);
  channels_.OpenOutput(3, "OUT.DIR");
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(FailureNumber([&] { channels_.WriteLine(3, Line(98, 'a' + i)); }), 0);
  }
  EXPECT_EQ(FailureNumber([&] { channels_.WriteLine(3, Line(98)); }), 61);
  // A full medium closes the channel, where other refused writes leave it open.
  EXPECT_FALSE(channels_.IsOpen(3));
  EXPECT_EQ(host_.openFiles(), 0);
  const std::string bytes = host_.FileBytes("C:\\OUT.DIR");
  ASSERT_EQ(bytes.size(), 700u);
  EXPECT_EQ(bytes.substr(0, 100), Line(98, 'a') + "\r\n");
  EXPECT_EQ(FailureNumber([&] { channels_.WriteLine(3, "x"); }), 52);
}

// Seven lines make 700 bytes. The first block takes 512 of the 600 free, and the close can place
// 88 of the 188 left.
TEST_F(ChannelsTest, FullMediumFailsTheClose) {
  host_.SetFreeSpace(600);
  channels_.OpenOutput(3, "OUT.DIR");
  for (int i = 0; i < 7; ++i) channels_.WriteLine(3, Line(98));
  EXPECT_EQ(FailureNumber([&] { channels_.CloseChannels({3}); }), 61);
  EXPECT_FALSE(channels_.IsOpen(3));
  EXPECT_EQ(host_.FileBytes("C:\\OUT.DIR").size(), 600u);
}

TEST_F(ChannelsTest, RefusedWriteLosesThatBufferOnly) {
  for (const auto& [kind, number] :
       {std::pair{Refusal::kSharing, 70}, std::pair{Refusal::kOther, 75}}) {
    SCOPED_TRACE(number);
    channels_.OpenOutput(3, "OUT.DIR");
    // 500 bytes wait in the buffer; the next line passes 512 and brings on the refused write.
    for (int i = 0; i < 5; ++i) channels_.WriteLine(3, Line(98));
    host_.Refuse(Call::kWrite, kind);
    EXPECT_EQ(FailureNumber([&] { channels_.WriteLine(3, Line(98)); }), number);
    ASSERT_TRUE(channels_.IsOpen(3));
    channels_.WriteLine(3, "after");
    channels_.CloseChannels({3});
    // The five waiting lines and the whole of the sixth are lost, not just the 512 bytes of the
    // block.
    EXPECT_EQ(host_.FileBytes("C:\\OUT.DIR"), "after\r\n");
  }
}

TEST_F(ChannelsTest, CloseChannelsWorksFromTheLastEntry) {
  host_.PutFile("C:\\IN.TXT", "A\r\n");
  channels_.OpenInput(2, "IN.TXT");
  channels_.OpenOutput(3, "OUT.DIR");
  channels_.WriteLine(3, "kept");
  // Refuses the closing itself, after the buffered line has been written, so "kept" is in the file
  // in spite of the failure.
  host_.Refuse(Call::kCloseForWriting, Refusal::kOther);
  // Channel 3 comes first, as the last entry. It ends closed although it failed, and the failure
  // stops the call before it reaches channel 2.
  EXPECT_EQ(FailureNumber([&] { channels_.CloseChannels({2, 3}); }), 75);
  EXPECT_FALSE(channels_.IsOpen(3));
  EXPECT_TRUE(channels_.IsOpen(2));
  EXPECT_EQ(host_.FileBytes("C:\\OUT.DIR"), "kept\r\n");
  // Entries that are not open (7, and 3 by now) or out of range (999) are passed over.
  channels_.CloseChannels({2, 7, 3, 999});
  EXPECT_FALSE(channels_.IsOpen(2));
  EXPECT_EQ(host_.openFiles(), 0);
}

TEST_F(ChannelsTest, CloseAllTriesEveryChannel) {
  channels_.OpenOutput(3, "A.DIR");
  channels_.OpenOutput(9, "B.DIR");
  channels_.WriteLine(3, "a");
  channels_.WriteLine(9, "b");
  host_.Refuse(Call::kWrite, Refusal::kSharing);
  // The failure is returned, not thrown, once every channel has been tried; the refusal meets
  // channel 9 first.
  const std::optional<Failure> failure = channels_.CloseAll();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->code(), FailureCode::kPermissionDenied);
  EXPECT_EQ(failure->file(), "C:\\B.DIR") << "the first channel closed, the highest";
  EXPECT_FALSE(channels_.IsOpen(3));
  EXPECT_FALSE(channels_.IsOpen(9));
  EXPECT_EQ(host_.openFiles(), 0);
  // The refused write loses one channel's line; the other's is written.
  EXPECT_EQ(host_.FileBytes("C:\\A.DIR").size() + host_.FileBytes("C:\\B.DIR").size(), 3u);
}

TEST(ChannelsEndTest, DestroyingTheTableWritesBufferedLines) {
  FakeHost host;
  {
    Channels channels(host);
    channels.OpenOutput(3, "OUT.DIR");
    channels.WriteLine(3, "last");
  }
  // The inner block has destroyed the table while the host still lives, so the file can be looked
  // at here.
  EXPECT_EQ(host.FileBytes("C:\\OUT.DIR"), "last\r\n");
  EXPECT_EQ(host.openFiles(), 0);
}

// However long a line, the signals are checked before each block it reads:
// after a termination no block is read, and the read ends as Terminated. In
// a process of its own, since a termination stays recorded.
TEST(ChannelsDeathTest, TerminationEndsALongLinesRead) {
  // The signal is raised after the open and before the read, so the file is open but no block of
  // it has been read. The child's exit code tells the outcome: 0 as expected, 1 for another signal
  // or a block read, 2 if the read returned.
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        FakeHost host;
        host.PutFile("C:\\IN.TXT", std::string(4000, 'x') + "\r\n");
        Channels channels(host);
        channels.OpenInput(2, "IN.TXT");
        std::raise(SIGTERM);
        InputLine line;
        try {
          channels.ReadLine(2, line);
        } catch (const Terminated& terminated) {
          _exit(terminated.signal == SIGTERM && host.readSizes().empty() ? 0 : 1);
        }
        _exit(2);
      },
      testing::ExitedWithCode(0), "");
}

// A wait the host gave up for a termination signal ends the run where it
// waited (Terminated), and counts as a failure in the closing that ends it.
// After the signal nothing is opened and no block is written but by the way
// out, which writes the lines taken before it. In a process of its own,
// since a termination stays recorded.
TEST(ChannelsDeathTest, WaitGivenUpForATerminationEndsTheRun) {
  // Each step has its own exit code, so a failed run shows where it stopped. The three files
  // opened before the signal must be all that is open after the refused open of channel 4.
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        FakeHost host;
        host.PutFile("C:\\IN.TXT", "A\r\n");
        Channels channels(host);
        const auto terminates = [](auto operation) {
          // True for a Terminated that carries SIGTERM, false if the operation returns; other
          // exceptions pass through.
          try {
            operation();
          } catch (const Terminated& terminated) {
            return terminated.signal == SIGTERM;
          }
          return false;
        };
        channels.OpenInput(2, "IN.TXT");
        channels.OpenOutput(3, "OUT.DIR");
        channels.WriteLine(3, "a");
        channels.OpenOutput(5, "LAST.DIR");
        channels.WriteLine(5, "b");
        std::raise(SIGTERM);
        if (!terminates([&] { channels.OpenInput(4, "FIFO"); })) _exit(1);
        if (channels.IsOpen(4) || host.openFiles() != 3) _exit(1);
        InputLine line;
        host.Refuse(Call::kRead, Refusal::kInterrupted);
        if (!terminates([&] { channels.ReadLine(2, line); })) _exit(2);
        // A line that makes a block to write.
        if (!terminates([&] { channels.WriteLine(5, std::string(600, 'x')); })) _exit(3);
        host.Refuse(Call::kWrite, Refusal::kInterrupted);
        if (!terminates([&] { channels.CloseChannels({3}); })) _exit(4);
        const std::optional<Failure> closing = channels.CloseAll();
        if (closing || host.FileBytes("C:\\LAST.DIR") != "b\r\n") _exit(5);
        _exit(host.openFiles() == 0 ? 0 : 6);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tolvan
