#!/usr/bin/env python3
"""check-guide.py <source root>

The Chinese guide (release/guide.zh.txt) and the README's operator sections
must both name everything an operator can set, ask or be told: every key of
the settings file (settings/SettingsKeys.h), every command-line switch
(app/Mode.h), every path of the status endpoint the README lists, every entry
of the restart record (record/GuardianEvents.mc), every alert kind
(alerts/AlertText.h) and every figure of /metrics the README names. The names are read from the program's own sources, so a
new one that only one of the two documents names fails here. Prints what each
document lacks and exits 1 when anything is missing."""
import re
import sys
from pathlib import Path

root = Path(sys.argv[1])
readme = (root / 'README.md').read_text(encoding='utf-8')
guide = (root / 'release' / 'guide.zh.txt').read_text(encoding='utf-8')
# Only the operator's part of the README: what comes after its "Benchmarks" is for builders.
operator = readme.split('\n## Benchmarks', 1)[0]

def source(path):
    return (root / path).read_text(encoding='utf-8')

keys = re.findall(r'inline constexpr char kKey\w+\[\] = "([^"]+)";', source('settings/SettingsKeys.h'))
switches = [s.title() if s not in ('/UNINSTALL',) else '/UnInstall'
            for s in re.findall(r'inline constexpr char k\w+Switch\[\] = "(/[A-Z_]+)";', source('app/Mode.h'))]
paths = sorted(set(re.findall(r'`GET (/[a-z.]*)`', operator)))
entries = sorted({int(n) for n in re.findall(r'^MessageId=(\d+)', source('record/GuardianEvents.mc'), re.M)})
kinds = re.findall(r'\{AlertKind::\w+, "([a-z_]+)"', source('alerts/AlertText.h'))
# The figures the README names for /metrics ("_bots" stands for its series' full name).
figures = sorted(set(re.findall(r'`(zenthrop_[a-z_]+)', operator)))

missing = []
def need(what, name, readme_form, guide_form):
    if not re.search(readme_form, operator):
        missing.append(f'README lacks {what} {name}')
    if not re.search(guide_form, guide):
        missing.append(f'guide lacks {what} {name}')

for k in keys:
    need('the key', k, re.escape(k), re.escape(k))
for s in switches:
    need('the switch', s, re.escape(s) + r'\b', re.escape(s) + r'\b')
for p in paths:
    # The README's "GET /path", the guide's list of paths, one to a line.
    need('the path', p, r'`GET ' + re.escape(p) + r'`', r'(?m)^\s+' + re.escape(p) + r'\s')
for n in entries:
    # The README's table of entries, the guide's own (or its words "记录 N").
    need('the entry', n, rf'(?m)^\| {n} \|', rf'(?m)^\s*{n}\s|记录\s*{n}\b')
for k in kinds:
    need('the alert kind', k, r'`' + re.escape(k) + r'`', re.escape(k) + r'\b')
for f in figures:
    need('the figure', f, re.escape(f), re.escape(f) + r'\b')

for m in missing:
    print('MISSING', m)
print(f'{len(keys)} keys, {len(switches)} switches, {len(paths)} paths, {len(entries)} entries, {len(kinds)} alert kinds, '
      f'{len(figures)} figures; '
      f'{len(missing)} missing')
sys.exit(1 if missing else 0)
