#!/usr/bin/env python3
"""Compares inspect --json listings of branded files for brand_round_trip.sh.

  listing_compare.py parts-end LISTING
      the number of bytes before the settings: the viewer image, the document and a carried page
  listing_compare.py same-but-protection A B
      A and B list the same settings, document, page and expiry once the digest and signature
      entries and the "digests" and "signature" reports are left out of both
  listing_compare.py unprotected LISTING
      the file carries no digest or signature entry, and inspect reports each as missing
  listing_compare.py not-checked LINUX WINDOWS
      where the Linux tool found a digest or signature (ok), the Windows tool reports it as not
      checked and shows no fingerprint; where it found none, so does the Windows tool
"""
import json
import sys

PROTECTION_ENTRIES = {"viewerdigest", "documentdigest", "splashpagedigest", "signature",
                      "documentchunksize", "documentchunkdigests"}
NOT_CHECKED = "not checked (no libsodium in this build)"


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def setting(listing, name):
    for s in listing["settings"]:
        if s["name"].lower() == name.lower():
            return s["value"]
    return None


def without_protection(listing):
    out = dict(listing)
    out["settings"] = [s for s in listing["settings"]
                       if s["name"].lower() not in PROTECTION_ENTRIES]
    out.pop("digests", None)
    out.pop("signature", None)
    return out


def parts_end(listing):
    doc = listing["document"]
    end = doc["position"] - 1 + doc["size"]
    position, size = setting(listing, "SplashPagePosition"), setting(listing, "SplashPageSize")
    if position is not None and size is not None:
        end = max(end, int(position) - 1 + int(size))
    return end


def reports(listing):
    # The chunks' report is an object: its state is what is compared.
    states = {k: (v["state"] if isinstance(v, dict) else v)
              for k, v in listing["digests"].items() if v is not None}
    states["signature"] = listing["signature"]["state"]
    return states


def main(argv):
    what = argv[1]
    if what == "parts-end":
        print(parts_end(load(argv[2])))
        return 0
    if what == "same-but-protection":
        a, b = without_protection(load(argv[2])), without_protection(load(argv[3]))
        if a != b:
            print(json.dumps(a, indent=1, ensure_ascii=False), file=sys.stderr)
            print(json.dumps(b, indent=1, ensure_ascii=False), file=sys.stderr)
            return 1
        return 0
    if what == "unprotected":
        listing = load(argv[2])
        entries = [s["name"] for s in listing["settings"]
                   if s["name"].lower() in PROTECTION_ENTRIES]
        states = reports(listing)
        if entries or any(v != "missing" for v in states.values()):
            print(f"protection entries {entries}, reports {states}", file=sys.stderr)
            return 1
        return 0
    if what == "not-checked":
        linux, windows = load(argv[2]), load(argv[3])
        lin, win = reports(linux), reports(windows)
        wanted = {k: (NOT_CHECKED if v == "ok" else v) for k, v in lin.items()}
        if win != wanted or windows["signature"]["fingerprint"] is not None or \
                "ok" in lin.values() and not any(v == NOT_CHECKED for v in win.values()):
            print(f"Linux {lin}, Windows {win}, "
                  f"fingerprint {windows['signature']['fingerprint']}", file=sys.stderr)
            return 1
        return 0
    print(f"unknown comparison {what}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
