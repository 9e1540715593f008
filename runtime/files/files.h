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
void write_line(Runtime& rt, FileNumber number, ByteString text, Site site = Site::current());
void close_file(Runtime& rt, FileNumber number, Site site = Site::current());
void close_all(Runtime& rt, Site site = Site::current());

}  // namespace mirdax::runtime
