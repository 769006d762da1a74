// Settings files are written beside the old one and replace it only whole.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "qv/error.h"
#include "qv/files.h"
#include "testing.h"

namespace {

// Files in `dir` other than `keep`.
std::vector<std::string> Others(const qvtest::TempDir& dir, const std::string& keep) {
  std::vector<std::string> out;
  for (const std::string& n : qvtest::ListPrefix(dir.path(), ""))
    if (n != keep) out.push_back(n);
  return out;
}

TEST(TextOutput, WritesTheLinesInCodePage936AndReplacesTheFileWhole) {
  qvtest::TempDir dir;
  const std::string path = dir.file("name.ini");
  qvtest::WriteFile(path, "an older and much longer content\r\n");
  chmod(path.c_str(), 0640);
  {
    qv::TextOutput out(path);
    out.WriteLine(QStringLiteral("小明,乐乐"));
    out.WriteLine(QString());
    // Until it is closed, the earlier file is whole.
    EXPECT_EQ(qvtest::ReadFile(path), "an older and much longer content\r\n");
    out.Close();
  }
  EXPECT_EQ(qvtest::ReadFile(path), "\xD0\xA1\xC3\xF7,\xC0\xD6\xC0\xD6\r\n\r\n");
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_TRUE(Others(dir, "name.ini").empty());
}

TEST(TextOutput, AFailureLeavesTheEarlierFileAsItWas) {
  qvtest::TempDir dir;
  const std::string path = dir.file("name.ini");
  qvtest::WriteFile(path, "old\r\n");

  // Not closed: nothing changes, nothing stays behind.
  {
    qv::TextOutput out(path);
    out.WriteLine(QStringLiteral("new"));
  }
  EXPECT_EQ(qvtest::ReadFile(path), "old\r\n");
  EXPECT_TRUE(Others(dir, "name.ini").empty());

  // A write that fails part-way (the file size limit stands in for a full
  // disk): the error, and the old file whole.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit small = before;
  small.rlim_cur = 3;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int number = 0;
  try {
    qv::TextOutput out(path);
    out.WriteLine(QStringLiteral("一个很长的名字"));
    out.Close();
  } catch (const qv::Failure& f) {
    number = f.number();
  }
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(number, qv::kErrDiskFull);
  EXPECT_EQ(qvtest::ReadFile(path), "old\r\n");
  EXPECT_TRUE(Others(dir, "name.ini").empty());
}

TEST(TextOutput, AMissingFolderFailsBeforeAnythingIsWritten) {
  qvtest::TempDir dir;
  const std::string path = dir.file("config/ico.ini");
  try {
    qv::TextOutput out(path);
    FAIL() << "opened";
  } catch (const qv::Failure& f) {
    EXPECT_EQ(f.number(), qv::kErrPathNotFound);
    EXPECT_NE(std::string(f.what()).find(path), std::string::npos);
  }
  EXPECT_TRUE(Others(dir, "").empty());
}

}  // namespace
