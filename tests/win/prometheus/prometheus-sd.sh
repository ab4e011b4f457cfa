#!/usr/bin/env bash
# prometheus-sd.sh <run-in-wine.sh> <host_serve.exe> <work folder>
# Prometheus's HTTP discovery against a real guardian under Wine on
# loopback: Debian's Prometheus server is told only the first copy's /sd
# and finds the three copies host_serve.cpp installs (one server killed once,
# one switched off: their guardians serve all the same), scrapes each of
# them with up == 1, and finds a fourth copy installed after it started
# within its refresh interval. Every wait is bounded; everything started
# here is ended here, by its process id.
set -u
wine_run=$1 serve=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
. "$(dirname "$0")/../support/loopback.sh"

ports=$(free_ports 5)
IFS=, read -r p1 p2 p3 p4 prom_port <<<"$ports"
ZN_STATUS_PORTS="$p1,$p2,$p3,$p4" ZN_STATUS_DIR="Z:${work//\//\\}" "$wine_run" "$serve" &
wine_pid=$!
wait_ready 240
get "http://127.0.0.1:$p1/sd" >"$work/sd.json" || fail "no answer from /sd"
echo "/sd: $(cat "$work/sd.json")"

refresh=2
cat >"$work/prometheus.yml" <<YAML
global:
  scrape_interval: 1s
  evaluation_interval: 1s
scrape_configs:
  - job_name: zenthrop-discovered
    honor_labels: true
    http_sd_configs:
      - url: http://127.0.0.1:$p1/sd
        refresh_interval: ${refresh}s
YAML
promtool check config "$work/prometheus.yml" >/dev/null || fail "promtool refuses the configuration"
prometheus --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/data" \
  --web.listen-address="127.0.0.1:$prom_port" >"$work/prometheus.log" 2>&1 &
prom_pid=$!
api="http://127.0.0.1:$prom_port/api/v1"

# The targets Prometheus scrapes up, as "port instance_name server_port" lines, sorted.
up_targets() {
  get "$api/targets?state=active" 2>/dev/null | jq -r '.data.activeTargets[] | select(.health == "up")
    | "\(.labels.instance | split(":")[1]) \(.labels.instance_name) \(.labels.server_folder != null) \(.labels.server_port)"' | sort
}
# up == 1 of every copy, by its query, as "instance_name=value" lines.
up_values() {
  get "$api/query?query=up" 2>/dev/null | jq -r '.data.result[] | "\(.metric.instance_name)=\(.value[1])"' | sort
}
three_up() {
  local t v; t=$(up_targets) v=$(up_values)
  [ "$(echo "$t" | grep -c .)" = 3 ] && echo "$t" | grep -q "^$p1 ZNTP true " && echo "$t" | grep -q "^$p2 ZNTP2 true " &&
    echo "$t" | grep -q "^$p3 ZNTP3 true " && [ "$(echo "$v" | grep -c .)" = 3 ] &&
    echo "$v" | grep -qx "ZNTP=1" && echo "$v" | grep -qx "ZNTP2=1" && echo "$v" | grep -qx "ZNTP3=1"
}
wait_for 60 three_up || fail "Prometheus did not find and scrape the three copies: $(up_targets) / $(up_values)"
echo "prometheus: discovered and up: $(up_targets | tr '\n' ';')"
# The game's port, told by the list, on every series of the copy.
port_label=$(get "$api/query?query=zenthrop_guardian_up%7Binstance_name%3D%22ZNTP%22%7D" | jq -r '.data.result[0].metric.server_port')
[ -n "$port_label" ] && [ "$port_label" != null ] || fail "no server_port label on the series"

touch "$work/add.req"
wait_for 60 test -f "$work/added" || fail "the fourth copy was not installed"
[ "$(cat "$work/added")" = ok ] || fail "the fourth copy did not start"
added=$SECONDS
four_up() { up_targets | grep -q "^$p4 ZNTP4 true " && up_values | grep -q "^ZNTP4=1$"; }
# Its refresh interval and the scrape that follows, with room for a busy host.
wait_for $((refresh + 60)) four_up || fail "the copy installed later was not found: $(up_targets)"
echo "prometheus: ZNTP4, installed after the start, up $((SECONDS - added)) s after its install (refresh ${refresh} s)"
echo "prometheus discovery: all checks passed"
