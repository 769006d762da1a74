#include "sandbox.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QPointer>
#include <cstdlib>
#include <filesystem>

#include "qv/com.h"
#include "qv/media.h"

Sandbox::Sandbox(const std::vector<std::string>& components) {
  std::filesystem::create_directories(dir_.file("config"));
  setenv("QIRAVO_REGISTRY", dir_.file("registry").c_str(), 1);
  for (const std::string& c : components) {
    std::string from = qvtest::StageDir() + "/" + c + ".so";
    std::string to = dir_.file(c + ".so");
    std::filesystem::copy_file(from, to);
    void* h = dlopen(to.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      ADD_FAILURE() << dlerror();
      continue;
    }
    auto reg = reinterpret_cast<int (*)()>(dlsym(h, "DllRegisterServer"));
    EXPECT_TRUE(reg && reg() == 0) << c;
  }
}

Sandbox::~Sandbox() { unsetenv("QIRAVO_REGISTRY"); }

bool Sandbox::Run(const char* progId, const char* method, const std::function<void(qv::Form*)>& scenario) {
  qv::Form::SetModalHook([&](qv::Form* f) {
    QPointer<qv::Form> w(f);
    try {
      scenario(f);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "scenario threw: " << e.what();
    }
    if (w && w->isVisible()) w->close();
  });
  QVariant result(42);
  try {
    qv::com::ObjectRef obj = qv::com::CreateObject(QString::fromLatin1(progId));
    result = qv::com::CallByName(obj, method);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  qv::Form::SetModalHook({});
  qvtest::Pump(5);
  return !result.isValid();
}

std::string Sandbox::AudioMode() const {
  char reply[255] = "unset";
  std::string cmd = "Status \"" + dir_.file("temp.wma") + "\" Mode";
  qv::mciSendStringA(cmd.c_str(), reply, sizeof reply, nullptr);
  return reply;
}

long Sandbox::AudioPosition() const {
  char reply[255] = "";
  std::string cmd = "status \"" + dir_.file("temp.wma") + "\" position";
  qv::mciSendStringA(cmd.c_str(), reply, sizeof reply, nullptr);
  return std::atol(reply);
}
