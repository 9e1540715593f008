// The simulated machine's file tree, DOS error codes and handle behaviour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_machine.h"

namespace mirdax::platform::sim {
namespace {

// These tests fix how the simulated machine resolves paths, numbers its handles and moves a file
// position, and which DOS error each misuse gives. Most start from a small tree with C:\WORK as
// the current directory, so bare names resolve there; the later ones use a bare machine to check
// the standard handles, redirection and drives. Results are checked twice where possible, through
// the handle and through the machine's own view of the file, screen or output.
std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Reads until a call gives 0 bytes, which is the end of the data. With the default chunk the ten
// bytes of PROGS.SRC come as 7, 3 and 0. A failed read is reported and ends the loop with what was
// gathered, since going on might never reach an end.
std::string read_all(SimMachine& machine, uint16_t handle, size_t chunk = 7) {
  std::string out;
  std::vector<uint8_t> buffer(chunk);
  for (;;) {
    DosResult result = machine.read(handle, buffer);
    EXPECT_TRUE(result.ok());
    if (!result.ok() || result.value == 0) return out;
    out.append(buffer.begin(), buffer.begin() + result.value);
  }
}

class SimFiles : public ::testing::Test {
 protected:
  SimFiles() {
    // Lower case and forward slashes are mixed in here on purpose, so that the lookups in upper
    // case depend on names being brought to one form.
    machine.add_file("C:\\WORK\\progs.src", "one\r\ntwo\r\n");
    machine.add_directory("c:/work/sub");
    machine.set_current_directory("C:\\WORK");
  }
  SimMachine machine;
};

TEST_F(SimFiles, TreeIsUpperCaseAndLookupsIgnoreCaseAndSeparator) {
  EXPECT_EQ(machine.files_in("C:\\WORK"), std::vector<std::string>{"PROGS.SRC"});
  EXPECT_EQ(machine.file("c:/Work/Progs.Src"), "one\r\ntwo\r\n");
  EXPECT_EQ(machine.file("PROGS.SRC"), "one\r\ntwo\r\n");  // relative to C:\WORK
  DosResult opened = machine.open("C:/work\\PROGS.src", Access::Read);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(opened.value, 5u);
  EXPECT_EQ(read_all(machine, 5), "one\r\ntwo\r\n");
}

TEST_F(SimFiles, OpenAndCreateErrorCodes) {
  // NOTE is a plain file, so a path that goes through it as if it were a directory gives
  // path_not_found, not file_not_found.
  machine.add_file("C:\\WORK\\NOTE", "x");
  struct Case {
    const char* name;
    uint16_t open_error;
    uint16_t create_error;
  };
  const Case cases[] = {
      {"C:\\WORK\\MISSING.TXT", dos_error::file_not_found, dos_error::none},
      {"C:\\NOSUCH\\PROGS.SRC", dos_error::path_not_found, dos_error::path_not_found},
      {"C:\\WORK\\NOTE\\X.TXT", dos_error::path_not_found, dos_error::path_not_found},
      {"C:\\WORK\\SUB", dos_error::access_denied, dos_error::access_denied},
      {"C:\\", dos_error::access_denied, dos_error::access_denied},
      {"Q:\\PROGS.SRC", dos_error::path_not_found, dos_error::path_not_found},
      {"C:\\NOSUCH\\NUL", dos_error::path_not_found, dos_error::path_not_found},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case works on its own copy, so a file or handle made by one cannot change the result of
    // the next.
    SimMachine fresh = machine;
    DosResult opened = fresh.open(c.name, Access::Read);
    EXPECT_EQ(opened.error, c.open_error);
    EXPECT_EQ(fresh.extended_error(), c.open_error);
    // This holds for the directories in the table as well: file() gives a value for files only.
    EXPECT_EQ(fresh.file(c.name), std::nullopt) << "open never creates";
    EXPECT_EQ(fresh.create(c.name).error, c.create_error);
    // Only the first case can be created, and it alone leaves a handle open.
    EXPECT_EQ(fresh.open_handles(), c.create_error == dos_error::none ? 1u : 0u);
  }
}

TEST_F(SimFiles, HandlesAreLowestFreeFromFive) {
  EXPECT_EQ(machine.open("PROGS.SRC", Access::Read).value, 5u);
  EXPECT_EQ(machine.create("LOG.TXT").value, 6u);
  EXPECT_EQ(machine.open("PROGS.SRC", Access::Read).value, 7u);
  EXPECT_TRUE(machine.close(6).ok());
  EXPECT_EQ(machine.open_handles(), 2u);
  // Closing 6 left a gap below 7, and the next open takes the gap before 8.
  EXPECT_EQ(machine.open("PROGS.SRC", Access::Read).value, 6u);
  EXPECT_EQ(machine.close(42).error, dos_error::invalid_handle);
  EXPECT_EQ(machine.read(42, {}).error, dos_error::invalid_handle);

  // Opens until the handle table is full; the failing open ends the loop.
  while (machine.open("PROGS.SRC", Access::Read).ok()) {
  }
  EXPECT_EQ(machine.extended_error(), dos_error::too_many_open_files);
  // Handles 5 to 19 are taken; with the five standard ones, 0 to 4, that makes DOS's usual twenty.
  EXPECT_EQ(machine.open_handles(), 15u);
}

TEST_F(SimFiles, CreateTruncatesAndOpensForReadAndWrite) {
  uint16_t handle = static_cast<uint16_t>(machine.create("progs.src").value);
  // The old contents are gone as soon as the file is created, before any write.
  EXPECT_EQ(machine.file("PROGS.SRC"), "");
  EXPECT_TRUE(machine.write(handle, bytes_of("abc")).ok());
  // The write left the position at 3, the end of the file, where read_all would get nothing.
  EXPECT_EQ(machine.seek(handle, 0, SeekFrom::Start).value, 0u);
  EXPECT_EQ(read_all(machine, handle), "abc");
}

TEST_F(SimFiles, WriteSeekAndCutAtThePosition) {
  uint16_t handle = static_cast<uint16_t>(machine.open("PROGS.SRC", Access::ReadWrite).value);
  EXPECT_EQ(machine.seek(handle, 0, SeekFrom::End).value, 10u);
  EXPECT_EQ(machine.seek(handle, -5, SeekFrom::Current).value, 5u);
  // Bytes 5 to 7 are overwritten in place; the CR and LF behind them stay.
  EXPECT_EQ(machine.write(handle, bytes_of("TWO")).value, 3u);
  EXPECT_EQ(machine.file("PROGS.SRC"), std::string("one\r\nTWO\r\n"));
  EXPECT_EQ(machine.seek(handle, 3, SeekFrom::Start).value, 3u);
  EXPECT_EQ(machine.write(handle, {}).value, 0u);  // cuts
  EXPECT_EQ(machine.file("PROGS.SRC"), "one");
  // A seek may go past the end: 3 + 5 = 8. The file grows only with the write that follows, which
  // puts zeros in bytes 3 to 7 and z in byte 8.
  EXPECT_EQ(machine.seek(handle, 5, SeekFrom::End).value, 8u);
  EXPECT_TRUE(machine.write(handle, bytes_of("z")).ok());  // gap filled with zeros
  // The length 9 is needed, as a string made from the literal alone would stop at its first zero.
  EXPECT_EQ(machine.file("PROGS.SRC"), std::string("one\0\0\0\0\0z", 9));

  // 9 - 20 would be before the start of the file, so the seek is refused.
  EXPECT_EQ(machine.seek(handle, -20, SeekFrom::Current).error, dos_error::invalid_function);
  EXPECT_EQ(machine.seek(handle, 0, SeekFrom::Current).value, 9u) << "failed seek keeps place";
  // The empty write that cut the file is logged too, as 0.
  EXPECT_EQ(machine.writes_to("C:\\WORK\\PROGS.SRC"), (std::vector<size_t>{3, 0, 1}));
}

TEST_F(SimFiles, AccessOfTheHandleIsEnforced) {
  uint8_t byte = 0;
  // Both handles are on the same file at once, so the refusals below come from each handle's own
  // access and not from the file.
  uint16_t reader = static_cast<uint16_t>(machine.open("PROGS.SRC", Access::Read).value);
  uint16_t writer = static_cast<uint16_t>(machine.open("PROGS.SRC", Access::Write).value);
  EXPECT_EQ(machine.write(reader, bytes_of("x")).error, dos_error::access_denied);
  EXPECT_EQ(machine.read(writer, {&byte, 1}).error, dos_error::access_denied);
  EXPECT_EQ(machine.file("PROGS.SRC"), "one\r\ntwo\r\n");
}

TEST_F(SimFiles, DevicesInAnyDirectory) {
  // A device name counts with an extension and in any directory that exists; in a missing one it
  // gives path_not_found, as the error table above shows.
  uint16_t nul =
      static_cast<uint16_t>(machine.open("C:\\WORK\\SUB\\NUL.TXT", Access::ReadWrite).value);
  uint16_t con = static_cast<uint16_t>(machine.open("con", Access::ReadWrite).value);
  uint16_t prn = static_cast<uint16_t>(machine.create("C:\\PRN").value);
  EXPECT_EQ(machine.device_info(nul).value, device_bits::char_device | device_bits::null_device);
  EXPECT_EQ(machine.device_info(con).value,
            device_bits::char_device | device_bits::console_input | device_bits::console_output);
  EXPECT_EQ(machine.device_info(prn).value, device_bits::char_device);
  EXPECT_EQ(machine.files_in("C:\\"), std::vector<std::string>{}) << "create made no file";

  // The null device reports all bytes as taken, and a read from it is at its end at once.
  EXPECT_EQ(machine.write(nul, bytes_of("gone")).value, 4u);
  EXPECT_EQ(read_all(machine, nul), "");

  machine.type("hi");
  // Once the typed keys are used up, a read from the console gives 0 bytes, which ends read_all.
  EXPECT_EQ(read_all(machine, con), "hi");
  EXPECT_TRUE(machine.write(con, bytes_of("ok")).ok());
  EXPECT_EQ(machine.row_text(0).substr(0, 2), "ok");

  // The printer answers with a critical error marked as coming from a character device, unlike a
  // disk file's.
  DosResult printed = machine.write(prn, bytes_of("x"));
  ASSERT_TRUE(printed.critical);
  EXPECT_EQ(printed.critical->code, critical_code::not_ready);
  EXPECT_TRUE(printed.critical->char_device);

  EXPECT_TRUE(machine.set_raw_mode(con).ok());
  EXPECT_TRUE(machine.device_info(con).value & device_bits::raw_mode);
  uint16_t file = static_cast<uint16_t>(machine.open("PROGS.SRC", Access::Read).value);
  EXPECT_EQ(machine.device_info(file).value, 0u);
  // Raw mode belongs to character devices, so a plain file refuses it.
  EXPECT_FALSE(machine.set_raw_mode(file).ok());
}

TEST(SimStandardHandles, ConsoleByDefault) {
  SimMachine machine;
  EXPECT_EQ(machine.device_info(standard_input).value,
            device_bits::char_device | device_bits::console_input);
  EXPECT_EQ(machine.device_info(standard_output).value,
            device_bits::char_device | device_bits::console_output);
  EXPECT_TRUE(machine.set_raw_mode(standard_output).ok());
  EXPECT_TRUE(machine.device_info(standard_output).value & device_bits::raw_mode);
  EXPECT_TRUE(machine.write(standard_output, bytes_of("on screen")).ok());
  EXPECT_EQ(machine.row_text(0).substr(0, 9), "on screen");
  EXPECT_EQ(machine.output(), "");
}

TEST(SimStandardHandles, Redirected) {
  SimMachine machine;
  machine.redirect_input("y\r\n");
  machine.redirect_output();
  EXPECT_EQ(machine.device_info(standard_input).value, 0u);
  EXPECT_EQ(machine.device_info(standard_output).value, 0u);
  EXPECT_EQ(read_all(machine, standard_input, 2), "y\r\n");
  EXPECT_TRUE(machine.write(standard_output, bytes_of("ab")).ok());
  // Direct console output follows the redirection as well: it joins the bytes written through the
  // handle and reaches neither the console text nor the screen.
  machine.console_output('c');
  EXPECT_EQ(machine.output(), "abc");
  EXPECT_EQ(machine.console_text(), "");
  // A blank screen gives nothing but line breaks, so no other character is found.
  EXPECT_EQ(machine.screen_text().find_first_not_of('\n'), std::string::npos);
}

TEST(SimDrives, CurrentDriveAndDirectory) {
  SimMachine machine;
  machine.add_drive('a');
  // The old text must be replaced even when the answer is empty, as it is for a root directory.
  std::string directory = "junk";
  // Drives count from 0 for A, so 2 is C and 3 does not exist here. The directory comes back
  // without drive letter or leading backslash.
  EXPECT_EQ(machine.current_drive(), 2);
  EXPECT_TRUE(machine.current_directory(2, directory).ok());
  EXPECT_EQ(directory, "");
  machine.set_current_directory("c:\\work\\sub");
  EXPECT_TRUE(machine.current_directory(2, directory).ok());
  EXPECT_EQ(directory, "WORK\\SUB");
  EXPECT_TRUE(machine.current_directory(0, directory).ok());
  EXPECT_EQ(directory, "");
  EXPECT_EQ(machine.current_directory(3, directory).error, dos_error::invalid_drive);
  EXPECT_EQ(machine.current_directory(200, directory).error, dos_error::invalid_drive);
}

}  // namespace
}  // namespace mirdax::platform::sim
