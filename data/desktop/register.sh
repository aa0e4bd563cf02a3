#!/bin/sh
# register.sh PREFIX
#
# Run by the install once the files are in place under PREFIX: makes the
# desktop take note of the new file type, desktop entries and icon, and
# makes Parvonel's entries the default for the file types they open where
# no other program is the default yet. Writes on standard output the lines
# that the install's record needs to undo this (see parvonel-uninstall):
#   dir PATH                 a folder it created
#   default TYPE=ENTRY PATH  a default it set in the mimeapps.list at PATH
set -u
prefix=$1
share=$prefix/share

note() { echo "parvonel install: $*" >&2; }

if command -v update-mime-database >/dev/null 2>&1; then
  update-mime-database "$share/mime" >&2 || note "update-mime-database failed"
else
  note "update-mime-database is missing (Debian: shared-mime-info); .b64 files are not recognised"
fi
if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database -q "$share/applications" >&2 || note "update-desktop-database failed"
else
  note "update-desktop-database is missing (Debian: desktop-file-utils)"
fi
# A theme cache hides icons added after it was built: rebuild one that is there.
if [ -f "$share/icons/hicolor/icon-theme.cache" ] && command -v gtk-update-icon-cache >/dev/null 2>&1; then
  gtk-update-icon-cache -q -f -t "$share/icons/hicolor" >&2 || true
fi

# Defaults are the user's own choice: set only for a per-user install, and
# only where no other program is the default.
case "$prefix/" in
  "${HOME:-/nonexistent}"/*) ;;
  *) exit 0 ;;
esac
command -v xdg-mime >/dev/null 2>&1 || { note "xdg-mime is missing (Debian: xdg-utils); no defaults set"; exit 0; }
config=${XDG_CONFIG_HOME:-$HOME/.config}
list=$config/mimeapps.list
if [ ! -d "$config" ]; then
  mkdir -p "$config" || exit 0
  echo "dir $config"
fi

set_default() {  # TYPE ENTRY: TYPE=ENTRY in the [Default Applications] section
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
    mv "$tmp" "$list"
}

for pair in message/rfc822=parvonel-mail.desktop text/x-base64=parvonel.desktop \
            text/x-uuencode=parvonel.desktop application/mac-binhex40=parvonel.desktop; do
  type=${pair%%=*}
  entry=${pair#*=}
  current=$(xdg-mime query default "$type" 2>/dev/null || true)
  # The entry itself comes back when it is only the first of the entries
  # that take the type: no one chose it, so it is claimed.
  if [ -z "$current" ] || [ "$current" = "$entry" ]; then
    set_default "$type" "$entry" && echo "default $pair $list"
  fi
done
exit 0
