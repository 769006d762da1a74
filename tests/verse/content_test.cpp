// The verse content as stored: the movies of verse package 1 in the form
// the player and the reader rely on, and the verse reader's title list.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QByteArray>
#include <string>

#include "qv/files.h"
#include "qv/flash.h"
#include "testing.h"

namespace {

std::string Source(const std::string& relative) { return qvtest::ReadFile(qvtest::SourceDir() + "/" + relative); }

std::uint32_t Le32(const std::string& s, std::size_t at) {
  return static_cast<std::uint8_t>(s[at]) | (static_cast<std::uint8_t>(s[at + 1]) << 8) |
         (static_cast<std::uint8_t>(s[at + 2]) << 16) | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 3])) << 24);
}

// The inflated body and how many stored bytes its zlib stream took.
std::string Inflate(const std::string& file, std::size_t* streamBytes) {
  z_stream zs{};
  inflateInit(&zs);
  std::string out(Le32(file, 4) - 8, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + 8));
  zs.avail_in = static_cast<uInt>(file.size() - 8);
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&zs, Z_FINISH);
  EXPECT_EQ(rc, Z_STREAM_END);
  *streamBytes = zs.total_in;
  out.resize(zs.total_out);
  inflateEnd(&zs);
  return out;
}

}  // namespace

TEST(VerseMovies, AreCompressedMoviesOfTheirFrameCounts) {
  for (const auto& [id, frames] : {std::pair{101, 2224}, std::pair{102, 797}}) {
    SCOPED_TRACE(id);
    const std::string file = Source("verse/versepack01/content/movie" + std::to_string(id) + ".swf");
    ASSERT_GT(file.size(), 100000u);
    EXPECT_EQ(file.substr(0, 3), "CWS");
    EXPECT_EQ(file[3], 5);
    EXPECT_EQ(static_cast<std::uint8_t>(file[8]), 0x78);
    EXPECT_EQ(static_cast<std::uint8_t>(file[9]), 0x9C);
    std::size_t stream = 0;
    const std::string body = Inflate(file, &stream);
    // The header's length is the movie's end; three zero bytes follow the stream.
    EXPECT_EQ(body.size() + 8, Le32(file, 4));
    EXPECT_EQ(8 + stream + 3, file.size());
    EXPECT_EQ(file.substr(file.size() - 3), std::string(3, '\0'));
    EXPECT_EQ(file.size() % 4, 0u);

    // Walk the tags: a stream head (MP3, 44.1 kHz, 16-bit stereo), one block
    // in every frame, no actions.
    std::size_t pos = ((static_cast<std::uint8_t>(body[0]) >> 3) * 4 + 5 + 7) / 8 + 4;
    int shown = 0, blocks = 0, withBlock = 0, heads = 0, actions = 0;
    bool blockThisFrame = false;
    while (pos + 2 <= body.size()) {
      const int head = static_cast<std::uint8_t>(body[pos]) | (static_cast<std::uint8_t>(body[pos + 1]) << 8);
      pos += 2;
      std::size_t len = head & 0x3F;
      if (len == 0x3F) {
        len = Le32(body, pos);
        pos += 4;
      }
      const int code = head >> 6;
      if (code == 0) break;
      if (code == 45) {
        ++heads;
        EXPECT_EQ(static_cast<std::uint8_t>(body[pos + 1]), 0x2F);  // MP3, 44.1 kHz, 16-bit, stereo
        EXPECT_EQ(static_cast<std::uint8_t>(body[pos + 2]) | (static_cast<std::uint8_t>(body[pos + 3]) << 8), 3675);
      }
      if (code == 19) {
        ++blocks;
        blockThisFrame = true;
      }
      if (code == 12 || code == 59) ++actions;
      if (code == 1) {
        ++shown;
        withBlock += blockThisFrame;
        blockThisFrame = false;
      }
      pos += len;
    }
    EXPECT_EQ(pos, body.size()) << "the End tag closes the body";
    EXPECT_EQ(shown, frames);
    EXPECT_EQ(heads, 1);
    EXPECT_EQ(blocks, frames);
    EXPECT_EQ(withBlock, frames);
    EXPECT_EQ(actions, 0);

    auto movie = qv::SwfMovie::Load(QByteArray::fromStdString(file));
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->FrameRect(), QRectF(0, 0, 352, 288));
    EXPECT_DOUBLE_EQ(movie->FrameRate(), 12.0);
    EXPECT_EQ(movie->TotalFrames(), frames);
    EXPECT_EQ(movie->LoadedFrames(), frames);
    EXPECT_TRUE(movie->HasStreamSound());
  }
}

TEST(VerseTitles, AreAListOfAHundredInCodePage936) {
  const std::string raw = Source("verse/poem/content/titles.txt");
  ASSERT_EQ(raw.size(), 1581u);
  EXPECT_NE(raw.substr(raw.size() - 2), "\r\n");
  const QStringList lines = qv::FromCodePage936(QByteArray::fromStdString(raw)).split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 100);
  QStringList titles;
  for (int i = 0; i < lines.size(); ++i) {
    const QString& l = lines[i];
    const int blanks = i == 99 ? 1 : 3;
    EXPECT_TRUE(l.startsWith(QChar(0x3000))) << i;
    EXPECT_TRUE(l.endsWith(QString(blanks, QLatin1Char(' ')))) << i;
    EXPECT_FALSE(l.chopped(blanks).endsWith(QLatin1Char(' '))) << i;
    EXPECT_FALSE(l.contains(QChar(0xFFFD))) << i;
    titles << l.mid(1, l.size() - 1 - blanks);
  }
  EXPECT_EQ(titles[0], QStringLiteral("白雪歌送武判官归京"));
  EXPECT_EQ(titles[1], QStringLiteral("别董大"));
  EXPECT_EQ(titles[47], QStringLiteral("悯农（一）"));
  EXPECT_EQ(titles[55], QStringLiteral("天净沙.秋思"));
  EXPECT_EQ(titles[92], QStringLiteral("爱莲说"));
  EXPECT_EQ(titles[99], QStringLiteral("醉翁亭记"));
}
