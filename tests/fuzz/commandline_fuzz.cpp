// Fuzz target: the command-line splitter and the mode dispatch against the
// model.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CommandLineModel.h"
#include "app/Mode.h"

namespace {

// Angle brackets around each argument keep empty ones and embedded blanks visible: the arguments
// "a b" and "" show as [<a b><>].
std::string Show(const std::vector<std::string>& args) {
  std::string out = "[";
  for (const std::string& a : args) out += "<" + a + ">";
  return out + "]";
}

// The %s stops at a zero byte inside the line, so the byte count is what tells that more input
// followed. The abort is how the fuzzer learns of the failure and keeps the input.
[[noreturn]] void Mismatch(const char* what, const std::string& line, const std::string& got,
                           const std::string& want) {
  std::fprintf(stderr, "%s differs for \"%s\" (%zu bytes):\n  got   %s\n  model %s\n", what, line.c_str(),
               line.size(), got.c_str(), want.c_str());
  std::abort();
}

std::string ModelUpper(std::string s) { return model::Upper(std::move(s)); }

// The two Mode enums are unrelated types, so they are compared through these names and their
// enumerators need not stand in the same order. A value outside the enum gives "?", which no mode
// the model chooses can match.
const char* Name(zn::Mode m) {
  switch (m) {
    case zn::Mode::Service: return "service";
    case zn::Mode::Install: return "install";
    case zn::Mode::Uninstall: return "uninstall";
    case zn::Mode::Status: return "status";
    case zn::Mode::Interactive: return "interactive";
    case zn::Mode::Console: return "console";
    case zn::Mode::Check: return "check";
    case zn::Mode::Update: return "update";
  }
  return "?";
}
const char* Name(model::Mode m) {
  switch (m) {
    case model::Mode::Service: return "service";
    case model::Mode::Install: return "install";
    case model::Mode::Uninstall: return "uninstall";
    case model::Mode::Status: return "status";
    case model::Mode::Interactive: return "interactive";
    case model::Mode::Console: return "console";
    case model::Mode::Check: return "check";
    case model::Mode::Update: return "update";
  }
  return "?";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Zero bytes stay in the string, so both splitters must stop at the first one by themselves.
  const std::string line(reinterpret_cast<const char*>(data), size);

  // For a"b c"d e the model gives [<ab cd><e>]: the quotes are dropped and the blank between them
  // is kept. A bare pair of quotes still makes one empty argument.
  const std::vector<std::string> want = model::Split(line);
  const std::vector<std::string> got = zn::SplitCommandLine(line);
  if (got != want) Mismatch("SplitCommandLine", line, Show(got), Show(want));

  const std::vector<std::string> wantParams = model::Params(line);
  const std::vector<std::string> params = zn::ParamsOf(line);
  if (params != wantParams) Mismatch("ParamsOf", line, Show(params), Show(wantParams));

  // The dispatch, with the model's upper-casing standing in for the system's
  // so only the order of the tests is compared.
  const model::Mode wantMode = model::Choose(wantParams);
  // The parameters have already compared equal, so a difference here comes from the dispatch
  // alone. "/Start_Service" followed by a second argument must give the window, not the service.
  const zn::Mode mode = zn::ChooseMode(params, ModelUpper);
  if (std::string(Name(mode)) != Name(wantMode)) Mismatch("ChooseMode", line, Name(mode), Name(wantMode));

  // The production upper-casing agrees with the model's on every argument.
  for (const std::string& a : params)
    if (zn::AsciiUpper(a) != model::Upper(a)) Mismatch("AsciiUpper", a, zn::AsciiUpper(a), model::Upper(a));
  return 0;
}
