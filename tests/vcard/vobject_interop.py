#!/usr/bin/python3
"""The other side of the vCard interoperability test, on python3-vobject.

  vobject_interop.py parse FILE   prints what vobject reads in FILE
  vobject_interop.py make FOLDER  writes cards made by vobject (folded and
                                  escaped 3.0) and by hand in 2.1 with
                                  quoted-printable, then prints what vobject
                                  reads in them

Each card prints as "CARD" and then one "KEY<TAB>VALUE" line per value, in
a fixed order; a line break in a value prints as \\n, a backslash as \\\\.
"""
import base64
import sys

import vobject


def text(value):
    return value.replace("\\", "\\\\").replace("\r\n", "\n").replace("\n", "\\n")


def out(key, value):
    print(key + "\t" + text(value))


def joined(part):
    return ",".join(part) if isinstance(part, list) else part


def types(line):
    found = []
    for name, values in line.params.items():
        if name.upper() == "TYPE":
            for value in values:
                found.extend(item.lower() for item in value.split(","))
    for value in line.singletonparams:
        found.append(value.lower())
    return ",".join(sorted(found))


def dump(card):
    print("CARD")
    for line in sorted(card.getChildren(), key=lambda child: (child.name, str(child.value))):
        name = (line.group + "." if line.group else "") + line.name.upper()
        value = line.value
        if line.name.upper() in ("VERSION", "PRODID"):
            continue
        if line.name.upper() == "N":
            out(name, ";".join(joined(part) for part in [value.family, value.given,
                                value.additional, value.prefix, value.suffix]))
        elif line.name.upper() == "ADR":
            out(name, ";".join(joined(part) for part in [value.box, value.extended,
                                value.street, value.city, value.region, value.code,
                                value.country]))
        elif line.name.upper() == "ORG":
            out(name, ";".join(value))
        elif line.name.upper() == "CATEGORIES":
            out(name, ",".join(value))
        elif line.name.upper() == "PHOTO":
            data = value if isinstance(value, bytes) else value.encode()
            out(name, "%d bytes %s" % (len(data), data[:8].hex()))
        elif line.name.upper() in ("TEL", "EMAIL"):
            out(name + ";" + types(line), value)
        else:
            out(name, value if isinstance(value, str) else str(value))


def parse(path):
    with open(path, encoding="utf-8", newline="") as stream:
        for card in vobject.readComponents(stream.read(), allowQP=True):
            dump(card)


def make_30(folder):
    card = vobject.vCard()
    card.add("fn").value = "Doe; Jane, Dr. \u00e9\u00e8"
    card.add("n").value = vobject.vcard.Name(family="Doe", given="Jane", prefix="Dr.")
    card.add("nickname").value = "JJ"
    card.add("org").value = ["ACME, Inc.", "R;D"]
    card.add("adr").value = vobject.vcard.Address(
        street="1 Main St\nFlat 2", city="Any Town", region="CA", code="91921",
        country="U.S.A.")
    for kind, number in (("HOME", "+1 555 0100"), ("WORK", "+1 555 0101"),
                         ("FAX", "+1 555 0102")):
        tel = card.add("tel")
        tel.value = number
        tel.type_param = kind
    email = card.add("email")
    email.value = "jane@example.org"
    email.type_param = "INTERNET"
    card.add("url").value = "http://example.org/~jane"
    card.add("categories").value = ["Friends", "Work, Home"]
    card.add("note").value = ("A long note that vobject folds, with \u00fcml\u00e4uts "
                              "\u20ac and a comma, a semicolon; and\na second line "
                              + "x" * 80)
    card.add("x-custom").value = "kept as it came"
    card.add("uid").value = "vobject-jane"
    with open(folder + "/made30.vcf", "w", encoding="utf-8", newline="") as stream:
        stream.write(card.serialize())


def qp(value):
    """Quoted-printable as 2.1 writers send it: every byte outside printable
    ASCII (line breaks too) as =XX, soft breaks before 76 characters."""
    encoded = "".join(chr(byte) if 32 <= byte < 127 and byte != ord("=") else "=%02X" % byte
                      for byte in value)
    lines = []
    while len(encoded) > 75:
        cut = 75
        while encoded[cut - 1] == "=" or encoded[cut - 2] == "=":
            cut -= 1
        lines.append(encoded[:cut] + "=")
        encoded = encoded[cut:]
    return "\r\n".join(lines + [encoded])


def make_21(folder):
    note = ("Erste Zeile\r\nzweite Zeile mit \u00fcml\u00e4uten die lang genug ist um "
            "weiche Zeilenumbr\u00fcche zu brauchen; wirklich").encode("utf-8")
    lines = [
        "BEGIN:VCARD",
        "VERSION:2.1",
        "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:" + qp("M\u00fcller;J\u00fcrgen;;;"
                                                              .encode("latin-1")),
        "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" + qp("J\u00fcrgen M\u00fcller"
                                                          .encode("utf-8")),
        "TEL;HOME;VOICE:+49 30 1234",
        "TEL;WORK;FAX:+49 30 9999",
        "ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" + qp(
            ";;Hauptstra\u00dfe 1;Berlin;;10115;Germany".encode("utf-8")),
        "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" + qp(note),
        "UID:handmade-21",
        "END:VCARD",
    ]
    with open(folder + "/made21.vcf", "w", encoding="ascii", newline="") as stream:
        stream.write("\r\n".join(lines) + "\r\n")


def main():
    if sys.argv[1] == "parse":
        parse(sys.argv[2])
    elif sys.argv[1] == "make":
        make_30(sys.argv[2])
        make_21(sys.argv[2])
        for name in ("made30.vcf", "made21.vcf"):
            parse(sys.argv[2] + "/" + name)


if __name__ == "__main__":
    main()
