#include "cli/export_redirect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "testing/test_environment.h"

namespace tovikka {
namespace {

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every stream that replaces a file, the export's own and the data folder's (a log or the
// archive rewritten during the export's load), keeps the old bytes in place until it is closed:
// a reader, or a kill, in the middle of the write never finds the file cut open.
TEST(ExportRedirectTest, ReplacementsKeepTheOldBytesUntilClosed) {
  ScopedTempDir tmp;
  const std::string data = tmp.path() + "/data";
  std::filesystem::create_directory(data);
  PosixFileSystem files(DevicePaths({{"\\Data\\", data, false}}));
  const std::string userFile = tmp.path() + "/export.txt";
  ExportRedirect redirect(files, "\\Data\\Export.txt", userFile);

  struct Case {
    const char* what;
    const char* devicePath;
    std::string hostPath;
    bool replacing;  // opened with OpenReplacing, else OpenText
  };
  const Case cases[] = {
      {"the export, to the user's file", "\\Data\\Export.txt", userFile, false},
      {"the export through OpenReplacing", "\\Data\\Export.txt", userFile, true},
      {"a log of the data folder", "\\Data\\seen.tsv", data + "/seen.tsv", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(c.hostPath, std::ios::binary) << "old";
    std::unique_ptr<TextStream> stream =
        c.replacing ? redirect.OpenReplacing(c.devicePath) : redirect.OpenText(c.devicePath);
    stream->Write("new bytes", 9);
    EXPECT_EQ(ReadHostFile(c.hostPath), "old");
    stream->Close();
    EXPECT_EQ(ReadHostFile(c.hostPath), "new bytes");
  }
}

}  // namespace
}  // namespace tovikka
