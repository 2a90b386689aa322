#!/usr/bin/env bash
# The shared object defines exactly the ten exports and carries SONAME
# liblacuna.so.1.
set -euo pipefail
lib="$1"
expected="CLibCalculate_weights
CLibClusterdistance
CLibDistancematrix
CLibGetclustercentroids
CLibGetclustermedoids
CLibHierarchicalCluster
CLibKcluster
CLibKmedoids
CLibPca
CLibSomcluster"
actual=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TtWwDdBbRrVvi]$/ {print $3}' | sed 's/@.*//' | grep -v '^LACUNA_1$' | sort)
if [ "$actual" != "$expected" ]; then
  echo "exported symbols differ from the ten exports:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
soname=$(objdump -p "$lib" | awk '$1 == "SONAME" {print $2}')
if [ "$soname" != "liblacuna.so.1" ]; then
  echo "SONAME is '$soname', expected liblacuna.so.1"
  exit 1
fi
echo "exports and SONAME as expected"
