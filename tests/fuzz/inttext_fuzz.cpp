// Fuzz target: the integer-text rule, everywhere the program applies it (the
// window's field, the settings file's integers and flags, full-width digits
// and all), against the model.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "IntTextModel.h"
#include "settings/IniFile.h"
#include "settings/IntText.h"
#include "settings/ServerCFG.h"

namespace {

// One value under one key, as the profile functions would return it.
class OneValue final : public zn::IProfile {
 public:
  std::string value;
  std::string Read(const std::string&, const std::string&, const std::string&, const std::string&) override {
    return value;
  }
  bool Write(const std::string&, const std::string&, const std::string&, const std::string&) override {
    return false;
  }
};

[[noreturn]] void Mismatch(const char* what, const std::string& text, long long got, long long want) {
  std::fprintf(stderr, "%s differs for \"%s\" (%zu bytes): got %lld, model %lld\n", what, text.c_str(),
               text.size(), got, want);
  std::abort();
}

long long Shown(const std::optional<int32_t>& v) { return v ? *v : 0x7fffffffffffll; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<int32_t> want = model::IntText(text);

  const std::optional<int32_t> got = zn::ParseIntText(text);
  if (got != want) Mismatch("ParseIntText", text, Shown(got), Shown(want));

  // The caller's default stands for every invalid text.
  constexpr int32_t kDefault = 3;
  if (zn::StrToIntDef(text, kDefault) != want.value_or(kDefault))
    Mismatch("StrToIntDef", text, zn::StrToIntDef(text, kDefault), want.value_or(kDefault));

  if (zn::RewriteHexPrefix(text) != model::FileRewrite(text))
    Mismatch("RewriteHexPrefix", text, 0, 0);

  // Through the settings-file object: the rewrite, then the rule; flags are
  // integers where 0 is off.
  OneValue profile;
  profile.value = text;
  zn::TIniFile file(profile, "ZNTP.INI");
  const std::optional<int32_t> fromFile = model::IntText(model::FileRewrite(model::AsciiForms(text)));
  if (zn::FileInteger(text) != fromFile) Mismatch("FileInteger", text, Shown(zn::FileInteger(text)), Shown(fromFile));
  if (file.ReadInteger("s", "k", -7) != fromFile.value_or(-7))
    Mismatch("ReadInteger", text, file.ReadInteger("s", "k", -7), fromFile.value_or(-7));
  for (bool def : {false, true}) {
    bool wantBool = fromFile ? *fromFile != 0 : def;
    if (file.ReadBool("s", "k", def) != wantBool) Mismatch("ReadBool", text, !wantBool, wantBool);
  }

  // The guardian's read with the text under every key: a flag is refused
  // exactly when the model finds no number, and each refusal is a row's.
  zn::sServerCFG defaults, read;
  zn::GuardianRead(read, file, defaults);
  size_t flags = 0, refusedFlags = 0;
  for (const zn::SettingKey& k : zn::kSettingKeys) {
    if (k.kind != zn::KeyKind::Flag) continue;
    ++flags;
    for (const zn::SettingRefusal& r : read.Refusals) refusedFlags += r.key == k.key;
  }
  if (refusedFlags != (fromFile || text.size() > zn::IProfile::kMaxValue ? 0 : flags))
    Mismatch("GuardianRead flags", text, static_cast<long long>(refusedFlags), fromFile ? 0 : flags);
  for (const zn::SettingRefusal& r : read.Refusals)
    if (!zn::KnownKey(r.key)) Mismatch("GuardianRead key", r.key, 0, 0);

  // What the program writes, it reads back.
  if (want) {
    const std::string written = zn::IntToStr(*want);
    if (written != model::Decimal(*want)) Mismatch("IntToStr", text, *want, *want);
    if (zn::ParseIntText(written) != want) Mismatch("round trip", written, Shown(zn::ParseIntText(written)), *want);
  }
  return 0;
}
