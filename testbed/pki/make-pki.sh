#!/usr/bin/env bash
# make-pki.sh OUTDIR
# The testbed's own certificate authority and the certificates it issues:
#   ca.crt/ca.key              "Velmarok Testbed Root CA" (the Wine prefix trusts it)
#   server.crt/server.key      TLS for 127.0.0.1 and localhost
#   wrong-host.crt/.key        issued by the CA, but for another host name
#   publisher.crt/.key         code signing, "Velmarok Testbed Publisher"
#   rogue-publisher.crt/.key   code signing with the same name, self-signed (untrusted root)
#   untrusted-server.crt/.key  TLS for 127.0.0.1, self-signed (a root nobody trusts)
#   foreign-publisher.crt/.key code signing by the CA, but for another publisher
#   second-ca.crt/.key         "Velmarok Testbed Second Root CA" (the Wine prefix trusts it too)
#   lookalike-publisher.crt/.key code signing, "Velmarok Testbed Publisher", issued by the
#                              second CA: the right name from an authority not pinned for it
# Made once; an existing set is kept.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
# Several build steps ask for the set at once: one makes it, the others wait for it.
exec 9>.lock
flock 9

days=3650
# The server certificate names 127.0.0.1 also as a DNS name: Wine's certificate policy
# matches host names against DNS names only, and the testbed's URLs use the address.
server_names="IP:127.0.0.1,DNS:127.0.0.1,DNS:localhost"

issue() {  # name subject extensions [ca]
  local name=$1 subject=$2 ext=$3 ca=${4:-ca}
  openssl req -newkey rsa:2048 -nodes -sha256 -keyout "$name.key" -out "$name.csr" -subj "$subject" 2>/dev/null
  printf '%b\n' "$ext" > "$name.ext"
  openssl x509 -req -in "$name.csr" -CA "$ca.crt" -CAkey "$ca.key" -CAcreateserial -days $days -sha256 \
    -extfile "$name.ext" -out "$name.crt" 2>/dev/null
  rm -f "$name.csr" "$name.ext"
}

signing="basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning"

issue_other_publishers() {
  issue foreign-publisher "/CN=Orbx Foreign Publisher/O=Another Testbed Maker" "$signing"
  openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days $days -keyout second-ca.key -out second-ca.crt \
    -subj "/CN=Velmarok Testbed Second Root CA/O=Another Testbed Authority" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  issue lookalike-publisher "/CN=Velmarok Testbed Publisher/O=Velmarok Testbed" "$signing" second-ca
}

issue_server() {
  issue server "/CN=127.0.0.1/O=Velmarok Testbed" \
    "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\nsubjectAltName=$server_names"
  cat server.crt ca.crt > server-chain.crt
}

issue_untrusted_server() {
  openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days $days -keyout untrusted-server.key \
    -out untrusted-server.crt -subj "/CN=127.0.0.1/O=Velmarok Testbed" \
    -addext "subjectAltName=$server_names" -addext "extendedKeyUsage=serverAuth" 2>/dev/null
}

if [ -f .complete ]; then
  # A set made before the server certificate carried every name gets a new one from the
  # same CA, and one without the untrusted server certificate gets it; everything else is kept.
  if ! openssl x509 -in server.crt -noout -text | grep -q "DNS:127.0.0.1"; then
    issue_server
  fi
  [ -f untrusted-server.crt ] || issue_untrusted_server
  [ -f lookalike-publisher.crt ] || issue_other_publishers
  exit 0
fi

openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days $days -keyout ca.key -out ca.crt \
  -subj "/CN=Velmarok Testbed Root CA/O=Velmarok Testbed" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null

issue_server
issue wrong-host "/CN=wrong.invalid/O=Velmarok Testbed" \
  "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\nsubjectAltName=DNS:wrong.invalid"
issue publisher "/CN=Velmarok Testbed Publisher/O=Velmarok Testbed" "$signing"

openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days $days -keyout rogue-publisher.key \
  -out rogue-publisher.crt -subj "/CN=Velmarok Testbed Publisher/O=Velmarok Testbed" \
  -addext "extendedKeyUsage=codeSigning" 2>/dev/null
issue_untrusted_server
issue_other_publishers

touch .complete
