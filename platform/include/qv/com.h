#pragma once
// Components: creation by ProgID, late-bound calls by method name, and
// self-registration of in-process servers (shared objects).
//
// Registry: a per-user text file, $QIRAVO_REGISTRY when set, else
// $XDG_CONFIG_HOME/qiravo/registry (default ~/.config/qiravo/registry).
// Objects are QObjects; methods are their Q_INVOKABLE members, called by
// name through Qt's meta-object system with variant arguments.
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <atomic>
#include <string>

#include "qv/export.h"
#include "qv/module.h"

namespace qv::com {

// Result codes of the entry points.
constexpr int S_OK = 0;
constexpr int S_FALSE = 1;
constexpr int E_FAIL = -1;
constexpr int E_CLASSNOTAVAILABLE = -2;
constexpr int SELFREG_E_CLASS = -3;

// Signatures of the four entry points, as looked up with dlsym.
using RegisterServerFn = int (*)();
using UnregisterServerFn = int (*)();
using GetClassObjectFn = int (*)(const char* clsid, void** factory);
using CanUnloadNowFn = int (*)();

// What a component registers: its one creatable class.
struct ClassInfo {
  const char* progId;        // "pupilcode1.pupilcode"
  const char* clsid;         // "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
  const char* className;     // "pupilcode"
  const char* typeLibName;   // "pupilcode1" (version 1.0)
};

// Base of every creatable class: counts the live objects of its module.
class QV_EXPORT Object : public QObject {
  Q_OBJECT
 public:
  explicit Object(std::atomic<int>* liveCount);
  ~Object() override;

 private:
  std::atomic<int>* live_;
};

// The factory that DllGetClassObject hands out.
class QV_EXPORT ClassFactory {
 public:
  virtual ~ClassFactory();
  virtual Object* CreateInstance() = 0;
};

// A held reference to a created object. Releasing it (Release or the
// destructor) deletes the object; the server stays loaded.
class QV_EXPORT ObjectRef {
 public:
  ObjectRef() = default;
  explicit ObjectRef(Object* object);
  ObjectRef(ObjectRef&& other) noexcept;
  ObjectRef& operator=(ObjectRef&& other) noexcept;
  ObjectRef(const ObjectRef&) = delete;
  ObjectRef& operator=(const ObjectRef&) = delete;
  ~ObjectRef();
  void Release();
  bool IsEmpty() const { return object_ == nullptr; }
  Object* get() const { return object_; }

 private:
  Object* object_ = nullptr;
};

// Creates the object registered under `progId`. Throws qv::Failure
// (kErrCannotCreateObject) with a description when the ProgID is not
// registered, its server cannot be loaded or the factory fails.
QV_EXPORT ObjectRef CreateObject(const QString& progId);

// Calls `method` by name with `args`; returns its result (an invalid
// QVariant stands for an empty Variant). Throws qv::Failure
// (kErrNoSuchMethod) when the object has no such method.
QV_EXPORT QVariant CallByName(const ObjectRef& object, const char* method,
                              const QVariantList& args = {});

// Registry operations, used by the entry points of each server. They do not
// throw: they answer S_OK, or SELFREG_E_CLASS with the reason kept for
// RegistryError(). Unregistering removes only the entries of that class.
QV_EXPORT QString RegistryPath();
QV_EXPORT int RegisterServer(const ClassInfo& info, const std::string& serverPath);
QV_EXPORT int UnregisterServer(const ClassInfo& info);
// Why the last RegisterServer/UnregisterServer failed; empty after a success.
QV_EXPORT std::string RegistryError();
// The server file registered for a ProgID, empty when none.
QV_EXPORT std::string ServerOf(const QString& progId);

// Class ids compare without regard to case.
QV_EXPORT bool SameClassId(const char* a, const char* b);

}  // namespace qv::com

// Defines the four entry points of an in-process server whose one class is
// `Class` (a qv::com::Object with a constructor taking std::atomic<int>*).
// Use it once per component, at namespace scope.
#define QV_COMPONENT_ENTRY_POINTS(Class, PROGID, CLSID, CLASSNAME, TYPELIB)                      \
  namespace {                                                                                     \
  std::atomic<int> qvLiveObjects{0};                                                              \
  const qv::com::ClassInfo qvClassInfo{PROGID, CLSID, CLASSNAME, TYPELIB};                        \
  class QvFactory final : public qv::com::ClassFactory {                                          \
   public:                                                                                        \
    qv::com::Object* CreateInstance() override { return new Class(&qvLiveObjects); }             \
  };                                                                                              \
  }                                                                                               \
  extern "C" QV_EXPORT int DllRegisterServer() {                                                  \
    /* Any address inside this server names its file. */                                         \
    return qv::com::RegisterServer(qvClassInfo, qv::ModuleFileOf(&qvLiveObjects));               \
  }                                                                                               \
  extern "C" QV_EXPORT int DllUnregisterServer() { return qv::com::UnregisterServer(qvClassInfo); } \
  extern "C" QV_EXPORT int DllGetClassObject(const char* clsid, void** factory) {                 \
    if (!factory) return qv::com::E_FAIL;                                                         \
    *factory = nullptr;                                                                           \
    if (!qv::com::SameClassId(clsid, CLSID)) return qv::com::E_CLASSNOTAVAILABLE;                 \
    static QvFactory instance;                                                                    \
    *factory = static_cast<qv::com::ClassFactory*>(&instance);                                    \
    return qv::com::S_OK;                                                                         \
  }                                                                                               \
  extern "C" QV_EXPORT int DllCanUnloadNow() {                                                    \
    return qvLiveObjects.load() == 0 ? qv::com::S_OK : qv::com::S_FALSE;                          \
  }
