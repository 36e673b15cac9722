/*
 * Turns a failed file step into a Status whose German text names the file. ioFailure() chooses the
 * sentence by step and appends the reason found for err. A lock refused because someone else holds
 * it goes to inUse() instead, so it carries kInUse where the other failures carry kIoError.
 */
#include "io_error.h"

#include <cerrno>

#include "platform/cp437.h"
#include "platform/files.h"

namespace vok::store {

using namespace vok::literals;

Status inUse(const std::string& path) {
  return Status::error(Code::kInUse, "Die Datei "_cp + Text::fromUtf8(path) +
                                         " wird gerade von einem anderen Programm benutzt."_cp);
}

Status ioFailure(IoStep step, const std::string& path, int err) {
  // POSIX lets a lock conflict come back as either EAGAIN or EACCES; err 0 counts as one too. A
  // lock that fails with another errno gets the kLock sentence below.
  if (step == IoStep::kLock && (err == EAGAIN || err == EACCES || err == 0)) {
    return inUse(path);
  }
  Text name = Text::fromUtf8(path);
  Text what;
  switch (step) {
    case IoStep::kOpen:
      what = name + " lässt sich nicht öffnen"_cp;
      break;
    case IoStep::kCreate:
      what = name + " lässt sich nicht anlegen"_cp;
      break;
    case IoStep::kRead:
      what = "Fehler beim Lesen von "_cp + name;
      break;
    case IoStep::kWrite:
      what = "Fehler beim Schreiben von "_cp + name;
      break;
    case IoStep::kSync:
      what = "Fehler beim Sichern von "_cp + name + " auf den Datenträger"_cp;
      break;
    case IoStep::kTruncate:
      what = "Fehler beim Kürzen von "_cp + name;
      break;
    case IoStep::kRename:
      what = "Fehler beim Umbenennen von "_cp + name;
      break;
    case IoStep::kRemove:
      what = "Fehler beim Löschen von "_cp + name;
      break;
    case IoStep::kLock:
      what = name + " lässt sich nicht sperren"_cp;
      break;
  }
  Text why = Files::errorText(err);
  return Status::error(Code::kIoError, why.empty() ? what + "."_cp : what + ": "_cp + why);
}

}  // namespace vok::store
