#!/usr/bin/env bash
# Regenerates the dBase fixtures of this folder (see README). Needs python3-dbf,
# libxbase64-dev and libdbd-xbase-perl.
set -euo pipefail
cd "$(dirname "$0")"
rm -f ./*.DBF ./*.DBT ./*.NDX ./*.txt
/usr/bin/python3 make_tables.py
/usr/bin/python3 make_ndx.py
tool=$(mktemp -d)
trap 'rm -rf "$tool"' EXIT
g++ -O1 -o "$tool/gen_ndx" gen_ndx.cpp -lxbase64
"$tool/gen_ndx" SMALL.DBF SNAME.NDX NAME SVAL.NDX VAL SADDED.NDX ADDED
# Key order as DBD::XBase reads each index: one "record<TAB>key" line per entry.
for ndx in ./*.NDX; do
    perl -MXBase::Index -e '
        my $i = XBase::Index->new($ARGV[0]) or die XBase::Index->errstr;
        $i->prepare_select;
        while (my @d = $i->fetch) { print "$d[1]\t$d[0]\n" }' "$ndx" > "${ndx%.NDX}.order.txt"
done
