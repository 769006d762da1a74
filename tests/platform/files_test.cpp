// Fields, attributes, deletion, code page 936 text and temporary names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QStringList>

#include "qv/error.h"
#include "qv/files.h"
#include "qv/tempfiles.h"
#include "testing.h"

namespace {

QStringList AllFields(const QByteArray& data, int* failure = nullptr) {
  qv::FieldReader r(data);
  QStringList out;
  try {
    while (!r.AtEnd()) out << QString::fromLatin1(r.Next());
    if (failure) *failure = 0;
  } catch (const qv::Failure& f) {
    if (failure) *failure = f.number();
  }
  return out;
}

TEST(FieldReader, SplitsFieldsAsTheIndexesAndSettingsNeedThem) {
  struct Case {
    const char* what;
    QByteArray data;
    QStringList fields;
  };
  const Case cases[] = {
      {"records over lines", "101,115,a\r\n102,116,b", {"101", "115", "a", "102", "116", "b"}},
      {"line break after the last record adds nothing", "1,2\r\n", {"1", "2"}},
      {"bare LF ends a line too", "1,2\n3,4", {"1", "2", "3", "4"}},
      {"spaces before a field are skipped", "  a,   b", {"a", "b"}},
      {"trailing spaces dropped", "a  ,b", {"a", "b"}},
      {"quoted field keeps commas", "\"x,y\",z", {"x,y", "z"}},
      {"text after the closing quote is dropped", "\"x\"junk,z", {"x", "z"}},
      {"unterminated quote runs to the end", "\"abc", {"abc"}},
      {"an empty line is one empty field", "a\r\n\r\nb", {"a", "", "b"}},
      {"first field of a settings line", "小明,abc\r\n", {"小明", "abc"}},
      {"empty text has no field", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qv::FieldReader r(c.data);
    QStringList got;
    while (!r.AtEnd()) got << QString::fromUtf8(r.Next());
    EXPECT_EQ(got, c.fields);
  }
}

TEST(FieldReader, ReadingPastTheEndFails) {
  qv::FieldReader r(QByteArray("\r\n"));
  EXPECT_EQ(r.Next(), QByteArray());
  EXPECT_TRUE(r.AtEnd());
  try {
    r.Next();
    FAIL() << "no failure";
  } catch (const qv::Failure& f) {
    EXPECT_EQ(f.number(), qv::kErrInputPastEnd);
  }
  int failure = -1;
  AllFields("a,", &failure);
  EXPECT_EQ(failure, 0);
}

TEST(CodePage936, RoundTripsAndNeverFailsOnBadBytes) {
  const QString text = QStringLiteral("弟子规,总叙 abc");
  QByteArray gbk = qv::ToCodePage936(text);
  EXPECT_EQ(gbk.size(), 3 * 2 + 1 + 2 * 2 + 4);
  EXPECT_EQ(qv::FromCodePage936(gbk), text);
  // Malformed input: a lone lead byte, a bad trail byte, a 0xFF.
  for (QByteArray bad : {QByteArray("\xB5"), QByteArray("a\xB5\x20z"), QByteArray("\xFF\xFE\x80")}) {
    QString s = qv::FromCodePage936(bad);
    EXPECT_TRUE(s.contains(QChar(0xFFFD))) << bad.toHex().toStdString();
  }
}

TEST(FileAttributes, HiddenFilesAreNotSeenByTheExistenceTest) {
  qvtest::TempDir dir;
  const std::string f = dir.file("skin.skn");
  EXPECT_FALSE(qv::FileExists(f));
  qvtest::WriteFile(f, "x");
  EXPECT_TRUE(qv::FileExists(f));
  qv::SetAttr(f, qv::kAttrHidden);
  EXPECT_FALSE(qv::FileExists(f));
  EXPECT_EQ(qv::GetAttr(f) & qv::kAttrHidden, qv::kAttrHidden);
  qv::SetAttr(f, qv::kAttrNormal);
  EXPECT_TRUE(qv::FileExists(f));
  EXPECT_FALSE(qv::FileExists(dir.path()));  // a folder is no file
  // Setting attributes on a missing file fails with file not found.
  try {
    qv::SetAttr(dir.file("temp.wma"), qv::kAttrHidden);
    FAIL();
  } catch (const qv::Failure& e) {
    EXPECT_EQ(e.number(), qv::kErrFileNotFound);
  }
}

TEST(Kill, DeletesHiddenFilesAndReportsMissingOnes) {
  qvtest::TempDir dir;
  const std::string f = dir.file("temp.wma");
  qvtest::WriteFile(f, "x");
  qv::SetAttr(f, qv::kAttrHidden);
  qv::Kill(f);
  EXPECT_FALSE(qvtest::Exists(f));
  EXPECT_THROW(qv::Kill(f), qv::Failure);
  qv::KillQuiet(f);  // ignored
  // A new file under the same name starts without the old attributes.
  qvtest::WriteFile(f, "y");
  EXPECT_TRUE(qv::FileExists(f));
}

TEST(TextFiles, WritesAndReadsCodePage936Lines) {
  qvtest::TempDir dir;
  const std::string f = dir.file("name.ini");
  qv::WriteTextLines(f, {QStringLiteral("小明")});
  EXPECT_EQ(qvtest::ReadFile(f), qv::ToCodePage936(QStringLiteral("小明")).toStdString() + "\r\n");
  qv::TextInput in(f);
  EXPECT_EQ(in.ReadField(), QStringLiteral("小明"));
  EXPECT_TRUE(in.Eof());
  EXPECT_THROW(qv::TextInput(dir.file("missing.ini")), qv::Failure);
}

TEST(LoadPicture, RejectsWhatIsNoPicture) {
  qvtest::TempDir dir;
  qvtest::WriteFile(dir.file("bad.jpg"), std::string("\xFF\xD8\xFF\xE0garbage", 11));
  try {
    qv::LoadPicture(dir.file("bad.jpg"));
    FAIL();
  } catch (const qv::Failure& e) {
    EXPECT_EQ(e.number(), qv::kErrInvalidPicture);
  }
  try {
    qv::LoadPicture(dir.file("none.jpg"));
    FAIL();
  } catch (const qv::Failure& e) {
    EXPECT_EQ(e.number(), qv::kErrFileNotFound);
  }
}

TEST(TempFiles, UniqueNamesNeverFollowExistingFilesOrLinks) {
  qvtest::TempDir dir;
  char path[300];
  setenv("TMPDIR", dir.path().c_str(), 1);
  std::uint32_t n = qv::GetTempPathA(sizeof path, path);
  EXPECT_EQ(std::string(path, n), dir.path() + "/");
  EXPECT_GT(qv::GetTempPathA(2, path), 2u);  // too small: the size needed
  unsetenv("TMPDIR");

  // Every name of the form that a link could take is a link to a victim:
  // the file made must be a new one, never the victim.
  qvtest::WriteFile(dir.file("victim"), "keep");
  for (unsigned i = 1; i < 64; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "~rs%X.tmp", i);
    ASSERT_EQ(symlink(dir.file("victim").c_str(), dir.file(name).c_str()), 0);
  }
  char buf[qv::kMaxPath];
  for (int k = 0; k < 20; ++k) {
    std::uint32_t u = qv::GetTempFileNameA(dir.path().c_str(), "~rs", 0, buf);
    ASSERT_NE(u, 0u);
    EXPECT_EQ(qvtest::ReadFile(buf), "");
  }
  EXPECT_EQ(qvtest::ReadFile(dir.file("victim")), "keep");
  // A given number forms the name and creates nothing.
  EXPECT_EQ(qv::GetTempFileNameA(dir.path().c_str(), "abcdef", 0x1A, buf), 0x1Au);
  EXPECT_EQ(std::string(buf), dir.path() + "/abc1A.tmp");
  EXPECT_FALSE(qvtest::Exists(buf));
  // A missing folder gives no name.
  EXPECT_EQ(qv::GetTempFileNameA(dir.file("missing").c_str(), "~rs", 0, buf), 0u);
}

}  // namespace
