#include "settings/ServerCFG.h"

#include <type_traits>
#include <utility>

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

Value Read(TIniFile& f, const SettingKey& key, const Value& def) {
  switch (key.kind) {
    case KeyKind::Text:
      return {f.ReadString(kSection, key.key, def.text), 0};
    case KeyKind::Flag:
      return {{}, f.ReadBool(kSection, key.key, def.number != 0) ? 1 : 0};
    case KeyKind::Number: {
      // An absent (or empty) key is the default; one present but refused
      // is the row's refusal where it has one.
      const int32_t fallback = key.refused && !f.ReadString(kSection, key.key, "").empty() ? *key.refused : def.number;
      const int32_t n = f.ReadInteger(kSection, key.key, fallback);
      return {{}, n >= key.lo && n <= key.hi ? n : fallback};
    }
  }
  return def;
}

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

void StoreSettings(sServerCFG& r, TIniFile& f, const sServerCFG& entered) {
  const sServerCFG loaded = r;
  for (const SettingKey& k : kSettingKeys)
    if (k.written) PutRow(r, k, Get(entered, k.record));
  r.RetryCount = RetryCountToRecord(r.RetryCount);
  for (const SettingKey& k : kSettingKeys)
    if (k.written && !KeepsOverlong(f, k, loaded, r)) Write(f, k, Get(r, k.record));
}

void GuardianRead(sServerCFG& g, TIniFile& f, const sServerCFG& d) {
  for (const SettingKey& k : kSettingKeys) {
    const Value def = k.written ? Get(d, k.record) : RowDefault(k, d.ServerPath, g.ServerParams);
    PutRow(g, k, Read(f, k, def));
  }
}

HangSettings ReadHangSettings(TIniFile& f, const std::string& serverParams) {
  return ReadPart(f, &SettingKey::hang, serverParams).Hang;
}

ScheduleSettings ReadScheduleSettings(TIniFile& f) { return ReadPart(f, &SettingKey::schedule).Schedule; }

StatusSettings ReadStatusSettings(TIniFile& f) { return ReadPart(f, &SettingKey::status).Status; }

AlertSettings ReadAlertSettings(TIniFile& f) { return ReadPart(f, &SettingKey::alert).Alert; }

ServerLogSettings ReadServerLogSettings(TIniFile& f) { return ReadPart(f, &SettingKey::serverLog).ServerLog; }

}  // namespace zn
