#!/usr/bin/env bash
# page-chromium.sh <run-in-wine.sh> <host_serve.exe> <work folder>
# The host page in a real browser nobody here wrote (Debian's chromium,
# headless): three guardians under Wine (host_serve.cpp: the first server
# killed once, the second switched off, the third calling itself by an HTML
# payload). The page as chromium built it holds the three rows with their
# states and the payload as text after one refresh of its own (chromium's
# virtual time runs its 5 s timer at once), nothing from the payload ran, and the
# browser reports no policy refusal of the page's own style or script. A
# screenshot at 1280x800 stays in the work folder as host-page.png. A name
# pointed at this computer from elsewhere gets nothing. Every
# wait is bounded; everything started here is ended here, by its process id.
set -u
wine_run=$1 serve=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
. "$(dirname "$0")/../support/loopback.sh"

ports=$(free_ports 4)
first=${ports%%,*}
ZN_STATUS_PORTS=$ports ZN_STATUS_DIR="Z:${work//\//\\}" "$wine_run" "$serve" &
wine_pid=$!
wait_ready 240
page="http://127.0.0.1:$first/"

# The guardians' own word first: the killed server runs again, the other is off.
settled() {
  get "${page}status.json" | python3 -c '
import sys, json
g = {x["service"]: x for x in json.load(sys.stdin)["guardians"]}
ok = len(g) == 3 and g["ZNTP"]["server"]["running"] and g["ZNTP"]["guardian"]["restarts"] >= 1 \
     and not g["ZNTP2"]["server"]["running"] and g["ZNTP3"]["query"]["answered"]
sys.exit(0 if ok else 1)' 2>/dev/null
}
wait_for 120 settled || fail "the host never settled: $(get "${page}status.json")"

browser() {  # a fresh profile for every run, as a first visit
  local profile; profile=$(mktemp -d "$work/profile-XXXXXX")
  local sandbox=(); [ "$(id -u)" = 0 ] && sandbox=(--no-sandbox)
  timeout 60 chromium --headless --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$profile" "${sandbox[@]}" \
    --enable-logging=stderr --v=0 "$@"
}
browser --virtual-time-budget=7000 --dump-dom "$page" >"$work/dom.html" 2>"$work/chromium-dom.log" || fail "chromium could not load $page"
browser --window-size=1280,800 --hide-scrollbars --screenshot="$work/host-page.png" "$page" \
  >/dev/null 2>"$work/chromium-shot.log" || fail "chromium took no screenshot"
[ -s "$work/host-page.png" ] || fail "no screenshot"

python3 - "$work/dom.html" <<'PY' || fail "the page chromium built is not the host: $(cat "$work/dom.html")"
import sys, html.parser
class P(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(); self.rows = []; self.body = {}; self.title = ''; self.inTitle = False
        self.names = []; self.inName = False; self.cells = {}; self.row = None; self.scripts = 0
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == 'body': self.body = a
        if tag == 'title': self.inTitle = True
        if tag == 'script': self.scripts += 1
        if tag == 'tr' and 'data-service' in a:
            self.row = a['data-service']; self.rows.append((self.row, a['data-state'], a['data-server'])); self.cells[self.row] = ''
        if tag == 'img': raise SystemExit('an img element: ' + str(attrs))
        if tag == 'div' and 'name' in a.get('class', ''): self.inName = True
    def handle_endtag(self, tag):
        if tag == 'title': self.inTitle = False
        if tag == 'div': self.inName = False
        if tag == 'tr': self.row = None
    def handle_data(self, d):
        if self.inTitle: self.title += d
        if self.inName: self.names.append(d)
        if self.row: self.cells[self.row] += d
p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read())
want = [('ZNTP', 'running', 'running'), ('ZNTP2', 'running', 'off'), ('ZNTP3', 'running', 'running')]
assert p.rows == want, p.rows
assert '本机状态' in p.title and 'PWNED' not in p.title, p.title
assert 'data-pwned' not in p.body and 'pwned' not in str(p.body), p.body
assert int(p.body.get('data-refreshed', 0)) >= 1, 'the page never refreshed itself: ' + str(p.body)
assert p.scripts == 1, p.scripts
payload = "<script>document.title='PWNED'</script><img src=x onerror=\"document.body.dataset.pwned=1\">"
assert payload in p.names, p.names
assert '服务器结束' in p.cells['ZNTP'] and '退出代码 7' in p.cells['ZNTP'], p.cells['ZNTP']
assert '已关闭（启动服务器=0）' in p.cells['ZNTP2'], p.cells['ZNTP2']
print('chromium: rows', p.rows, '; the payload shown as text, nothing of it ran')
PY
# A guardian that hangs holds up nobody: its row says its figures are not
# to be had, the others' rows are whole. (The time is shown, not judged.)
touch "$work/hang.req"
wait_for 60 test -f "$work/hung" || fail "the third guardian was not held"
[ "$(cat "$work/hung")" = ok ] || fail "the third guardian's threads could not be held"
# A page asked within a second of the browsers' may be answered from their
# gathering, made before the hold: pages are asked until one is gathered
# after it, which shows the third copy's figures missing; that one is judged.
hung_row() {
  local started; started=$(date +%s%N)
  get "$page" >"$work/hung.html" || return 1
  answered=$((($(date +%s%N) - started) / 1000000))
  python3 - "$work/hung.html" <<'PY'
import sys, re
row = re.search(r'data-service="ZNTP3"(.*?)</tr>', open(sys.argv[1], encoding='utf-8').read(), re.S)
sys.exit(0 if row and '不可用' in row.group(1) else 1)
PY
}
wait_for 60 hung_row || fail "no page while a guardian hangs shows its figures missing; the last: $(cat "$work/hung.html")"
echo "page with one guardian hung: answered in $answered ms"
python3 - "$work/hung.html" <<'PY' || fail "the page with a hung guardian is not the host: $(cat "$work/hung.html")"
import sys, re
page = open(sys.argv[1], encoding='utf-8').read()
rows = re.findall(r'<tr class="[a-z]+" data-service="(ZNTP\d*)".*?</tr>', page, re.S)
assert rows == ['ZNTP', 'ZNTP2', 'ZNTP3'], rows
cells = dict(re.findall(r'data-service="(ZNTP\d*)"(.*?)</tr>', page, re.S))
assert '不可用' in cells['ZNTP3'] and '服务器结束' in cells['ZNTP'], cells
PY
touch "$work/resume.req"
wait_for 60 test -f "$work/resumed" || fail "the third guardian was not let go"

# DNS rebinding as a browser does it: a name of someone else's, resolved to
# this computer, is sent as the Host and refused, so the page under that name
# holds nothing of the host; localhost is this computer's own name.
browser --host-resolver-rules="MAP rebind.test 127.0.0.1" --dump-dom "http://rebind.test:$first/status.json" \
  >"$work/rebound.html" 2>"$work/chromium-rebound.log" || fail "chromium could not load the rebound name"
grep -q "not this computer's name" "$work/rebound.html" && ! grep -q "ZNTP" "$work/rebound.html" ||
  fail "the rebound name was answered: $(head -c 400 "$work/rebound.html")"
browser --dump-dom "http://localhost:$first/status.json" >"$work/localhost.html" 2>/dev/null &&
  grep -q '"service":"ZNTP2"' "$work/localhost.html" || fail "localhost was not answered: $(head -c 400 "$work/localhost.html")"
echo "chromium: a rebound name refused, localhost answered"

# A copy stopped with its ZNTP.INI gone: the page says what /Status says,
# that nothing is known of its server and why nothing was asked, and never
# that it is down or did not answer.
touch "$work/unknown.req"
wait_for 30 test -f "$work/unknown" || fail "the second guardian was not stopped"
[ "$(cat "$work/unknown")" = ok ] || fail "the second guardian could not be stopped, or its settings file moved"
unknown() {
  get "$page" >"$work/unknown.html" && python3 - "$work/unknown.html" <<'PY'
import sys, re
page = open(sys.argv[1], encoding='utf-8').read()
cells = dict(re.findall(r'data-service="(ZNTP\d*)"(.*?)</tr>', page))
c = cells.get('ZNTP2', '')
ok = 'data-server="unknown"' in c and '服务器状态未知' in c and '未查询：ZNTP.INI 不存在' in c
sys.exit(0 if ok and '查询无应答' not in c and '>未运行<' not in c else 1)
PY
}
wait_for 20 unknown || fail "the page says more than it knows of a stopped copy without ZNTP.INI: $(cat "$work/unknown.html")"
echo "page: a copy whose server is not known is said to be not known"

# The page's own style and script ran under its policy, and nothing was refused.
if grep -h -i "content security policy\|Refused to" "$work"/chromium-*.log; then
  fail "chromium refused part of the page"
fi
echo "chromium: screenshot $work/host-page.png"
echo "page chromium: all checks passed"
