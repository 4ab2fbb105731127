#!/usr/bin/env python3
"""Writes the installer's language bundles (skin/language/downloader_<code>.xml) from
skin/multi_language.tsv, so the texts are translated in one place.

A bundle carries the table's ids except the two tooltips of the window chrome
("facebook_tip", "minimize_tip"), plus "facebook", which takes the text of "facebook_tip".
Run it after editing the table and commit the bundles with it:
    python3 scripts/skin-bundles.py
"""
import os
import sys
from xml.sax.saxutils import escape

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), ".."))
TABLE = os.path.join(ROOT, "skin", "multi_language.tsv")
OUT = os.path.join(ROOT, "skin", "language")

# Bundle code -> table column; "cn" ... "fa" are the region codes, "en", "de", "tr" ship as extras.
BUNDLES = [
    ("cn", "zh_CN"), ("tw", "zh_TW"), ("kr", "ko_KR"), ("vn", "vi_VN"), ("th", "th_TH"),
    ("ru", "ru_RU"), ("pt", "pt_PT"), ("fr", "fr_FR"), ("jp", "ja_JP"), ("es", "es_ES"),
    ("id", "in_ID"), ("ar", "ar_IL"), ("fa", "fa_IR"), ("en", "en_US"), ("de", "de_DE"),
    ("tr", "tr_TR"),
]
TABLE_ONLY = {"facebook_tip", "minimize_tip"}


def read_table():
    with open(TABLE, encoding="utf-8", newline="") as f:
        rows = [line.rstrip("\r\n").split("\t") for line in f if line.strip("\r\n")]
    header = rows[0]
    if header[1] != "language_code" or rows[1][1] != "language_name":
        sys.exit("skin-bundles: unexpected table header")
    ids = [r[1] for r in rows[2:]]
    columns = {code: {r[1]: r[i] for r in rows[2:]} for i, code in enumerate(header) if i >= 2}
    return ids, columns


def main():
    ids, columns = read_table()
    os.makedirs(OUT, exist_ok=True)
    for code, column in BUNDLES:
        texts = columns[column]
        entries = [(i, texts[i]) for i in ids if i not in TABLE_ONLY]
        entries.append(("facebook", texts["facebook_tip"]))
        lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<StringBundle ver="100">']
        lines += ['  <String id="%s">%s</String>' % (i, escape(t))
                  for i, t in entries]
        lines.append("</StringBundle>")
        path = os.path.join(OUT, "downloader_%s.xml" % code)
        with open(path, "w", encoding="utf-8", newline="\r\n") as f:
            f.write("\n".join(lines) + "\n")
    print("skin-bundles: wrote %d bundles of %d ids" % (len(BUNDLES), len(entries)))


if __name__ == "__main__":
    main()
