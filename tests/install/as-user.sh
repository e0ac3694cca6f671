#!/bin/sh
# Runs a command as a user whom file permissions bind: as it is when that is
# already so, else (as root) as nobody, with HOME set to a folder nobody owns
# so that nothing of root's home is reachable.
#   as-user.sh COMMAND [ARG...]
set -eu
if [ "$(id -u)" -ne 0 ]; then
  exec "$@"
fi
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
chown nobody:nogroup "$home"
status=0
env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" \
  setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all -- "$@" || status=$?
exit "$status"
