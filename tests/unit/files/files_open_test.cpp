// Opening files: the order of the checks, the system's outcomes and what
// they become, the device words, and that a failed open leaves nothing open.
#include <string>
#include <vector>

#include "unit/files/file_fixture.h"

namespace mirdax::test {
namespace {

using runtime::at_end;
using runtime::close_file;
using runtime::read_line;
using runtime::write_line;
namespace dos = platform::dos_error;

// Both numbers lie outside 1 to 255, so each open has two things wrong. If the number were checked
// first, both would give BadFileNameOrNumber.
TEST_F(FileFixture, TheNameIsCheckedBeforeTheNumber) {
  EXPECT_EQ(error_of([&] { open("a*b", 0, OpenMode::Input); }), RunError::BadFileName);
  EXPECT_EQ(error_of([&] { open("q:x", 300, OpenMode::Input); }), RunError::DeviceUnavailable);
}

TEST_F(FileFixture, NumbersOutsideOneTo255AreRefused) {
  machine.add_file("C:\\A.TXT", "");
  for (int number : {0, -1, 256}) {
    EXPECT_EQ(error_of([&] { open("a.txt", number, OpenMode::Input); }),
              RunError::BadFileNameOrNumber)
        << number;
  }
  open("a.txt", 255, OpenMode::Input);
}

// The refusal comes from number 1 alone: the next test opens one file for input under two numbers,
// and the keyboard word opens for input when its number is free.
TEST_F(FileFixture, ANumberInUseIsRefusedWhateverTheName) {
  machine.add_file("C:\\A.TXT", "");
  open("a.txt", 1, OpenMode::Input);
  EXPECT_EQ(error_of([&] { open("a.txt", 1, OpenMode::Input); }), RunError::FileAlreadyOpen);
  EXPECT_EQ(error_of([&] { open("kybd:", 1, OpenMode::Input); }), RunError::FileAlreadyOpen);
}

// Each number keeps its own place in the file. With a shared place the second read would give "y".
TEST_F(FileFixture, OneFileMayBeReadUnderSeveralNumbers) {
  machine.add_file("C:\\A.TXT", "x\r\ny\r\n");
  open("a.txt", 1, OpenMode::Input);
  open("A.TXT", 2, OpenMode::Input);
  EXPECT_EQ(read(1), "x");
  EXPECT_EQ(read(2), "x");
}

// Both names resolve to the same full name, so output is refused whatever
// the mode of the channel already open.
TEST_F(FileFixture, AFileOpenElsewhereCannotBeOpenedForOutput) {
  machine.add_file("C:\\PROGS.SRC", "");
  for (OpenMode first : {OpenMode::Input, OpenMode::Output, OpenMode::Append}) {
    open("PROGS.SRC", 1, first);
    EXPECT_EQ(error_of([&] { open("progs.src", 2, OpenMode::Output); }), RunError::FileAlreadyOpen);
    EXPECT_EQ(error_of([&] { open("progs.src", 2, OpenMode::Append); }), RunError::FileAlreadyOpen);
    // This frees number 1 for the next round. Left open, it would make that round's first open
    // raise FileAlreadyOpen outside error_of.
    close_file(rt, 1);
  }
}

TEST_F(FileFixture, MissingFilesAndDirectories) {
  EXPECT_EQ(error_of([&] { open("a.txt", 1, OpenMode::Input); }), RunError::FileNotFound);
  EXPECT_EQ(error_of([&] { open("nodir\\a.txt", 1, OpenMode::Input); }), RunError::PathNotFound);
  EXPECT_EQ(error_of([&] { open("nodir\\a.txt", 1, OpenMode::Output); }), RunError::PathNotFound);
  open("new.txt", 1, OpenMode::Output);
  EXPECT_EQ(machine.file("C:\\NEW.TXT"), "");
  // The Output open in nodir stopped at the missing path without trying to create anything, so the
  // one Create belongs to new.txt.
  EXPECT_EQ(machine.calls(Call::Create), 1);
  EXPECT_EQ(machine.open_handles(), 1u);
}

// One row: the faults set up before an open and the error it has to raise. The system's code does
// not decide alone. Code 4 on the first Open becomes FileNotFound for Input, TooManyFiles for
// Output and PathFileAccessError for Append. Code 5 on Input is PathFileAccessError, but
// PermissionDenied when the extended error is a sharing violation.
struct OutcomeCase {
  // This is also the test's name, so it must be unique in the table and hold only letters, digits
  // and underscores.
  const char* what;
  OpenMode mode;
  std::vector<Fault> faults;
  RunError error;
  bool exists = false;
};

// Builds a fault for the nth call of its kind on F.TXT. With on(Call::Open, 5, 0, 2) the first
// Open runs as usual and the second fails with code 5; when Output meets a missing file, that
// second Open is the one after Create.
Fault on(Call call, uint16_t error, uint16_t extended = 0, int nth = 1) {
  Fault fault;
  fault.call = call;
  fault.path = "F.TXT";
  fault.nth = nth;
  fault.error = error;
  fault.extended_error = extended;
  return fault;
}

class OpenOutcome : public FileFixture, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(OpenOutcome, RaisesItsError) {
  if (GetParam().exists) machine.add_file("C:\\F.TXT", "");
  for (const Fault& fault : GetParam().faults) machine.inject(fault);
  EXPECT_EQ(error_of([&] { open("f.txt", 1, GetParam().mode); }), GetParam().error);
  EXPECT_TRUE(rt.channels.open.empty());
  // In the append_write_only row the first Open fails with code 5 and the second succeeds, yet the
  // whole open ends in an error. A handle was obtained there, and zero shows that it was closed
  // again.
  EXPECT_EQ(machine.open_handles(), 0u);
}

// The file F.TXT is missing unless the case says otherwise, so an output
// mode that passes the first open goes on to create it.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenOutcome,
    ::testing::Values(
        OutcomeCase{"input_path", OpenMode::Input, {on(Call::Open, 3)}, RunError::PathNotFound},
        OutcomeCase{
            "input_denied", OpenMode::Input, {on(Call::Open, 5)}, RunError::PathFileAccessError},
        OutcomeCase{"input_shared",
                    OpenMode::Input,
                    {on(Call::Open, 5, dos::sharing_violation)},
                    RunError::PermissionDenied},
        OutcomeCase{"input_other", OpenMode::Input, {on(Call::Open, 4)}, RunError::FileNotFound},
        OutcomeCase{"output_path", OpenMode::Output, {on(Call::Open, 3)}, RunError::PathNotFound},
        OutcomeCase{"output_locked",
                    OpenMode::Output,
                    {on(Call::Open, 5, dos::lock_violation)},
                    RunError::PermissionDenied},
        OutcomeCase{"output_other", OpenMode::Output, {on(Call::Open, 4)}, RunError::TooManyFiles},
        OutcomeCase{"append_path", OpenMode::Append, {on(Call::Open, 3)}, RunError::PathNotFound},
        OutcomeCase{
            "append_other", OpenMode::Append, {on(Call::Open, 4)}, RunError::PathFileAccessError},
        // Denied for reading and writing, but writable alone.
        OutcomeCase{"append_write_only",
                    OpenMode::Append,
                    {on(Call::Open, 5)},
                    RunError::PathFileAccessError,
                    true},
        OutcomeCase{"append_denied_twice",
                    OpenMode::Append,
                    {on(Call::Open, 5), on(Call::Open, 5, dos::sharing_violation, 2)},
                    RunError::PermissionDenied},
        OutcomeCase{"append_retry_missing",
                    OpenMode::Append,
                    {on(Call::Open, 5), on(Call::Open, 2, 0, 2)},
                    RunError::FileNotFound},
        OutcomeCase{"append_retry_other",
                    OpenMode::Append,
                    {on(Call::Open, 5), on(Call::Open, 4, 0, 2)},
                    RunError::PathFileAccessError},
        OutcomeCase{"create_directory_full",
                    OpenMode::Output,
                    {on(Call::Create, 5, dos::cannot_make_entry)},
                    RunError::TooManyFiles},
        OutcomeCase{"create_denied",
                    OpenMode::Append,
                    {on(Call::Create, 5)},
                    RunError::PathFileAccessError},
        OutcomeCase{
            "create_missing", OpenMode::Output, {on(Call::Create, 2)}, RunError::FileNotFound},
        OutcomeCase{
            "create_other_output", OpenMode::Output, {on(Call::Create, 3)}, RunError::TooManyFiles},
        OutcomeCase{"create_other_append",
                    OpenMode::Append,
                    {on(Call::Create, 4)},
                    RunError::PathFileAccessError},
        OutcomeCase{"reopen_denied",
                    OpenMode::Output,
                    {on(Call::Open, 5, 0, 2)},
                    RunError::PathFileAccessError},
        OutcomeCase{
            "reopen_other", OpenMode::Output, {on(Call::Open, 3, 0, 2)}, RunError::TooManyFiles}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

// This is the fault and mode of the create_denied row, which gives PathFileAccessError. Before DOS
// 3.0 there is no extended error to tell a full directory from a denied file, and the refusal
// becomes TooManyFiles.
TEST_F(FileFixture, BeforeDos3ARefusedCreateIsTooManyFiles) {
  machine.set_version(2, 11);
  restart();
  machine.inject(on(Call::Create, 5));
  EXPECT_EQ(error_of([&] { open("f.txt", 1, OpenMode::Append); }), RunError::TooManyFiles);
}

// The open fails for want of room and not because of the file, since it succeeds once the second
// string is released. One string holds at most 32767 bytes, so it takes two, 60767 bytes together,
// to fill the store far enough.
TEST_F(FileFixture, NoRoomForTheChannelIsOutOfMemory) {
  machine.add_file("C:\\A.TXT", "");
  ByteString one = result(std::string(32767, 'x'));
  ByteString two = result(std::string(28000, 'y'));
  EXPECT_EQ(error_of([&] { open("a.txt", 1, OpenMode::Input); }), RunError::OutOfMemory);
  EXPECT_EQ(machine.open_handles(), 0u);
  runtime::release(rt, two);
  open("a.txt", 1, OpenMode::Input);
  runtime::release(rt, one);
}

// Opening a system device such as nul includes a switch to raw mode. When that step fails, the
// channel and the system's handle both have to be given up.
TEST_F(FileFixture, ADeviceThatRefusesRawModeIsADeviceError) {
  machine.inject(failing(Call::SetRawMode, "NUL", 1));
  EXPECT_EQ(error_of([&] { open("nul", 1, OpenMode::Input); }), RunError::DeviceIoError);
  EXPECT_TRUE(rt.channels.open.empty());
  EXPECT_EQ(machine.open_handles(), 0u);
}

TEST_F(FileFixture, TheModeDecidesWhichOperationsWork) {
  machine.add_file("C:\\IN.TXT", "x\r\n");
  open("in.txt", 1, OpenMode::Input);
  open("out.txt", 2, OpenMode::Output);
  open("log.txt", 3, OpenMode::Append);
  EXPECT_EQ(error_of([&] { write_line(rt, 1, "x"); }), RunError::BadFileMode);
  for (int number : {2, 3}) {
    // On the same channel the two calls answer differently: reading reports the end of the file,
    // while asking for the end reports the wrong mode.
    EXPECT_EQ(error_of([&] { read_line(rt, number); }), RunError::InputPastEndOfFile);
    EXPECT_EQ(error_of([&] { at_end(rt, number); }), RunError::BadFileMode);
  }
  // Number 4 is in the valid range but not open, 0 and 256 are outside it, and all three get the
  // same error.
  for (int number : {0, 4, 256}) {
    EXPECT_EQ(error_of([&] { read_line(rt, number); }), RunError::BadFileNameOrNumber);
    EXPECT_EQ(error_of([&] { at_end(rt, number); }), RunError::BadFileNameOrNumber);
    EXPECT_EQ(error_of([&] { write_line(rt, number, "x"); }), RunError::BadFileNameOrNumber);
  }
}

struct DeviceCase {
  const char* name;
  OpenMode mode;
  // Empty where the open has to succeed, since error_of gives nullopt when nothing is raised.
  std::optional<RunError> error;
};

class DeviceWords : public FileFixture, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceWords, OpenAsTheDeviceSays) {
  EXPECT_EQ(error_of([&] { open(GetParam().name, 1, GetParam().mode); }), GetParam().error);
  // Device words are settled without an Open call to the system, even in the keyboard row that
  // succeeds.
  EXPECT_EQ(machine.calls(Call::Open), 0);
}

// The mode is tested before the device: scrn:x gives BadFileMode for Input but DeviceUnavailable
// for Output. For com1 and com2 the text after the colon matters: com1:9600,x is a BadFileName,
// while a well-formed text gets as far as DeviceUnavailable. Its fields may be left empty, as in
// com2:,e,7,1.5. The text after kybd: does not stop the open.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceWords,
    ::testing::Values(DeviceCase{"lpt1:foo.hc", OpenMode::Input, RunError::BadFileMode},
                      DeviceCase{"LPT3:", OpenMode::Input, RunError::BadFileMode},
                      DeviceCase{"scrn:x", OpenMode::Input, RunError::BadFileMode},
                      DeviceCase{"cons:x", OpenMode::Input, RunError::BadFileMode},
                      DeviceCase{"scrn:x", OpenMode::Output, RunError::DeviceUnavailable},
                      DeviceCase{"pipe:foo.hc", OpenMode::Input, RunError::DeviceUnavailable},
                      DeviceCase{"com1:foo.hc", OpenMode::Input, RunError::BadFileName},
                      DeviceCase{"com2:1foo", OpenMode::Input, RunError::BadFileName},
                      DeviceCase{"com1:9600,x", OpenMode::Input, RunError::BadFileName},
                      DeviceCase{"com1:9600,n,8,1,rs,cs500", OpenMode::Input,
                                 RunError::DeviceUnavailable},
                      DeviceCase{"com2:,e,7,1.5", OpenMode::Input, RunError::DeviceUnavailable},
                      DeviceCase{"com1:", OpenMode::Input, RunError::DeviceUnavailable},
                      DeviceCase{"kybd:", OpenMode::Output, RunError::BadFileMode},
                      DeviceCase{"kybd:foo.hc", OpenMode::Input, std::nullopt}));

TEST_F(FileFixture, TheKeyboardChannel) {
  open("kybd:foo.hc", 1, OpenMode::Input);
  // The keyboard refuses this question although its mode is Input, and not with the BadFileMode
  // that output channels give. The channel stays usable, as the read below shows.
  EXPECT_EQ(error_of([&] { at_end(rt, 1); }), RunError::IllegalFunctionCall);
  machine.type("hi\r");
  EXPECT_EQ(read(1), "hi");
  close_file(rt, 1);
  EXPECT_TRUE(rt.channels.open.empty());
}

// The channel being opened is released before the error is raised.
TEST_F(FileFixture, ADeviceFailureWhileOpening) {
  machine.add_file("C:\\A.TXT", "");
  // Opening also makes a DeviceInfo call. A critical error there becomes DeviceIoError, not one of
  // the file errors the table lists for failed Open and Create calls.
  machine.inject(critical(Call::DeviceInfo, "A.TXT", platform::critical_code::general_failure));
  EXPECT_EQ(error_of([&] { open("a.txt", 1, OpenMode::Input); }), RunError::DeviceIoError);
  EXPECT_TRUE(rt.channels.open.empty());
  EXPECT_EQ(machine.open_handles(), 0u);
}

}  // namespace
}  // namespace mirdax::test
