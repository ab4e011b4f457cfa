#!/usr/bin/env bash
# Draws the distribution of relaunch delays (ms, one a line, as the benchmark
# writes them) as a histogram PNG, with the median and the two goals marked.
#   scripts/plot-delays.sh DELAYS.TXT OUT.PNG [median goal ms] [max goal ms]
set -eu
data=${1:?usage: scripts/plot-delays.sh DELAYS.TXT OUT.PNG [median goal] [max goal]}
out=${2:?usage: scripts/plot-delays.sh DELAYS.TXT OUT.PNG [median goal] [max goal]}
goal_median=${3:-50}
goal_max=${4:-150}
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc  # installed by setup.sh

# One ImageMagick drawing primitive a line; the first line is the title.
mapfile -t draw < <(sort -n "$data" | awk -v gm="$goal_median" -v gx="$goal_max" '
  { v[n++] = $1 }
  function rank(p,   i) { i = int(p * n + 0.999999) - 1; if (i < 0) i = 0; if (i >= n) i = n - 1; return v[i] }
  END {
    if (n == 0) { print "no data"; exit }
    W = 720; H = 400; L = 70; R = 30; T = 50; B = 60
    xmax = gx * 4 / 3; if (v[n-1] * 1.1 > xmax) xmax = v[n-1] * 1.1
    step = xmax <= 200 ? 25 : xmax <= 500 ? 50 : 100
    xmax = int((xmax + step - 1) / step) * step
    bins = 80; bw = xmax / bins
    for (i = 0; i < n; i++) { b = int(v[i] / bw); if (b >= bins) b = bins - 1; c[b]++; if (c[b] > cmax) cmax = c[b] }
    ystep = cmax <= 10 ? 1 : cmax <= 20 ? 2 : cmax <= 50 ? 5 : 10
    ymax = int((cmax + ystep) / ystep) * ystep
    pw = W - L - R; ph = H - T - B
    printf "Relaunch delay after a kill: %d kills, median %.0f ms, p90 %.0f ms, max %.0f ms\n", n, rank(0.5), rank(0.9), v[n-1]
    print "stroke none fill #4a7ebb"
    for (b = 0; b < bins; b++) if (c[b] > 0)
      printf "rectangle %.1f,%.1f %.1f,%.1f\n", L + b * pw / bins + 0.5, T + ph - c[b] * ph / ymax, L + (b + 1) * pw / bins - 0.5, T + ph
    print "fill none stroke black stroke-width 1"
    printf "line %d,%d %d,%d\n", L, T + ph, L + pw, T + ph
    printf "line %d,%d %d,%d\n", L, T, L, T + ph
    print "stroke none fill black font-size 13"
    for (x = 0; x <= xmax; x += step) {
      px = L + x * pw / xmax
      printf "line %.1f,%d %.1f,%d\n", px, T + ph, px, T + ph + 5
      printf "text %.1f,%d \"%d\"\n", px - 4 * length(x ""), T + ph + 20, x
    }
    for (y = 0; y <= ymax; y += ystep) {
      py = T + ph - y * ph / ymax
      printf "line %d,%.1f %d,%.1f\n", L - 5, py, L, py
      printf "text %d,%.1f \"%d\"\n", L - 12 - 7 * length(y ""), py + 5, y
    }
    printf "text %d,%d \"delay: exit time of the killed server to creation time of the next (ms)\"\n", L + pw / 2 - 230, H - 15
    printf "text %d,%d \"kills\"\n", 12, T - 12
    # The marks: the median and the two goals.
    mark(rank(0.5), "#1a9641", "median")
    mark(gm, "#d7191c", "goal: median")
    mark(gx, "#d7191c", "goal: max")
  }
  function mark(x, colour, label,   px) {
    if (x > xmax) return
    px = L + x * pw / xmax
    print "push graphic-context"
    printf "fill none stroke %s stroke-width 1.5 stroke-dasharray 6 4\n", colour
    printf "line %.1f,%d %.1f,%d\n", px, T, px, T + ph
    print "pop graphic-context"
    print "push graphic-context"
    printf "stroke none fill %s font-size 12\n", colour
    printf "text %.1f,%d \"%s %.0f ms\"\n", px + 4, T + 14 + 16 * (marks++), label, x
    print "pop graphic-context"
  }')

mvg=$(printf '%s\n' "${draw[@]:1}")
mkdir -p "$(dirname "$out")"
convert -size 720x400 xc:white -font "$font" -pointsize 13 -draw "$mvg" \
  -fill black -pointsize 15 -annotate +70+30 "${draw[0]}" "$out"
