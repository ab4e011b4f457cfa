#!/usr/bin/env python3
"""Reads /Status json as the Wine test left it, with Python's own parser, and
checks what it says of the three guardians: one running, one stopped, one
whose server is switched off."""
import json
import sys

with open(sys.argv[1], "rb") as f:
    raw = f.read()
doc = json.loads(raw.decode("utf-8"))  # strict UTF-8: GBK bytes would fail here
g = {x["service"]: x for x in doc["guardians"]}
failures = []


def check(what, ok):
    if not ok:
        failures.append(what)


check("three guardians", sorted(g) == ["ZNTP", "ZNTP2", "ZNTP3"])
check("exit code 1", doc["exit_code"] == 1)
one, two, three = g.get("ZNTP", {}), g.get("ZNTP2", {}), g.get("ZNTP3", {})
check("ZNTP running", one.get("state") == "running" and one["server"]["running"] is True)
check("ZNTP's pid and uptime", one["server"].get("pid", 0) > 0 and one["server"].get("uptime_seconds", -1) >= 0)
check("ZNTP answers", one["query"] == {"answered": True, "players": 0, "bots": 0, "max_players": 12,
                                       "map": "de_dust2", "name": "Stand-in HLDS"})
check("ZNTP's figures", one["guardian"]["available"] is True and one["guardian"]["restarts"] == 0
      and one["guardian"]["server_starts"] == 1 and one["guardian"]["last_restart"] is None)
check("ZNTP's folder in UTF-8", one["server_folder"].startswith("C:\\状态一"))
check("ZNTP2 stopped", two.get("state") == "stopped")
check("ZNTP2's figures unavailable", two["guardian"] == {"available": False, "reason": "不可用"})
check("ZNTP3 running, its server not", three.get("state") == "running" and three["server"]["running"] is False)
check("ZNTP3 switched off once", three["guardian"]["restarts_by_reason"]["switched_off"] == 1
      and three["guardian"]["last_restart"]["reason"] == "switched_off")
check("ZNTP3's switch-off no restart", three["guardian"]["restarts"] == 0 and three["guardian"]["switch_offs"] == 1)
for f in failures:
    print("FAIL:", f)
print(json.dumps(doc, ensure_ascii=False, indent=1) if failures else "status json: all checks passed")
sys.exit(1 if failures else 0)
