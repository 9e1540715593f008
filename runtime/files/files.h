// Sequential text files: lines that end in CR LF, byte 26 ending the text.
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
