#!/bin/bash
# Exports every process file of a folder to every format with two builds of
# zarnik-report and compares the outputs byte for byte; where they differ,
# PDF is compared again with its dates and ID masked (after qpdf --qdf),
# RTF with its creation time masked, OpenDocument with its dates masked,
# and a workbook as the cells, values and formats xlrd reads (the
# automation workbook holds the time of writing).
# Prints one line per difference and a summary; exits 1 when any differs.
#   compare_exports.sh OLD_TOOL NEW_TOOL PROCESS_FOLDER WORK_FOLDER
# The process files can be written with `peers_bench --write-processes=DIR`;
# FORMATS="tiff png" limits the formats.
set -u
old=$1 new=$2 processes=$3 work=$4
formats=${FORMATS:-"pdf rtf html ods odt txt xls xls-automation bmp jpeg tiff png gif emf"}
ext_of() { case $1 in xls-automation) echo xlsx.xls ;; jpeg) echo jpg ;; tiff) echo tif ;; *) echo "$1" ;; esac; }
# The tool's name of a format: the workbook is "biff" (an .xls name).
tool_format_of() { case $1 in xls) echo biff ;; *) echo "$1" ;; esac; }

# The text of a file with the fields that hold a time or an ID masked.
normal() {
  case $1 in
    *.pdf) qpdf --qdf --object-streams=disable "$1" - 2>/dev/null |
             sed -E 's/(CreationDate|ModDate) \([^)]*\)/\1 ()/; s/^ *\/ID \[.*\]/\/ID []/' ;;
    *.xls) /usr/bin/python3 -c '
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
for s in book.sheets():
    print("== sheet", s.name, s.nrows, s.ncols)
    for r in range(s.nrows):
        print([(c.ctype, c.value, c.xf_index) for c in s.row(r)])' "$1" ;;
    *.rtf) sed -E 's/\{\\creatim[^}]*\}/{\\creatim}/' "$1" ;;
    *.ods | *.odt) for m in $(unzip -Z1 "$1" | sort); do echo "== $m"; unzip -p "$1" "$m" |
             sed -E 's/[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:.]+/DATE/g'; done ;;
    *) cat "$1" ;;
  esac
}

differ=0 same=0 refused=0
for p in "$processes"/*.bin; do
  name=$(basename "$p" .bin)
  for f in $formats; do
    e=$(ext_of "$f")
    o_dir="$work/$name/$f/old" n_dir="$work/$name/$f/new"
    rm -rf "$o_dir" "$n_dir"
    mkdir -p "$o_dir" "$n_dir"
    "$old" "$p" -f "$(tool_format_of "$f")" -o "$o_dir/$name.$e" >/dev/null 2>"$work/$name/$f/old.err"
    ro=$?
    "$new" "$p" -f "$(tool_format_of "$f")" -o "$n_dir/$name.$e" >/dev/null 2>"$work/$name/$f/new.err"
    rn=$?
    if [ $ro != $rn ]; then
      echo "DIFFERENT exit status $name $f: $ro / $rn"
      differ=$((differ + 1))
      continue
    fi
    # Refused by both (an empty process has no pages): said, so a format the
    # tool does not know is not taken for a match.
    if [ $ro != 0 ]; then
      echo "both refused $name $f: $(head -c 200 "$work/$name/$f/new.err")"
      refused=$((refused + 1))
      continue
    fi
    # Every file the export made, in subfolders too (HTML's pictures).
    while IFS= read -r rel; do
      o="$o_dir/$rel" n="$n_dir/$rel"
      if [ ! -e "$n" ]; then
        echo "MISSING $name $f $rel"
        differ=$((differ + 1))
      elif cmp -s "$o" "$n"; then
        same=$((same + 1))
      elif cmp -s <(normal "$o") <(normal "$n"); then
        same=$((same + 1))
        echo "same after masking times: $name $f $rel"
      else
        echo "DIFFERENT $name $f $rel"
        differ=$((differ + 1))
      fi
    done < <(cd "$o_dir" && find . -type f | sort)
    if [ "$(cd "$o_dir" && find . -type f | wc -l)" != "$(cd "$n_dir" && find . -type f | wc -l)" ]; then
      echo "DIFFERENT file count $name $f"
      differ=$((differ + 1))
    fi
  done
done
echo "$same outputs the same, $differ different, $refused runs refused by both"
[ $differ = 0 ]
