# The machine layer of the settings as the program's shell tests read and
# write it with sqlite3 (the caller's $root is the data root): its keys by
# their whole path, "\" between the names, below the application key
# $app. Sourced, not run.
machine() { sqlite3 "$root/registry/machine.db" "$@"; }
paths="with recursive p(id, path) as (select id, name from keys where parent = 0 union all
  select k.id, p.path || '\\' || k.name from keys k join p on k.parent = p.id)"
app='HKEY_LOCAL_MACHINE\Software\Ostrel\Lumivue\8.0'
# value KEY NAME: a string value of the machine layer (KEY below the application key).
value() { machine "$paths select cast(v.data as text) from vals v join p on p.id = v.key
  where p.path = '$app\\$1' and v.folded = lower('$2')"; }
# set_value KEY NAME TEXT: sets a string value of an existing key.
set_value() {
  machine "$paths insert or replace into vals(key, name, folded, type, data)
    select id, '$2', lower('$2'), 1, '$3' from p where p.path = '$app\\$1'"
}
