#!/usr/bin/env python3
"""Signs stand-in installers with a publisher certificate that has expired, with and
without an RFC 3161 time stamp, against a time-stamp responder of its own.

    timestamp-sign.py PKI_DIR INPUT OUT_DIR

PKI_DIR holds the testbed's ca.crt/ca.key (testbed/pki/make-pki.sh). Made there, once:
    expired-publisher.crt/.key   "Velmarok Testbed Publisher", issued by the CA, expired
    tsa.crt/.key                 "Velmarok Testbed Time Stamping", issued by the CA
Written to OUT_DIR, each a copy of INPUT:
    standin_installer_expired.exe           signed by the expired certificate, no time stamp
    standin_installer_expired_ts.exe        the same, time-stamped while the certificate was valid
    standin_installer_expired_late_ts.exe   the same, time-stamped after it had expired

The responder answers with the genTime it is told to use: a real service would stamp
"now", which cannot show a signature made while the certificate was valid.
"""
import datetime
import http.server
import os
import subprocess
import sys
import tempfile
import threading

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

TST_INFO_OID = "1.2.840.113549.1.9.16.1.4"


def der(tag, body):
    n = len(body)
    if n < 0x80:
        head = bytes([n])
    else:
        size = n.to_bytes((n.bit_length() + 7) // 8, "big")
        head = bytes([0x80 | len(size)]) + size
    return bytes([tag]) + head + body


def der_int(value):
    return der(0x02, value.to_bytes(value.bit_length() // 8 + 1, "big"))


def read_tlv(data, at):
    """(tag, whole TLV, body, next offset) of the element at offset `at`."""
    tag = data[at]
    n = data[at + 1]
    start = at + 2
    if n & 0x80:
        count = n & 0x7F
        n = int.from_bytes(data[start:start + count], "big")
        start += count
    return tag, data[at:start + n], data[start:start + n], start + n


def children(body):
    at, out = 0, []
    while at < len(body):
        tag, whole, inner, at = read_tlv(body, at)
        out.append((tag, whole, inner))
    return out


def load(pki, name):
    with open(os.path.join(pki, name + ".crt"), "rb") as f:
        cert = x509.load_pem_x509_certificate(f.read())
    with open(os.path.join(pki, name + ".key"), "rb") as f:
        key = serialization.load_pem_private_key(f.read(), None)
    return cert, key


def issue(pki, name, subject, ca, ca_key, not_before, not_after, usage):
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    cert = (x509.CertificateBuilder()
            .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, subject),
                                     x509.NameAttribute(NameOID.ORGANIZATION_NAME, "Velmarok Testbed")]))
            .issuer_name(ca.subject)
            .public_key(key.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(not_before)
            .not_valid_after(not_after)
            .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
            .add_extension(x509.KeyUsage(True, False, False, False, False, False, False, False, False), critical=True)
            .add_extension(x509.ExtendedKeyUsage([usage]), critical=True)
            .sign(ca_key, hashes.SHA256()))
    with open(os.path.join(pki, name + ".key"), "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.TraditionalOpenSSL,
                                  serialization.NoEncryption()))
    with open(os.path.join(pki, name + ".crt"), "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))


def make_certificates(pki):
    ca, ca_key = load(pki, "ca")
    begin = ca.not_valid_before_utc
    if not os.path.exists(os.path.join(pki, "expired-publisher.crt")):
        # The certificate must lie inside the CA's life and be over before now: a CA made
        # moments ago leaves no room, so wait until there is some.
        while datetime.datetime.now(datetime.timezone.utc) - begin < datetime.timedelta(seconds=150):
            time_left = 150 - (datetime.datetime.now(datetime.timezone.utc) - begin).total_seconds()
            print(f"waiting {int(time_left)} s for room before now inside the CA's life", flush=True)
            threading.Event().wait(min(time_left, 10))
        end = datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(seconds=60)
        issue(pki, "expired-publisher", "Velmarok Testbed Publisher", ca, ca_key, begin, end,
              ExtendedKeyUsageOID.CODE_SIGNING)
    if not os.path.exists(os.path.join(pki, "tsa.crt")):
        issue(pki, "tsa", "Velmarok Testbed Time Stamping", ca, ca_key, begin, ca.not_valid_after_utc,
              ExtendedKeyUsageOID.TIME_STAMPING)


class Responder(http.server.BaseHTTPRequestHandler):
    gen_time = None
    pki = None
    serial = 1

    def log_message(self, fmt, *args):
        pass

    def do_POST(self):
        request = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        _, _, body, _ = read_tlv(request, 0)
        fields = children(body)
        imprint = fields[1][1]
        nonce = next((whole for tag, whole, _ in fields[2:] if tag == 0x02), b"")
        Responder.serial += 1
        stamp = Responder.gen_time.strftime("%Y%m%d%H%M%SZ").encode()
        tst = der(0x30, der_int(1) + der(0x06, bytes([0x2A, 0x03, 0x04, 0x01])) + imprint +
                  der_int(Responder.serial) + der(0x18, stamp) + nonce)
        with tempfile.TemporaryDirectory() as work:
            source = os.path.join(work, "tst.der")
            with open(source, "wb") as f:
                f.write(tst)
            token = subprocess.run(
                ["openssl", "cms", "-sign", "-binary", "-nodetach", "-outform", "DER", "-md", "sha256",
                 "-nosmimecap", "-econtent_type", TST_INFO_OID, "-signer", os.path.join(Responder.pki, "tsa.crt"),
                 "-inkey", os.path.join(Responder.pki, "tsa.key"), "-in", source],
                check=True, capture_output=True).stdout
        answer = der(0x30, der(0x30, der_int(0)) + token)
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)


def sign(source, target, pki, timestamp_url):
    command = ["osslsigncode", "sign", "-certs", os.path.join(pki, "expired-publisher.crt"),
               "-key", os.path.join(pki, "expired-publisher.key"), "-h", "sha256", "-n", "Velmarok downloader",
               "-in", source, "-out", target + ".signed"]
    if timestamp_url:
        command[2:2] = ["-ts", timestamp_url]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    os.replace(target + ".signed", target)


def main():
    pki, source, out = sys.argv[1:4]
    make_certificates(pki)
    publisher, _ = load(pki, "expired-publisher")
    Responder.pki = pki
    server = http.server.HTTPServer(("127.0.0.1", 0), Responder)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/"
    try:
        sign(source, os.path.join(out, "standin_installer_expired.exe"), pki, None)
        valid_from, valid_to = publisher.not_valid_before_utc, publisher.not_valid_after_utc
        Responder.gen_time = valid_from + (valid_to - valid_from) / 2
        sign(source, os.path.join(out, "standin_installer_expired_ts.exe"), pki, url)
        Responder.gen_time = datetime.datetime.now(datetime.timezone.utc)
        sign(source, os.path.join(out, "standin_installer_expired_late_ts.exe"), pki, url)
    finally:
        server.shutdown()
    print("signed the expired stand-in installers")


if __name__ == "__main__":
    main()
