// Verse package 1: created by its ProgID in a program folder of its own,
// SaveVerse1 called by name, and the movies it writes played.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "qv/com.h"
#include "qv/flash.h"
#include "testing.h"

namespace {

class VersePack : public ::testing::Test {
 protected:
  // One program folder for the suite: the package is loaded once.
  static void SetUpTestSuite() {
    folder_ = new qvtest::TempDir;
    setenv("QIRAVO_REGISTRY", folder_->file("registry").c_str(), 1);
    const std::string so = folder_->file("versepack01.so");
    std::filesystem::copy_file(qvtest::StageDir() + "/versepack01.so", so);
    handle_ = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    auto reg = reinterpret_cast<int (*)()>(dlsym(handle_, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), qv::com::S_OK) << qv::com::RegistryError();
  }
  static void TearDownTestSuite() {
    unsetenv("QIRAVO_REGISTRY");
    delete folder_;
  }
  void SetUp() override { std::filesystem::remove(Temp()); }

  static std::string Temp() { return folder_->file("temp.swf"); }

  // Creates the package, calls SaveVerse1 as the verse reader does, releases it.
  static QVariant Save(const QVariant& id) {
    qv::com::ObjectRef package = qv::com::CreateObject(QStringLiteral("versepack1.versepack01"));
    return qv::com::CallByName(package, "SaveVerse1", {id});
  }
  static QVariant Save(int id) { return Save(QVariant::fromValue(static_cast<qint16>(id))); }

  static std::string Stored(int id) {
    return qvtest::ReadFile(qvtest::SourceDir() + "/verse/versepack01/content/movie" + std::to_string(id) +
                            ".swf");
  }

  static qvtest::TempDir* folder_;
  static void* handle_;
};

qvtest::TempDir* VersePack::folder_ = nullptr;
void* VersePack::handle_ = nullptr;

TEST_F(VersePack, WritesTheMovieByteForByte) {
  for (const int id : {101, 102}) {
    std::filesystem::remove(Temp());
    EXPECT_FALSE(Save(id).isValid()) << "an empty result";
    const std::string written = qvtest::ReadFile(Temp());
    ASSERT_GT(written.size(), 100000u) << id;
    EXPECT_EQ(written.substr(0, 3), "CWS") << id;
    EXPECT_TRUE(written == Stored(id)) << id << ": " << written.size() << " bytes";
  }
  // A caller that passes the id as another integer type is served the same.
  std::filesystem::remove(Temp());
  EXPECT_FALSE(Save(QVariant(101)).isValid());
  EXPECT_TRUE(qvtest::ReadFile(Temp()) == Stored(101));
}

TEST_F(VersePack, AnIdWithoutAMovieWritesNothing) {
  std::vector<int> ids{100, 121, 0, -1, 32767, -32768};
  for (int id = 103; id <= 120; ++id) ids.push_back(id);
  for (const int id : ids) {
    EXPECT_FALSE(Save(id).isValid()) << id;
    EXPECT_FALSE(qvtest::Exists(Temp())) << id;
  }
  qvtest::WriteFile(Temp(), "what was there");
  for (const int id : ids) {
    EXPECT_FALSE(Save(id).isValid()) << id;
    EXPECT_EQ(qvtest::ReadFile(Temp()), "what was there") << id;
  }
}

TEST_F(VersePack, HasTheEntryPointsOfAComponent) {
  for (const char* name : {"DllRegisterServer", "DllUnregisterServer", "DllGetClassObject", "DllCanUnloadNow"})
    EXPECT_NE(dlsym(handle_, name), nullptr) << name;
  auto canUnload = reinterpret_cast<int (*)()>(dlsym(handle_, "DllCanUnloadNow"));
  {
    qv::com::ObjectRef package = qv::com::CreateObject(QStringLiteral("versepack1.versepack01"));
    EXPECT_EQ(canUnload(), qv::com::S_FALSE);
  }
  EXPECT_EQ(canUnload(), qv::com::S_OK);
}

TEST_F(VersePack, ItsMoviesPlayFromTheFileItWrites) {
  for (const auto& [id, frames] : {std::pair{101, 2224}, std::pair{102, 797}}) {
    Save(id);
    qv::FlashPlayer player;
    player.SetMovie(QString::fromStdString(Temp()));
    player.SetLoop(false);
    std::filesystem::remove(Temp());  // as the verse reader deletes it at once
    EXPECT_EQ(player.TotalFrames(), frames) << id;
    EXPECT_TRUE(player.Playing()) << id;
    EXPECT_EQ(player.CurrentFrame(), 0) << id;
    // The recitation goes to the sound engine and the frames follow it.
    ASSERT_TRUE(qvtest::PumpUntil([&] { return player.CurrentFrame() >= 6; }, 20000)) << id;
    EXPECT_TRUE(player.Playing()) << id;
    EXPECT_GE(player.SoundFramesPlayed(), 6 * 3675) << id;
    player.SetMovie(QString::fromStdString(folder_->path()));
    EXPECT_FALSE(player.Playing()) << id;
    EXPECT_EQ(player.SoundFramesPlayed(), -1) << id;
  }
}

}  // namespace
