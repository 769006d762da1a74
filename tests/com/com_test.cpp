// Components: registry, creation by ProgID, calls by name, qvregister.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>

#include "qv/com.h"
#include "qv/error.h"
#include "testing.h"

namespace {

using qv::com::CallByName;
using qv::com::CreateObject;
using qv::com::ObjectRef;

constexpr char kProgId[] = "testcomp1.testcomp";
constexpr char kClsid[] = "{3F6A2C1E-8B4D-4E7A-9C15-2D7E0B9A4F63}";

// Sets or unsets an environment variable for one scope.
class EnvOverride {
 public:
  EnvOverride(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~EnvOverride() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::string WithCrLf(std::string text) {
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
    text.replace(at, 1, "\r\n");
  return text;
}

std::string Canonical(const std::string& path) { return std::filesystem::canonical(path).string(); }

// Catches the Failure `body` throws.
template <typename Body>
qv::Failure FailureOf(Body body) {
  try {
    body();
  } catch (const qv::Failure& f) {
    return f;
  }
  ADD_FAILURE() << "no qv::Failure thrown";
  return qv::Failure(0, "");
}

class ComTest : public ::testing::Test {
 protected:
  ComTest() : registryEnv_("QIRAVO_REGISTRY", dir_.file("config/qiravo/registry")) {}

  std::string registry() const { return dir_.file("config/qiravo/registry"); }
  static std::string server() { return qvtest::StageDir() + "/testcomp.so"; }

  void WriteRegistry(const std::string& text) {
    std::filesystem::create_directories(dir_.file("config/qiravo"));
    qvtest::WriteFile(registry(), text);
  }

  // Calls one of the server's entry points, as qvregister does.
  static int Entry(const char* name) {
    void* handle = dlopen(Canonical(server()).c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << dlerror();
    if (!handle) return -100;
    auto fn = reinterpret_cast<int (*)()>(dlsym(handle, name));
    EXPECT_NE(fn, nullptr) << name;
    return fn ? fn() : -100;
  }

  static std::string Registration(const std::string& progId, const std::string& clsid,
                                  const std::string& serverPath) {
    return "[ProgID " + progId + "]\nCLSID=" + clsid + "\n[CLSID " + clsid + "]\nServer=" +
           serverPath + "\n";
  }

  qvtest::TempDir dir_;
  EnvOverride registryEnv_;
};

TEST_F(ComTest, RegisterCreateCallRelease) {
  ASSERT_EQ(Entry("DllRegisterServer"), qv::com::S_OK) << qv::com::RegistryError();
  EXPECT_EQ(qv::com::ServerOf(kProgId), Canonical(server()));
  const std::string text = qvtest::ReadFile(registry());
  for (const char* wanted : {"ThreadingModel=Apartment", "[TypeLib testcomp1]", "Version=1.0"})
    EXPECT_NE(text.find(wanted), std::string::npos) << wanted << "\n" << text;
  EXPECT_TRUE(qvtest::ListPrefix(dir_.file("config/qiravo"), ".registry").empty())
      << "temporary file left behind";

  ObjectRef object = CreateObject(kProgId);
  ASSERT_FALSE(object.IsEmpty());
  EXPECT_EQ(Entry("DllCanUnloadNow"), qv::com::S_FALSE);
  EXPECT_FALSE(CallByName(object, "ShowtestcompForm").isValid());
  EXPECT_EQ(CallByName(object, "TimesShown").toInt(), 1);

  // A second object is separate and counted too.
  ObjectRef second = CreateObject("TestComp1.TestComp");
  EXPECT_EQ(CallByName(second, "TimesShown").toInt(), 0);
  second = std::move(object);  // releases the second object
  EXPECT_TRUE(object.IsEmpty());
  EXPECT_EQ(CallByName(second, "TimesShown").toInt(), 1);
  EXPECT_EQ(Entry("DllCanUnloadNow"), qv::com::S_FALSE);

  second.Release();
  EXPECT_TRUE(second.IsEmpty());
  EXPECT_EQ(Entry("DllCanUnloadNow"), qv::com::S_OK);
}

TEST_F(ComTest, CallByNameConvertsArgumentsAndReportsFailures) {
  ASSERT_EQ(Entry("DllRegisterServer"), qv::com::S_OK);
  ObjectRef object = CreateObject(kProgId);

  for (const QVariant& v : {QVariant(42), QVariant(QStringLiteral("三字经")), QVariant(),
                            QVariant(QVariantList{1, "a"})})
    EXPECT_EQ(CallByName(object, "Echo", {v}), v) << v.typeName();
  EXPECT_EQ(CallByName(object, "Add", {QStringLiteral("2"), 3}).toInt(), 5);
  EXPECT_EQ(CallByName(object, "Add", {QVariant(), 3}).toInt(), 3) << "empty is zero";
  EXPECT_EQ(CallByName(object, "echo", {7}).toInt(), 7) << "names ignore case";

  struct Case {
    const char* method;
    QVariantList args;
    int number;
  };
  const Case cases[] = {
      {"NoSuchMethod", {}, qv::kErrNoSuchMethod},
      {"deleteLater", {}, qv::kErrNoSuchMethod},  // QObject's own members are not offered
      {"destroyed", {}, qv::kErrNoSuchMethod},
      {"Echo", {}, 450},
      {"Add", {QStringLiteral("two"), 3}, qv::kErrTypeMismatch},
      {"Fail", {}, qv::kErrAutomation},  // thrown inside the component
  };
  for (const Case& c : cases) {
    const qv::Failure f = FailureOf([&] { CallByName(object, c.method, c.args); });
    EXPECT_EQ(f.number(), c.number) << c.method;
    if (c.number != qv::kErrAutomation) {
      EXPECT_NE(std::string(f.what()).find(c.method), std::string::npos) << f.what();
    }
  }
  EXPECT_EQ(FailureOf([] { CallByName(ObjectRef(), "Echo", {1}); }).number(), 91);
  EXPECT_EQ(CallByName(object, "Echo", {1}).toInt(), 1) << "object still usable";
}

TEST_F(ComTest, CreationFailsWithReason) {
  const std::string stage = qvtest::StageDir();
  const std::string notElf = dir_.file("notelf.so");
  qvtest::WriteFile(notElf, "this is not a shared object\n");
  struct Case {
    const char* name;
    std::optional<std::string> registry;  // none: no file at all
    const char* reason;
  };
  const Case cases[] = {
      {"no registry", std::nullopt, "未登记"},
      {"other ProgID only", Registration("other1.other", kClsid, server()), "未登记"},
      {"class without server", "[ProgID testcomp1.testcomp]\nCLSID=" + std::string(kClsid) + "\n",
       "未登记服务器文件"},
      {"missing server", Registration(kProgId, kClsid, dir_.file("gone.so")), "不存在"},
      {"server is a folder", Registration(kProgId, kClsid, dir_.path()), "不是普通文件"},
      {"relative server", Registration(kProgId, kClsid, "testcomp.so"), "完整路径"},
      {"not ELF", Registration(kProgId, kClsid, notElf), "无法加载"},
      {"no entry point", Registration(kProgId, kClsid, stage + "/libqvplatform.so"),
       "DllGetClassObject"},
      {"class not served",
       Registration(kProgId, "{00000000-0000-0000-0000-000000000001}", server()), "不提供类"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(registry());
    if (c.registry) WriteRegistry(*c.registry);
    const qv::Failure f = FailureOf([] { CreateObject(kProgId); });
    const std::string text = f.what();
    EXPECT_EQ(f.number(), qv::kErrCannotCreateObject) << c.name;
    EXPECT_NE(text.find(std::string("无法创建对象：") + kProgId), std::string::npos) << c.name << ": " << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << c.name << ": " << text;
  }
}

TEST_F(ComTest, UnregisterRemovesOnlyItsOwnEntries) {
  // Another component, an unknown section, and a name another class took.
  WriteRegistry(Registration("other1.other", "{11111111-2222-3333-4444-555555555555}",
                             "/opt/other.so") +
                "[Future thing]\nKey=kept\n");
  ASSERT_EQ(Entry("DllRegisterServer"), qv::com::S_OK) << qv::com::RegistryError();
  ASSERT_EQ(Entry("DllUnregisterServer"), qv::com::S_OK) << qv::com::RegistryError();

  const qv::Failure f = FailureOf([] { CreateObject(kProgId); });
  EXPECT_EQ(f.number(), qv::kErrCannotCreateObject);
  EXPECT_NE(std::string(f.what()).find(kProgId), std::string::npos) << f.what();
  EXPECT_EQ(qv::com::ServerOf(kProgId), "");
  EXPECT_EQ(qv::com::ServerOf("other1.other"), "/opt/other.so");
  std::string text = qvtest::ReadFile(registry());
  EXPECT_NE(text.find("Key=kept"), std::string::npos) << text;
  EXPECT_EQ(text.find(kClsid), std::string::npos) << text;
  EXPECT_EQ(text.find("testcomp1"), std::string::npos) << text;

  // Registered again, then its ProgID handed to another class: unregistering
  // must leave that ProgID alone.
  ASSERT_EQ(Entry("DllRegisterServer"), qv::com::S_OK);
  text = qvtest::ReadFile(registry());
  const std::string from = "CLSID=" + std::string(kClsid);
  text.replace(text.find(from), from.size(), "CLSID={11111111-2222-3333-4444-555555555555}");
  WriteRegistry(text);
  ASSERT_EQ(Entry("DllUnregisterServer"), qv::com::S_OK);
  EXPECT_EQ(qv::com::ServerOf(kProgId), "/opt/other.so");
  EXPECT_EQ(qv::com::ServerOf("other1.other"), "/opt/other.so");

  // Nothing of it left: unregistering again is harmless.
  EXPECT_EQ(Entry("DllUnregisterServer"), qv::com::S_OK);
}

TEST_F(ComTest, DamagedRegistryNeverCrashes) {
  std::mt19937 rng(20240611);
  std::string noise(4096, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  const std::string good = Registration(kProgId, kClsid, Canonical(server()));
  struct Case {
    const char* name;
    std::string bytes;
    bool creates;  // the good entry inside is still found
  };
  const Case cases[] = {
      {"random bytes", noise, false},
      {"torn last line", good.substr(0, good.size() - 12), false},
      {"torn header", "[ProgID testcomp1.testc", false},
      // Keys under a torn header belong to no section, not to the one before.
      {"torn header in the middle",
       "[ProgID testcomp1.testcomp]\nCLSID={00000000-0000-0000-0000-000000000001}\n"
       "[ProgID other1.oth\nCLSID=" + std::string(kClsid) + "\n" + good.substr(good.find("[CLSID")),
       false},
      {"noise around a good entry", noise + "\n" + good + "\n" + noise.substr(0, 100), true},
      {"NULs and CRLF", std::string("\0\0=\0\r\n", 6) + "\r\n" + WithCrLf(good), true},
  };
  for (const Case& c : cases) {
    WriteRegistry(c.bytes);
    if (c.creates) {
      EXPECT_FALSE(CreateObject(kProgId).IsEmpty()) << c.name;
    } else {
      EXPECT_EQ(FailureOf([] { CreateObject(kProgId); }).number(), qv::kErrCannotCreateObject)
          << c.name;
    }
    // Registering over the damage yields a working registry.
    ASSERT_EQ(Entry("DllRegisterServer"), qv::com::S_OK) << c.name << ": " << qv::com::RegistryError();
    EXPECT_FALSE(CreateObject(kProgId).IsEmpty()) << c.name;
  }
}

TEST_F(ComTest, UnreadableRegistryIsNeverOverwritten) {
  // A registry that exists but cannot be read keeps its place: writing a
  // fresh one would lose every other entry.
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  const std::string file = registry();
  const Case cases[] = {
      {"a folder", [&] { std::filesystem::create_directories(file); }},
      {"a link to itself", [&] { std::filesystem::create_symlink(file, file); }},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(file);
    std::filesystem::create_directories(dir_.file("config/qiravo"));
    c.make();
    const auto before = std::filesystem::symlink_status(file).type();
    EXPECT_EQ(Entry("DllRegisterServer"), qv::com::SELFREG_E_CLASS) << c.name;
    EXPECT_NE(qv::com::RegistryError().find(file), std::string::npos) << qv::com::RegistryError();
    EXPECT_EQ(std::filesystem::symlink_status(file).type(), before) << c.name;
    EXPECT_EQ(Entry("DllUnregisterServer"), qv::com::SELFREG_E_CLASS) << c.name;
    const qv::Failure f = FailureOf([] { CreateObject(kProgId); });
    EXPECT_EQ(f.number(), qv::kErrCannotCreateObject) << c.name;
    EXPECT_NE(std::string(f.what()).find("无法读取"), std::string::npos) << f.what();
  }
}

TEST_F(ComTest, RegistryLocation) {
  struct Case {
    std::optional<std::string> registry, xdg, home;
    std::string expected;
  };
  const std::string d = dir_.path();
  const Case cases[] = {
      {d + "/explicit.reg", d + "/xdg", d + "/home", d + "/explicit.reg"},
      {std::nullopt, d + "/xdg", d + "/home", d + "/xdg/qiravo/registry"},
      {"", d + "/xdg", d + "/home", d + "/xdg/qiravo/registry"},
      {std::nullopt, std::nullopt, d + "/home", d + "/home/.config/qiravo/registry"},
      {std::nullopt, "relative/xdg", d + "/home", d + "/home/.config/qiravo/registry"},
  };
  for (const Case& c : cases) {
    EnvOverride reg("QIRAVO_REGISTRY", c.registry), xdg("XDG_CONFIG_HOME", c.xdg),
        home("HOME", c.home);
    EXPECT_EQ(qv::com::RegistryPath().toStdString(), c.expected);
    // Registration creates the folders on the way.
    ASSERT_EQ(Entry("DllRegisterServer"), qv::com::S_OK) << qv::com::RegistryError();
    EXPECT_EQ(qv::com::ServerOf(kProgId), Canonical(server())) << c.expected;
    EXPECT_TRUE(qvtest::Exists(c.expected));
  }
}

class QvRegisterTest : public ComTest {
 protected:
  struct Run {
    int exitCode;
    std::string output;
  };
  static Run Tool(const QStringList& args) {
    QProcess p;
    p.setProgram(QString::fromStdString(qvtest::StageDir() + "/qvregister"));
    p.setArguments(args);
    p.start();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
      return {-1, "did not run: " + p.errorString().toStdString()};
    return {p.exitCode(), (p.readAllStandardOutput() + p.readAllStandardError()).toStdString()};
  }
};

TEST_F(QvRegisterTest, RegistersAndUnregisters) {
  ASSERT_TRUE(qvtest::Exists(qvtest::StageDir() + "/qvregister"))
      << "qvregister is not built (tools/CMakeLists.txt: add_subdirectory(regcomp))";
  const QString so = QString::fromStdString(server());

  Run r = Tool({so});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(qv::com::ServerOf(kProgId), Canonical(server()));
  EXPECT_FALSE(CreateObject(kProgId).IsEmpty());

  r = Tool({"-u", so});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(qv::com::ServerOf(kProgId), "");
}

TEST_F(QvRegisterTest, FailsClearly) {
  ASSERT_TRUE(qvtest::Exists(qvtest::StageDir() + "/qvregister"));
  const std::string notElf = dir_.file("notelf.so");
  qvtest::WriteFile(notElf, "text");
  const QString missing = QString::fromStdString(dir_.file("missing.so"));
  struct Case {
    QStringList args;
    std::string mentions;
  };
  const Case cases[] = {
      {{missing}, dir_.file("missing.so")},
      {{"-u", missing}, dir_.file("missing.so")},
      {{QString::fromStdString(notElf)}, notElf},
      {{QString::fromStdString(qvtest::StageDir() + "/libqvplatform.so")}, "DllRegisterServer"},
      {{}, "usage"},
      {{"-x", QString::fromStdString(server())}, "-x"},
  };
  for (const Case& c : cases) {
    const Run r = Tool(c.args);
    EXPECT_NE(r.exitCode, 0) << c.args.join(' ').toStdString();
    EXPECT_NE(r.output.find(c.mentions), std::string::npos) << r.output;
  }
  EXPECT_FALSE(qvtest::Exists(registry())) << "nothing registered";

  // A good file next to a missing one is still registered; the run fails.
  const Run r = Tool({missing, QString::fromStdString(server())});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(qv::com::ServerOf(kProgId), Canonical(server())) << r.output;
}

}  // namespace
