// The file wrappers that answer a Result: what they give on success, and the errno and the
// path they report when the file is missing, is a folder, or lies under a file.
#include "platform/files/file_system.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/files/file_stream.hpp"
#include "tests/support/temp_home.hpp"

namespace platform {
namespace {

// Each test gets its own TempHome, and Path turns a bare name into a path inside it, so the names
// in the tables below never reach a real file of the machine.
class FileSystemTest : public ::testing::Test {
 protected:
  test_support::TempHome home_;
  std::string Path(const std::string& name) const { return home_.Path(name); }
};

TEST_F(FileSystemTest, WholeFileRoundTripKeepsEveryByte) {
  // The explicit length 7 is needed: built from the pointer alone the string would stop at the
  // embedded NUL. The bytes mix CR LF, a NUL and a high byte, so any newline translation or
  // C-string handling in the wrappers would change what comes back.
  const std::string bytes("a\r\nb\0c\xff", 7);
  ASSERT_TRUE(WriteWholeFile(Path("f"), bytes).ok());
  auto read = ReadWholeFile(Path("f"));
  // The description is streamed so a failing run shows the errno and path instead of a bare false.
  ASSERT_TRUE(read.ok()) << read.error().Describe();
  EXPECT_EQ(*read, bytes);
  // A shorter content replaces the longer one entirely.
  ASSERT_TRUE(WriteWholeFile(Path("f"), "x").ok());
  EXPECT_EQ(*ReadWholeFile(Path("f")), "x");
}

TEST_F(FileSystemTest, ReadAndWriteFailuresNameTheirErrno) {
  home_.MakeFolder("folder");
  home_.Write("plain", "text");
  struct Case {
    const char* name;
    int read_errno;   // ReadWholeFile
    int write_errno;  // WriteWholeFile
  };
  // Writing "missing" creates a plain file, so its write_errno is 0. A path through folders that
  // do not exist fails with ENOENT, and a path through the regular file "plain" fails with ENOTDIR
  // for both calls.
  const Case cases[] = {
      {"missing", ENOENT, 0},
      {"folder", EISDIR, EISDIR},
      {"no/such/folder/f", ENOENT, ENOENT},
      {"plain/under-a-file", ENOTDIR, ENOTDIR},
  };
  for (const Case& c : cases) {
    // The read runs before the write in each round, so "missing" is read while it still does not
    // exist and reports ENOENT.
    auto read = ReadWholeFile(Path(c.name));
    ASSERT_FALSE(read.ok()) << c.name;
    EXPECT_EQ(read.error().code, c.read_errno) << c.name;
    // Path(c.name) ends with c.name, so finding it in the context proves the failing path is named
    // in the report.
    EXPECT_NE(read.error().context.find(c.name), std::string::npos) << read.error().context;
    const Status written = WriteWholeFile(Path(c.name), "x");
    EXPECT_EQ(written.ok() ? 0 : written.error().code, c.write_errno) << c.name;
  }
  // A limit refuses a longer file, and lets one of exactly that length through.
  home_.Write("ten", "0123456789");
  // The second argument is a byte limit and it is inclusive: the 10-byte file fails with EFBIG at
  // 9 and reads whole at 10.
  EXPECT_EQ(ReadWholeFile(Path("ten"), 9).error().code, EFBIG);
  EXPECT_EQ(*ReadWholeFile(Path("ten"), 10), "0123456789");
  // An empty path reports ENOENT, like a missing file.
  auto empty = ReadWholeFile("");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().code, ENOENT);
}

TEST_F(FileSystemTest, StreamsOpenByModeAndRefuseFolders) {
  home_.MakeFolder("folder");
  {
    // kReplace creates the file; CloseStream is called here to check its status.
    auto out = OpenStream(Path("s"), StreamMode::kReplace);
    ASSERT_TRUE(out.ok());
    std::fputs("one", out->get());
    ASSERT_TRUE(CloseStream(std::move(*out)).ok());
  }
  {
    // This stream is dropped without CloseStream, so the "onetwo" below relies on its destructor
    // flushing and closing it.
    auto out = OpenStream(Path("s"), StreamMode::kAppend);
    ASSERT_TRUE(out.ok());
    std::fputs("two", out->get());
  }
  EXPECT_EQ(*ReadWholeFile(Path("s")), "onetwo");
  {
    // kReadWrite opens at the start without truncating: "ON" overwrites the first two bytes of
    // "onetwo", giving "ONetwo" with the length still 6.
    auto both = OpenStream(Path("s"), StreamMode::kReadWrite);
    ASSERT_TRUE(both.ok());
    std::fputs("ON", both->get());
  }
  EXPECT_EQ(*ReadWholeFile(Path("s")), "ONetwo");
  struct Case {
    const char* name;
    StreamMode mode;
    int error;
  };
  // kRead and kReadWrite on a missing file fail instead of creating it; "s" is a regular file by
  // now, so a path under it gives ENOTDIR.
  const Case cases[] = {
      {"missing", StreamMode::kRead, ENOENT},
      {"missing", StreamMode::kReadWrite, ENOENT},
      {"folder", StreamMode::kRead, EISDIR},
      {"folder", StreamMode::kAppend, EISDIR},
      {"s/under-a-file", StreamMode::kReplace, ENOTDIR},
  };
  for (const Case& c : cases) {
    auto stream = OpenStream(Path(c.name), c.mode);
    ASSERT_FALSE(stream.ok()) << c.name;
    EXPECT_EQ(stream.error().code, c.error) << c.name;
  }
}

TEST_F(FileSystemTest, ListsAFolderWithoutDotEntries) {
  home_.Write("list/a.txt", "1");
  home_.MakeFolder("list/sub");
  auto entries = ListFolder(Path("list"));
  ASSERT_TRUE(entries.ok());
  // Listing order is not relied on; the entries are sorted by name first. A size of exactly 2
  // shows "." and ".." are left out.
  std::sort(entries->begin(), entries->end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].name, "a.txt");
  EXPECT_FALSE((*entries)[0].directory);
  EXPECT_EQ((*entries)[1].name, "sub");
  EXPECT_TRUE((*entries)[1].directory);
  home_.Write("plain", "x");
  EXPECT_EQ(ListFolder(Path("missing")).error().code, ENOENT);
  EXPECT_EQ(ListFolder(Path("plain")).error().code, ENOTDIR);
}

TEST_F(FileSystemTest, CopiesAFileAndReportsWhatStoppedIt) {
  const std::string big(200 * 1024 + 7, 'q');  // more than one block
  home_.Write("from", big);
  // The destination already has content, and the copy must replace it with the source's bytes.
  home_.Write("to", "older and longer than nothing");
  ASSERT_TRUE(CopyFile(Path("from"), Path("to")).ok());
  EXPECT_EQ(*ReadWholeFile(Path("to")), big);
  home_.MakeFolder("folder");
  EXPECT_EQ(CopyFile(Path("missing"), Path("x")).error().code, ENOENT);
  EXPECT_EQ(CopyFile(Path("folder"), Path("x")).error().code, EISDIR);
  // The source is fine here; it is the destination under the regular file "from" that fails with
  // ENOTDIR.
  EXPECT_EQ(CopyFile(Path("from"), Path("from/x")).error().code, ENOTDIR);
  // Neither the missing source nor the folder source created the destination "x".
  EXPECT_FALSE(Exists(Path("x")));  // nothing made when the source was refused
}

TEST_F(FileSystemTest, AnswersWhatAPathIs) {
  home_.Write("plain", "x");
  home_.MakeFolder("folder");
  struct Case {
    const char* name;
    bool exists, regular, directory;
  };
  const Case cases[] = {
      {"plain", true, true, false},
      {"folder", true, false, true},
      {"missing", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Exists(Path(c.name)), c.exists) << c.name;
    EXPECT_EQ(IsRegularFile(Path(c.name)), c.regular) << c.name;
    EXPECT_EQ(IsDirectory(Path(c.name)), c.directory) << c.name;
  }
  // An empty path is not a regular file.
  EXPECT_FALSE(IsRegularFile(""));
}

TEST_F(FileSystemTest, CurrentDirectoryFollowsChangeDirectory) {
  home_.MakeFolder("here");
  ASSERT_TRUE(ChangeDirectory(Path("here")).ok());
  auto current = CurrentDirectory();
  ASSERT_TRUE(current.ok());
  // An exact string comparison, so Path must give the same absolute form that CurrentDirectory
  // reports.
  EXPECT_EQ(*current, Path("here"));
  // A directory is not a symbolic link, so ReadLink reports EINVAL, as readlink does.
  EXPECT_EQ(ReadLink(Path("here")).error().code, EINVAL);  // not a link
  // On Linux /proc/self/exe links to the running executable, so the answer is an absolute path.
  auto self = ReadLink("/proc/self/exe");
  ASSERT_TRUE(self.ok());
  EXPECT_EQ(self->front(), '/');
}

}  // namespace
}  // namespace platform
