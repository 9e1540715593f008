// Sequential text files: the channels of open files with their 512-byte
// blocks, opening in the three modes, lines that end in CR LF on writing and
// at CR on reading, byte 26 ending the text, devices, closing.
// Every failure raises its RunError; nothing returns an error code.
#pragma once

#include "runtime/errors/call_site.h"
#include "runtime/files/file_channel.h"
#include "runtime/strings/byte_string.h"

namespace mirdax::runtime {

struct Runtime;

void open_file(Runtime& rt, ByteString name, FileNumber number, OpenMode mode,
               Site site = Site::current());
ByteString read_line(Runtime& rt, FileNumber number, Site site = Site::current());
bool at_end(Runtime& rt, FileNumber number, Site site = Site::current());
// The source scan's way past the lines that cannot hold `text`. Where the
// file allows it, passes over such lines in bulk, adding each to
// `line_number` and leaving the last of them in `line`, exactly as reading
// them one by one with at_end and read_line would have left the channel and
// `line`. True when it went on to a line that holds the text: that line is
// then in `line` (as read_line and assign would have put it there) and is
// numbered `line_number`. False when the next line is for at_end and
// read_line: the end of the file, a line it cannot vouch for, or the edge of
// what the machine holds. It never raises an error.
bool pass_lines_without(Runtime& rt, FileNumber number, ByteString text, int32_t& line_number,
                        ByteString& line, Site site = Site::current());
void write_line(Runtime& rt, FileNumber number, ByteString text, Site site = Site::current());
void close_file(Runtime& rt, FileNumber number, Site site = Site::current());
void close_all(Runtime& rt, Site site = Site::current());

}  // namespace mirdax::runtime
