// The parts of libcups the printer uses, loaded when it is first needed.
//
// libcups pulls some thirty libraries behind it (TLS, Kerberos, Avahi,
// D-Bus ...); linked into the program they would be loaded at every start,
// though most runs print nothing. So the printer opens libcups.so.2 at its
// first call and takes the few functions it needs by name; the library
// stays loaded for the rest of the run.
#pragma once

#include <cups/cups.h>

#include <string>

namespace vok::cups {

struct Library {
  decltype(&::cupsSetServer) setServer = nullptr;
  decltype(&::cupsServer) server = nullptr;
  decltype(&::ippPort) port = nullptr;
  decltype(&::cupsEncryption) encryption = nullptr;
  decltype(&::httpConnect2) connect = nullptr;
  decltype(&::httpSetTimeout) setTimeout = nullptr;
  decltype(&::httpClose) close = nullptr;
  decltype(&::cupsGetNamedDest) getNamedDest = nullptr;
  decltype(&::cupsFreeDests) freeDests = nullptr;
  decltype(&::cupsGetOption) getOption = nullptr;
  decltype(&::cupsLastErrorString) lastErrorString = nullptr;
  decltype(&::cupsCreateJob) createJob = nullptr;
  decltype(&::cupsStartDocument) startDocument = nullptr;
  decltype(&::cupsWriteRequestData) writeRequestData = nullptr;
  decltype(&::cupsFinishDocument) finishDocument = nullptr;
  decltype(&::cupsCancelJob2) cancelJob = nullptr;
};

// Opens the shared library `name` (once; later calls find it loaded) and
// fills every function of `lib`. False, with why in `error`, when the
// library or one of its functions is missing; `lib` is then unusable.
bool load(const std::string& name, Library& lib, std::string& error);

}  // namespace vok::cups
