#!/usr/bin/env bash
# The shared object defines exactly the ten original exports in version node
# LACUNA_1, the 1.1 exports in LACUNA_1.1, which inherits LACUNA_1, and
# the 1.2 exports in LACUNA_1.2, which inherits LACUNA_1.1;
# nothing else is exported, and the SONAME is liblacuna.so.1.
set -euo pipefail
lib="$1"
expected="CLibCalculate_weights@@LACUNA_1
CLibCentroiddistances@@LACUNA_1.2
CLibClusterdistance@@LACUNA_1
CLibDistancematrix@@LACUNA_1
CLibGetclustercentroids@@LACUNA_1
CLibGetclustermedoids@@LACUNA_1
CLibGetcondenseddistances@@LACUNA_1.2
CLibGetdistancematrix@@LACUNA_1.1
CLibGetrandomstate@@LACUNA_1.1
CLibGetthreads@@LACUNA_1.1
CLibHierarchicalCluster@@LACUNA_1
CLibHierarchicalTree@@LACUNA_1.1
CLibIterativePca@@LACUNA_1.2
CLibKcluster@@LACUNA_1
CLibKclusterstart@@LACUNA_1.2
CLibKmedoids@@LACUNA_1
CLibKmedoidsfromdistances@@LACUNA_1.1
CLibLinkagetree@@LACUNA_1.2
CLibLinkagetreefromcondensed@@LACUNA_1.2
CLibLinkagetreefromdistances@@LACUNA_1.2
CLibNearestcentroids@@LACUNA_1.2
CLibNearestcentroidsums@@LACUNA_1.2
CLibOptimalleaforder@@LACUNA_1.2
CLibPam@@LACUNA_1.2
CLibPamfromdistances@@LACUNA_1.2
CLibPca@@LACUNA_1
CLibSetrandomstate@@LACUNA_1.1
CLibSetthreads@@LACUNA_1.1
CLibSilhouette@@LACUNA_1.2
CLibSilhouettefromdistances@@LACUNA_1.2
CLibSomcluster@@LACUNA_1
CLibTreefromdistances@@LACUNA_1.1
CLibVersion@@LACUNA_1.1"
# Every defined dynamic symbol with its version; the version nodes
# themselves appear as absolute symbols and are left out.
actual=$(nm -D --defined-only --with-symbol-versions "$lib" |
  awk '$2 != "A" {print $3}' | sort)
if [ "$actual" != "$expected" ]; then
  echo "exported symbols differ from the expected exports and versions:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
nodes=$(nm -D --defined-only "$lib" | awk '$2 == "A" {print $3}' | sort | tr '\n' ' ')
if [ "$nodes" != "LACUNA_1 LACUNA_1.1 LACUNA_1.2 " ]; then
  echo "version nodes are '$nodes', expected LACUNA_1, LACUNA_1.1 and LACUNA_1.2"
  exit 1
fi
# LACUNA_1.1 names LACUNA_1 as its parent.
if ! readelf -V "$lib" | awk '/Name: LACUNA_1\.1$/ {getline; print}' |
     grep -q 'Parent 1: LACUNA_1$'; then
  echo "LACUNA_1.1 does not inherit LACUNA_1"
  exit 1
fi
# LACUNA_1.2 names LACUNA_1.1 as its parent.
if ! readelf -V "$lib" | awk '/Name: LACUNA_1\.2$/ {getline; print}' |
     grep -q 'Parent 1: LACUNA_1\.1$'; then
  echo "LACUNA_1.2 does not inherit LACUNA_1.1"
  exit 1
fi
soname=$(objdump -p "$lib" | awk '$1 == "SONAME" {print $2}')
if [ "$soname" != "liblacuna.so.1" ]; then
  echo "SONAME is '$soname', expected liblacuna.so.1"
  exit 1
fi
echo "exports, version nodes and SONAME as expected"
