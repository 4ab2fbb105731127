#!/usr/bin/env python3
"""trust-ca-reg.py CA.crt OUT.reg: the registry form of adding a certificate to the
machine's Root store, as Windows keeps it: one key per certificate, named by its SHA-1
thumbprint, whose "Blob" holds the serialized certificate (property 32, the encoded
certificate). Prints the thumbprint."""
import base64
import hashlib
import re
import struct
import sys

pem = open(sys.argv[1], encoding="ascii").read()
body = re.search(r"-----BEGIN CERTIFICATE-----(.*?)-----END CERTIFICATE-----", pem, re.S).group(1)
der = base64.b64decode("".join(body.split()))
thumbprint = hashlib.sha1(der).hexdigest().upper()
blob = struct.pack("<III", 32, 1, len(der)) + der
hex_bytes = ",".join("%02x" % b for b in blob)
lines = []
line = '"Blob"=hex:'
for part in hex_bytes.split(","):
    if len(line) > 76:
        lines.append(line + ",\\")
        line = "  " + part
    elif line.endswith(":"):
        line += part
    else:
        line += "," + part
lines.append(line)
with open(sys.argv[2], "w", encoding="ascii", newline="\r\n") as out:
    out.write("REGEDIT4\n\n")
    out.write("[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\%s]\n" % thumbprint)
    out.write("\n".join(lines) + "\n\n")
print(thumbprint)
