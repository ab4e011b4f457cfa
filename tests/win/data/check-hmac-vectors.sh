#!/usr/bin/env bash
# Computes every vector of hmac-vectors.txt again with openssl, so the MACs
# the Windows test holds the platform's crypto to are openssl's own.
set -u
status=0
while read -r name key message mac; do
  [[ -z $name || $name == \#* ]] && continue
  [[ $message == - ]] && message=
  got=$(printf "$(sed 's/../\\x&/g' <<<"$message")" | openssl dgst -sha256 -mac HMAC -macopt "hexkey:$key" -binary | base64)
  if [[ $got == "$mac" ]]; then echo "ok   $name"; else echo "FAIL $name: openssl gives $got, the file $mac"; status=1; fi
done <"$(dirname "$0")/hmac-vectors.txt"
exit $status
