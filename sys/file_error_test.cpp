#include "sys/file_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace tovikka {
namespace {

// A report is one line whatever the folder is called: a name with a line feed must not print a
// second line that reads like a report of its own.
TEST(FileErrorTest, ControlCharactersInThePathAreEscaped) {
  struct Case {
    std::string path;
    const char* shown;
  };
  const Case cases[] = {
      {"/home/ana/tovikka/DPees.rvk", "/home/ana/tovikka/DPees.rvk"},
      {"/tmp/a\nCould not open /etc: fake/DPees.rvk",
       "/tmp/a\\nCould not open /etc: fake/DPees.rvk"},
      {"/tmp/tab\there/x", "/tmp/tab\\there/x"},
      {"/tmp/cr\r/x", "/tmp/cr\\r/x"},
      {"/tmp/esc\x1b[31m/x", "/tmp/esc\\x1b[31m/x"},
      {std::string("/tmp/nul") + '\0' + "/x", "/tmp/nul\\x00/x"},
      {"/tmp/del\x7f/x", "/tmp/del\\x7f/x"},
      // Bytes of a UTF-8 name and the device's backslashes are no control characters.
      {"/home/\xc3\xa4nne/x", "/home/\xc3\xa4nne/x"},
      {"/home/\xe2\x82\xac\xf0\x9f\x8d\xbc/x", "/home/\xe2\x82\xac\xf0\x9f\x8d\xbc/x"},
      // Bytes that are no valid UTF-8 are escaped one by one: a Latin-1 name, a stray
      // continuation byte, an over-long form, a surrogate, a code point past U+10FFFF, a
      // sequence cut by the end.
      {"/tmp/caf\xe9/x", "/tmp/caf\\xe9/x"},
      {"/tmp/\x80/x", "/tmp/\\x80/x"},
      {"/tmp/\xc0\xaf/x", "/tmp/\\xc0\\xaf/x"},
      {"/tmp/\xed\xa0\x80/x", "/tmp/\\xed\\xa0\\x80/x"},
      {"/tmp/\xf4\x90\x80\x80/x", "/tmp/\\xf4\\x90\\x80\\x80/x"},
      {"/tmp/x\xe2\x82", "/tmp/x\\xe2\\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const FileError error(FileOperation::kOpen, "\\Program Files\\Tovikka\\DPees.rvk", c.path,
                          ENOENT);
    EXPECT_EQ(error.Message(),
              std::string("Could not open ") + c.shown + ": No such file or directory.");
    EXPECT_EQ(error.hostPath(), c.path);  // the path itself stays as it is
  }
  const FileError device(FileOperation::kWrite, "\\Temp\\a\tb", "", ENOSPC);
  EXPECT_EQ(device.Message(), "Could not write \\Temp\\a\\tb: No space left on device.");
}

TEST(FileErrorTest, AFileOfAnotherTypeHasItsOwnReason) {
  const FileError error(FileOperation::kOpen, "\\Program Files\\Tovikka\\DPees.rvk",
                        "/data/DPees.rvk", 0, kNotRegularFile);
  EXPECT_EQ(error.Message(), "Could not open /data/DPees.rvk: not a regular file.");
  EXPECT_EQ(error.errorNumber(), 0);
  EXPECT_EQ(error.operation(), FileOperation::kOpen);
}

}  // namespace
}  // namespace tovikka
