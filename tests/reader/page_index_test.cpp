// The page index read record by record, without windows.
#include <gtest/gtest.h>

#include "page_index.h"
#include "qv/error.h"

namespace {

struct Result {
  std::vector<QStringList> records;
  int failure = 0;
};

Result Read(const QString& text, int fields) {
  qv::FieldReader reader(qv::ToCodePage936(text));
  Result r;
  try {
    ReadIndexRecords(reader, fields, [&](const QStringList& rec) { r.records.push_back(rec); });
  } catch (const qv::Failure& f) {
    r.failure = f.number();
  }
  return r;
}

TEST(PageIndex, ReadsRecordsAsTheLoadersAppendThem) {
  struct Case {
    const char* what;
    QString text;
    int fields;
    std::vector<QStringList> records;
    int failure;
  };
  const Case cases[] = {
      {"three fields", QStringLiteral("101,115,总叙\r\n102,116,入则孝1"), 3,
       {{"101", "115", QStringLiteral("总叙")}, {"102", "116", QStringLiteral("入则孝1")}}, 0},
      {"two fields", QStringLiteral("101,113\r\n102,114"), 2, {{"101", "113"}, {"102", "114"}}, 0},
      {"line break after the last record", QStringLiteral("101,113\r\n"), 2, {{"101", "113"}}, 0},
      {"empty text", QString(), 3, {}, 0},
      {"one empty line", QStringLiteral("\r\n"), 3, {}, qv::kErrInputPastEnd},
      {"short last record", QStringLiteral("101,115,a\r\n102,116"), 3, {{"101", "115", "a"}},
       qv::kErrInputPastEnd},
      {"blank line shifts every later field", QStringLiteral("101,115,a\r\n\r\n102,116,b\r\n103,117,c"), 3,
       {{"101", "115", "a"}, {"", "102", "116"}, {"b", "103", "117"}}, qv::kErrInputPastEnd},
      {"a short line takes the rest from the next", QStringLiteral("101,115\r\na\r\n102,116,b"), 3,
       {{"101", "115", "a"}, {"102", "116", "b"}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result r = Read(c.text, c.fields);
    EXPECT_EQ(r.records, c.records);
    EXPECT_EQ(r.failure, c.failure);
  }
}

TEST(PageIndex, DamagedBytesNeverCrash) {
  QByteArray data("101,115,\xD7\xDC\xD0\xF0\r\n\"102,116\r\n\xFF\xFE,\"\"\r\n,,,\r\n");
  for (int len = 0; len <= data.size(); ++len) {
    qv::FieldReader reader(data.left(len));
    int n = 0;
    try {
      ReadIndexRecords(reader, 3, [&](const QStringList& rec) {
        EXPECT_EQ(rec.size(), 3);
        ++n;
      });
    } catch (const qv::Failure& f) {
      EXPECT_EQ(f.number(), qv::kErrInputPastEnd);
    }
    EXPECT_LE(n, 5);
  }
}

}  // namespace
