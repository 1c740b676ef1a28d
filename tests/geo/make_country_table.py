#!/usr/bin/python3
"""Writes geo/geomap_countries.cpp, the CountryData table, from public data.

Run from the repository root:  /usr/bin/python3 tests/geo/make_country_table.py
Needs Debian's iso-codes package (/usr/share/iso-codes/json/iso_3166-1.json) and the
extracts in tests/geo/data/countries/ (each names its origin and licence).

Where each field comes from:
  name, ISO alpha-2, alpha-3   iso-codes (its common_name where it has one, else its name;
                               a name over 40 characters is replaced from name_overrides.tsv)
  FIPS 10-4 code, capital      GeoNames countryInfo.txt (geonames_countryinfo.tsv)
  centre latitude/longitude    "country average latitude/longitude" table (country_centres.tsv)
  capital latitude/longitude   "country-capitals" table (capital_coordinates.tsv), taken only
                               where it names the same city as GeoNames; rounded to 2 decimals
  capital elevation            "List of capital cities by elevation" (capital_elevations.tsv),
                               of which only the capitals above 980 m were at hand, taken where
                               it names the same city as GeoNames; 0 (unknown) elsewhere

Which entries: the countries and territories that GeoNames gives a FIPS code, that iso-codes
knows and that have a centre in the centre table, less those with fewer than 2500 inhabitants
(GeoNames figures, geonames_small_populations.tsv) except Antarctica. That rule leaves out
the uninhabited or nearly uninhabited islands (Bouvet, Heard and McDonald, South Georgia,
Pitcairn, French Southern Territories, Cocos, Christmas, Tokelau, Norfolk, Niue) and gives
the 231 entries the table holds; the script fails if the count differs.

A capital without a capital (Antarctica) or whose coordinates are unknown gets the country's
centre as its position, the convention of the Antarctica row.
"""

import json
import os
import re
import sys
import unicodedata

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DATA = os.path.join(ROOT, "tests", "geo", "data", "countries")
ISO_JSON = "/usr/share/iso-codes/json/iso_3166-1.json"
OUT = os.path.join(ROOT, "geo", "geomap_countries.cpp")
COUNT = 231
MIN_POPULATION = 2500

# Rows whose values are part of the table's contract; they replace the assembled values.
# alpha-2: (centre lat, centre long, capital, capital lat, capital long, elevation)
FIXED = {
    "AF": (33, 65, "Kabul", 34.53, 69.14, 1807),
    "DE": (51, 9, "Berlin", 52.52, 13.33, 34),
    "NL": (52.5, 5.75, "Amsterdam", 52.37, 4.89, -1),
    "AQ": (-90, 0, "", -90, 0, 0),
}

# Spellings of one city in the two capital sources.
SAME_CITY = [
    {"nur sultan", "astana"},
    {"jerusalem", "west jerusalem"},
    {"flying fish cove", "the settlement"},
    {"cockburn town", "grand turk"},
    {"washington", "washington, d.c."},
]


def rows(name):
    with open(os.path.join(DATA, name), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                yield line.split("\t")


def fold(s):
    s = unicodedata.normalize("NFKD", s)
    s = "".join(c for c in s if not unicodedata.combining(c)).lower()
    s = re.sub(r"[^a-z0-9 ,.-]", "", s)
    s = re.sub(r"\bst\.? ", "saint ", s.replace("-", " "))
    return " ".join(s.split())


def same_city(a, b):
    a, b = fold(a), fold(b)
    return a == b or any(a in pair and b in pair for pair in SAME_CITY)


def cpp_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def cpp_number(x):
    text = repr(float(x))
    return text[:-2] if text.endswith(".0") else text


def main():
    iso = {e["alpha_2"]: e for e in json.load(open(ISO_JSON, encoding="utf-8"))["3166-1"]}
    geonames = {r[0]: (r[1], r[2] if len(r) > 2 else "") for r in rows("geonames_countryinfo.tsv")}
    centres = {r[0]: (float(r[1]), float(r[2])) for r in rows("country_centres.tsv")}
    small = {r[0]: int(r[1]) for r in rows("geonames_small_populations.tsv")}
    capitals = {r[0]: (r[1], float(r[2]), float(r[3])) for r in rows("capital_coordinates.tsv")}
    names = {r[0]: r[1] for r in rows("name_overrides.tsv")}
    elevations = {}
    for a2, city, metres in rows("capital_elevations.tsv"):
        elevations.setdefault(a2, []).append((city, int(metres)))

    records, left_out, unknown_position, unknown_elevation = [], [], [], []
    for a2, (fips, capital) in sorted(geonames.items()):
        if a2 not in iso or a2 not in centres:
            left_out.append(a2 + " (no ISO entry or centre)")
            continue
        if small.get(a2, MIN_POPULATION) < MIN_POPULATION and a2 != "AQ":
            left_out.append(a2 + " (population %d)" % small[a2])
            continue
        entry = iso[a2]
        name = names.get(a2) or entry.get("common_name") or entry["name"]
        lat, lon = centres[a2]
        cap_lat, cap_lon, elevation = lat, lon, 0
        found = capitals.get(a2)
        if capital and found and same_city(capital, found[0]):
            cap_lat, cap_lon = round(found[1], 2), round(found[2], 2)
        elif capital:
            unknown_position.append("%s %s" % (a2, capital))
        for city, metres in elevations.get(a2, []):
            if capital and same_city(capital, city):
                elevation = metres
        if a2 in FIXED:
            lat, lon, capital, cap_lat, cap_lon, elevation = FIXED[a2]
        elif elevation == 0:
            unknown_elevation.append(a2)
        if len(name) > 40 or len(capital) > 31:
            sys.exit("too long: %s / %s" % (name, capital))
        records.append((name, fips.lower(), a2.lower(), entry["alpha_3"].lower(), lat, lon,
                        capital, cap_lat, cap_lon, elevation))

    records.sort(key=lambda r: fold(r[0]))
    if len(records) != COUNT:
        sys.exit("%d entries, %d wanted; left out: %s" % (len(records), COUNT, ", ".join(left_out)))

    with open(OUT, "w", encoding="utf-8") as out:
        out.write("// Generated by tests/geo/make_country_table.py from public data; do not edit.\n")
        out.write("// Capital elevation 0 means unknown; it is known for the capitals above\n")
        out.write("// 980 m and for Berlin and Amsterdam. Capitals placed at their country's\n")
        out.write("// centre for want of coordinates: %s.\n\n" % ", ".join(c.split()[0].lower() for c in unknown_position))
        out.write('#include "geo/geomap.h"\n\nnamespace vrk {\n\n')
        out.write("const std::array<TCountryRec, %d> CountryData = {{\n" % COUNT)
        for r in records:
            out.write("    {%s, %s, %s, %s, %s, %s, %s, %s, %s, %d},\n" % (
                cpp_string(r[0]), cpp_string(r[1]), cpp_string(r[2]), cpp_string(r[3]),
                cpp_number(r[4]), cpp_number(r[5]), cpp_string(r[6]), cpp_number(r[7]),
                cpp_number(r[8]), r[9]))
        out.write("}};\n\n}  // namespace vrk\n")

    print("%d entries written to %s" % (len(records), os.path.relpath(OUT, ROOT)))
    print("left out:", ", ".join(left_out))
    print("capital position unknown (%d): %s" % (len(unknown_position), "; ".join(unknown_position)))
    print("capital elevation unknown: %d of %d" % (len(unknown_elevation), len(records)))


if __name__ == "__main__":
    main()
