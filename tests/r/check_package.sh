#!/usr/bin/env bash
# Builds and checks the R package against this build's library:
#   check_package.sh R PACKAGE_DIR INCLUDE_DIR LIBRARY_DIR REFERENCE_HOST WORK_DIR
# Fails on any ERROR or WARNING of R CMD check (NOTEs are shown, not fatal).
set -euo pipefail
R=$1 package_dir=$2 include_dir=$3 library_dir=$4 reference_host=$5 work_dir=$6

rm -rf "$work_dir"
mkdir -p "$work_dir"
cd "$work_dir"
export LACUNA_INCLUDE_DIR=$include_dir LACUNA_LIBRARY_DIR=$library_dir
export LACUNA_REFERENCE_HOST=$reference_host
# testthat is needed to run the suite; a missing one must fail, not skip.
export _R_CHECK_FORCE_SUGGESTS_=true
# Keep R CMD check on this machine: its dependency check reads the
# package index of the configured repository, here an empty local one.
mkdir -p repository/src/contrib
: > repository/src/contrib/PACKAGES
printf 'options(repos = c(CRAN = "file://%s/repository"))\n' "$PWD" > site-profile.R
export R_PROFILE=$PWD/site-profile.R
export _R_CHECK_CRAN_INCOMING_=false _R_CHECK_SYSTEM_CLOCK_=0

"$R" CMD build --no-build-vignettes --no-manual "$package_dir" > build.log 2>&1 \
  || { cat build.log; exit 1; }
tarball=$(ls lacuna_*.tar.gz)
status=0
"$R" CMD check --no-manual "$tarball" > check.log 2>&1 || status=$?
cat check.log
if [ $status -ne 0 ]; then
  for log in lacuna.Rcheck/00install.out lacuna.Rcheck/tests/testthat.Rout.fail; do
    [ -f "$log" ] && { echo "== $log"; tail -n 60 "$log"; }
  done
  exit 1
fi
if grep -Eq '^Status: .*(ERROR|WARNING)' check.log; then
  echo "R CMD check reported an ERROR or a WARNING" >&2
  exit 1
fi
grep -q '^Status:' check.log
