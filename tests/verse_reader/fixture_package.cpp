// A verse package for the tests, built once per package number: each call
// is appended to calls.log in the program folder ("<ProgID> <method>
// <MusicID>"), and a short movie for the id goes to temp.swf.
#include <QFile>

#include "child.h"
#include "fixture_movie.h"
#include "qv/com.h"

namespace {

QVariant Save(const char* method, qint16 MusicID) {
  QFile log(QString::fromStdString(InProgramFolder("calls.log")));
  if (log.open(QIODevice::WriteOnly | QIODevice::Append))
    log.write(QByteArray(FIXTURE_PROGID) + ' ' + method + ' ' + QByteArray::number(MusicID) + '\n');
  QFile movie(QString::fromStdString(InProgramFolder("temp.swf")));
  if (movie.open(QIODevice::WriteOnly | QIODevice::Truncate)) movie.write(vrtest::Movie(MusicID));
  return {};
}

}  // namespace

class recordingpack : public qv::com::Object {
  Q_OBJECT
 public:
  using qv::com::Object::Object;
#if FIXTURE_PACKAGE == 1
  Q_INVOKABLE QVariant SaveVerse1(qint16 MusicID) { return Save("SaveVerse1", MusicID); }
#elif FIXTURE_PACKAGE == 2
  Q_INVOKABLE QVariant SaveVerse2(qint16 MusicID) { return Save("SaveVerse2", MusicID); }
#elif FIXTURE_PACKAGE == 3
  Q_INVOKABLE QVariant SaveVerse3(qint16 MusicID) { return Save("SaveVerse3", MusicID); }
#elif FIXTURE_PACKAGE == 4
  Q_INVOKABLE QVariant SaveVerse4(qint16 MusicID) { return Save("SaveVerse4", MusicID); }
#elif FIXTURE_PACKAGE == 5
  Q_INVOKABLE QVariant SaveVerse5(qint16 MusicID) { return Save("SaveVerse5", MusicID); }
#endif
};

QV_COMPONENT_ENTRY_POINTS(recordingpack, FIXTURE_PROGID, FIXTURE_CLSID, "recordingpack", FIXTURE_TYPELIB)

#include "fixture_package.moc"
