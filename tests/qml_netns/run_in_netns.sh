#!/usr/bin/env bash
# Runs the QML cases of this folder inside a network namespace of their own
# that holds a veth pair with 192.168.77.1 on one end, so the sync
# controller can really listen for a phone there. Nothing is sent: both ends
# of the pair stay inside the namespace. Exits 77 (skipped) where
# namespaces cannot be made. Usage: run_in_netns.sh QML_TESTS_BINARY FOLDER
set -u
binary=$1 folder=$2
ns=dxqml$$
cleanup() { ip netns del "$ns" 2>/dev/null; }
trap cleanup EXIT
if ! ip netns add "$ns" 2>/dev/null; then
  echo "network namespaces cannot be made here (needs root and iproute2)"; exit 77
fi
for step in "-n $ns link set lo up" "-n $ns link add v0 type veth peer name v1" \
            "-n $ns addr add 192.168.77.1/24 dev v0" "-n $ns link set v0 up" "-n $ns link set v1 up"; do
  if ! ip $step; then echo "could not set up the namespace: ip $step"; exit 77; fi
done
timeout 240 ip netns exec "$ns" "$binary" -input "$folder"
