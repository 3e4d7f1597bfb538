# Sourced by scripts/local-server.sh (and run by the browser test): a small
# certificate authority of this machine's own, so that a phone that trusts it
# once treats the local server as any other HTTPS site (its browser then
# caches the page and runs its service worker, which it refuses for a
# certificate it was only told to accept).
#
# The authority is name-constrained to the names and addresses it was made
# for: it can sign for nothing else, so trusting it trusts no other site.
# It is valid for two years; the server's certificate it signs for 397 days
# at most, and is signed again when it nears its end or names a name the
# old one did not.
#
#   local_authority DIR NAME...            makes DIR/ca-cert.pem, ca-key.pem and
#                                          fendry-local-ca.crt (DER, for a phone)
#                                          unless they are there, valid for a
#                                          month more and cover every NAME;
#                                          sets authority_made=1 when it made them,
#                                          authority_replaced=1 when in place of
#                                          an earlier one
#   local_server_certificate DIR CERT KEY NAME...
#                                          signs CERT (and KEY) for the NAMEs
#                                          with DIR's authority when needed
#   local_authority_fingerprint DIR        the SHA-256 fingerprint a phone shows
#
# A NAME is "DNS:name" or "IP:address" (IPv4, or ::1).

local_authority_days=730
local_server_days=397
local_authority_file=fendry-local-ca.crt
_local_month=$((30 * 24 * 3600))

# The nameConstraints value for the NAMEs: each name, each address alone.
_local_constraints() {
  local name out=""
  for name in "$@"; do
    case "$name" in
      DNS:*) out+="${out:+,}permitted;$name" ;;
      IP:*:*) out+="${out:+,}permitted;$name/ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff" ;;
      IP:*) out+="${out:+,}permitted;$name/255.255.255.255" ;;
      *) echo "local-ca: not a DNS: or IP: name: $name" >&2; return 2 ;;
    esac
  done
  printf '%s' "$out"
}

# Whether the certificate names every NAME in its subjectAltName (IPv6 as
# OpenSSL prints it).
_local_covers() {
  local cert="$1" names name
  shift
  names="$(openssl x509 -in "$cert" -noout -ext subjectAltName 2>/dev/null | tail -n +2 | tr -d ' ')" || return 1
  for name in "$@"; do
    [[ "$name" == "IP:::1" ]] && name="IPAddress:0:0:0:0:0:0:0:1"
    name="${name/#IP:/IPAddress:}"
    [[ ",$names," == *",$name,"* ]] || return 1
  done
}

# Whether the authority's constraints permit every NAME.
_local_permits() {
  local ca="$1" permitted name
  shift
  permitted="$(openssl x509 -in "$ca" -noout -ext nameConstraints 2>/dev/null | tr -d ' ')" || return 1
  for name in "$@"; do
    case "$name" in
      IP:*:*) name="IP:0:0:0:0:0:0:0:1/FFFF:FFFF:FFFF:FFFF:FFFF:FFFF:FFFF:FFFF" ;;
      IP:*) name="$name/255.255.255.255" ;;
    esac
    grep -qxF "$name" <<<"$permitted" || return 1
  done
}

local_authority() {
  local dir="$1"
  shift
  local cert="$dir/ca-cert.pem" key="$dir/ca-key.pem"
  authority_made=""
  authority_replaced=""
  if [[ -s "$cert" && -s "$key" ]] && openssl x509 -in "$cert" -noout -checkend "$_local_month" >/dev/null &&
    _local_permits "$cert" "$@"; then
    return 0
  fi
  local constraints
  constraints="$(_local_constraints "$@")" || return 2
  [[ -s "$cert" ]] && authority_replaced=1
  mkdir -p "$dir"
  chmod 700 "$dir"
  (umask 077 && openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$key" 2>/dev/null)
  openssl req -x509 -new -key "$key" -sha256 -days "$local_authority_days" \
    -subj "/O=Fendry on $(hostname 2>/dev/null || echo this machine)/CN=Fendry local server authority" \
    -addext "basicConstraints=critical,CA:TRUE,pathlen:0" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -addext "nameConstraints=critical,$constraints" \
    -addext "subjectKeyIdentifier=hash" \
    -out "$cert" 2>/dev/null
  openssl x509 -in "$cert" -outform DER -out "$dir/$local_authority_file"
  authority_made=1
}

local_server_certificate() {
  local dir="$1" cert="$2" key="$3"
  shift 3
  local ca="$dir/ca-cert.pem" ca_key="$dir/ca-key.pem"
  if [[ -s "$cert" && -s "$key" ]] && openssl verify -CAfile "$ca" "$cert" >/dev/null 2>&1 &&
    openssl x509 -in "$cert" -noout -checkend "$_local_month" >/dev/null && _local_covers "$cert" "$@"; then
    return 0
  fi
  # Never past the authority's own end.
  local days="$local_server_days" left
  left=$((($(date -d "$(openssl x509 -in "$ca" -noout -enddate | cut -d= -f2)" +%s) - $(date +%s)) / 86400))
  ((left < days)) && days="$left"
  local sans
  sans="$(IFS=,; echo "$*")"
  local request
  request="$(mktemp)"
  (umask 077 && openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$key" 2>/dev/null)
  openssl req -new -key "$key" -subj "/CN=${1#*:}" -out "$request" 2>/dev/null
  openssl x509 -req -in "$request" -CA "$ca" -CAkey "$ca_key" -CAcreateserial -sha256 -days "$days" \
    -extfile <(printf '%s\n' "basicConstraints=critical,CA:FALSE" "keyUsage=critical,digitalSignature" \
      "extendedKeyUsage=serverAuth" "subjectAltName=$sans" "authorityKeyIdentifier=keyid") \
    -out "$cert" 2>/dev/null
  rm -f "$request"
  chmod 600 "$key"
}

local_authority_fingerprint() {
  openssl x509 -in "$1/ca-cert.pem" -noout -fingerprint -sha256 | cut -d= -f2
}
