# Sourced by the thumbnail index's window scripts, with $samples naming
# pydicom's sample folder and $out the output folder: writes the pictures
# that DCMTK's dcm2pnm makes of the samples as packed DIBs (BMP files less
# their 14-byte file header; the 8-bit ones state their 256 colours in
# biClrUsed): ct, mr (8-bit grey), mr32 (32-bit), rgb (24-bit colour) and
# rt.0 to rt.6 (8-bit frames of the dose), each NAME.dib in $out.

# dib NAME OPTIONS FILE: dcm2pnm's BMP as a packed DIB in $out/NAME.dib.
dib() {
  name=$1
  shift
  dcm2pnm "$@" "$out/$name.bmp" || { echo "dcm2pnm $* failed"; exit 1; }
  tail -c +15 "$out/$name.bmp" >"$out/$name.dib"
}
# Puts 256 into biClrUsed (offset 32) of an 8-bit DIB, whose table dcm2pnm leaves implied.
full_table() { printf '\000\001\000\000' | dd of="$1" bs=1 seek=32 conv=notrunc status=none; }
# Grey images windowed over their range (+Wm), so that they show something.
dib ct +ob +Wm "$samples/CT_small.dcm"
dib mr +ob +Wm "$samples/MR_small.dcm"
dib mr32 +obr +Wm "$samples/MR_small.dcm"
dib rgb +ob "$samples/SC_rgb_rle_2frame.dcm"
dcm2pnm +ob +Wm +Fr 1 7 "$samples/rtdose.dcm" "$out/rt" || { echo "dcm2pnm of the dose frames failed"; exit 1; }
for f in "$out"/rt.[0-6].bmp; do tail -c +15 "$f" >"${f%.bmp}.dib"; done
for f in "$out"/ct.dib "$out"/mr.dib "$out"/rt.[0-6].dib; do full_table "$f"; done
