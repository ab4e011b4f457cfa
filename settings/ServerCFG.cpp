#include "settings/ServerCFG.h"

#include <optional>
#include <type_traits>
#include <utility>

#include "framework/AnsiText.h"
#include "settings/IntText.h"
#include "settings/ServerPort.h"

namespace zn {
namespace {

// One key's value on its way between the file and a record.
struct Value {
  std::string text;    // Text keys
  int32_t number = 0;  // Flag (0 or 1) and Number keys
};

template <typename Record, typename... T>
bool Holds(const FieldIn<Record, T...>& field) {
  return !std::holds_alternative<std::monostate>(field);
}

template <typename Record, typename... T>
Value Get(const Record& record, const FieldIn<Record, T...>& field) {
  Value v;
  std::visit(
      [&](auto member) {
        using M = decltype(member);
        if constexpr (!std::is_same_v<M, std::monostate>) {
          const auto& f = record.*member;
          if constexpr (std::is_same_v<std::decay_t<decltype(f)>, std::string>)
            v.text = f;
          else
            v.number = static_cast<int32_t>(f);
        }
      },
      field);
  return v;
}

// Text to a text field, a number to any other: a flag is on when not 0.
template <typename Record, typename... T>
void Put(Record& record, const FieldIn<Record, T...>& field, const Value& v) {
  std::visit(
      [&](auto member) {
        using M = decltype(member);
        if constexpr (!std::is_same_v<M, std::monostate>) {
          auto& f = record.*member;
          using F = std::decay_t<decltype(f)>;
          if constexpr (std::is_same_v<F, std::string>)
            f = v.text;
          else if constexpr (std::is_same_v<F, bool>)
            f = v.number != 0;
          else
            f = v.number;
        }
      },
      field);
}

// A value to wherever the row keeps it in the one record.
void PutRow(sServerCFG& r, const SettingKey& key, const Value& v) {
  Put(r, key.record, v);
  Put(r.Hang, key.hang, v);
  Put(r.Schedule, key.schedule, v);
  Put(r.Status, key.status, v);
  Put(r.Alert, key.alert, v);
  Put(r.ServerLog, key.serverLog, v);
}

// The row's default; the rules take what the walk has read so far.
Value RowDefault(const SettingKey& key, const std::string& programFolder, const std::string& serverParams) {
  switch (key.rule) {
    case KeyDefault::ProgramFolder:
      return {programFolder, 0};
    case KeyDefault::QueryPortOfParams:
      return {{}, ServerPortOf(serverParams)};
    case KeyDefault::Fixed:
      break;
  }
  return {key.text, key.number};
}

// What one row's read found: the value that counts, and why the file's text
// was not it when it was there but not taken.
struct Reading {
  Value value;
  std::optional<SettingRefusal> refusal;
};

// The refused value as the record and the entries name it: an overlong one
// by its start, as no entry could hold it whole.
constexpr size_t kShownOfOverlong = 64;

// At most `bytes` bytes of a GBK text, never half a character.
std::string CutText(const std::string& text, size_t bytes) {
  size_t end = 0;
  while (end < text.size() && end + CharSize(text, end, GbkLeadByte) <= bytes) end += CharSize(text, end, GbkLeadByte);
  return text.substr(0, end);
}

// What stands for a secret's value wherever a value is shown.
constexpr char kSecretShown[] = "******";

std::string ValueText(const SettingKey& key, const Value& v) {
  return key.kind == KeyKind::Text ? v.text : IntToStr(v.number);
}

Reading ReadRow(TIniFile& f, const SettingKey& key, const Value& def) {
  Reading r{def, std::nullopt};
  const std::optional<std::string> held = f.ReadHeld(kSection, key.key);
  // A deletion key left empty is its default, as an absent one: only a value
  // that says something else keeps everything.
  if (!held || (key.refused && held->empty())) return r;
  // A row with a refusal value of its own takes it, and says what it means.
  auto refuse = [&](SettingRefusal::Why why, std::string shown) {
    if (key.refused) r.value.number = *key.refused;
    r.refusal = SettingRefusal{.why = why, .key = key.key, .value = std::move(shown),
                               .used = key.refused ? std::string(key.refusedText) : ValueText(key, def),
                               .lo = key.lo, .hi = key.hi};
  };
  if (held->size() > IProfile::kMaxValue) {
    refuse(SettingRefusal::Overlong, key.secret ? std::string(kSecretShown) : CutText(*held, kShownOfOverlong) + "...");
    return r;
  }
  if (key.kind == KeyKind::Text) {
    r.value.text = *held;
    return r;
  }
  const std::optional<int32_t> n = FileInteger(*held);
  if (!n)
    refuse(SettingRefusal::NotANumber, *held);
  else if (key.kind == KeyKind::Flag)
    r.value.number = *n != 0 ? 1 : 0;
  else if (*n < key.lo || *n > key.hi)
    refuse(SettingRefusal::OutOfRange, *held);
  else
    r.value.number = *n;
  return r;
}

Value Read(TIniFile& f, const SettingKey& key, const Value& def) { return ReadRow(f, key, def).value; }

void Write(TIniFile& f, const SettingKey& key, const Value& v) {
  switch (key.kind) {
    case KeyKind::Text:
      f.WriteString(kSection, key.key, v.text);
      return;
    case KeyKind::Flag:
      f.WriteBool(kSection, key.key, v.number != 0);
      return;
    case KeyKind::Number:
      f.WriteInteger(kSection, key.key, v.number);
      return;
  }
}

bool SameValue(const Value& a, const Value& b) { return a.text == b.text && a.number == b.number; }

// A key the file holds too long to read came into the record as its
// default; written back unchanged it would replace the operator's text with
// that default. What the operator changed in the window is written.
bool KeepsOverlong(TIniFile& f, const SettingKey& key, const sServerCFG& before, const sServerCFG& after) {
  return SameValue(Get(before, key.record), Get(after, key.record)) && f.HoldsOverlong(kSection, key.key);
}

// The keys of one rule's part, read alone into a record of their own.
template <typename Part>
sServerCFG ReadPart(TIniFile& f, Part SettingKey::*part, const std::string& serverParams = std::string()) {
  sServerCFG s;
  for (const SettingKey& k : kSettingKeys)
    if (Holds(k.*part)) PutRow(s, k, Read(f, k, RowDefault(k, std::string(), serverParams)));
  return s;
}

}  // namespace

uint8_t RetryCountToRecord(int32_t value) {
  if (value < 0) return 0;
  if (value > 255) return 255;
  return static_cast<uint8_t>(value);
}

void LoadSettings(sServerCFG& r, TIniFile& f, const std::string& exeFolder) {
  for (const SettingKey& k : kSettingKeys)
    if (k.written) PutRow(r, k, Read(f, k, RowDefault(k, exeFolder, r.ServerParams)));
  r.RetryCount = RetryCountToRecord(r.RetryCount);
}

sServerCFG FormEntry(std::string serverPath, std::string serverParams, bool autoRetry,
                     const std::string& retryCountText, bool startServer, bool hideWindow) {
  sServerCFG e;
  e.ServerPath = std::move(serverPath);
  e.ServerParams = std::move(serverParams);
  e.AutoRetry = autoRetry;
  e.RetryCount = StrToIntDef(retryCountText, kDefaultRetryCount);
  e.StartServer = startServer;
  e.HideWindow = hideWindow;
  return e;
}

std::vector<const SettingKey*> StoreSettings(sServerCFG& r, TIniFile& f, const sServerCFG& entered,
                                             const ChangedBoth& ask, sServerCFG* seen) {
  const sServerCFG loaded = seen ? *seen : r;
  sServerCFG wanted = entered;
  wanted.RetryCount = RetryCountToRecord(wanted.RetryCount);
  // The file now, each key defaulting to what the window read: a key gone
  // from the file is no edit to keep.
  sServerCFG inFile = loaded;
  for (const SettingKey& k : kSettingKeys)
    if (k.written) PutRow(inFile, k, Read(f, k, Get(loaded, k.record)));
  inFile.RetryCount = RetryCountToRecord(inFile.RetryCount);

  auto changed = [&](const sServerCFG& a, const SettingKey& k) {
    return !SameValue(Get(a, k.record), Get(loaded, k.record));
  };
  bool editedByHand = false;
  for (const SettingKey& k : kSettingKeys) editedByHand |= k.written && changed(inFile, k);

  // Every question first: an answer never finds half the keys written.
  std::vector<const SettingKey*> kept, written;
  for (const SettingKey& k : kSettingKeys) {
    if (!k.written) continue;
    const bool byWindow = changed(wanted, k), byHand = changed(inFile, k);
    const bool windowWins = !byHand || (byWindow && (SameValue(Get(wanted, k.record), Get(inFile, k.record)) || !ask ||
                                                     ask(k, ValueText(inFile, k), ValueText(wanted, k))));
    if (!windowWins) {
      kept.push_back(&k);
      PutRow(r, k, Get(inFile, k.record));
      if (seen) PutRow(*seen, k, Get(inFile, k.record));
      continue;
    }
    PutRow(r, k, Get(wanted, k.record));
    if (!editedByHand || byWindow) written.push_back(&k);
  }
  for (const SettingKey* k : written) {
    if (!KeepsOverlong(f, *k, loaded, r)) Write(f, *k, Get(r, k->record));
    if (seen) PutRow(*seen, *k, Get(r, k->record));
  }
  return kept;
}

void GuardianRead(sServerCFG& g, TIniFile& f, const sServerCFG& d) {
  g.Refusals.clear();
  for (const SettingKey& k : kSettingKeys) {
    const Value def = k.written ? Get(d, k.record) : RowDefault(k, d.ServerPath, g.ServerParams);
    Reading r = ReadRow(f, k, def);
    PutRow(g, k, r.value);
    if (r.refusal) g.Refusals.push_back(std::move(*r.refusal));
  }
  for (const std::string& held : f.Keys(kSection))
    // Its value is never shown: a misspelt key may be a misspelt secret.
    if (!KnownKey(held)) g.Refusals.push_back({.why = SettingRefusal::UnknownKey, .key = held, .value = "", .used = ""});
}

bool KnownKey(std::string_view key) {
  for (const SettingKey& k : kSettingKeys)
    if (SameAsciiLetters(key, k.key)) return true;
  return false;
}

std::string ValueText(const sServerCFG& r, const SettingKey& k) {
  if (Holds(k.hang)) return ValueText(k, Get(r.Hang, k.hang));
  if (Holds(k.schedule)) return ValueText(k, Get(r.Schedule, k.schedule));
  if (Holds(k.status)) return ValueText(k, Get(r.Status, k.status));
  if (Holds(k.alert)) return ValueText(k, Get(r.Alert, k.alert));
  if (Holds(k.serverLog)) return ValueText(k, Get(r.ServerLog, k.serverLog));
  return ValueText(k, Get(r, k.record));
}

std::string RefusalText(const SettingRefusal& r) {
  switch (r.why) {
    case SettingRefusal::NotANumber:
      return "不是整数";
    case SettingRefusal::OutOfRange:
      return "不在 " + IntToStr(r.lo) + " 到 " + IntToStr(r.hi) + " 之间";
    case SettingRefusal::Overlong:
      return "长于 " + IntToStr(static_cast<int32_t>(IProfile::kMaxValue)) + " 字节";
    case SettingRefusal::UnknownKey:
      break;
  }
  return "守护者没有这个设置";
}

HangSettings ReadHangSettings(TIniFile& f, const std::string& serverParams) {
  return ReadPart(f, &SettingKey::hang, serverParams).Hang;
}

ScheduleSettings ReadScheduleSettings(TIniFile& f) { return ReadPart(f, &SettingKey::schedule).Schedule; }

StatusSettings ReadStatusSettings(TIniFile& f) { return ReadPart(f, &SettingKey::status).Status; }

AlertSettings ReadAlertSettings(TIniFile& f) { return ReadPart(f, &SettingKey::alert).Alert; }

ServerLogSettings ReadServerLogSettings(TIniFile& f) { return ReadPart(f, &SettingKey::serverLog).ServerLog; }

}  // namespace zn
