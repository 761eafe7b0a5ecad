# Sourced: the verdicts of the shell tests on their pictures, each from the
# tests' one picture comparison, $shot_compare (testsupport/shot_compare.sh).
# same A B: the two grabs have the same pixels (never when either is
# missing or they differ in size).
same() { [ "$(sh "$shot_compare" "$1" "$2" 2>/dev/null)" = 0 ]; }
# within PICTURE REFERENCE FUZZ LIMIT [DIFF]: fewer than LIMIT pixels of the
# picture differ from the reference by more than FUZZ, and the two could be
# compared (the difference picture goes to DIFF); says which.
within() {
  if n=$(sh "$shot_compare" "$1" "$2" "$3" "${5:-null:}" 2>&1); then
    echo "$1 against $2: $n pixels differ by more than $3 (fewer than $4 may)"
    [ "$n" -lt "$4" ]
  else
    echo "$n"
    return 1
  fi
}
