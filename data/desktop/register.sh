#!/bin/sh
# register.sh PREFIX
#
# Run by the install once the files are in place under PREFIX: makes the
# desktop take note of the new file type, desktop entries and icon. The
# user's choices stay as they were: a type that another program opened
# before the install (a default in mimeapps.list, or a mail reader that
# takes saved mails without anyone having chosen it) is still opened by
# that program, and Parvonel is only added to the programs offered for
# it. Where no program took a type, Parvonel's entry opens it.
#
# Writes on standard output the lines that the install's record needs to
# undo this (see parvonel-uninstall):
#   dir PATH                  a folder it created
#   default TYPE=ENTRY PATH   a default it wrote into the mimeapps.list at PATH
#   section NAME PATH         a section it added to that mimeapps.list
set -u
prefix=$1
share=$prefix/share
apps=$share/applications
entries="parvonel.desktop parvonel-mail.desktop"
types="message/rfc822 text/x-base64 text/x-uuencode application/mac-binhex40"

note() { echo "parvonel install: $*" >&2; }

update_entries() {
  if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database -q "$apps" >&2 || note "update-desktop-database failed"
  fi
}

if command -v update-mime-database >/dev/null 2>&1; then
  update-mime-database "$share/mime" >&2 || note "update-mime-database failed"
else
  note "update-mime-database is missing (Debian: shared-mime-info); .b64 files are not recognised"
fi
command -v update-desktop-database >/dev/null 2>&1 ||
  note "update-desktop-database is missing (Debian: desktop-file-utils)"
# A theme cache hides icons added after it was built: rebuild one that is there.
if [ -f "$share/icons/hicolor/icon-theme.cache" ] && command -v gtk-update-icon-cache >/dev/null 2>&1; then
  gtk-update-icon-cache -q -f -t "$share/icons/hicolor" >&2 || true
fi

if ! command -v xdg-mime >/dev/null 2>&1; then
  update_entries
  note "xdg-mime is missing (Debian: xdg-utils); the file types' defaults were not checked"
  exit 0
fi

# What the desktop opened each type with before Parvonel's entries came:
# asked with the entries put aside for a moment. An entry in the user's
# own folder comes before those of the system, so without this a mail
# reader that nobody chose explicitly would lose saved mails to Parvonel.
restore() {
  for e in $entries; do
    [ -f "$apps/.$e.aside" ] && mv -f "$apps/.$e.aside" "$apps/$e"
  done
}
trap restore EXIT INT TERM
for e in $entries; do
  [ -f "$apps/$e" ] && mv -f "$apps/$e" "$apps/.$e.aside"
done
update_entries
before=""
for type in $types; do
  before="$before$type=$(xdg-mime query default "$type" 2>/dev/null || true)
"
done
restore
trap - EXIT INT TERM
update_entries

# Keeping another program's hold on a type: only for a per-user install,
# whose mimeapps.list is the user's own.
case "$prefix/" in
  "${HOME:-/nonexistent}"/*) ;;
  *) exit 0 ;;
esac
config=${XDG_CONFIG_HOME:-$HOME/.config}
list=$config/mimeapps.list

set_default() {  # TYPE ENTRY: TYPE=ENTRY in the [Default Applications] section
  if [ ! -d "$config" ]; then
    mkdir -p "$config" || return 1
    echo "dir $config"
  fi
  if ! { [ -f "$list" ] && grep -qxF '[Default Applications]' "$list"; }; then
    echo "section [Default Applications] $list"
  fi
  tmp=$list.parvonel-new
  { [ -f "$list" ] && cat "$list"; } | awk -v line="$1=$2" -v key="$1=" '
    /^\[/ {
      if (insec && !done) { print line; done = 1 }
      insec = ($0 == "[Default Applications]")
      print; next
    }
    insec && index($0, key) == 1 { if (!done) { print line; done = 1 }; next }
    { print }
    END { if (!done) { if (!insec) print "[Default Applications]"; print line } }' >"$tmp" &&
    mv "$tmp" "$list" && echo "default $1=$2 $list"
}

for type in $types; do
  was=$(printf '%s' "$before" | sed -n "s|^$type=||p")
  [ -n "$was" ] || continue  # nobody took it: Parvonel's entry opens it now
  now=$(xdg-mime query default "$type" 2>/dev/null || true)
  # The program chosen before stays chosen, now in the user's own list.
  if [ "$now" != "$was" ]; then
    set_default "$type" "$was" || note "could not keep $was as the program for $type"
  fi
done
exit 0
