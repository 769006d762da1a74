// Components: objects, creation by ProgID, calls by name, and the
// per-user registry the servers enter themselves into.
//
// The registry is a small text file of sections:
//
//   [ProgID testcomp1.testcomp]
//   CLSID={5E1B2A30-0C4D-4F6E-9A7B-1C2D3E4F5A6B}
//
//   [CLSID {5E1B2A30-0C4D-4F6E-9A7B-1C2D3E4F5A6B}]
//   Class=testcomp
//   ProgID=testcomp1.testcomp
//   Server=/opt/qiravo/testcomp.so
//   ThreadingModel=Apartment
//   TypeLib=testcomp1
//
//   [TypeLib testcomp1]
//   Version=1.0
//   CLSID={5E1B2A30-0C4D-4F6E-9A7B-1C2D3E4F5A6B}
//   Server=/opt/qiravo/testcomp.so
//
// Section kinds and names compare without regard to ASCII case; keys too.
// Lines that are neither a section, a key=value pair, a comment (# or ;)
// nor blank are ignored, as are pairs before the first section. Every
// write replaces the whole file through a temporary file and a rename.
#include "qv/com.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QMetaMethod>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qv/error.h"
#include "qv/files.h"

namespace qv::com::registry {
namespace {

struct Entry {
  std::string key;
  std::string value;
};

struct Section {
  std::string kind;  // ProgID, CLSID, TypeLib (others are kept as they are)
  std::string name;
  std::vector<Entry> entries;
};

struct Registry {
  std::vector<Section> sections;
};

enum class LoadState { Missing, Unreadable, Ok };

struct Loaded {
  LoadState state = LoadState::Missing;
  std::string error;  // why it could not be read
  Registry registry;
};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

bool HasControl(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

// A word fit for a section name: no controls, blanks or brackets.
bool IsWord(const char* s) {
  if (!s || !*s) return false;
  for (const char* p = s; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c <= 0x20 || c == 0x7f || c == '[' || c == ']') return false;
  }
  return true;
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
bool IsClassId(const char* s) {
  if (!s) return false;
  static constexpr char kShape[] = "{________-____-____-____-____________}";
  const std::size_t n = std::strlen(s);
  if (n != sizeof(kShape) - 1) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (kShape[i] == '_' ? !IsHex(s[i]) : s[i] != kShape[i]) return false;
  }
  return true;
}

std::string ErrnoText(int err) { return std::strerror(err); }

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

std::string& LastError() {
  static thread_local std::string error;
  return error;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// ---- the model ---------------------------------------------------------

Registry Parse(std::string_view text) {
  Registry reg;
  Section* current = nullptr;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    const std::string line = Trim(text.substr(pos, eol - pos));
    pos = eol + 1;
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line.front() == '[') {
      if (line.back() != ']') {
        current = nullptr;  // a torn header: what follows belongs to nothing
        continue;
      }
      const std::string inner = Trim(std::string_view(line).substr(1, line.size() - 2));
      std::size_t sp = 0;
      while (sp < inner.size() && !IsSpace(inner[sp])) ++sp;
      reg.sections.push_back({inner.substr(0, sp), Trim(std::string_view(inner).substr(sp)), {}});
      current = &reg.sections.back();
      continue;
    }
    const std::size_t eq = line.find('=');
    if (!current || eq == std::string::npos) continue;
    std::string key = Trim(std::string_view(line).substr(0, eq));
    if (key.empty()) continue;
    current->entries.push_back({std::move(key), Trim(std::string_view(line).substr(eq + 1))});
  }
  return reg;
}

std::string Serialize(const Registry& reg) {
  std::string out =
      "# Qiravo component registry: ProgID -> class id -> server file.\n"
      "# Kept up to date by the components' registration (qvregister).\n";
  for (const Section& s : reg.sections) {
    out += "\n[" + s.kind;
    if (!s.name.empty()) out += " " + s.name;
    out += "]\n";
    for (const Entry& e : s.entries) out += e.key + "=" + e.value + "\n";
  }
  return out;
}

const std::string* Find(const Registry& reg, std::string_view kind, std::string_view name,
                        std::string_view key) {
  const std::string* found = nullptr;
  for (const Section& s : reg.sections) {
    if (!SameName(s.kind, kind) || !SameName(s.name, name)) continue;
    for (const Entry& e : s.entries)
      if (SameName(e.key, key)) found = &e.value;  // the last one wins
  }
  return found;
}

std::size_t Remove(Registry& reg, std::string_view kind, std::string_view name,
                   const std::function<bool(const Section&)>& onlyIf = {}) {
  const std::size_t before = reg.sections.size();
  std::erase_if(reg.sections, [&](const Section& s) {
    return SameName(s.kind, kind) && SameName(s.name, name) && (!onlyIf || onlyIf(s));
  });
  return before - reg.sections.size();
}

// ---- the file ----------------------------------------------------------

std::string File() {
  if (QByteArray env = qgetenv("QIRAVO_REGISTRY"); !env.isEmpty()) return env.toStdString();
  std::string base;
  if (QByteArray xdg = qgetenv("XDG_CONFIG_HOME"); !xdg.isEmpty() && xdg.startsWith('/'))
    base = xdg.toStdString();
  else
    base = HomeFolder() + "/.config";
  return base + "/qiravo/registry";
}

Loaded Load(const std::string& path) {
  Loaded result;
  QByteArray bytes;
  try {
    bytes = ReadFileBytes(path);
  } catch (const Failure& f) {
    result.state = f.number() == kErrFileNotFound ? LoadState::Missing : LoadState::Unreadable;
    result.error = f.what();
    return result;
  }
  result.state = LoadState::Ok;
  result.registry = Parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  return result;
}

std::string Store(const std::string& requested, const Registry& reg) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A registry reached through a link is rewritten where it lives.
  fs::path path = requested;
  if (fs::is_symlink(path, ec)) {
    fs::path target = fs::canonical(path, ec);
    if (!ec) path = target;
  }
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  fs::create_directories(folder, ec);
  if (ec) return "cannot create folder " + folder.string() + ": " + ec.message();

  std::string temp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return "cannot create a file in " + folder.string() + ": " + ErrnoText(errno);
  auto fail = [&](const std::string& what) {
    const int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return what + " " + temp + ": " + ErrnoText(err);
  };

  struct stat st{};
  const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  if (::fchmod(fd, mode) != 0) return fail("cannot set the mode of");
  const std::string bytes = Serialize(reg);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("cannot write");
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fail("cannot flush");
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return "cannot write " + temp + ": " + ErrnoText(err);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return "cannot replace " + path.string() + ": " + ErrnoText(err);
  }
  // Make the rename itself durable.
  if (const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

}  // namespace
}  // namespace qv::com::registry

namespace qv::com {

using namespace registry;

namespace {

// Runs one registry change; keeps its reason for RegistryError().
template <typename Change>
int Guarded(Change change) {
  std::string& error = LastError();
  error.clear();
  try {
    error = change();
  } catch (const std::exception& e) {
    error = e.what();
    if (error.empty()) error = "unexpected failure";
  } catch (...) {
    error = "unexpected failure";
  }
  return error.empty() ? S_OK : SELFREG_E_CLASS;
}

std::string CheckClassInfo(const ClassInfo& info) {
  if (!IsWord(info.progId)) return "invalid ProgID";
  if (!IsClassId(info.clsid))
    return std::string("invalid class id ") + (info.clsid ? info.clsid : "(none)") + " of " +
           info.progId;
  if (!info.className || !*info.className || HasControl(info.className))
    return std::string("invalid class name of ") + info.progId;
  if (!IsWord(info.typeLibName)) return std::string("invalid type library name of ") + info.progId;
  return {};
}

// Loads the registry for a change; a file that exists but cannot be read is
// never overwritten, or its other entries would be lost.
std::string LoadForChange(const std::string& path, Registry* reg) {
  Loaded loaded = Load(path);
  if (loaded.state == LoadState::Unreadable)
    return "cannot read the registry " + path + ": " + loaded.error;
  *reg = std::move(loaded.registry);
  return {};
}

}  // namespace

QString RegistryPath() { return QFile::decodeName(QByteArray::fromStdString(File())); }

// The registry text as a change writes it back after reading `text`: the
// reader and the writer without the file (fuzzing).
QV_EXPORT std::string RewriteRegistryText(std::string_view text);
std::string RewriteRegistryText(std::string_view text) { return Serialize(Parse(text)); }

std::string RegistryError() { return LastError(); }

bool SameClassId(const char* a, const char* b) { return a && b && SameName(a, b); }

int RegisterServer(const ClassInfo& info, const std::string& serverPath) {
  return Guarded([&]() -> std::string {
    if (std::string bad = CheckClassInfo(info); !bad.empty()) return bad;
    if (serverPath.empty()) return std::string("the server file of ") + info.progId + " is unknown";
    const std::string server = std::filesystem::absolute(serverPath).lexically_normal().string();
    if (HasControl(server) || Trim(server) != server)
      return "the server path cannot be stored: " + server;

    const std::string path = File();
    Registry reg;
    if (std::string bad = LoadForChange(path, &reg); !bad.empty()) return bad;
    Remove(reg, "ProgID", info.progId);
    Remove(reg, "CLSID", info.clsid);
    Remove(reg, "TypeLib", info.typeLibName);
    reg.sections.push_back({"ProgID", info.progId, {{"CLSID", info.clsid}}});
    reg.sections.push_back({"CLSID",
                            info.clsid,
                            {{"Class", info.className},
                             {"ProgID", info.progId},
                             {"Server", server},
                             {"ThreadingModel", "Apartment"},
                             {"TypeLib", info.typeLibName}}});
    reg.sections.push_back(
        {"TypeLib", info.typeLibName, {{"Version", "1.0"}, {"CLSID", info.clsid}, {"Server", server}}});
    return Store(path, reg);
  });
}

int UnregisterServer(const ClassInfo& info) {
  return Guarded([&]() -> std::string {
    if (std::string bad = CheckClassInfo(info); !bad.empty()) return bad;
    const std::string path = File();
    Registry reg;
    if (std::string bad = LoadForChange(path, &reg); !bad.empty()) return bad;
    // Names another class has taken over since stay.
    auto ours = [&](const Section& s) {
      const std::string* clsid = nullptr;
      for (const Entry& e : s.entries)
        if (SameName(e.key, "CLSID")) clsid = &e.value;  // the last one wins
      return clsid && SameName(*clsid, info.clsid);
    };
    std::size_t removed = Remove(reg, "ProgID", info.progId, ours);
    removed += Remove(reg, "CLSID", info.clsid);
    removed += Remove(reg, "TypeLib", info.typeLibName, ours);
    return removed == 0 ? std::string() : Store(path, reg);
  });
}

std::string ServerOf(const QString& progId) {
  const Loaded loaded = Load(File());
  const std::string* clsid = Find(loaded.registry, "ProgID", progId.toStdString(), "CLSID");
  if (!clsid) return {};
  const std::string* server = Find(loaded.registry, "CLSID", *clsid, "Server");
  return server ? *server : std::string();
}

}  // namespace qv::com

// ---- objects -----------------------------------------------------------

namespace qv::com {

namespace {

[[noreturn]] void CannotCreate(const std::string& progId, const std::string& why) {
  throw Failure(kErrCannotCreateObject, "无法创建对象：" + progId + "（" + why + "）");
}

// Servers stay loaded for the life of the process.
void* LoadServer(const std::string& path, std::string* error) {
  static std::mutex lock;
  static auto* handles = new std::unordered_map<std::string, void*>;
  std::lock_guard<std::mutex> hold(lock);
  if (auto it = handles->find(path); it != handles->end()) return it->second;
  ::dlerror();
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* text = ::dlerror();
    *error = text ? text : "dlopen failed";
    return nullptr;
  }
  handles->emplace(path, handle);
  return handle;
}

bool SameMethodName(const QByteArray& name, const char* wanted, bool ignoreCase) {
  return ignoreCase ? SameName(std::string_view(name.constData(), name.size()), wanted)
                    : name == wanted;
}

}  // namespace

Object::Object(std::atomic<int>* liveCount) : live_(liveCount) {
  if (live_) live_->fetch_add(1);
}

Object::~Object() {
  if (live_) live_->fetch_sub(1);
}

ClassFactory::~ClassFactory() = default;

ObjectRef::ObjectRef(Object* object) : object_(object) {}

ObjectRef::ObjectRef(ObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}

ObjectRef& ObjectRef::operator=(ObjectRef&& other) noexcept {
  if (this != &other) {
    Release();
    object_ = std::exchange(other.object_, nullptr);
  }
  return *this;
}

ObjectRef::~ObjectRef() { Release(); }

void ObjectRef::Release() { delete std::exchange(object_, nullptr); }

ObjectRef CreateObject(const QString& progIdText) {
  const std::string progId = progIdText.toStdString();
  const std::string path = File();
  const Loaded loaded = Load(path);
  if (loaded.state == LoadState::Unreadable)
    CannotCreate(progId, "无法读取组件登记文件 " + path + "：" + loaded.error);

  const std::string* clsid = Find(loaded.registry, "ProgID", progId, "CLSID");
  if (progId.empty() || !clsid || clsid->empty()) CannotCreate(progId, "此 ProgID 未登记");
  const std::string* serverEntry = Find(loaded.registry, "CLSID", *clsid, "Server");
  if (!serverEntry || serverEntry->empty())
    CannotCreate(progId, "类 " + *clsid + " 未登记服务器文件");
  const std::string server = *serverEntry;  // no other place is searched
  if (server.front() != '/') CannotCreate(progId, "登记的服务器文件不是完整路径：" + server);
  struct stat st{};
  if (::stat(server.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) CannotCreate(progId, "服务器文件不存在：" + server);
    CannotCreate(progId, "无法访问服务器文件 " + server + "：" + std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) CannotCreate(progId, "服务器不是普通文件：" + server);

  std::string loadError;
  void* handle = LoadServer(server, &loadError);
  if (!handle) CannotCreate(progId, "无法加载服务器文件 " + server + "：" + loadError);
  auto getClassObject = reinterpret_cast<GetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
  if (!getClassObject) CannotCreate(progId, "服务器文件 " + server + " 没有入口 DllGetClassObject");

  void* factory = nullptr;
  if (getClassObject(clsid->c_str(), &factory) != S_OK || !factory)
    CannotCreate(progId, "服务器 " + server + " 不提供类 " + *clsid);
  Object* object = nullptr;
  try {
    object = static_cast<ClassFactory*>(factory)->CreateInstance();
  } catch (const std::exception& e) {
    CannotCreate(progId, std::string("类工厂未能创建对象：") + e.what());
  }
  if (!object) CannotCreate(progId, "类工厂未能创建对象");
  return ObjectRef(object);
}

QVariant CallByName(const ObjectRef& ref, const char* method, const QVariantList& args) {
  const std::string name = method ? method : "";
  Object* object = ref.get();
  if (!object) throw Failure(kErrObjectNotSet, "对象变量未设置，无法调用 " + name);

  // Only what the component's classes declare public is callable; the
  // members of QObject itself (deleteLater, ...) are not.
  const QMetaObject* meta = object->metaObject();
  const int first = Object::staticMetaObject.methodCount();
  int index = -1;
  bool named = false;
  for (const bool ignoreCase : {false, true}) {
    for (int i = first; i < meta->methodCount() && index < 0; ++i) {
      const QMetaMethod m = meta->method(i);
      if (m.access() != QMetaMethod::Public) continue;
      if (m.methodType() != QMetaMethod::Method && m.methodType() != QMetaMethod::Slot) continue;
      if (!SameMethodName(m.name(), name.c_str(), ignoreCase)) continue;
      named = true;
      if (m.parameterCount() == args.size()) index = i;
    }
    if (named) break;
  }
  if (!named) Raise(kErrNoSuchMethod, name);
  if (index < 0)
    throw Failure(kErrWrongArgCount,
                  "参数个数错误：" + name + " 不接受 " + std::to_string(args.size()) + " 个参数");

  const QMetaMethod m = meta->method(index);
  std::vector<QVariant> values(args.begin(), args.end());
  std::vector<void*> argv(values.size() + 1, nullptr);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const QMetaType type = m.parameterMetaType(static_cast<int>(i));
    if (type.id() == QMetaType::QVariant) {
      argv[i + 1] = &values[i];
      continue;
    }
    // An empty argument becomes the type's default value.
    const bool converted = values[i].isValid() ? values[i].convert(type) : type.isValid();
    if (!values[i].isValid()) values[i] = QVariant(type);
    if (!converted || !values[i].isValid())
      Raise(kErrTypeMismatch, name + " 的第 " + std::to_string(i + 1) + " 个参数");
    argv[i + 1] = values[i].data();
  }

  QVariant result;
  const QMetaType returnType = m.returnMetaType();
  if (returnType.id() == QMetaType::QVariant) {
    argv[0] = &result;
  } else if (returnType.isValid() && returnType.id() != QMetaType::Void) {
    result = QVariant(returnType);
    argv[0] = result.data();
  }
  // Direct call on this thread: whatever the method throws reaches the caller.
  QMetaObject::metacall(object, QMetaObject::InvokeMetaMethod, index, argv.data());
  return result;
}

}  // namespace qv::com
