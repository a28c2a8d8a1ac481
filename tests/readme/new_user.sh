# Sourced by the README tests after radicale_server.sh: a home of a new user
# under $work, commands run there as cron runs a job (a clean environment,
# HOME, a short PATH with the built programs first), and the README's
# vdirsyncer configs pointed at the test's server.

fail() { echo "$1"; exit 1; }

# The built programs, named absolutely: the jobs run in the home, and must
# never fall back to copies installed on the machine.
apps=$(cd "$apps" && pwd)

# new_user DIR: makes the home, ~/.config/vdirsyncer and the book ~/appointments.
new_user() {
  home=$1
  mkdir -p "$home/.config/vdirsyncer" "$home/appointments"
}

# as_user COMMANDS: runs them with sh in the home.
as_user() { (cd "$home" && env -i HOME="$home" PATH="$apps:/usr/bin:/bin" LANG=C.UTF-8 sh -c "$1"); }

# vdirsyncer_config EXAMPLE USER PASSWORD: the README's config of that name as
# ~/.config/vdirsyncer/config, with only its url (the user's account on the
# test's server), username and password lines replaced.
vdirsyncer_config() {
  "$here/example" "$readme" "$1" >"$home/readme-config"
  sed -e "s|^url = .*|url = \"http://127.0.0.1:$RADICALE_PORT/$2/\"|" \
      -e "s|^username = .*|username = \"$2\"|" \
      -e "s|^password.*|password = \"$3\"|" "$home/readme-config" >"$home/.config/vdirsyncer/config"
  [ "$(diff "$home/readme-config" "$home/.config/vdirsyncer/config" | grep -c '^>')" = 3 ] ||
    fail "the README's $1 has no single url, username and password line to replace"
}

# summaries CALENDAR_PATH: the SUMMARY lines of every event on the server there.
summaries() {
  for object in $(dav PROPFIND "$1" --header 'Depth: 1' | grep -o "<href>$1[^<]*\.ics</href>" |
                  sed 's|<href>\(.*\)</href>|\1|'); do
    dav GET "$object" | tr -d '\r' | grep '^SUMMARY:'
  done
}
