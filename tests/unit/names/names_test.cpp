// Name resolution: devices, drives and the current directory, upper case,
// dots, the short form of components, and the names that are refused.
#include <string>
#include <variant>

#include "runtime/names/names.h"
#include "unit/files/file_fixture.h"

namespace mirdax::test {
namespace {

using runtime::DeviceWord;

// The full name, or the error raised.
using Outcome = std::variant<std::string, RunError>;

// Gives relative names a known base: the simulated machine gets C:\WORK as its current directory,
// so a plain name has to come out below it.
class NameFixture : public FileFixture {
 protected:
  NameFixture() {
    machine.add_directory("C:\\WORK");
    machine.set_current_directory("C:\\WORK");
  }

  // Folds both endings into one value, so that a test compares a full name or an error with the
  // same EXPECT_EQ. The failure is caught here because the string value made by result has to be
  // released after a refusal as well as after a success; an exception of another type would skip
  // the release.
  Outcome resolve(std::string_view name) {
    ByteString value = result(name);
    Outcome outcome;
    try {
      outcome = runtime::resolve_name(rt, value).full_name;
    } catch (const runtime::RunFailure& failure) {
      outcome = failure.error;
    }
    runtime::release(rt, value);
    return outcome;
  }
};

struct NameCase {
  std::string name;
  Outcome outcome;
};

class Resolve : public NameFixture, public ::testing::WithParamInterface<NameCase> {};

TEST_P(Resolve, InTheWorkDirectory) {
  Outcome got = resolve(GetParam().name);
  EXPECT_EQ(got, GetParam().outcome) << GetParam().name;
}

const std::string in_work = "C:\\WORK\\";

// Builds expected names. Only a to z change, by taking 32 from the byte; bytes from 0x80 up stay
// as they are, which is also what the \xE9 case expects of the resolver.
std::string names_upper(std::string name) {
  for (char& c : name) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  return name;
}

// A component of more than eight bytes without a dot gets one after the eighth: abcdefghijklm
// becomes ABCDEFGH.IJK and its last two bytes are dropped. Directories are cut the same way. From
// C:\WORK one .. reaches the root, and a second is refused. Slashes keep the direction they were
// typed in. q:foo.hc needs a current directory on Q: and fails, while q:\foo.hc is complete and
// resolves without one.
INSTANTIATE_TEST_SUITE_P(
    Names, Resolve,
    ::testing::Values(
        NameCase{"progs.src", in_work + "PROGS.SRC"}, NameCase{"Progs.Src", in_work + "PROGS.SRC"},
        NameCase{"my file.hc", in_work + "MY FILE.HC"},
        NameCase{"\xE9t\xE9.hc", in_work + "\xE9T\xE9.HC"},
        NameCase{"\\src\\a.hc", "C:\\SRC\\A.HC"}, NameCase{"c:/Src/a.hc", "C:/SRC/A.HC"},
        NameCase{"c:", "C:\\WORK\\"}, NameCase{"c:sub\\a.hc", in_work + "SUB\\A.HC"},
        NameCase{"..\\a.hc", "C:\\A.HC"}, NameCase{".\\a.hc", in_work + "A.HC"},
        NameCase{"sub\\..\\a.hc", in_work + "A.HC"},
        NameCase{"sub/./x/../a.hc", in_work + "SUB/A.HC"},
        NameCase{"..\\..\\a.hc", RunError::BadFileName},
        NameCase{"abcdefghijklm", in_work + "ABCDEFGH.IJK"},
        NameCase{"abc.defgh", in_work + "ABC.DEF"},
        NameCase{"abcdefghij.txt", in_work + "ABCDEFGH.TXT"},
        NameCase{"abcdefghi\\x", in_work + "ABCDEFGH.I\\X"}, NameCase{"a.", in_work + "A."},
        NameCase{".git", RunError::BadFileName}, NameCase{"a\\.hc", RunError::BadFileName},
        NameCase{"a.b.c", RunError::BadFileName}, NameCase{"...", RunError::BadFileName},
        NameCase{"a*.hc", RunError::BadFileName}, NameCase{"a?.hc", RunError::BadFileName},
        NameCase{"\tfoo.hc", RunError::BadFileName}, NameCase{"", RunError::BadFileNameOrNumber},
        NameCase{"lpt1foo.hc", in_work + "LPT1FOO.HC"}, NameCase{"lpt9:foo", RunError::BadFileName},
        NameCase{"q:foo.hc", RunError::DeviceUnavailable},
        NameCase{"q:*", RunError::DeviceUnavailable}, NameCase{"q:\\foo.hc", "Q:\\FOO.HC"},
        // A drive and nothing after it is relative: A: has no current directory.
        NameCase{"a:", RunError::DeviceUnavailable}));

TEST_F(NameFixture, EveryRefusedByteIsABadName) {
  for (char c : std::string("\"+,:;<=>[]|\x01\x1F")) {
    EXPECT_EQ(resolve(std::string("ab") + c), Outcome(RunError::BadFileName)) << int(c);
  }
  // 0x7F lies outside the refused control bytes and passes unchanged.
  EXPECT_EQ(resolve("ab\x7F"), Outcome(in_work + "AB\x7F"));
}

TEST_F(NameFixture, TheRootAsCurrentDirectory) {
  machine.set_current_directory("C:\\");
  // The root already ends in a backslash, so joining must not add a second one.
  EXPECT_EQ(resolve("progs.src"), Outcome("C:\\PROGS.SRC"));
  EXPECT_EQ(resolve("..\\progs.src"), Outcome(RunError::BadFileName));
}

// The limit holds for the full name after its components are shortened.
TEST_F(NameFixture, AFullNameHoldsAtMost129Bytes) {
  std::string deep = "c:";
  for (int i = 0; i < 13; ++i) deep += "\\aaaaaaaa";  // 119 bytes
  // The backslash, eight letters and the dot add 10 bytes to the 119, exactly 129; the b in the
  // next case makes 130.
  EXPECT_EQ(resolve(deep + "\\aaaaaaaa."), Outcome(names_upper(deep) + "\\AAAAAAAA."));
  EXPECT_EQ(resolve(deep + "\\aaaaaaaa.b"), Outcome(RunError::BadFileName));
  // 110 bytes are the drive and twelve whole components. As typed the name has 141 bytes, but its
  // last component shrinks from 30 to 12, so the full name has 123 and fits.
  std::string shallow = deep.substr(0, 110);
  EXPECT_EQ(resolve(shallow + "\\" + std::string(30, 'a')),
            Outcome(names_upper(shallow) + "\\AAAAAAAA.AAA"));
}

TEST_F(NameFixture, DeviceWords) {
  struct DeviceCase {
    const char* name;
    DeviceWord device;
    const char* text;
  };
  // The word before the first colon matches in either case, and the text after that colon is kept
  // as typed: PIPE:a:b leaves a:b.
  for (const DeviceCase& c :
       {DeviceCase{"lpt1:foo.hc", DeviceWord::Lpt1, "foo.hc"},
        DeviceCase{"KyBd:x", DeviceWord::Kybd, "x"}, DeviceCase{"com2:", DeviceWord::Com2, ""},
        DeviceCase{"PIPE:a:b", DeviceWord::Pipe, "a:b"}, DeviceCase{"scrn:", DeviceWord::Scrn, ""},
        DeviceCase{"cons:", DeviceWord::Cons, ""}, DeviceCase{"lpt3:", DeviceWord::Lpt3, ""}}) {
    ByteString name = result(c.name);
    runtime::ResolvedName resolved = runtime::resolve_name(rt, name);
    EXPECT_EQ(resolved.device, c.device) << c.name;
    EXPECT_EQ(resolved.device_text, c.text) << c.name;
    EXPECT_EQ(resolved.full_name, "");
    runtime::release(rt, name);
  }
}

}  // namespace
}  // namespace mirdax::test
