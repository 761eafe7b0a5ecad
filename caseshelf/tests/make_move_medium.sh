#!/bin/sh
# make_move_medium.sh <data folder> <medium folder> <images>
# A medium of <images> CT images of one series for the move tests, made by
# dump2dcm and dcmodify (an instance UID and number each) and indexed by
# dcmmkdir. Made once by the build: the tools start a process per image.
set -e
data=$1 medium=$2 images=$3
rm -rf "$medium" "$medium.tmp"
mkdir -p "$medium.tmp/SUB"
cd "$medium.tmp"
dump2dcm -q -g +te "$data/ct.txt" F0
i=1
while [ "$i" -le "$images" ]; do
  cp F0 "SUB/F$i"
  dcmodify -nb -q -m "(0008,0018)=2.25.7000$i" -m "(0020,0013)=$i" "SUB/F$i"
  i=$((i + 1))
done
rm F0
dcmmkdir -q +id . SUB/*
cd ..
# Whole or not at all: a failed run leaves no medium that looks made.
mv "$medium.tmp" "$medium"
