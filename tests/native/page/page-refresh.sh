#!/usr/bin/env bash
# page-refresh.sh <page_fixture> <work folder>
# The host page's own script in a real browser (Debian's chromium, headless,
# its virtual time running the 5 s timer at once), against a loopback server
# of this script's that serves the page as the endpoint does and then stops
# answering: after two failed refreshes the banner names the last good time
# and the rows are greyed; while it answers there is no banner, the page
# names the copy serving it, and a screenshot shows the log box at its
# newest line (page-refresh.png). Every wait is bounded; the server started
# here is ended here, by its process id.
set -u
fixture=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; [ -n "${server:-}" ] && kill "$server" 2>/dev/null; exit 1; }
"$fixture" "$work/page.html" "$work/csp.txt" || fail "the fixture wrote no page"

# Serves / from the fixture, answering the first $ok requests for it and
# refusing the rest with 503, as a guardian gone would leave the tab.
serve() {
  python3 - "$work" "$1" <<'PY' &
import http.server, os, sys, socketserver
work, ok = sys.argv[1], int(sys.argv[2])
page = open(os.path.join(work, 'page.html'), 'rb').read()
csp = open(os.path.join(work, 'csp.txt')).read()
count = 0
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        global count
        if self.path != '/':
            self.send_error(404); return
        count += 1
        if ok and count > ok:
            self.send_error(503); return
        self.send_response(200)
        self.send_header('Content-Type', 'text/html; charset=utf-8')
        self.send_header('Content-Security-Policy', csp)
        self.send_header('Content-Length', str(len(page)))
        self.end_headers(); self.wfile.write(page)
    def log_message(self, *a): pass
with socketserver.TCPServer(('127.0.0.1', 0), H) as s:
    open(os.path.join(work, 'port.tmp'), 'w').write(str(s.server_address[1]))
    os.rename(os.path.join(work, 'port.tmp'), os.path.join(work, 'port'))
    s.timeout = 1
    for _ in range(120): s.handle_request()
PY
  server=$!
  for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
  [ -s "$work/port" ] || fail "the page server did not start"
  port=$(cat "$work/port")
}
stop() { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$work/port"; server=; }
browser() {  # a fresh profile for every run, as a first visit
  local profile; profile=$(mktemp -d "$work/profile-XXXXXX")
  local sandbox=(); [ "$(id -u)" = 0 ] && sandbox=(--no-sandbox)
  timeout 90 chromium --headless --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$profile" "${sandbox[@]}" "$@"
}
check() {  # check <dom file> <python asserting on the parsed page>
  python3 - "$1" "$2" <<'PY'
import sys, html.parser
class P(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(); self.el = {}; self.stack = []; self.text = {}
    def handle_starttag(self, tag, attrs):
        a = dict(attrs); self.stack.append(a.get('id') or tag)
        if 'id' in a or tag == 'body': self.el[a.get('id') or tag] = a
    def handle_endtag(self, tag):
        if self.stack: self.stack.pop()
    def handle_data(self, d):
        for k in self.stack: self.text[k] = self.text.get(k, '') + d
p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read())
el, text = p.el, p.text
exec(sys.argv[2])
PY
}

# The guardian answers the load and one refresh, then never again.
serve 2
browser --virtual-time-budget=17000 --dump-dom "http://127.0.0.1:$port/" >"$work/lost.html" 2>"$work/chromium-lost.log" ||
  fail "chromium could not load the page"
stop
check "$work/lost.html" "
assert 'hidden' not in el['lost'], 'no banner after two failed refreshes: ' + str(el['lost'])
assert 'stale' in el['body'].get('class', ''), el['body']
assert text['lost'].startswith('无法连接守护者（上次更新 12:00:00'), text['lost']
assert el['body'].get('data-refreshed') == '1', el['body']
print('chromium: after two failed refreshes:', text['lost'])
" || fail "the page lost its guardian and did not say so: $(head -c 600 "$work/lost.html")"

# Always answered: no banner, the serving copy named, the log at its newest line.
serve 0
browser --virtual-time-budget=12000 --dump-dom "http://127.0.0.1:$port/" >"$work/kept.html" 2>"$work/chromium-kept.log" ||
  fail "chromium could not load the page"
browser --window-size=1000,500 --hide-scrollbars --virtual-time-budget=6000 --screenshot="$work/page-refresh.png" \
  "http://127.0.0.1:$port/" >/dev/null 2>"$work/chromium-shot.log" || fail "chromium took no screenshot"
stop
check "$work/kept.html" "
assert 'hidden' in el['lost'], 'a banner while the guardian answers'
assert 'stale' not in el['body'].get('class', ''), el['body']
assert int(el['body'].get('data-refreshed', 0)) >= 2, el['body']
assert '本页由 ZNTP（C:\\\\cs）提供' in text['at'], text['at']
print('chromium: answered throughout:', text['at'])
" || fail "the page that was answered is not as served: $(head -c 600 "$work/kept.html")"
[ -s "$work/page-refresh.png" ] || fail "no screenshot"
if grep -h -i "content security policy\|Refused to" "$work"/chromium-*.log; then fail "chromium refused part of the page"; fi
echo "page refresh chromium: all checks passed ($work/page-refresh.png)"
