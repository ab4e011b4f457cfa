#!/usr/bin/env bash
# prometheus-scrape.sh <run-in-wine.sh> <status_serve.exe> <work folder>
# Real clients nobody here wrote, against a real guardian under Wine on
# loopback: promtool checks what /metrics serves, and Debian's Prometheus
# server, scraping every second, reports the target up and sees the
# restarts counter rise after the stand-in server is killed (read through
# Prometheus's own HTTP API). Every wait is bounded; everything started here
# is ended here, by its process id.
set -u
wine_run=$1 serve=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
. "$(dirname "$0")/../support/loopback.sh"

ports=$(free_ports 2)
port=${ports%,*} prom_port=${ports#*,}
ZN_STATUS_PORT=$port ZN_STATUS_DIR="Z:${work//\//\\}" "$wine_run" "$serve" &
wine_pid=$!
wait_ready 120

get "http://127.0.0.1:$port/metrics" >"$work/metrics.txt" || fail "no answer from /metrics"
promtool check metrics <"$work/metrics.txt" || fail "promtool refuses the exposition: $(cat "$work/metrics.txt")"
echo "promtool check metrics: accepted $(grep -c '^zenthrop_' "$work/metrics.txt") samples"

cat >"$work/prometheus.yml" <<YAML
global:
  scrape_interval: 1s
  evaluation_interval: 1s
scrape_configs:
  - job_name: zenthrop
    static_configs:
      - targets: ["127.0.0.1:$port"]
YAML
prometheus --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/data" \
  --web.listen-address="127.0.0.1:$prom_port" >"$work/prometheus.log" 2>&1 &
prom_pid=$!
api="http://127.0.0.1:$prom_port/api/v1"
target_up() { get "$api/targets" 2>/dev/null | jq -e '.data.activeTargets[] | select(.health == "up")' >/dev/null; }
wait_for 60 target_up || fail "Prometheus never reported the target up: $(get "$api/targets")"
echo "prometheus: target 127.0.0.1:$port up"

# The value of a query's single result, or nothing.
value() { get "$api/query?query=$1" 2>/dev/null | jq -r '.data.result[0].value[1] // empty'; }
ended='zenthrop_server_restarts_total%7Breason%3D%22ended%22%2Cinstance_name%3D%22ZNTP%22%7D'
# A function, so every round of the wait queries again.
has_series() { [ -n "$(value "$ended")" ]; }
wait_for 120 has_series || fail "no restarts series in Prometheus"
before=$(value "$ended")
touch "$work/kill.req"
wait_for 120 test -f "$work/killed" || fail "the stand-in was not killed"
risen() { local v; v=$(value "$ended"); [ -n "$v" ] && [ "$v" -gt "$before" ]; }
wait_for 120 risen || fail "the restarts counter stayed at $before"
echo "prometheus: zenthrop_server_restarts_total{reason=\"ended\"} rose from $before to $(value "$ended")"
running() { [ "$(value 'zenthrop_server_running')" = 1 ]; }
wait_for 120 running || fail "the server is not seen running again"
echo "prometheus scrape: all checks passed"
