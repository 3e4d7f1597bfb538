# Sourced by ./run: starts the local content server over HTTPS.
# Makes this machine's certificate authority on first run and signs the
# server's certificate with it (scripts/local-ca.sh; both under STATE, signed
# again when the machine's names or addresses change), imports the catalogue when
# the database is missing or the catalogue changed, starts the server on a
# free loopback port and writes the game's configuration pointing at it.
# Sets server_pid and server_port, and authority_dir, authority_made (when the
# authority was made now), authority_replaced (in place of an earlier one) and
# authority_names (what it signs for).
#   start_local_server STATE ROOT [LISTEN-HOST [SERVE-OPTIONS...]]
# LISTEN-HOST is 127.0.0.1 unless given (0.0.0.0: every interface, for a
# phone on the same network); SERVE-OPTIONS go to "contentserver serve"
# (./run --web passes --web-root).

start_local_server() {
  local state="$1" root="$2" host="${3:-127.0.0.1}"
  shift 2
  [[ $# -gt 0 ]] && shift
  local extra=("$@")
  local cert="$state/server-cert.pem" key="$state/server-key.pem"
  local db="$state/content.db" stamp="$state/catalogue.sha256"
  local bin="$root/build/bin/contentserver"

  # shellcheck source=scripts/local-ca.sh
  source "$root/scripts/local-ca.sh"
  # This machine's own names and IPv4 addresses, whether or not the server
  # answers the network this time, so that one authority serves both.
  local machine
  machine="$(hostname 2>/dev/null || true)"
  authority_names=(DNS:localhost IP:127.0.0.1 IP:::1)
  if [[ -n "$machine" && "$machine" != localhost && "$machine" =~ ^[A-Za-z0-9.-]+$ ]]; then
    authority_names+=("DNS:$machine")
    [[ "$machine" == *.* ]] || authority_names+=("DNS:$machine.local")
  fi
  local ip
  for ip in $(hostname -I 2>/dev/null); do
    [[ "$ip" == *:* || "$ip" == 127.* ]] || authority_names+=("IP:$ip")
  done
  authority_dir="$state/authority"
  local_authority "$authority_dir" "${authority_names[@]}"
  [[ -n "$authority_made" ]] && echo "run: made this machine's certificate authority in $authority_dir"
  local_server_certificate "$authority_dir" "$cert" "$key" "${authority_names[@]}"

  local sum
  sum=$(cat "$root"/content/cards/* | sha256sum | cut -d' ' -f1)
  if [[ ! -s "$db" || ! -f "$stamp" || "$(cat "$stamp")" != "$sum" ]]; then
    echo "run: importing the card catalogue into $db"
    # The language files only: the kinds and word lists beside them are the
    # writers' and the validator's.
    local cards=() file
    for file in "$root"/content/cards/*.tsv; do
      case "$(basename "$file" .tsv)" in *.*) ;; *) cards+=("$file") ;; esac
    done
    "$bin" import --db "$db" "${cards[@]}" >/dev/null
    echo "$sum" > "$stamp"
  fi

  local log="$state/server.log"
  "$bin" serve --db "$db" --listen "$host:0" --cert "$cert" --key "$key" "${extra[@]}" > "$log" 2>&1 &
  server_pid=$!
  server_port=""
  for _ in $(seq 1 100); do
    server_port=$(sed -n 's|.*listening on https://[^ ]*:\([0-9][0-9]*\).*|\1|p' "$log" | head -n1)
    [[ -n "$server_port" ]] && break
    if ! kill -0 "$server_pid" 2>/dev/null; then
      echo "run: the content server did not start:" >&2; cat "$log" >&2; return 1
    fi
    sleep 0.1
  done
  if [[ -z "$server_port" ]]; then
    echo "run: the content server did not report its port; see $log" >&2; return 1
  fi
  echo "run: content server on https://localhost:$server_port (log: $log)"

  cat > "$state/fendry.conf" <<CONF
# Written by ./run for the local content server; edit freely for another one.
content_host = localhost:$server_port
ca_file = $authority_dir/ca-cert.pem
store_url = https://store.example.invalid/fendry
support_base = https://support.example.invalid/
developer = 1
CONF
}
