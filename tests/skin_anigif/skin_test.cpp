// Skin files: parsing and its refusals, loading, applying to a panel.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QPushButton>
#include <QRandomGenerator>
#include <QWidget>

#include "qv/skin.h"
#include "testing.h"

namespace {

void PutLe(QByteArray& out, quint64 v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(char((v >> (8 * i)) & 0xff));
}

QByteArray Deflate(const QByteArray& raw) {
  uLongf len = compressBound(uLong(raw.size()));
  QByteArray out(qsizetype(len), '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &len,
           reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()));
  out.truncate(qsizetype(len));
  return out;
}

quint32 Crc(const QByteArray& raw) {
  return quint32(crc32(0, reinterpret_cast<const Bytef*>(raw.constData()), uInt(raw.size())));
}

// One entry with every field chosen by the test.
struct RawEntry {
  QByteArray name;
  QByteArray stored;
  quint32 rawSize;
  quint32 crc;
};

RawEntry Good(const QByteArray& name, const QByteArray& raw) {
  return {name, Deflate(raw), quint32(raw.size()), Crc(raw)};
}

QByteArray Image(const std::vector<RawEntry>& entries, quint32 count) {
  QByteArray out("QVSKIN01");
  PutLe(out, count, 4);
  for (const RawEntry& e : entries) {
    PutLe(out, quint64(e.name.size()), 2);
    out.append(e.name);
    PutLe(out, quint64(e.stored.size()), 4);
    PutLe(out, e.rawSize, 4);
    PutLe(out, e.crc, 4);
    out.append(e.stored);
  }
  return out;
}
QByteArray Image(const std::vector<RawEntry>& entries) {
  return Image(entries, quint32(entries.size()));
}

const QString kQss = QStringLiteral("QPushButton { color: rgb(1, 2, 3); }");

TEST(Skin, RoundTripsStyleSheets) {
  const QString big = QStringLiteral("QLabel { color: red; }\n").repeated(5000);
  for (const QString& qss : {kQss, QString(), QStringLiteral("QLabel { font-family: \"楷体\"; } /* 三字经 */"), big}) {
    std::optional<QString> got = qv::ParseSkin(qv::BuildSkin(qss));
    ASSERT_TRUE(got.has_value()) << qss.left(40).toStdString();
    EXPECT_EQ(*got, qss);
  }
}

TEST(Skin, IgnoresOtherEntriesWhereverTheyStand) {
  QByteArray bin("\x00\x01\x02\xff", 4);
  QByteArray img = qv::BuildSkinEntries(
      {{"back.bmp", bin}, {"style.qss", kQss.toUtf8()}, {"notes.txt", "x"}});
  EXPECT_EQ(qv::ParseSkin(img), kQss);
  EXPECT_EQ(qv::ParseSkin(qv::BuildSkinEntries({{"style.qss", kQss.toUtf8()}, {"a", bin}})), kQss);
}

TEST(Skin, RawSizeLimitIsSixteenMebibytes) {
  const QByteArray limit(qsizetype(qv::kSkinMaxRawSize), 'a');
  EXPECT_TRUE(qv::ParseSkin(Image({Good("pad", limit), Good("style.qss", "x")})));
  const QByteArray over = limit + "a";
  EXPECT_FALSE(qv::ParseSkin(Image({Good("pad", over), Good("style.qss", "x")})));
}

TEST(Skin, EveryTruncationAndEveryFlippedByteIsRefused) {
  const QByteArray valid = qv::BuildSkin(QStringLiteral("QWidget{}"));
  ASSERT_TRUE(qv::ParseSkin(valid));
  for (qsizetype n = 0; n < valid.size(); ++n)
    EXPECT_FALSE(qv::ParseSkin(valid.left(n))) << "truncated to " << n;
  for (qsizetype i = 0; i < valid.size(); ++i) {
    QByteArray bad = valid;
    bad[i] = char(bad[i] ^ 0xff);
    EXPECT_FALSE(qv::ParseSkin(bad)) << "byte " << i << " flipped";
  }
  EXPECT_FALSE(qv::ParseSkin(valid + '\0')) << "trailing byte";
}

TEST(Skin, DamagedImagesAreRefused) {
  const QByteArray abc("abc");
  RawEntry style = Good("style.qss", kQss.toUtf8());
  RawEntry huge = style;
  huge.rawSize = 0xffffffffu;
  RawEntry bigLie = style;  // within the limit, but beyond what the stream can hold
  bigLie.rawSize = qv::kSkinMaxRawSize;
  RawEntry shortRaw = {"style.qss", Deflate(abc), 2, Crc("ab")};
  RawEntry longRaw = {"style.qss", Deflate(abc), 4, Crc(abc)};
  RawEntry notZlib = {"style.qss", abc, 3, Crc(abc)};
  RawEntry badCrc = style;
  badCrc.crc ^= 1;
  RawEntry badOther = Good("other", abc);
  badOther.crc ^= 1;
  RawEntry noName = Good("", abc);
  RawEntry longName = Good(QByteArray(256, 'n'), abc);
  std::vector<RawEntry> sixtyFour(63, Good("x", abc));
  sixtyFour.push_back(style);
  std::vector<RawEntry> tooMany = sixtyFour;
  tooMany.push_back(Good("y", abc));

  struct Case {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"empty", {}},
      {"wrong magic", "QVSKIN02" + Image({style}).mid(8)},
      {"zero entries", Image({}, 0)},
      {"count above 64", Image(tooMany)},
      {"count larger than the entries", Image({style}, 2)},
      {"huge raw size claim", Image({huge})},
      {"raw size beyond the stream", Image({bigLie})},
      {"stream longer than raw size", Image({shortRaw})},
      {"stream shorter than raw size", Image({longRaw})},
      {"stored bytes not zlib", Image({notZlib})},
      {"bad CRC", Image({badCrc})},
      {"bad CRC in an ignored entry", Image({style, badOther})},
      {"empty name", Image({style, noName})},
      {"name of 256 bytes", Image({style, longName})},
      {"no style.qss", Image({Good("other", abc)})},
      {"two style.qss", Image({style, style})},
  };
  for (const Case& c : cases) EXPECT_FALSE(qv::ParseSkin(c.bytes)) << c.what;
  EXPECT_TRUE(qv::ParseSkin(Image(sixtyFour))) << "64 entries";
}

TEST(Skin, RandomDamageNeverCrashes) {
  const QByteArray valid = qv::BuildSkinEntries(
      {{"a.bin", QByteArray(300, 'z')}, {"style.qss", kQss.toUtf8()}});
  QRandomGenerator rng(12345);
  for (int round = 0; round < 3000; ++round) {
    QByteArray bad = valid;
    for (int k = rng.bounded(1, 6); k > 0; --k) bad[rng.bounded(int(bad.size()))] = char(rng.generate());
    (void)qv::ParseSkin(bad);
  }
}

TEST(Skin, LoadAndApplyToPanelAndChildren) {
  qvtest::TempDir dir;
  const std::string path = dir.file("blue.skn");
  const QByteArray img = qv::BuildSkin(kQss);
  qvtest::WriteFile(path, img.toStdString());

  qv::SkinControl skin;
  QWidget panel;
  panel.resize(800, 600);
  auto* button = new QPushButton("ok", &panel);
  EXPECT_FALSE(skin.ApplySkin(&panel)) << "nothing loaded";
  EXPECT_TRUE(panel.styleSheet().isEmpty());

  ASSERT_TRUE(skin.LoadSkinFile(QString::fromStdString(path)));
  EXPECT_FALSE(skin.ApplySkin(nullptr));
  ASSERT_TRUE(skin.ApplySkin(&panel));
  EXPECT_EQ(panel.styleSheet(), kQss);
  button->ensurePolished();
  EXPECT_EQ(button->palette().color(QPalette::ButtonText), QColor(1, 2, 3));
}

TEST(Skin, FailedLoadDropsThePreviousSkin) {
  qvtest::TempDir dir;
  const std::string good = dir.file("good.skn");
  const std::string bad = dir.file("bad.skn");
  const QByteArray img = qv::BuildSkin(kQss);
  qvtest::WriteFile(good, img.toStdString());
  qvtest::WriteFile(bad, img.left(img.size() - 1).toStdString());

  qv::SkinControl skin;
  for (const std::string& damaged : {bad, dir.file("missing.skn"), dir.path()}) {
    ASSERT_TRUE(skin.LoadSkinFile(QString::fromStdString(good)));
    EXPECT_FALSE(skin.LoadSkinFile(QString::fromStdString(damaged))) << damaged;
    EXPECT_FALSE(skin.IsLoaded());
    QWidget w;
    EXPECT_FALSE(skin.ApplySkin(&w));
    EXPECT_TRUE(w.styleSheet().isEmpty());
  }
}

}  // namespace
