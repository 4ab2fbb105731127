#!/usr/bin/env bash
# sign.sh CERT KEY FILE: Authenticode-signs FILE in place (osslsigncode, SHA-256).
set -euo pipefail
cert=$1; key=$2; file=$3
osslsigncode sign -certs "$cert" -key "$key" -h sha256 -n "Velmarok downloader" \
  -in "$file" -out "$file.signed" >/dev/null
mv -f "$file.signed" "$file"
echo "signed $(basename "$file") with $(openssl x509 -in "$cert" -noout -subject)"
