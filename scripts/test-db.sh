#!/usr/bin/env bash
# A private PostgreSQL server for the database export tests.
#
#   source scripts/test-db.sh start   starts it and exports KESTRA_TEST_ODBC,
#                                     KESTRA_TEST_DB_USER, KESTRA_TEST_DB_PASSWORD
#   source scripts/test-db.sh stop    stops it and removes its files
#
# The server is a throw-away cluster in a temporary folder that listens only on
# a Unix socket in that folder, so it never meets another server on the
# machine. It holds the database "kestra_test" with its role and the
# procedures the tests call. Nothing is left behind after "stop".

kestra_db_bin() {
  local d
  for d in /usr/lib/postgresql/*/bin; do
    [ -x "$d/initdb" ] && echo "$d"
  done | sort -V | tail -n 1
}

# Runs a command as the server's owner (PostgreSQL refuses to run as root).
kestra_db_as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

kestra_db_driver() {
  local lib
  for lib in /usr/lib/*/odbc/psqlodbcw.so /usr/lib/odbc/psqlodbcw.so; do
    [ -f "$lib" ] && { echo "$lib"; return; }
  done
  echo "{PostgreSQL Unicode}"
}

kestra_db_start() {
  local bin dir pwfile
  bin="$(kestra_db_bin)"
  if [ -z "$bin" ]; then
    echo "test-db: PostgreSQL is not installed" >&2
    return 1
  fi
  dir="$(mktemp -d /tmp/kestra-pg.XXXXXX)"
  chmod 755 "$dir"
  [ "$(id -u)" = 0 ] && chown postgres "$dir"
  pwfile="$dir/pw"
  # Random passwords: nothing secret is kept in the repository.
  local admin_pw user_pw
  admin_pw="$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')"
  user_pw="$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')"
  (umask 077; printf '%s\n' "$admin_pw" >"$pwfile")
  [ "$(id -u)" = 0 ] && chown postgres "$pwfile"

  kestra_db_as_owner "$bin/initdb" -D "$dir/data" -U kestra_admin --pwfile="$pwfile" \
    --auth-local=scram-sha-256 --auth-host=reject -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; return 1; }
  kestra_db_as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c port=5432 -c fsync=off" start >/dev/null ||
    { cat "$dir/server.log" >&2; return 1; }

  PGPASSWORD="$admin_pw" "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -U kestra_admin -d postgres <<SQL ||
CREATE ROLE kestra_test LOGIN PASSWORD '$user_pw';
CREATE DATABASE kestra_test OWNER kestra_test;
SQL
    { echo "test-db: could not create the test database" >&2; return 1; }
  PGPASSWORD="$user_pw" "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -U kestra_test -d kestra_test <<'SQL' ||
-- Rows the export procedures receive, in arrival order. The procedures are
-- functions: the ODBC driver turns a {CALL ...} escape into a function call.
CREATE TABLE export_rows (id serial PRIMARY KEY, proc text NOT NULL, a text, b text, c text);
CREATE FUNCTION "procKestra_TESTTABLE"(a text, b text, c text) RETURNS void LANGUAGE sql AS
  $$ INSERT INTO export_rows (proc, a, b, c) VALUES ('procKestra_TESTTABLE', a, b, c) $$;
-- Refuses a row whose first value is "FAIL", so a batch can be made to fail half way.
CREATE FUNCTION "procKestra_FAILING"(a text, b text, c text) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  IF a = 'FAIL' THEN RAISE EXCEPTION 'export row refused'; END IF;
  INSERT INTO export_rows (proc, a, b, c) VALUES ('procKestra_FAILING', a, b, c);
END $$;
SQL
    { echo "test-db: could not create the test procedures" >&2; return 1; }

  export KESTRA_TEST_DB_DIR="$dir"
  export KESTRA_TEST_ODBC="Driver=$(kestra_db_driver);Servername=$dir;Port=5432;Database=kestra_test"
  export KESTRA_TEST_DB_USER=kestra_test
  export KESTRA_TEST_DB_PASSWORD="$user_pw"
  rm -f "$pwfile"
  echo "test-db: PostgreSQL running in $dir"
}

kestra_db_stop() {
  local bin dir="${KESTRA_TEST_DB_DIR:-}"
  [ -n "$dir" ] && [ -d "$dir" ] || return 0
  bin="$(kestra_db_bin)"
  kestra_db_as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$dir"
  unset KESTRA_TEST_DB_DIR KESTRA_TEST_ODBC KESTRA_TEST_DB_USER KESTRA_TEST_DB_PASSWORD
  echo "test-db: PostgreSQL stopped"
}

case "${1:-}" in
  start) kestra_db_start ;;
  stop) kestra_db_stop ;;
  *) echo "usage: source scripts/test-db.sh start|stop" >&2; false ;;
esac
