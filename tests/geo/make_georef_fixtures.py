#!/usr/bin/python3
"""Writes the georeferenced map images of tests/data/georef/ and what GDAL says they show.

Run from the repository root:  /usr/bin/python3 tests/geo/make_georef_fixtures.py
Needs gdal-bin (gdal_translate, gdaltransform, gdalsrsinfo) and imagemagick (convert).
The tests read only the files written here, so they need neither.

The picture is generated (a colour gradient with a grid); gdal_translate gives it a
georeference:
  equirect.tif    GeoTIFF in longitude/latitude degrees (EPSG:4326)
  utm.tif         GeoTIFF in UTM zone 32 north (EPSG:32632), 300 m pixels
  lcc.tif         GeoTIFF in Lambert conformal conic (EPSG:2154), 1 km pixels
  degrees.png     PNG with a world file (.pgw) in degrees and no coordinate system
  utm.jpg         JPEG with a world file (.jgw) and a .prj naming UTM zone 32 north
  lcc.jp2         JPEG 2000 with the georeference of lcc.tif inside it
  local.tif       GeoTIFF in a local coordinate system, which has no latitude or longitude

For each GeoTIFF but the last, <name>.positions holds 1000 pixel positions (x y, from the image's
top-left corner) with GDAL's latitude and longitude of them and of the positions one pixel
to the right and one below (gdaltransform, to EPSG:4326), one position a line:
  x y lat lon lat_right lon_right lat_below lon_below
The PNG, the JPEG and the JPEG 2000 show what equirect.tif, utm.tif and lcc.tif show.
"""

import os
import random
import subprocess
import tempfile

OUT = os.path.join("tests", "data", "georef")
WIDTH, HEIGHT = 240, 180

GEOTIFFS = {
    # name: (coordinate system, upper-left x, upper-left y, lower-right x, lower-right y)
    "equirect": ("EPSG:4326", 5.0, 48.0, 9.0, 45.0),
    "utm": ("EPSG:32632", 440000, 5300000, 512000, 5246000),
    "lcc": ("EPSG:2154", 600000, 6900000, 840000, 6720000),
}


def run(*args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kwargs).stdout


def positions(source, out_name):
    rng = random.Random(38)
    xy = [(rng.randint(0, WIDTH - 1), rng.randint(0, HEIGHT - 1)) for _ in range(1000)]
    query = []
    for x, y in xy:
        query += [(x, y), (x + 1, y), (x, y + 1)]
    text = "".join(f"{x} {y}\n" for x, y in query)
    answer = run("gdaltransform", "-t_srs", "EPSG:4326", "-output_xy", source, input=text).split("\n")
    lonlat = [tuple(float(v) for v in line.split()) for line in answer if line.strip()]
    assert len(lonlat) == len(query)
    with open(os.path.join(OUT, out_name), "w") as f:
        for i, (x, y) in enumerate(xy):
            here, right, below = lonlat[3 * i:3 * i + 3]
            f.write(f"{x} {y} {here[1]:.10f} {here[0]:.10f} {right[1]:.10f} {right[0]:.10f} "
                    f"{below[1]:.10f} {below[0]:.10f}\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        picture = os.path.join(tmp, "picture.png")
        grid = " ".join(f"line {x},0 {x},{HEIGHT}" for x in range(0, WIDTH, 30)) + " " + \
            " ".join(f"line 0,{y} {WIDTH},{y}" for y in range(0, HEIGHT, 30))
        run("convert", "-size", f"{WIDTH}x{HEIGHT}", "gradient:#2060c0-#e0c040", "-fill", "none",
            "-stroke", "#303030", "-draw", grid, "-depth", "8", "-type", "TrueColor", picture)

        for name, (srs, ulx, uly, lrx, lry) in GEOTIFFS.items():
            target = os.path.join(OUT, name + ".tif")
            run("gdal_translate", "-q", "-of", "GTiff", "-co", "COMPRESS=DEFLATE", "-a_srs", srs,
                "-a_ullr", str(ulx), str(uly), str(lrx), str(lry), picture, target)
            positions(target, name + ".positions")

        # A PNG whose world file is all it has: degrees by the readers' rule.
        png = os.path.join(OUT, "degrees.png")
        run("gdal_translate", "-q", "-of", "PNG", "-co", "WORLDFILE=YES",
            os.path.join(OUT, "equirect.tif"), png)
        os.replace(os.path.join(OUT, "degrees.wld"), os.path.join(OUT, "degrees.pgw"))
        os.remove(png + ".aux.xml")

        # A JPEG with a world file and a .prj: UTM, as the GeoTIFF it was made from.
        jpg = os.path.join(OUT, "utm.jpg")
        run("gdal_translate", "-q", "-of", "JPEG", "-co", "WORLDFILE=YES", "-co", "QUALITY=90",
            os.path.join(OUT, "utm.tif"), jpg)
        os.replace(os.path.join(OUT, "utm.wld"), os.path.join(OUT, "utm.jgw"))
        os.remove(jpg + ".aux.xml")
        with open(os.path.join(OUT, "utm.prj"), "w") as f:
            f.write(run("gdalsrsinfo", "-o", "wkt_esri", "EPSG:32632").strip() + "\n")

        # JPEG 2000 carrying its georeference inside (GeoJP2 and GML boxes), lossless.
        run("gdal_translate", "-q", "-of", "JP2OpenJPEG", "-co", "REVERSIBLE=YES", "-co", "QUALITY=100",
            os.path.join(OUT, "lcc.tif"), os.path.join(OUT, "lcc.jp2"))
        aux = os.path.join(OUT, "lcc.jp2.aux.xml")
        if os.path.exists(aux):
            os.remove(aux)

        run("gdal_translate", "-q", "-of", "GTiff", "-co", "COMPRESS=DEFLATE", "-a_srs",
            'LOCAL_CS["site grid",UNIT["metre",1]]', "-a_ullr", "0", "1800", "2400", "0",
            picture, os.path.join(OUT, "local.tif"))


if __name__ == "__main__":
    main()
